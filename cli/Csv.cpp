#include "Csv.h"

#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qvesimunits::csv {

Reader::Reader(std::string_view text, char delimiter, bool complete)
    : m_text(text), m_delimiter(delimiter), m_complete(complete) {
    if (text.size() >= std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("CSV text of 4 GiB or more");
    for (const char c : {delimiter, '\n', '\r'}) m_endsField[static_cast<unsigned char>(c)] = true;
}

std::size_t Reader::EndOfUnquoted(const char* data, std::size_t p, std::size_t size) const {
#if defined(__SSE2__)
    // Sixteen bytes at a time: most fields of a table end within the first sixteen.
    const __m128i delimiter = _mm_set1_epi8(m_delimiter), lf = _mm_set1_epi8('\n'),
                  cr = _mm_set1_epi8('\r');
    while (p + 16 <= size) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p));
        const __m128i ends =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, delimiter), _mm_cmpeq_epi8(bytes, lf)),
                         _mm_cmpeq_epi8(bytes, cr));
        const int mask = _mm_movemask_epi8(ends);
        if (mask != 0)
            return p + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        p += 16;
    }
#endif
    while (p < size && !m_endsField[static_cast<unsigned char>(data[p])]) ++p;
    return p;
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
            p = EndOfUnquoted(data, p, size);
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

namespace {

constexpr std::size_t kNone = std::string_view::npos;

// The position after the last line end in [from, to) of `text`, or kNone. A CR at the very end
// of the text does not count: it may be the first half of CR LF.
std::size_t AfterLastLineEnd(std::string_view text, std::size_t from, std::size_t to) {
    for (std::size_t end = to; end > from; --end) {
        const char c = text[end - 1];
        if (c == '\n' || (c == '\r' && end < text.size())) return end;
    }
    return kNone;
}

}  // namespace

std::size_t WholeRecordsEnd(std::string_view text, char delimiter, bool complete) {
    if (complete) return text.size();
    // Outside quoted fields every line end ends a record, and whether a place is inside one
    // follows from the quotes before it: each opens or closes a field (a doubled quote closes and
    // opens again), provided each opening quote stands at the start of a field. A quote
    // elsewhere is data of an unquoted field, and then only reading the records tells.
    const char* const data = text.data();
    std::vector<std::size_t> quotes;
    for (const char* q = data;
         (q = static_cast<const char*>(
              std::memchr(q, '"', text.size() - static_cast<std::size_t>(q - data)))) != nullptr;
         ++q)
        quotes.push_back(static_cast<std::size_t>(q - data));
    bool inside = false, plain = true;
    for (std::size_t i = 0; i < quotes.size() && plain; ++i) {
        const std::size_t q = quotes[i];
        if (!inside) {
            const char before = q == 0 ? '\n' : data[q - 1];
            plain = before == delimiter || before == '\n' || before == '\r' ||
                    (i > 0 && quotes[i - 1] == q - 1);
        }
        inside = !inside;
    }
    if (plain) {
        // The stretches outside quotes, in order: before the first quote, between each closing
        // quote and the next opening one, and after the last quote when it closes a field.
        std::vector<std::pair<std::size_t, std::size_t>> outside;
        std::size_t from = 0;
        for (std::size_t i = 0; i < quotes.size(); i += 2) {
            outside.emplace_back(from, quotes[i]);
            if (i + 1 < quotes.size()) from = quotes[i + 1] + 1;
        }
        if (quotes.size() % 2 == 0) outside.emplace_back(from, text.size());
        for (std::size_t k = outside.size(); k-- > 0;) {
            const std::size_t end = AfterLastLineEnd(text, outside[k].first, outside[k].second);
            if (end != kNone) return end;
        }
        return 0;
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
