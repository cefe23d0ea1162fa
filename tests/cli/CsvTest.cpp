/*
 * Checks a CSV reader for which LF, CR LF and a lone CR each end a record, the quoting of values,
 * and the search for how much of a text is made of complete records. Read drains a Reader and
 * collects the values, first lines and blank flags that the tests compare. WholeRecordsEnd is
 * called directly, and its result is a byte count from the start of the text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Csv.h"

namespace {

using qvesimunits::csv::CsvError;
using qvesimunits::csv::Field;
using qvesimunits::csv::Reader;
using Records = std::vector<std::vector<std::string>>;

// Every record's field values, each record's first line, and which records were blank lines.
Records Read(const std::string& input, char delimiter = ',',
             std::vector<std::size_t>* lines = nullptr, std::vector<bool>* blanks = nullptr) {
    Reader reader(input, delimiter);
    std::vector<Field> fields;
    Records records;
    while (reader.Next(fields)) {
        records.emplace_back();
        for (const Field& f : fields) records.back().push_back(qvesimunits::csv::Value(input, f));
        if (lines) lines->push_back(reader.RecordLine());
        // Blank separates two records that both read as one empty field: a line with nothing on
        // it, and a line holding an empty pair of quotes.
        if (blanks) blanks->push_back(reader.Blank());
    }
    return records;
}

TEST(CsvReader, ReadsRecordsAsRfc4180DescribesThemWithEveryLineEnd) {
    struct Case {
        const char* what;
        std::string input;
        Records records;
    };
    const Case cases[] = {
        {"plain", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
        {"no final line end", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
        {"CR LF", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
        {"lone CR", "a,b\r1,2\r", {{"a", "b"}, {"1", "2"}}},
        {"all three mixed", "a\rb\r\nc\nd", {{"a"}, {"b"}, {"c"}, {"d"}}},
        {"quoted delimiter, quote and line ends",
         "\"x,y\",\"say \"\"hi\"\"\",\"two\nlines\",\"cr\rlf\r\n\"\n",
         {{"x,y", "say \"hi\"", "two\nlines", "cr\rlf\r\n"}}},
        {"empty fields", ",\"\",\n", {{"", "", ""}}},
        {"an empty line is one empty field", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
        {"a quote inside an unquoted field is data", "a\"b,c\n", {{"a\"b", "c"}}},
        {"quoted field before CR LF and before a lone CR", "\"a\"\r\n\"b\"\r", {{"a"}, {"b"}}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.input), c.records) << c.what;
    EXPECT_EQ(Read("a;b\n\"1;5\";2\n", ';'), (Records{{"a", "b"}, {"1;5", "2"}}));
    EXPECT_EQ(Read("a\tb\n", '\t'), (Records{{"a", "b"}}));
}

TEST(CsvReader, GivesEachRecordsFirstLineAndWhetherItWasBlank) {
    std::vector<std::size_t> lines;
    std::vector<bool> blanks;
    Read("h\n\"one\ntwo\"\r\n\rx\r\"a\rb\r\nc\"\n\"\"\n", ',', &lines, &blanks);
    EXPECT_EQ(lines, (std::vector<std::size_t>{1, 2, 4, 5, 6, 9}));
    EXPECT_EQ(blanks, (std::vector<bool>{false, false, true, false, false, false}));

    const std::string input = "ab,\"c\"\n";
    Reader reader(input, ',');
    std::vector<Field> fields;
    ASSERT_TRUE(reader.Next(fields));
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(input.substr(fields[0].begin, fields[0].end - fields[0].begin), "ab");
    EXPECT_EQ(input.substr(fields[1].begin, fields[1].end - fields[1].begin), "\"c\"");
    EXPECT_TRUE(fields[1].quoted);
    EXPECT_FALSE(reader.Next(fields));
}

TEST(CsvReader, RejectsBadQuotingNamingTheLine) {
    struct Case {
        const char* input;
        std::size_t line;
        const char* message;
    };
    const Case cases[] = {
        {"a\n\"open\nstill open", 2, "unterminated quoted field"},
        {"a\rb\r\"x\"y\n", 3, "text after the closing quote of a field"},
        {"\"x\" \r", 1, "text after the closing quote of a field"},
    };
    for (const Case& c : cases) {
        try {
            Read(c.input);
            ADD_FAILURE() << c.input;
        } catch (const CsvError& e) {
            EXPECT_EQ(e.Line(), c.line) << c.input;
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(CsvWholeRecords, EndAfterTheLastCompleteRecordNeverInsideAQuoteOrACrLf) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t end;
    };
    // Each end is an offset just past a line end, or 0 when no record is complete. In the first
    // row both records take 4 bytes, giving 8, and the unfinished "3," stays behind. With bad
    // quoting the end may lie past the bad record, as in the row giving 12, or right before it, as
    // in the row giving 7.
    const Case cases[] = {
        {"line ends", "a,b\n1,2\n3,", 8},
        {"no line end yet", "a,b", 0},
        {"lone CR", "a\rb\rc", 4},
        {"a CR at the end may be half of CR LF", "a\r\nb\r", 3},
        {"a CR at the end after a lone CR", "a\rb\r", 2},
        {"a quoted line end is no record end", "a,\"x\ny\"\nb,\"p\nq", 8},
        {"an open quote holds everything after it", "\"a\nb\nc", 0},
        {"a quote at the end may be the first of a doubled one", "a\n\"x\"", 2},
        {"doubled quotes inside a quoted field", "\"say \"\"hi\"\"\",1\nb,\"x", 15},
        {"a quote inside an unquoted field is data", "a,5\" x\nb\nc", 9},
        {"text after a closing quote is left to reading the records", "a\nb\n\"x\"y,\nz\n", 12},
        {"bad quoting found by reading takes the records before it", "a,5\"\nb\n\"x\"y\nz\n", 7},
        {"bad quoting in the first record takes it all", "\"x\" y,5\"\nz\n", 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qvesimunits::csv::WholeRecordsEnd(c.text, ',', false), c.end) << c.what;
    // With true as the last argument the result is the full 5 bytes, although no line end follows
    // c.
    EXPECT_EQ(qvesimunits::csv::WholeRecordsEnd("a\"b\rc", ',', true), 5u);
}

TEST(CsvQuote, QuotesOnlyWhatNeedsItAndReadsBackTheSame) {
    for (const std::string value : {"plain", "", "a,b", "say \"hi\"", "two\nlines", "cr\rhere"}) {
        const std::string field = qvesimunits::csv::Quote(value, ',');
        EXPECT_EQ(field == value, value.find_first_of(",\"\r\n") == std::string::npos) << value;
        // The value with a CR depends on its quotes here: bare, it would read back as two records,
        // cr and here.
        EXPECT_EQ(Read(field + "\n"), (Records{{value}})) << value;
    }
    // The third argument forces quotes on a value that does not need them.
    EXPECT_EQ(qvesimunits::csv::Quote("plain", ',', true), "\"plain\"");
}

}  // namespace
