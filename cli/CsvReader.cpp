/*
 * Splits CSV text into records in a single forward scan and turns single values from and to their
 * quoted form. Next records only offsets into the input and copies no bytes; Value later uses
 * those offsets on the same input to undo the quoting. Position and line number carry over from
 * one call of Next to the next.
 */
#include "CsvReader.h"

#include <cstring>

namespace qvesimunits::csv {

bool Reader::Next(std::vector<Field>& fields) {
    fields.clear();
    const std::size_t size = m_input.size();
    if (m_position >= size) return false;
    const char* const data = m_input.data();
    m_recordLine = m_line;
    std::size_t p = m_position;
    for (;;) {
        // A delimiter as the last byte still yields an empty field after it: "a," gives [0,1) and
        // [2,2).
        Field field{p, p, false};
        if (p < size && data[p] == '"') {
            field.quoted = true;
            const std::size_t openingLine = m_line;
            ++p;
            for (;;) {
                const void* quote = std::memchr(data + p, '"', size - p);
                const std::size_t next =
                    quote == nullptr
                        ? size
                        : static_cast<std::size_t>(static_cast<const char*>(quote) - data);
                // Only LF is counted, so a CR LF inside quotes adds one line.
                for (std::size_t i = p; i < next; ++i) m_line += data[i] == '\n';
                if (next == size) {
                    throw CsvError(openingLine, "unterminated quoted field");
                }
                p = next + 1;
                if (p < size && data[p] == '"') {
                    ++p;  // "" stands for one quote
                    continue;
                }
                break;
            }
            if (p < size && data[p] != m_delimiter && data[p] != '\n' &&
                !(data[p] == '\r' && p + 1 < size && data[p + 1] == '\n')) {
                throw CsvError(m_line, "text after the closing quote of a field");
            }
        } else {
            while (p < size) {
                const char c = data[p];
                // A CR without LF stays in the field as data.
                if (c == m_delimiter || c == '\n' ||
                    (c == '\r' && p + 1 < size && data[p + 1] == '\n'))
                    break;
                ++p;
            }
        }
        field.end = p;
        fields.push_back(field);
        if (p >= size) break;
        if (data[p] == m_delimiter) {
            ++p;
            continue;
        }
        // A line end: LF or CR LF.
        p += data[p] == '\r' ? 2 : 1;
        ++m_line;
        break;
    }
    m_position = p;
    return true;
}

std::string Value(std::string_view input, const Field& field) {
    if (!field.quoted) return std::string(input.substr(field.begin, field.end - field.begin));
    std::string value;
    // Both bounds leave out the outer quotes. For "a""b" at [0,6), i takes 1, 2 and 4, giving a"b.
    for (std::size_t i = field.begin + 1; i + 1 < field.end; ++i) {
        value += input[i];
        if (input[i] == '"') ++i;  // the second of a doubled quote
    }
    return value;
}

std::string Quote(std::string_view value, char delimiter) {
    // A lone CR also forces quotes, though Next would read it as data unquoted.
    const bool needsQuotes =
        value.find_first_of(std::string{delimiter, '"', '\r', '\n'}) != std::string_view::npos;
    if (!needsQuotes) return std::string(value);
    std::string quoted = "\"";
    for (char c : value) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    quoted += '"';
    return quoted;
}

}  // namespace qvesimunits::csv
