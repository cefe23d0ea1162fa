// The size of a unit, held exactly: a positive rational times primes raised to fractional
// exponents (the square root of an inch in a stress-intensity factor) times a power of pi (the
// degree, the revolution). Products, quotients and rational powers stay exact, and a double is
// made from the exact value by rounding once.
#ifndef QVESIMUNITS_CATALOG_MAGNITUDE_H
#define QVESIMUNITS_CATALOG_MAGNITUDE_H

#include <gmpxx.h>

#include <map>
#include <string>

namespace qvesimunits::detail {

class Magnitude {
  public:
    // `value` must be positive.
    explicit Magnitude(const mpq_class& value = 1);
    static Magnitude Pi();

    Magnitude& operator*=(const Magnitude& other);
    Magnitude& operator/=(const Magnitude& other);
    friend Magnitude operator*(Magnitude a, const Magnitude& b) { return a *= b; }
    friend Magnitude operator/(Magnitude a, const Magnitude& b) { return a /= b; }
    // This magnitude raised to a rational power.
    Magnitude Power(const mpq_class& exponent) const;

    // True when the value is a rational number, which Rational() then gives.
    bool IsRational() const { return m_roots.empty() && m_pi == 0; }
    const mpq_class& Rational() const { return m_rational; }

    // The double nearest to the exact value, ties to even. Where the value is irrational it is
    // computed with MPFR to as many bits as its rounding needs.
    double Nearest() const;

    bool operator==(const Magnitude& other) const {
        return m_rational == other.m_rational && m_roots == other.m_roots && m_pi == other.m_pi;
    }
    bool operator!=(const Magnitude& other) const { return !(*this == other); }

  private:
    void Normalise();

    mpq_class m_rational;
    // Base to exponent, every exponent strictly between 0 and 1. A base is a prime, or a factor
    // too large to split by trial division.
    std::map<mpz_class, mpq_class> m_roots;
    mpq_class m_pi = 0;  // the exponent of pi
};

// The double nearest to a rational, ties to even.
double NearestDouble(const mpq_class& q);

// An exact decimal such as "0.45359237", "1e-3" or "12" as a rational. Returns false when the
// text is not one.
bool ParseDecimal(const std::string& text, mpq_class& value);

}  // namespace qvesimunits::detail

#endif  // QVESIMUNITS_CATALOG_MAGNITUDE_H
