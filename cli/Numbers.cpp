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

bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// The first byte from `p` on that is not a digit, or `end`.
const char* SkipDigits(const char* p, const char* end) {
    while (p < end && IsDigit(*p)) ++p;
    return p;
}

}  // namespace

bool PlainNumberBelow(std::string_view text, int maxExponent) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    // The integer digits less their leading zeros; the fraction's leading zeros matter only
    // when there are none.
    const char* integer = p;
    p = SkipDigits(p, end);
    const char* firstSignificant = integer;
    while (firstSignificant < p && *firstSignificant == '0') ++firstSignificant;
    const auto integerDigits = static_cast<int>(p - firstSignificant);
    bool digits = p > integer, significant = integerDigits > 0;
    int power = integerDigits - 1;
    if (p < end && *p == '.') {
        const char* fraction = ++p;
        p = SkipDigits(p, end);
        digits = digits || p > fraction;
        if (!significant) {
            const char* q = fraction;
            while (q < p && *q == '0') ++q;
            significant = q < p;
            power = -static_cast<int>(q - fraction) - 1;
        }
    }
    if (!digits) return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative = p < end && *p == '-';
        if (p < end && (*p == '+' || *p == '-')) ++p;
        const char* exponent = p;
        int value = 0;
        while (p < end && IsDigit(*p) && p - exponent < 4) value = value * 10 + (*p++ - '0');
        if (p == exponent || (p < end && IsDigit(*p))) return false;
        power += negative ? -value : value;
    }
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    if (p != end) return false;
    return !significant || (power <= maxExponent && power >= -290);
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
