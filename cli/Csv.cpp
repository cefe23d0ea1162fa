#include "Csv.h"

#include <cstring>
#include <limits>

namespace qvesimunits::csv {

Reader::Reader(std::string_view text, char delimiter, bool complete)
    : m_text(text), m_delimiter(delimiter), m_complete(complete) {
    if (text.size() >= std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("CSV text of 4 GiB or more");
}

bool Reader::Next(std::vector<Field>& fields) {
    fields.clear();
    const std::size_t size = m_text.size();
    if (m_position >= size) return false;
    const char* const data = m_text.data();
    const char delimiter = m_delimiter;
    std::size_t p = m_position;
    std::size_t line = m_line;
    // The line ends inside [from, to): LF, CR LF, and CR not followed by LF.
    auto countLines = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            line += data[i] == '\n' || (data[i] == '\r' && (i + 1 >= size || data[i + 1] != '\n'));
        }
    };
    for (;;) {
        Field field{static_cast<std::uint32_t>(p), 0, false};
        if (p < size && data[p] == '"') {
            field.quoted = true;
            const std::size_t openingLine = line;
            ++p;
            for (;;) {
                const void* quote = std::memchr(data + p, '"', size - p);
                if (quote == nullptr) {
                    if (!m_complete) return false;
                    throw CsvError(openingLine, "unterminated quoted field");
                }
                const auto next = static_cast<std::size_t>(static_cast<const char*>(quote) - data);
                countLines(p, next);
                p = next + 1;
                if (p < size && data[p] == '"') {
                    ++p;  // "" stands for one quote
                    continue;
                }
                if (p == size && !m_complete) return false;  // perhaps the first of ""
                break;
            }
            if (p < size && data[p] != delimiter && data[p] != '\n' && data[p] != '\r')
                throw CsvError(line, "text after the closing quote of a field");
        } else {
            while (p < size) {
                const char c = data[p];
                if (c == delimiter || c == '\n' || c == '\r') break;
                ++p;
            }
        }
        field.end = static_cast<std::uint32_t>(p);
        fields.push_back(field);
        if (p >= size) {
            if (!m_complete) return false;
            break;
        }
        if (data[p] == delimiter) {
            ++p;
            continue;
        }
        // A line end: LF, CR LF, or a lone CR; a CR at the end of an incomplete text may be the
        // first half of CR LF.
        if (data[p] == '\r') {
            if (p + 1 == size && !m_complete) return false;
            p += p + 1 < size && data[p + 1] == '\n' ? 2 : 1;
        } else {
            ++p;
        }
        ++line;
        break;
    }
    m_recordLine = m_line;
    m_line = line;
    m_blank = fields.size() == 1 && fields[0].begin == fields[0].end && !fields[0].quoted &&
              fields[0].end < size;
    m_position = p;
    return true;
}

std::size_t WholeRecordsEnd(std::string_view text, char delimiter, bool complete) {
    if (complete) return text.size();
    const char* const data = text.data();
    if (std::memchr(data, '"', text.size()) == nullptr) {
        // No quotes, so every line end ends a record: the whole records end after the last one,
        // unless that is a CR at the very end, which may be the first half of CR LF.
        std::size_t end = text.size();
        while (end > 0 && data[end - 1] != '\n' && data[end - 1] != '\r') --end;
        if (end == text.size() && end > 0 && data[end - 1] == '\r') {
            --end;
            while (end > 0 && data[end - 1] != '\n' && data[end - 1] != '\r') --end;
        }
        return end;
    }
    Reader reader(text, delimiter, false);
    std::vector<Field> fields;
    std::size_t end = 0;
    try {
        while (reader.Next(fields)) end = reader.Position();
    } catch (const CsvError&) {
        return end == 0 ? text.size() : end;
    }
    return end;
}

std::string Value(std::string_view text, const Field& field) {
    if (!field.quoted) return std::string(text.substr(field.begin, field.end - field.begin));
    std::string value;
    value.reserve(field.end - field.begin);
    for (std::size_t i = field.begin + 1; i + 1 < field.end; ++i) {
        value += text[i];
        if (text[i] == '"') ++i;  // the second of a doubled quote
    }
    return value;
}

std::string Quote(std::string_view value, char delimiter, bool always) {
    const bool needsQuotes = always || value.find_first_of(std::string{
                                           delimiter, '"', '\r', '\n'}) != std::string_view::npos;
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
