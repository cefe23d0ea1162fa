#include "Magnitude.h"

#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

namespace qvesimunits::detail {

namespace {

// Above this many bits a rational stops being a unit anyone means (in^100000): powers that would
// make one are refused rather than left to fill memory.
constexpr std::size_t kMaxBits = 1 << 16;

std::size_t Bits(const mpq_class& q) {
    return mpz_sizeinbase(q.get_num_mpz_t(), 2) + mpz_sizeinbase(q.get_den_mpz_t(), 2);
}

// n raised to a (possibly negative) integer power.
mpq_class IntegerPower(const mpq_class& base, const mpz_class& exponent) {
    if (exponent == 0) return 1;
    if (!mpz_fits_slong_p(exponent.get_mpz_t()) ||
        Bits(base) * mpz_sizeinbase(exponent.get_mpz_t(), 2) > kMaxBits * 8 ||
        static_cast<double>(Bits(base)) * std::fabs(exponent.get_d()) > kMaxBits) {
        throw std::overflow_error("a power too large to hold exactly");
    }
    const long n = exponent.get_si();
    const unsigned long magnitude = static_cast<unsigned long>(n < 0 ? -n : n);
    mpz_class num, den;
    mpz_pow_ui(num.get_mpz_t(), base.get_num_mpz_t(), magnitude);
    mpz_pow_ui(den.get_mpz_t(), base.get_den_mpz_t(), magnitude);
    mpq_class result = n < 0 ? mpq_class(den, num) : mpq_class(num, den);
    result.canonicalize();
    return result;
}

// The prime factors of n > 0 with their multiplicities. Trial division finds the small ones; a
// remaining factor is a prime, a perfect power of one, or, rarely, a composite kept whole.
std::map<mpz_class, long> Factor(mpz_class n) {
    std::map<mpz_class, long> factors;
    constexpr unsigned long kTrialLimit = 1UL << 20;
    for (unsigned long d = 2; d < kTrialLimit && mpz_cmp_ui(n.get_mpz_t(), d * d) >= 0;
         d += d == 2 ? 1 : 2) {
        while (mpz_divisible_ui_p(n.get_mpz_t(), d) != 0) {
            mpz_divexact_ui(n.get_mpz_t(), n.get_mpz_t(), d);
            ++factors[mpz_class(d)];
        }
    }
    if (n == 1) return factors;
    if (mpz_probab_prime_p(n.get_mpz_t(), 40) == 0) {
        for (unsigned long k = 64; k >= 2; --k) {
            mpz_class root;
            if (mpz_root(root.get_mpz_t(), n.get_mpz_t(), k) != 0) {
                factors[root] += static_cast<long>(k);
                return factors;
            }
        }
    }
    ++factors[n];
    return factors;
}

}  // namespace

Magnitude::Magnitude(const mpq_class& value) : m_rational(value) {
    if (sgn(m_rational) <= 0) throw std::domain_error("a magnitude must be positive");
}

Magnitude Magnitude::Pi() {
    Magnitude m;
    m.m_pi = 1;
    return m;
}

Magnitude& Magnitude::operator*=(const Magnitude& other) {
    m_rational *= other.m_rational;
    for (const auto& [base, exponent] : other.m_roots) m_roots[base] += exponent;
    m_pi += other.m_pi;
    Normalise();
    if (Bits(m_rational) > kMaxBits) throw std::overflow_error("a value too large to hold exactly");
    return *this;
}

Magnitude& Magnitude::operator/=(const Magnitude& other) { return *this *= other.Power(-1); }

Magnitude Magnitude::Power(const mpq_class& exponent) const {
    Magnitude result;
    result.m_pi = m_pi * exponent;
    if (exponent.get_den() == 1) {
        result.m_rational = IntegerPower(m_rational, exponent.get_num());
        for (const auto& [base, e] : m_roots) result.m_roots[base] = e * exponent;
    } else {
        // A fractional power: split the rational into primes so that each gets its exponent.
        result.m_roots = m_roots;
        for (const auto& [prime, count] : Factor(m_rational.get_num()))
            result.m_roots[prime] += count;
        for (const auto& [prime, count] : Factor(m_rational.get_den()))
            result.m_roots[prime] -= count;
        for (auto& [base, e] : result.m_roots) e *= exponent;
    }
    result.Normalise();
    return result;
}

void Magnitude::Normalise() {
    for (auto it = m_roots.begin(); it != m_roots.end();) {
        mpq_class& e = it->second;
        e.canonicalize();
        // Whole powers of a base move into the rational, leaving an exponent in [0, 1).
        mpz_class whole;
        mpz_fdiv_q(whole.get_mpz_t(), e.get_num_mpz_t(), e.get_den_mpz_t());
        if (whole != 0) {
            m_rational *= IntegerPower(mpq_class(it->first), whole);
            e -= whole;
        }
        it = e == 0 ? m_roots.erase(it) : std::next(it);
    }
}

double NearestDouble(const mpq_class& q) {
    const double truncated = q.get_d();  // GMP rounds towards zero
    if (std::isinf(truncated)) return truncated;
    if (mpq_class(truncated) == q) return truncated;
    const double away = std::nextafter(truncated, q > 0 ? std::numeric_limits<double>::infinity()
                                                        : -std::numeric_limits<double>::infinity());
    if (std::isinf(away)) {
        // Beyond the largest double: infinity once q is at least halfway to the next power of 2.
        const mpq_class halfway =
            mpq_class(truncated) +
            (mpq_class(truncated) - mpq_class(std::nextafter(truncated, 0.0))) / 2;
        return abs(q) >= abs(halfway) ? away : truncated;
    }
    const mpq_class belowError = abs(q - mpq_class(truncated));
    const mpq_class aboveError = abs(mpq_class(away) - q);
    if (aboveError < belowError) return away;
    if (belowError < aboveError) return truncated;
    std::uint64_t bits;
    std::memcpy(&bits, &truncated, sizeof bits);
    return (bits & 1u) == 0 ? truncated : away;
}

double Magnitude::Nearest() const {
    if (IsRational()) return NearestDouble(m_rational);
    // Ziv's strategy: evaluate with a bound on the error, and add bits until the bound decides
    // the rounding. An irrational value is never a double nor halfway between two, so the loop
    // ends; the cap only guards against a composite base that was in fact a perfect power.
    const long operations = static_cast<long>(m_roots.size()) * 2 + (m_pi != 0 ? 4 : 0) + 2;
    long errorBits = 0;
    while ((1L << errorBits) < operations) ++errorBits;
    for (mpfr_prec_t precision = 128;; precision *= 2) {
        mpfr_t value, term;
        mpfr_inits2(precision, value, term, static_cast<mpfr_ptr>(nullptr));
        mpfr_set_q(value, m_rational.get_mpq_t(), MPFR_RNDN);
        auto multiplyByPower = [&](const mpq_class& exponent) {
            // term^exponent for a positive term: its numerator-th power, then the root.
            const unsigned long root = exponent.get_den().get_ui();
            mpfr_pow_si(term, term, exponent.get_num().get_si(), MPFR_RNDN);
            mpfr_rootn_ui(term, term, root, MPFR_RNDN);
            mpfr_mul(value, value, term, MPFR_RNDN);
        };
        for (const auto& [base, exponent] : m_roots) {
            mpfr_set_z(term, base.get_mpz_t(), MPFR_RNDN);
            multiplyByPower(exponent);
        }
        if (m_pi != 0) {
            mpfr_const_pi(term, MPFR_RNDN);
            multiplyByPower(m_pi);
        }
        const bool decided = precision >= (1 << 14) ||
                             mpfr_can_round(value, precision - errorBits - 1, MPFR_RNDN, MPFR_RNDZ,
                                            std::numeric_limits<double>::digits + 1);
        const double nearest = mpfr_get_d(value, MPFR_RNDN);
        mpfr_clears(value, term, static_cast<mpfr_ptr>(nullptr));
        if (decided) return nearest;
    }
}

bool ParseDecimal(const std::string& text, mpq_class& value) {
    std::size_t i = 0;
    std::string digits;
    long decimals = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits += c;
            if (point) ++decimals;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits.empty()) return false;
    long exponent = 0;
    if (i < text.size()) {
        if (text[i] != 'e' && text[i] != 'E') return false;
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        if (i == text.size()) return false;
        for (; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9' || exponent > 100000) return false;
            exponent = exponent * 10 + (text[i] - '0');
        }
        if (negative) exponent = -exponent;
    }
    exponent -= decimals;
    if (exponent > 4000 || exponent < -4000) return false;
    mpz_class scale;
    mpz_ui_pow_ui(scale.get_mpz_t(), 10,
                  static_cast<unsigned long>(exponent < 0 ? -exponent : exponent));
    const mpz_class numerator(digits, 10);
    value = exponent < 0 ? mpq_class(numerator, scale) : mpq_class(numerator * scale);
    value.canonicalize();
    return true;
}

}  // namespace qvesimunits::detail
