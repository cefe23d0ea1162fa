/*
 * Converts chosen columns of a CSV text held in memory and writes the table back with the other
 * bytes unchanged. Convert does all the checking: it resolves the names, reads the cells as
 * numbers, rescales them in one function table and records the byte range of each cell. Write then
 * walks those ranges in order, copying the input between them and putting in the new numbers. The
 * Conversion that links the two only views the input, so the text must stay alive and unchanged
 * until Write has returned.
 */
#include "Converter.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "CsvReader.h"
#include "QVESimUnitsCatalog.h"
#include "QVESimUnitsUtils.h"
#include "QVEStandIn.h"

namespace qvesimunits::cli {

namespace {

// Room for any double in its shortest form ("-2.2250738585072014e-308" is 24 characters).
constexpr std::size_t kNumberSize = 32;

// Writes `value` at `out`, which has room for kNumberSize characters, in the shortest form that
// reads back to the same double; returns the end.
char* ShortestForm(double value, char* out) {
    // No terminating NUL is written, so callers must use the returned end.
    return std::to_chars(out, out + kNumberSize, value).ptr;
}

// Stricter than ==, as 0.0 and -0.0 differ, yet a NaN equals itself when its bits agree. Write
// relies on this to tell whether a value was left untouched.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Exact on purpose: systems that agree only up to rounding count as different and go through the
// ordinary coefficient calculation.
bool SameEntries(const QVESimUnitsUnitSystem& a, const QVESimUnitsUnitSystem& b) {
    return SameBits(a.GetlengtFactor(), b.GetlengtFactor()) &&
           SameBits(a.GetmassFactor(), b.GetmassFactor()) &&
           SameBits(a.GettimeFactor(), b.GettimeFactor()) &&
           SameBits(a.GettemperatureFactor(), b.GettemperatureFactor()) &&
           SameBits(a.GettemperatureOffset(), b.GettemperatureOffset()) &&
           SameBits(a.GetelectricCurrentFactor(), b.GetelectricCurrentFactor()) &&
           SameBits(a.GetamtOfSubFactor(), b.GetamtOfSubFactor()) &&
           SameBits(a.GetlumIntensityFactor(), b.GetlumIntensityFactor()) &&
           SameBits(a.GetangleFactor(), b.GetangleFactor()) &&
           SameBits(a.GetsolidAngleFactor(), b.GetsolidAngleFactor());
}

// The systems and dimensions a conversion needs, every name checked.
struct Resolved {
    QVESimUnitsUnitSystem source, target;
    bool sameSystem = false;
};

// To recognise one system under two names, both names are looked up as source systems, so that
// like is compared with like; the target form plays no part in that test. An unknown name becomes
// an InputError, the type callers expect for bad input.
Resolved Resolve(std::string_view from, std::string_view to) {
    try {
        Resolved r;
        r.source = SourceSystem(from);
        r.target = TargetSystem(to);
        // A system converted to itself is the identity, however its reciprocals round.
        r.sameSystem = SameEntries(r.source, SourceSystem(to));
        return r;
    } catch (const UnknownName& e) {
        throw InputError(e.what());
    }
}

QVESimUnitsPhysicalDimension DimensionOf(std::string_view quantity) {
    try {
        return Quantity(quantity);
    } catch (const UnknownName& e) {
        throw InputError(e.what());
    }
}

// A fresh Coefficient is already the identity, so equal systems return it without any calculation.
// Otherwise the library fills the offset through its last argument.
Coefficient CoefficientBetween(const QVESimUnitsPhysicalDimension& dimension, const Resolved& r) {
    Coefficient c;
    if (r.sameSystem || IsSourceTargetUnitSystemSame(r.source, r.target)) return c;
    c.coefficient = QVESimUnitsGetCoeff(dimension, r.source, r.target, c.offset);
    // Both parts must be neutral: kelvin to degrees Celsius has coefficient 1 but offset -273.15,
    // and skipping it would leave the values wrong.
    c.identity = c.coefficient == 1.0 && c.offset == 0.0;
    return c;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// An empty cell: no bytes, or an empty quoted field.
bool IsEmptyCell(std::string_view raw) { return raw.empty() || raw == "\"\""; }

// A cell's text as a number: surrounding blanks and a leading '+' are allowed, nothing else.
bool ParseNumber(std::string_view text, double& value) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // std::from_chars accepts no leading plus, so it is removed here. The sign after it must be
    // checked by hand, or +-5 would pass as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return false;
    }
    // A cell of blanks alone ends here. IsEmptyCell does not count it as empty, so it is refused
    // even with allowEmpty.
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole text must be used up, which refuses 12abc, and the value must fit a double, which
    // refuses 1e999. The spellings inf and nan are accepted by std::from_chars.
    return error == std::errc() && stop == end;
}

// Calls `progress` about every 1/64 of the work, not on every step.
class ProgressTicker {
  public:
    // The added 1 keeps the step above zero for small inputs. With a total of 6400 the step is
    // 101, so a report at 130 is followed by the next at 231 or later. The callback is held by
    // reference and must outlive the ticker.
    ProgressTicker(const Progress& progress, const char* phase, std::size_t total)
        : m_progress(progress), m_phase(phase), m_total(total), m_step(total / 64 + 1) {}
    void At(std::size_t done) {
        // An empty std::function tests false, so callers may leave progress out.
        if (m_progress && done >= m_next) {
            m_progress(m_phase, static_cast<double>(done) / static_cast<double>(m_total));
            m_next = done + m_step;
        }
    }

  private:
    const Progress& m_progress;
    const char* m_phase;
    std::size_t m_total, m_step, m_next = 0;
};

}  // namespace

// The quantity is looked up first, so it is the name reported when a system is unknown as well.
Coefficient CoefficientFor(std::string_view quantity, std::string_view from, std::string_view to) {
    const QVESimUnitsPhysicalDimension dimension = DimensionOf(quantity);
    return CoefficientBetween(dimension, Resolve(from, to));
}

std::string FormatNumber(double value) {
    char buffer[kNumberSize];
    return std::string(buffer, ShortestForm(value, buffer));
}

// The vectors begins, ends, read and converted run in step: index i means the same cell in each,
// row by row and from left to right within a row. Names are resolved before the text is looked at,
// so a wrong name is reported without reading a large table.
Conversion Convert(std::string_view input, const ConvertOptions& options,
                   const Progress& progress) {
    const Resolved systems = Resolve(options.from, options.to);
    std::vector<QVESimUnitsPhysicalDimension> dimensions;
    for (const ColumnRequest& request : options.columns)
        dimensions.push_back(DimensionOf(request.quantity));
    // The header code below takes labels[0] for granted, which an empty text could not supply.
    if (input.empty()) throw InputError("the input is empty: expected a header row of labels");

    Conversion conversion;
    conversion.input = input;
    csv::Reader reader(input, options.delimiter);
    std::vector<csv::Field> fields;
    try {
        // The header: every label once.
        reader.Next(fields);
        std::vector<std::string> labels;
        for (const csv::Field& field : fields) labels.push_back(csv::Value(input, field));
        // Left in place, the mark would be part of the first label and no request would match it.
        // Only the label is changed; the input keeps its mark, and Write copies it out.
        if (labels[0].rfind("\xEF\xBB\xBF", 0) == 0) labels[0].erase(0, 3);  // a UTF-8 mark
        for (std::size_t i = 0; i < labels.size(); ++i) {
            // Searches the labels before i for the same text: in a,b,a the search for i = 2 stops
            // at 0, so the label is repeated. Columns are found by label alone, both here and in
            // the function table, so a repeat would be ambiguous.
            if (std::find(labels.begin(), labels.begin() + static_cast<std::ptrdiff_t>(i),
                          labels[i]) != labels.begin() + static_cast<std::ptrdiff_t>(i)) {
                throw InputError("line 1: the header repeats the label " + Quoted(labels[i]));
            }
        }

        // The requested columns, in the order they stand in a row.
        struct Column {
            std::size_t field;
        };
        std::vector<Column> columns;
        for (std::size_t r = 0; r < options.columns.size(); ++r) {
            const std::string& label = options.columns[r].label;
            // Labels are looked up as C strings, which end at a NUL byte.
            if (label.find('\0') != std::string::npos)
                throw InputError("--column " + Quoted(label) + ": a label cannot hold a NUL byte");
            const auto at = std::find(labels.begin(), labels.end(), label);
            if (at == labels.end()) {
                std::string known;
                for (const std::string& l : labels)
                    known += (known.empty() ? "" : ", ") + Quoted(l);
                throw InputError("--column " + Quoted(label) +
                                 ": no such label in the header; its labels are " + known);
            }
            const auto field = static_cast<std::size_t>(at - labels.begin());
            for (const Column& c : columns) {
                if (c.field == field)
                    throw InputError("--column " + Quoted(label) + " is given twice");
            }
            columns.push_back({field});
        }
        // Write needs the cells in ascending byte order, since it copies from the end of one to
        // the start of the next. Requests for c and then a on a header a,b,c become fields 0 and
        // 2, so table position 0 is a and 1 is c, while options.columns and dimensions keep the
        // order of the requests.
        std::sort(columns.begin(), columns.end(),
                  [](const Column& a, const Column& b) { return a.field < b.field; });

        // The rows: each cell of a converted column read as a number. Room for them all is
        // made at once, from the count of line ends, so that the vectors do not grow by copying.
        const auto lineEnds =
            static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n'));
        // The count is only an estimate. Line ends inside quotes make it too high and lone CR line
        // ends make it too low, which costs memory or some growth but no correctness.
        for (auto* v : {&conversion.begins, &conversion.ends})
            v->reserve(lineEnds * columns.size());
        conversion.read.reserve(lineEnds * columns.size());
        ProgressTicker ticker(progress, "reading", input.size());
        int rows = 0;
        while (reader.Next(fields)) {
            // Besides reporting a malformed row, this keeps fields[c.field] below within range.
            if (fields.size() != labels.size()) {
                throw InputError("line " + std::to_string(reader.RecordLine()) + ": " +
                                 std::to_string(fields.size()) + " fields, but the header has " +
                                 std::to_string(labels.size()));
            }
            for (const Column& c : columns) {
                const csv::Field& field = fields[c.field];
                const std::string_view raw = input.substr(field.begin, field.end - field.begin);
                // An empty cell that is allowed through still needs an entry, or the vectors would
                // fall out of step. NaN holds its place, and Write copies the cell's own text.
                double value = std::numeric_limits<double>::quiet_NaN();
                const bool empty = IsEmptyCell(raw);
                if (empty && !options.allowEmpty) {
                    throw InputError("line " + std::to_string(reader.RecordLine()) + ", column " +
                                     Quoted(labels[c.field]) +
                                     ": empty cell (--allow-empty passes empty cells through)");
                }
                if (!empty) {
                    // Declared outside the if because text may view it until the error message is
                    // built. The raw bytes of a quoted cell include its quotes, which would not
                    // parse as a number.
                    std::string unquoted;
                    if (field.quoted) unquoted = csv::Value(input, field);
                    const std::string_view text = field.quoted ? std::string_view(unquoted) : raw;
                    if (!ParseNumber(text, value)) {
                        throw InputError("line " + std::to_string(reader.RecordLine()) +
                                         ", column " + Quoted(labels[c.field]) + ": " +
                                         Quoted(text) + " is not a number");
                    }
                }
                conversion.begins.push_back(field.begin);
                conversion.ends.push_back(field.end);
                conversion.read.push_back(value);
            }
            // Tested before the increment, because overflowing an int is undefined.
            if (rows == std::numeric_limits<int>::max())
                throw InputError("the table has more rows than a function table holds");
            ++rows;
            ticker.At(reader.Position());
        }

        // The table goes through the data model as an application's would: its converted
        // columns by label, one coefficient and offset each, one rescaling for all.
        std::vector<QVEString> tableLabels;
        for (const Column& c : columns) tableLabels.emplace_back(labels[c.field].c_str());
        const int tableColumns = static_cast<int>(columns.size());
        // Multiplied as long long, since the product can exceed an int: 2000000000 rows of 2
        // columns are 4000000000 cells. The limit also keeps the cast of the cell count for
        // GetData exact.
        if (static_cast<long long>(rows) * tableColumns > std::numeric_limits<int>::max())
            throw InputError("the table has more cells to convert than a function table holds");
        QVECSimFTable table = standin::MakeTable(rows, tableColumns, conversion.read, tableLabels);

        QVEBasVector<double> scale, shift;
        // Every column starts as times 1 plus 0, so those whose conversion is the identity pass
        // through the common rescaling unchanged.
        for (int c = 0; c < tableColumns; ++c) {
            scale.PushBack(1.0);
            shift.PushBack(0.0);
        }
        bool changes = false;
        // Goes through the requests, not the sorted columns, because dimensions follows the order
        // of the requests. The lookup by label gives the matching table position.
        for (std::size_t r = 0; r < options.columns.size(); ++r) {
            const Coefficient k = CoefficientBetween(dimensions[r], systems);
            int position = -1;
            bool found = false;
            QVESimUnitsGetColumnPosInFTable(table, options.columns[r].label.c_str(), position,
                                            found);
            // A logic_error and not an InputError: the table's labels were taken from the same
            // checked header, so a miss is a fault of the program and not of the input.
            if (!found) throw std::logic_error("a converted column is missing from its table");
            if (k.identity) continue;
            scale[position] = k.coefficient;
            shift[position] = k.offset;
            changes = true;
        }
        // When no column changes, the rescaling is left out altogether.
        if (changes) QVESimUnitsScaleFtable(table, scale, shift);
        conversion.converted.resize(conversion.read.size());
        if (!conversion.converted.empty())
            table.GetData(static_cast<int>(conversion.converted.size()),
                          conversion.converted.data());
    } catch (const csv::CsvError& e) {
        // Adds the line to errors of the CSV reader. An InputError thrown inside the block already
        // names its place and passes this handler by.
        throw InputError("line " + std::to_string(e.Line()) + ": " + e.what());
    }
    return conversion;
}

// In a,b and 1,2 on two lines, with b multiplied by 10, the cell 2 lies at bytes 6 to 7: bytes 0
// to 6 are copied, 20 is written, and copying resumes at 7. The byte ranges must be ascending and
// must not overlap.
void Write(const Conversion& conversion, const std::function<void(std::string_view)>& sink,
           const Progress& progress) {
    constexpr std::size_t kChunk = 1 << 20;
    const std::string_view input = conversion.input;
    std::string buffer;
    buffer.reserve(kChunk + 64);
    auto flush = [&] {
        if (!buffer.empty()) sink(buffer);
        buffer.clear();
    };
    // Input bytes as they are: small runs through the buffer, large ones straight to the sink.
    auto copy = [&](std::size_t begin, std::size_t end) {
        // The buffer goes out first, or the large piece would overtake bytes that come before it.
        if (end - begin >= kChunk) {
            flush();
            sink(input.substr(begin, end - begin));
            return;
        }
        buffer.append(input.data() + begin, end - begin);
        if (buffer.size() >= kChunk) flush();
    };
    ProgressTicker ticker(progress, "writing", input.size());
    std::size_t position = 0;
    for (std::size_t i = 0; i < conversion.begins.size(); ++i) {
        const std::size_t begin = conversion.begins[i], end = conversion.ends[i];
        copy(position, begin);
        position = end;
        // An unchanged value keeps its own spelling, such as 1.50. The second test is needed
        // because an empty cell holds a NaN, whose bits may not survive the rescaling.
        if (SameBits(conversion.read[i], conversion.converted[i]) ||
            IsEmptyCell(input.substr(begin, end - begin))) {
            copy(begin, end);
        } else {
            char number[kNumberSize];
            // Replaces the whole cell, including any quotes and blanks around the number. No
            // quotes are added, so the delimiter must not be a character that a number can hold.
            buffer.append(number, ShortestForm(conversion.converted[i], number));
        }
        ticker.At(position);
    }
    // The rest after the last converted cell, or the whole input when there is none.
    copy(position, input.size());
    flush();
}

}  // namespace qvesimunits::cli
