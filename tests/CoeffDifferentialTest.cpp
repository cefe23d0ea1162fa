// Holds QVESimUnitsGetCoeff against the straightforward evaluation, one pow per quantity, over
// a million generated inputs rich in special values: the fast paths must not change a bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "ReferenceCoeff.h"
#include "ValueClassFields.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kSignalingNaN = std::numeric_limits<double>::signaling_NaN();

// The raw bit pattern, taken through memcpy because reading a double through an integer pointer is
// undefined behaviour. Unlike ==, it tells 0.0 from -0.0.
std::uint64_t Bits(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// Two NaNs match whatever their sign and payload; otherwise the bits must agree, so 0.0 against
// -0.0 counts as a mismatch.
bool SameResult(double a, double b) { return std::isnan(a) ? std::isnan(b) : Bits(a) == Bits(b); }

class Generator {
  public:
    explicit Generator(std::uint64_t seed) : m_rng(seed) {}

    double Factor() {
        static const double kSpecial[] = {
            0.0,      -0.0,         kInf, -kInf,  std::nan(""), kSignalingNaN, -1.0,  1.0,
            4.9e-324, 2.2e-308 / 3, -2.5, 0.3048, 1e-3,         1e3,           1e308, -1e-300};
        switch (Pick(4)) {
            case 0:
                return kSpecial[Pick(std::size(kSpecial))];
            case 1:
                return -Uniform(1e-3, 1e3);
            default:
                return Uniform(1e-6, 1e6);
        }
    }

    // A quarter of the draws come from the continuous range, a quarter are whole numbers from -4
    // to 4, and the rest are special values, among them the 0.0 and 1.0 that take the shortcuts
    // around pow.
    double Exponent() {
        static const double kSpecial[] = {0.0,   -0.0,         1.0,           -1.0,  2.0,     -2.0,
                                          3.0,   -3.0,         0.5,           -1.5,  1.0 / 3, kInf,
                                          -kInf, std::nan(""), kSignalingNaN, 1e300, 4.9e-324};
        switch (Pick(4)) {
            case 0:
                return Uniform(-4.0, 4.0);  // non-integral
            case 1:
                // The cast comes before the subtraction because Pick returns an unsigned type, in
                // which 0 - 4 would wrap around.
                return static_cast<double>(Pick(9)) - 4.0;
            default:
                return kSpecial[Pick(std::size(kSpecial))];
        }
    }

    // True for about one draw in ten. A set flag bypasses the exponents, so keeping it rare leaves
    // most inputs to the power product.
    bool Flag() { return Pick(10) == 0; }

    // Leaves about one entry in eight unset, so -1.0 comes in through the getters too.
    void Fill(QVESimUnitsUnitSystem& u) {
        for (const auto& entry : fields::kUnitSystem) {
            if (Pick(8) != 0) (u.*entry.set)(Factor());
        }
    }

    void Fill(QVESimUnitsPhysicalDimension& d) {
        // Most dimensions in practice have few non-zero exponents; draw both kinds.
        const bool sparse = Pick(2) == 0;
        for (const auto& field : fields::kDimension) {
            if (!sparse || Pick(3) == 0) (d.*field.set)(Exponent());
        }
        d.IsTemperatureOffset(Flag());
    }

  private:
    // The distribution includes both bounds, hence n - 1. n must be at least 1, since 0 - 1 would
    // wrap to the largest size_t.
    std::size_t Pick(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_rng);
    }
    double Uniform(double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(m_rng);
    }

    std::mt19937_64 m_rng;
};

// The fixed seed repeats the same inputs on every run with the same standard library, so a
// reported index can be reproduced. The loop stops after ten mismatches to keep a broken build's
// log short.
TEST(GetCoeff, MatchesTheStraightforwardEvaluationBitForBit) {
    Generator gen(20261222);
    int mismatches = 0;
    for (int i = 0; i < 1'000'000 && mismatches < 10; ++i) {
        // Constructed anew for each input: Fill skips some entries, and those must be unset or
        // zero, not left over from the previous round.
        QVESimUnitsPhysicalDimension d;
        QVESimUnitsUnitSystem source, target;
        gen.Fill(d);
        gen.Fill(source);
        gen.Fill(target);
        double offset = 0.0, expectedOffset = 0.0;
        const double k = QVESimUnitsGetCoeff(d, source, target, offset);
        const double expected = reference::GetCoeff(d, source, target, expectedOffset);
        if (!SameResult(k, expected) || !SameResult(offset, expectedOffset)) {
            ++mismatches;
            ADD_FAILURE() << "input " << i << ": coefficient " << k << " vs " << expected
                          << ", offset " << offset << " vs " << expectedOffset;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
