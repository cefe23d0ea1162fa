// The converter's CSV reader and streaming table conversion, on arbitrary bytes.
//
// The first byte picks the delimiter, whether empty cells are allowed, and the threads, batch size
// and read size of a second conversion; the rest is the table. Properties: no undefined behaviour
// (the sanitizers watch); every field lies inside the input, in order; what the reader accepts,
// written back out field by field, reads back as the same records; a conversion of the first
// column gives the same bytes, or the same error, whatever the threads, batches and reads, and
// checked first or not; and a conversion that succeeds keeps the table's shape and its other
// columns.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "Csv.h"
#include "FuzzInput.h"
#include "MemoryStreams.h"
#include "Numbers.h"
#include "TableConverter.h"

namespace {

using Records = std::vector<std::vector<std::string>>;

// All the records, or false when the reader rejects the input.
bool ReadAll(std::string_view input, char delimiter, Records& records) {
    qvesimunits::csv::Reader reader(input, delimiter);
    std::vector<qvesimunits::csv::Field> fields;
    std::size_t last = 0;
    try {
        while (reader.Next(fields)) {
            FUZZ_CHECK(!fields.empty());
            records.emplace_back();
            for (const auto& f : fields) {
                FUZZ_CHECK(last <= f.begin && f.begin <= f.end && f.end <= input.size());
                last = f.end;
                records.back().push_back(qvesimunits::csv::Value(input, f));
            }
            FUZZ_CHECK(reader.Position() <= input.size());
        }
    } catch (const qvesimunits::csv::CsvError& e) {
        FUZZ_CHECK(e.Line() >= 1);
        return false;
    }
    return true;
}

// The converted table, or "error: " and the message.
std::string Convert(std::string_view input, qvesimunits::cli::TableOptions options,
                    std::size_t chunk) {
    StringSource source(std::string(input), chunk);
    StringSink sink;
    try {
        qvesimunits::cli::ConvertTable(source, sink, options, qvesimunits::BuiltinCatalog());
    } catch (const qvesimunits::cli::InputError& e) {
        return std::string("error: ") + e.what();
    }
    return sink.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const char delimiters[] = {',', ';', '\t'};
    const char delimiter = delimiters[data[0] % 3];
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    Records records;
    if (!ReadAll(input, delimiter, records)) return 0;

    std::string written;
    for (const auto& record : records) {
        for (std::size_t i = 0; i < record.size(); ++i) {
            if (i > 0) written += delimiter;
            written += qvesimunits::csv::Quote(record[i], delimiter);
        }
        written += '\n';
    }
    Records again;
    FUZZ_CHECK(ReadAll(written, delimiter, again));
    FUZZ_CHECK(again == records);

    // Convert the first column from inches to millimetres.
    if (records.empty() || records[0].empty()) return 0;
    qvesimunits::cli::TableOptions options;
    options.delimiter = delimiter;
    options.allowEmpty = (data[0] & 4) != 0;
    std::string label = records[0][0];
    if (label.rfind("\xEF\xBB\xBF", 0) == 0) label.erase(0, 3);
    options.rules.columns.push_back({label, "in:mm"});
    const std::string sequential = Convert(input, options, input.size() + 1);

    const std::size_t batches[] = {1, 2, 3, 5, 8, 13, 64, 4096};
    options.batchBytes = batches[(data[0] >> 3) & 7];
    options.threads = 2u + ((data[0] >> 6) & 3u);
    const std::size_t chunk = 1 + data[0] % 7;
    FUZZ_CHECK(Convert(input, options, chunk) == sequential);
    options.checkFirst = true;
    FUZZ_CHECK(Convert(input, options, chunk) == sequential);

    // The quick check of the first pass vouches only for numbers that read, and of their size.
    for (std::size_t r = 1; r < records.size(); ++r) {
        const std::string& cell = records[r][0];
        for (const int max : {300, 3, -2}) {
            if (!qvesimunits::cli::PlainNumberBelow(cell, max)) continue;
            double value = 0;
            FUZZ_CHECK(qvesimunits::cli::ReadNumber(cell, value) ==
                       qvesimunits::cli::NumberRead::Ok);
            FUZZ_CHECK(std::fabs(value) < std::pow(10.0, max + 1));
        }
    }

    if (sequential.rfind("error: ", 0) == 0) return 0;
    Records converted;
    FUZZ_CHECK(ReadAll(sequential, delimiter, converted));
    FUZZ_CHECK(converted.size() == records.size());
    for (std::size_t r = 0; r < records.size(); ++r) {
        FUZZ_CHECK(converted[r].size() == records[r].size());
        for (std::size_t c = 1; c < records[r].size(); ++c)
            FUZZ_CHECK(converted[r][c] == records[r][c]);
    }
    return 0;
}
