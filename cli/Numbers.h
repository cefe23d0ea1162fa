// Reading a table's numbers and writing converted ones.
#ifndef QVESIMUNITS_CLI_NUMBERS_H
#define QVESIMUNITS_CLI_NUMBERS_H

#include <cstddef>
#include <string>
#include <string_view>

namespace qvesimunits::cli {

enum class NumberRead { Ok, NotANumber, OutOfRange };

// A cell's text as a number: what std::from_chars reads in its general format (decimal or
// exponent notation, "inf", "infinity" and "nan" in any case), with blanks and tabs around it and
// a leading '+' allowed. OutOfRange for a number too large for a double (1e400), or too small to
// be told from zero (1e-400).
NumberRead ReadNumber(std::string_view text, double& value);

// True when `text` is certainly a number that ReadNumber reads, below 10^(maxExponent + 1) in
// size and not so small that it underflows: decimal or exponent notation of no more than a few
// exponent digits, perhaps signed, blanks around. Much quicker than reading it, for checking a
// table; false says only that it takes ReadNumber to tell.
bool PlainNumberBelow(std::string_view text, int maxExponent);

// Room for any number FormatNumber writes.
constexpr std::size_t kNumberSize = 40;

// Writes `value` at `out` and returns the end: with `digits` 0, in the shortest form that reads
// back to the same double; otherwise rounded to `digits` significant digits of `scale`, the
// largest of the terms the value was made of (x k and b of x k + b), so that a sum that cancels
// to rounding noise reads 0: 32 degF in degC with 10 digits is 0, not 3.552713678800501e-14. A
// value rounded to zero is written 0.
char* FormatNumber(double value, char* out, int digits = 0, double scale = 0.0);
std::string FormatNumber(double value, int digits = 0, double scale = 0.0);

}  // namespace qvesimunits::cli

#endif  // QVESIMUNITS_CLI_NUMBERS_H
