// How text that came from outside (arguments, files, tables) is shown inside a message: quoted,
// with control characters escaped so that a message stays one line and cannot steer a terminal,
// and cut short so that a huge cell does not make a huge message.
#ifndef QVESIMUNITS_CATALOG_SHOWNTEXT_H
#define QVESIMUNITS_CATALOG_SHOWNTEXT_H

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qvesimunits {

// The length of the valid UTF-8 sequence at the start of `text`, or 0 when it starts with a byte
// that does not begin one.
inline std::size_t Utf8SequenceLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0x80                   ? 1
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5 ? 4
                                                             : 0;
    if (length == 0 || length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
    }
    return length;
}

// `text` with quotes, backslashes, control characters and bytes that are not UTF-8 escaped (\",
// \\, \r, \n, \t, \0, and \xNN for the others), and cut after `limit` characters with "…".
inline std::string Escaped(std::string_view text, std::size_t limit = 80) {
    std::string shown;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (characters == limit) {
            shown += "\xE2\x80\xA6";  // …
            break;
        }
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::size_t length = Utf8SequenceLength(text.substr(i));
        if (length > 1) {
            shown.append(text.data() + i, length);
            i += length;
        } else {
            switch (byte) {
                case '\r':
                    shown += "\\r";
                    break;
                case '\n':
                    shown += "\\n";
                    break;
                case '\t':
                    shown += "\\t";
                    break;
                case '\0':
                    shown += "\\0";
                    break;
                case '"':
                    shown += "\\\"";
                    break;
                case '\\':
                    shown += "\\\\";
                    break;
                default:
                    if (byte < 0x20 || byte >= 0x7F) {
                        static const char kHex[] = "0123456789abcdef";
                        shown += "\\x";
                        shown += kHex[byte >> 4];
                        shown += kHex[byte & 15];
                    } else {
                        shown += static_cast<char>(byte);
                    }
            }
            ++i;
        }
        ++characters;
    }
    return shown;
}

// `text` Escaped, between double quotes.
inline std::string Shown(std::string_view text, std::size_t limit = 80) {
    return "\"" + Escaped(text, limit) + "\"";
}

// Names joined by ", ", each Shown (or only Escaped, unquoted), cut after `limit` names with
// "and N more".
inline std::string ShownList(const std::vector<std::string>& names, bool quoted = true,
                             std::size_t limit = 10) {
    std::string list;
    for (std::size_t i = 0; i < names.size() && i < limit; ++i) {
        if (i > 0) list += ", ";
        list += quoted ? Shown(names[i]) : Escaped(names[i]);
    }
    if (names.size() > limit) list += " and " + std::to_string(names.size() - limit) + " more";
    return list;
}

// How far apart two names are: the fewest single-character insertions, deletions and
// substitutions that turn one into the other, with a change of case alone counting half, so
// that "MM" is nearer "mm" than "km" is.
inline double NameDistance(std::string_view a, std::string_view b) {
    std::vector<double> previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = static_cast<double>(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = static_cast<double>(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const char x = a[i - 1], y = b[j - 1];
            const double change = x == y ? 0.0
                                  : std::tolower(static_cast<unsigned char>(x)) ==
                                          std::tolower(static_cast<unsigned char>(y))
                                      ? 0.5
                                      : 1.0;
            current[j] =
                std::min({previous[j] + 1.0, current[j - 1] + 1.0, previous[j - 1] + change});
        }
        std::swap(previous, current);
    }
    return previous[b.size()];
}

// `names` as a ShownList, nearest to `sought` first (ties in their given order). Names much
// longer than `sought` are not measured, so that a long list stays quick to sort.
inline std::string NearestFirst(std::string_view sought, const std::vector<std::string>& names,
                                bool quoted = false) {
    std::vector<std::pair<double, std::size_t>> order;
    order.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t length = names[i].size();
        const double distance = length > 4 * sought.size() + 16
                                    ? static_cast<double>(length)
                                    : NameDistance(sought, names[i].substr(0, 256));
        order.emplace_back(distance, i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> sorted;
    for (std::size_t k = 0; k < order.size() && k < 10; ++k)
        sorted.push_back(names[order[k].second]);
    std::string list = ShownList(sorted, quoted);
    if (names.size() > 10) list += " and " + std::to_string(names.size() - 10) + " more";
    return list;
}

}  // namespace qvesimunits

#endif  // QVESIMUNITS_CATALOG_SHOWNTEXT_H
