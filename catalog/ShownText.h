// How text that came from outside (arguments, files, tables) is shown inside a message: quoted,
// with control characters escaped so that a message stays one line and cannot steer a terminal,
// and cut short so that a huge cell does not make a huge message.
#ifndef QVESIMUNITS_CATALOG_SHOWNTEXT_H
#define QVESIMUNITS_CATALOG_SHOWNTEXT_H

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

// `text` with control characters and bytes that are not UTF-8 escaped (\r, \n, \t, \0, and \xNN
// for the others), and cut after `limit` characters with "…".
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

}  // namespace qvesimunits

#endif  // QVESIMUNITS_CATALOG_SHOWNTEXT_H
