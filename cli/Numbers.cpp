#include "Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qvesimunits::cli {

NumberRead ReadNumber(std::string_view text, double& value) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return NumberRead::NotANumber;
    }
    if (text.empty()) return NumberRead::NotANumber;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (stop != end) return NumberRead::NotANumber;
    if (error == std::errc::result_out_of_range) return NumberRead::OutOfRange;
    return error == std::errc() ? NumberRead::Ok : NumberRead::NotANumber;
}

namespace {

// The decimal exponent of |x| > 0: floor(log10 |x|), read from its decimal form so that no
// rounding of a logarithm can make it one off.
int DecimalExponent(double x) {
    char text[kNumberSize];
    std::snprintf(text, sizeof text, "%.16e", std::fabs(x));
    const char* e = text;
    while (*e != 'e') ++e;
    return std::atoi(e + 1);
}

}  // namespace

char* FormatNumber(double value, char* out, int digits, double scale) {
    if (digits > 0 && std::isfinite(value) && value != 0.0) {
        scale = std::max(std::fabs(scale), std::fabs(value));
        // The place of the last digit kept, as a power of ten, and how many digits of the value
        // stand at or above it.
        const int last = DecimalExponent(scale) - (digits - 1);
        const int kept = DecimalExponent(value) - last + 1;
        if (kept <= 0) {
            // The value is below the last place: it rounds to 0, or up to one unit of it.
            const double unit = std::pow(10.0, last);
            value = std::fabs(value) > unit / 2 ? std::copysign(unit, value) : 0.0;
            if (value != 0.0) {
                char text[kNumberSize];
                std::snprintf(text, sizeof text, "%.0e", value);
                value = std::strtod(text, nullptr);
            }
        } else {
            char text[kNumberSize];
            std::snprintf(text, sizeof text, "%.*e", kept - 1, value);
            value = std::strtod(text, nullptr);
        }
        if (value == 0.0) value = 0.0;  // not -0
    }
    return std::to_chars(out, out + kNumberSize, value).ptr;
}

std::string FormatNumber(double value, int digits, double scale) {
    char buffer[kNumberSize];
    return std::string(buffer, FormatNumber(value, buffer, digits, scale));
}

}  // namespace qvesimunits::cli
