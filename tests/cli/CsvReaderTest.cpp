/*
 * Checks that CSV text is split into the expected records, fields and line numbers, that bad
 * quoting is reported with its line, and that quoted values read back unchanged. Most checks go
 * through Read, which drains a Reader and turns each Field, a range of offsets into the input,
 * into its value. To this reader a lone CR is plain data; LF, CR LF or the end of the input ends a
 * record.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CsvReader.h"

namespace {

using qvesimunits::csv::CsvError;
using qvesimunits::csv::Field;
using qvesimunits::csv::Reader;
using Records = std::vector<std::vector<std::string>>;

// Every record's field values, and each record's first line.
Records Read(const std::string& input, char delimiter = ',',
             std::vector<std::size_t>* lines = nullptr) {
    Reader reader(input, delimiter);
    std::vector<Field> fields;
    Records records;
    // One vector serves every call, so Next has to replace what the previous record left in it;
    // leftovers would make the second record of the plain case a, b, 1, 2.
    while (reader.Next(fields)) {
        records.emplace_back();
        for (const Field& f : fields) records.back().push_back(qvesimunits::csv::Value(input, f));
        if (lines) lines->push_back(reader.RecordLine());
    }
    return records;
}

TEST(CsvReader, ReadsRecordsAsRfc4180DescribesThem) {
    struct Case {
        const char* what;
        std::string input;
        Records records;
    };
    const Case cases[] = {
        {"plain", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
        {"no final line end", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
        {"CR LF", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
        {"a lone CR is data", "a\rb,c\n", {{"a\rb", "c"}}},
        {"quoted delimiter, quote and line end",
         "\"x,y\",\"say \"\"hi\"\"\",\"two\nlines\"\n",
         {{"x,y", "say \"hi\"", "two\nlines"}}},
        {"empty fields", ",\"\",\n", {{"", "", ""}}},
        {"an empty line is one empty field", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
        {"a quote inside an unquoted field is data", "a\"b,c\n", {{"a\"b", "c"}}},
        {"quoted field before CR LF", "\"a\"\r\n", {{"a"}}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.input), c.records) << c.what;
    EXPECT_EQ(Read("a;b\n\"1;5\";2\n", ';'), (Records{{"a", "b"}, {"1;5", "2"}}));
    EXPECT_EQ(Read("a\tb\n", '\t'), (Records{{"a", "b"}}));
}

TEST(CsvReader, GivesEachRecordsFirstLineAndTheFieldsPlaceInTheInput) {
    std::vector<std::size_t> lines;
    Read("h\n\"one\ntwo\"\nx\n", ',', &lines);
    EXPECT_EQ(lines, (std::vector<std::size_t>{1, 2, 4}));

    const std::string input = "ab,\"c\"\n";
    Reader reader(input, ',');
    std::vector<Field> fields;
    ASSERT_TRUE(reader.Next(fields));
    ASSERT_EQ(fields.size(), 2u);
    // A field's range keeps its quotes, so the second one spans three characters; Value is what
    // takes them off.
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
    // In the last row no LF follows the CR, so it is text behind the closing quote and not a line
    // end.
    const Case cases[] = {
        {"a\n\"open\nstill open", 2, "unterminated quoted field"},
        {"a\nb\n\"x\"y\n", 3, "text after the closing quote of a field"},
        {"\"x\"\r", 1, "text after the closing quote of a field"},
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

TEST(CsvQuote, QuotesOnlyWhatNeedsItAndReadsBackTheSame) {
    for (const std::string value : {"plain", "", "a,b", "say \"hi\"", "two\nlines", "cr\rhere"}) {
        const std::string field = qvesimunits::csv::Quote(value, ',');
        // Quote must change a value exactly when it holds the delimiter, a quote, CR or LF. The
        // empty string stays bare and still reads back, since an empty line is one empty field.
        EXPECT_EQ(field == value, value.find_first_of(",\"\r\n") == std::string::npos) << value;
        EXPECT_EQ(Read(field + "\n"), (Records{{value}})) << value;
    }
}

}  // namespace
