// The streaming table conversion on tables in memory: the same bytes whatever the threads,
// batch sizes and read sizes; the first bad line whatever they are; nothing written when the
// input is checked first.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MemoryStreams.h"
#include "TableConverter.h"

namespace {

using qvesimunits::cli::InputError;
using qvesimunits::cli::TableOptions;

// Tests fill this by position, as in {threads, batch, chunk, checkFirst}, so the order of the
// fields matters. A shorter list such as {threads, batch} keeps the defaults for the rest: reads
// of 1 MiB and no checking first.
struct Run {
    unsigned threads = 1;
    std::size_t batchBytes = std::size_t{1} << 19;
    std::size_t chunk = std::size_t{1} << 20;
    bool checkFirst = false;
};

// Sets only what to convert and whether empty cells pass. Convert overwrites threads, batchBytes
// and checkFirst from its Run, so setting those here would have no effect there.
TableOptions Options(std::vector<qvesimunits::core::ColumnRequest> columns,
                     bool allowEmpty = false) {
    TableOptions options;
    options.rules.columns = std::move(columns);
    options.allowEmpty = allowEmpty;
    return options;
}

// Takes the options by value, so one const TableOptions can serve many runs. An InputError passes
// through to the caller and the sink is lost with it; a test that must look at the output after a
// failure has to own its sink.
std::string Convert(const std::string& input, TableOptions options, const Run& run = {}) {
    options.threads = run.threads;
    options.batchBytes = run.batchBytes;
    options.checkFirst = run.checkFirst;
    StringSource source(input, run.chunk);
    StringSink sink;
    qvesimunits::cli::ConvertTable(source, sink, options, qvesimunits::BuiltinCatalog());
    return sink.text;
}

// A table with what makes cutting it into batches hard: a byte-order mark before a quoted first
// label, quoted fields holding delimiters and line ends, CR LF, lone CR, empty cells, and blank
// lines at the end.
std::string HardTable(int rows) {
    std::string t = "\xEF\xBB\xBF\"Length\",Note,\"Temp\"\r\n";
    for (int r = 0; r < rows; ++r) {
        const std::string length = std::to_string(r) + "." + std::to_string(r % 7);
        switch (r % 5) {
            case 0:
                // The quoted line end makes this one row span two lines. At row 0 the temperature
                // is -40, which is the same in degF and degC.
                t += length + ",\"a, b\nc\"," + std::to_string(r - 40) + "\r\n";
                break;
            case 1:
                // Ends in a lone CR. The next row starts with a space, so the CR cannot merge with
                // a following LF into one CR LF.
                t += "\"" + length + "\",\"say \"\"x\"\"\r\n\"\"y\"\"\",32\r";
                break;
            case 2:
                // The empty last cell is why tables from here need allowEmpty. The spaces and the
                // plus sign surround a number that must still read.
                t += " +" + length + " ,plain,\n";
                break;
            case 3:
                // Exponent form: row 3 gives 3e1, which is 30.
                t += length + ",\"\"," + std::to_string(r) + "e1\n";
                break;
            default:
                // A quoted empty cell in a converted column, and a CR inside quotes that must not
                // end the row. -459.67 degF is absolute zero.
                t += "\"\",\"\r\",-459.67\r\n";
                break;
        }
    }
    return t + "\r\n\n";
}

// Note is left out on purpose: its awkward quoted fields must come through byte for byte.
const std::vector<qvesimunits::core::ColumnRequest> kHardColumns = {{"Length", "in:mm"},
                                                                    {"Temp", "degF:degC"}};

// The converted cells lose their quotes and padding (" 3 " becomes 76.19999999999999, the double
// nearest to the product as computed), while " x " in the unconverted column keeps its spaces.
// Each row keeps its own line end.
TEST(TableConverter, ConvertsTheCellsAndPassesEveryOtherByteThrough) {
    const std::string input =
        "\xEF\xBB\xBF\"Length\",Note,Temp\r\n1,\"a,b\",32\r\n\"2\", x ,-40\r 3 ,\"\",212\n\n";
    EXPECT_EQ(Convert(input, Options({{"Length", "in:mm"}, {"Temp", "degF:degC"}})),
              "\xEF\xBB\xBF\"Length\",Note,Temp\r\n25.4,\"a,b\",0\r\n50.8, x "
              ",-40\r76.19999999999999,\"\",100\n\n");
}

TEST(TableConverter, GivesTheSameBytesWhateverTheThreadsBatchesAndReads) {
    const std::string input = HardTable(300);
    const TableOptions options = Options(kHardColumns, true);
    // The baseline uses the default Run: one thread, and a batch and read size larger than the
    // whole table, so nothing is cut.
    const std::string expected = Convert(input, options);
    // Stops the test if the baseline itself lost the blank lines at the end, since every
    // comparison below would then agree on a wrong result.
    ASSERT_NE(expected.find("\r\n\n"), std::string::npos);
    for (const unsigned threads : {1u, 2u, 7u}) {
        for (const std::size_t batch : {std::size_t{1}, std::size_t{2}, std::size_t{3},
                                        std::size_t{7}, std::size_t{64}, std::size_t{1000}}) {
            // One-byte reads split the byte-order mark, each CR LF and each doubled quote between
            // reads.
            for (const std::size_t chunk : {std::size_t{1}, std::size_t{5}, std::size_t{4096}}) {
                for (const bool checkFirst : {false, true}) {
                    EXPECT_EQ(Convert(input, options, {threads, batch, chunk, checkFirst}),
                              expected)
                        << threads << " threads, " << batch << "-byte batches, " << chunk
                        << "-byte reads" << (checkFirst ? ", checked first" : "");
                }
            }
        }
    }
}

TEST(TableConverter, NamesTheFirstBadLineWhateverTheThreadsAndBatches) {
    struct Case {
        const char* what;
        std::string input;
        const char* message;
    };
    std::string rows;
    for (int r = 0; r < 200; ++r) rows += std::to_string(r) + ",\"x\ny\"\n";  // two lines a row
    const Case cases[] = {
        {"two bad cells", "L,N\n" + rows + "abc,1\n" + rows + "def,2\n",
         "line 402, column \"L\": \"abc\" is not a number"},
        {"a short row after quoted line ends", "L,N\n" + rows + "1\n",
         "line 402: 1 fields, but the header has 2"},
        {"a blank line before rows", "L,N\n" + rows + "\n\n" + rows,
         "line 402: 1 fields, but the header has 2"},
        {"an empty cell", "L,N\n" + rows + ",1\n", "line 402, column \"L\": empty cell"},
        {"out of range", "L,N\n" + rows + "1e400,1\n",
         "line 402, column \"L\": \"1e400\" is out of the range of a double"},
        {"finite but not once converted", "L,N\n" + rows + "1e307,1\n",
         "line 402, column \"L\": \"1e307\" converts to inf, beyond the range of a double"},
        {"an unterminated quote", "L,N\n" + rows + "1,\"open\n2,3\n4,5\n",
         "line 402: unterminated quoted field"},
        {"text after a quote", "L,N\n" + rows + "1,\"x\"y\n",
         "line 402: text after the closing quote"},
        {"a lone CR line end counts", "L,N\r1,2\r\r\r3,x\r4",
         "line 3: 1 fields, but the header has 2"},
        {"text after a quote in the header", "\"L\"x,N\n1,2\n",
         "line 1: text after the closing quote"},
        {"an unterminated quote in the header", "L,\"N\n1,2\n",
         "line 1: unterminated quoted field"},
    };
    for (const Case& c : cases) {
        for (const unsigned threads : {1u, 2u, 7u}) {
            for (const std::size_t batch :
                 {std::size_t{5}, std::size_t{100}, std::size_t{1} << 19}) {
                try {
                    Convert(c.input, Options({{"L", "in:mm"}}), {threads, batch});
                    ADD_FAILURE() << c.what << " was accepted";
                } catch (const InputError& e) {
                    // Compares only the start of the message, so further text after it is allowed.
                    EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u)
                        << c.what << ", " << threads << " threads, " << batch
                        << "-byte batches: " << e.what();
                }
            }
        }
    }
}

TEST(TableConverter, WritesNothingWhenCheckingFirstAndTheLastBatchIsBad) {
    std::string input = "Length,Note\n";
    for (int r = 0; r < 20000; ++r) input += std::to_string(r) + ",ok\n";
    input += "12x,bad\n";
    for (const unsigned threads : {1u, 3u}) {
        // Built here rather than through Convert, because the sink must outlive the exception to
        // be inspected.
        StringSource source(input, 4096);
        StringSink sink;
        TableOptions options = Options({{"Length", "in:mm"}});
        options.threads = threads;
        options.batchBytes = 4096;
        options.checkFirst = true;
        try {
            qvesimunits::cli::ConvertTable(source, sink, options, qvesimunits::BuiltinCatalog());
            FAIL();
        } catch (const InputError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "line 20002, column \"Length\": \"12x\" is not a number");
        }
        EXPECT_EQ(sink.text, "") << threads;
    }
}

TEST(TableConverter, TakesBlankLinesAtTheEndAsNoRowsAndBeforeRowsAsRows) {
    const TableOptions one = Options({{"L", "in:mm"}}, true);
    EXPECT_EQ(Convert("L\n1\n\n\r\n", Options({{"L", "in:mm"}})), "L\n25.4\n\n\r\n");
    // In a table of one column a blank line before rows is a row with an empty cell.
    EXPECT_EQ(Convert("L\n1\n\n2\n", one), "L\n25.4\n\n50.8\n");
    // The same input as above without allowEmpty: the blank line's empty cell is now an error.
    EXPECT_THROW(Convert("L\n1\n\n2\n", Options({{"L", "in:mm"}})), InputError);
    // The header alone, and nothing after it.
    EXPECT_EQ(Convert("L,M", Options({{"L", "in:mm"}})), "L,M");
    EXPECT_THROW(Convert("", Options({{"L", "in:mm"}})), InputError);
    // A byte-order mark alone counts as no header, just like empty input.
    EXPECT_THROW(Convert("\xEF\xBB\xBF", Options({{"L", "in:mm"}})), InputError);
}

TEST(TableConverter, RewritesHeaderUnitsSoThatASecondConversionChangesNothing) {
    TableOptions options;
    // No columns are named; the units come from the labels. "ASTM" in parentheses is no unit, so
    // that label stays, and [°C] is already the target and keeps its spelling.
    options.rules.headerUnits = true;
    options.rules.to = "mm-N-s-degC";
    const std::string input =
        "Grade,\"Temperature [°F]\",Stress [ksi],E (Msi),Note (ASTM),Temp2 [°C]\n"
        "\"A36, hot\",70,36,29,x,20\n";
    const std::string once = Convert(input, options);
    EXPECT_EQ(once.substr(0, once.find('\n')),
              "Grade,\"Temperature [degC]\",Stress [MPa],E (MPa),Note (ASTM),Temp2 [°C]");
    // Holds only if the rewritten labels read back as target units; a label left at ksi would have
    // its cells scaled twice.
    EXPECT_EQ(Convert(once, options), once);
}

}  // namespace
