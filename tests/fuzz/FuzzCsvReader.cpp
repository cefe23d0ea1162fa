// The converter's CSV reader, and the conversion behind it, on arbitrary bytes.
//
// Properties: no undefined behaviour (the sanitizers watch); every field lies inside the input,
// in order; what the reader accepts, written back out field by field, reads back as the same
// records; and a conversion of such a table either rejects it or writes a table of the same
// shape whose unconverted fields are the input's.
#include <string>
#include <string_view>
#include <vector>

#include "Converter.h"
#include "CsvReader.h"
#include "FuzzInput.h"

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

    // Convert the first column as a stress, with empty cells allowed.
    if (records.empty() || records[0].empty()) return 0;
    qvesimunits::cli::ConvertOptions options;
    options.from = "in-lbf-s-degF";
    options.to = "mm-t-s-degC";
    options.delimiter = delimiter;
    options.allowEmpty = (data[0] & 4) != 0;
    std::string label = records[0][0];
    if (label.rfind("\xEF\xBB\xBF", 0) == 0) label.erase(0, 3);
    options.columns.push_back({label, "stress"});
    std::string output;
    try {
        const auto conversion = qvesimunits::cli::Convert(input, options);
        qvesimunits::cli::Write(conversion, [&](std::string_view bytes) { output += bytes; });
    } catch (const qvesimunits::cli::InputError&) {
        return 0;
    }
    Records converted;
    FUZZ_CHECK(ReadAll(output, delimiter, converted));
    FUZZ_CHECK(converted.size() == records.size());
    for (std::size_t r = 0; r < records.size(); ++r) {
        FUZZ_CHECK(converted[r].size() == records[r].size());
        for (std::size_t c = 1; c < records[r].size(); ++c)
            FUZZ_CHECK(converted[r][c] == records[r][c]);
    }
    return 0;
}
