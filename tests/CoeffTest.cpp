/*
 * Checks the conversion coefficient and the test for equivalent unit systems against values worked
 * out by hand. Source factors lead from the source unit to SI and target factors from SI to the
 * target unit, so both multiply into the coefficient and neither is inverted. The helpers build a
 * system with each entry set, a dimension from a few exponents, and a flagged temperature whose
 * conversion also has an offset. Comparisons are exact where the arithmetic allows it and use a
 * tolerance of a few rounding steps elsewhere.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "QVESimUnitsUtils.h"
#include "ValueClassFields.h"

namespace {

using Dimension = QVESimUnitsPhysicalDimension;
using UnitSystem = QVESimUnitsUnitSystem;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A system with every entry set: each factor 1.0 (SI) and offset 0.0, then the given changes.
UnitSystem SiSystem() {
    // A new system has its entries unset, and the getters report those as -1.0, so even the
    // neutral values have to be written explicitly.
    UnitSystem u;
    u.SetmassFactor(1.0);
    u.SettimeFactor(1.0);
    u.SetelectricCurrentFactor(1.0);
    u.SettemperatureFactor(1.0);
    u.SetamtOfSubFactor(1.0);
    u.SetlumIntensityFactor(1.0);
    u.SetangleFactor(1.0);
    u.SetsolidAngleFactor(1.0);
    u.SetlengtFactor(1.0);
    u.SettemperatureOffset(0.0);
    return u;
}

// The arguments run mass, length, time, so (1, -1, -2) is a pressure. The remaining exponents stay
// 0.0 and the offset flag stays false.
Dimension MakeDimension(double mass, double length, double time, double temperature = 0.0) {
    Dimension d;
    d.SetmassDim(mass);
    d.SetlengtDim(length);
    d.SettimeDim(time);
    d.SettemperatureDim(temperature);
    return d;
}

// The flag selects the affine temperature conversion, which reads only the temperature factors and
// offsets.
Dimension OffsetTemperature() {
    Dimension d;
    d.SettemperatureDim(1.0);
    d.IsTemperatureOffset(true);
    return d;
}

// Inch, pound-force, second, degree Fahrenheit: factors to SI. The mass unit is lbf s^2 / in.
constexpr double kInch = 0.0254;
constexpr double kPoundForce = 4.4482216152605;
UnitSystem InchPoundSecondFahrenheit() {
    UnitSystem u = SiSystem();
    u.SetlengtFactor(kInch);
    // One lbf s^2 / in is 4.4482216152605 / 0.0254, about 175.127 kg.
    u.SetmassFactor(kPoundForce / kInch);
    u.SettemperatureFactor(5.0 / 9.0);
    // Added after scaling, so it is in kelvin: 459.67 x 5/9 is about 255.372.
    u.SettemperatureOffset(459.67 * 5.0 / 9.0);
    return u;
}

double Coeff(const Dimension& d, const UnitSystem& source, const UnitSystem& target,
             double& offset) {
    // A recognisable starting value, so a call that left the offset alone could not pass the
    // checks for 0.0.
    offset = 12345.0;  // must be overwritten
    return QVESimUnitsGetCoeff(d, source, target, offset);
}

// With every exponent 0.0, each power is 1.0 whatever the factor, including the -1.0 that unset
// entries report.
TEST(GetCoeff, DimensionlessIsOneForAnySystemsEvenUnset) {
    double offset;
    EXPECT_EQ(Coeff(Dimension(), UnitSystem(), UnitSystem(), offset), 1.0);
    EXPECT_EQ(offset, 0.0);
    EXPECT_EQ(Coeff(Dimension(), InchPoundSecondFahrenheit(), SiSystem(), offset), 1.0);
    EXPECT_EQ(offset, 0.0);
}

TEST(GetCoeff, RaisesEachFactorToItsExponent) {
    UnitSystem feet = SiSystem();
    feet.SetlengtFactor(0.3048);
    double offset;
    EXPECT_EQ(Coeff(MakeDimension(0, 1, 0), feet, SiSystem(), offset), 0.3048);
    EXPECT_EQ(offset, 0.0);
    // Compared with std::pow rather than 0.3048 * 0.3048, which may differ in the last bit and so
    // fail an exact comparison.
    EXPECT_EQ(Coeff(MakeDimension(0, 2, 0), feet, SiSystem(), offset), std::pow(0.3048, 2));
    // The target's factor is used as it stands, not as its reciprocal, so feet on the target side
    // also give 0.3048.
    EXPECT_EQ(Coeff(MakeDimension(0, 1, 0), SiSystem(), feet, offset), 0.3048);
}

TEST(GetCoeff, ConvertsRealisticSystemsAsDerivedByHand) {
    double offset;
    // 1 psi = 1 lbf / in^2 = 4.4482216152605 N / 0.00064516 m^2 = 6894.757293168361 Pa.
    const double psiToPa =
        Coeff(MakeDimension(1, -1, -2), InchPoundSecondFahrenheit(), SiSystem(), offset);
    // Doubles near 6900 lie about 9e-13 apart, so the tolerance allows roughly eleven rounding
    // steps.
    EXPECT_NEAR(psiToPa, 6894.757293168361, 1e-11);
    EXPECT_EQ(offset, 0.0);

    // In N/mm^2 (tonne, millimetre, second): SI-to-target factors 1e-3 for mass, 1e3 for length.
    UnitSystem tonneMillimetreSecond = SiSystem();
    tonneMillimetreSecond.SetmassFactor(1e-3);
    tonneMillimetreSecond.SetlengtFactor(1e3);
    // The target contributes 1e-3 for mass and 1/1e3 for the inverse length, together 1e-6 times
    // the value in pascals.
    EXPECT_NEAR(
        Coeff(MakeDimension(1, -1, -2), InchPoundSecondFahrenheit(), tonneMillimetreSecond, offset),
        6894.757293168361e-6, 1e-17);

    // Degrees Fahrenheit to kelvin: K = F x 5/9 + 459.67 x 5/9, so 32 F is 273.15 K.
    const double fToK = Coeff(OffsetTemperature(), InchPoundSecondFahrenheit(), SiSystem(), offset);
    EXPECT_EQ(fToK, 5.0 / 9.0);
    EXPECT_NEAR(32.0 * fToK + offset, 273.15, 1e-12);
    EXPECT_NEAR(212.0 * fToK + offset, 373.15, 1e-12);

    // To degrees Celsius the target offset from kelvin is -273.15.
    UnitSystem celsius = SiSystem();
    celsius.SettemperatureOffset(-273.15);
    // The offset becomes -273.15 + 255.372, about -17.778. Then 32 F gives 17.778 - 17.778 = 0,
    // and -40 F gives -22.222 - 17.778 = -40, where the two scales meet.
    const double fToC = Coeff(OffsetTemperature(), InchPoundSecondFahrenheit(), celsius, offset);
    EXPECT_NEAR(32.0 * fToC + offset, 0.0, 1e-12);
    EXPECT_NEAR(-40.0 * fToC + offset, -40.0, 1e-12);
}

TEST(GetCoeff, OffsetFlagIgnoresExponentsAndComposesTheAffineMaps) {
    UnitSystem source = SiSystem();
    source.SettemperatureOffset(273.15);
    UnitSystem target = SiSystem();
    target.SettemperatureOffset(-273.15);
    // The exponents must have no influence here: the factors are 1.0 and the offsets cancel, so
    // each round gives coefficient 1.0 and offset 0.0.
    for (double exponent : {1.0, 0.0, -3.0, 0.5}) {
        Dimension d = OffsetTemperature();
        d.SettemperatureDim(exponent);
        d.SetlengtDim(exponent);
        double offset;
        EXPECT_EQ(Coeff(d, source, target, offset), 1.0) << exponent;
        EXPECT_EQ(offset, 0.0) << exponent;
    }
    // Unequal numbers expose a wrong order of composition: 5 x (2v + 3) + 7 = 10v + 22, while
    // applying the target first would give 2 x (5v + 7) + 3 = 10v + 17.
    source.SettemperatureFactor(2.0);
    source.SettemperatureOffset(3.0);
    target.SettemperatureFactor(5.0);
    target.SettemperatureOffset(7.0);
    double offset;
    EXPECT_EQ(Coeff(OffsetTemperature(), source, target, offset), 10.0);
    EXPECT_EQ(offset, 7.0 + 3.0 * 5.0);
    // Unset temperature entries enter as -1.0.
    EXPECT_EQ(Coeff(OffsetTemperature(), UnitSystem(), UnitSystem(), offset), 1.0);
    EXPECT_EQ(offset, -1.0 + -1.0 * -1.0);
}

TEST(GetCoeff, PassesUnsetEntriesNaNAndInfinitiesThrough) {
    struct Case {
        double sourceLength;  // -1.0 stands for unset too
        double lengthExponent;
        double expected;  // NaN when NaN is expected
    };
    // The expectations follow pow: -1.0 to 0.5 has no real result, NaN to the power 0.0 is 1.0,
    // and 0.0 to the power -1.0 is infinity.
    const Case cases[] = {
        {-1.0, 0.5, kNaN}, {-1.0, 2.0, 1.0},  {-1.0, 3.0, -1.0},  {kNaN, 1.0, kNaN},
        {kNaN, 0.0, 1.0},  {kInf, 1.0, kInf}, {-kInf, 2.0, kInf}, {0.0, -1.0, kInf},
        {2.0, kInf, kInf}, {2.0, kNaN, kNaN},
    };
    for (const Case& c : cases) {
        UnitSystem source = SiSystem();
        // A row with -1.0 runs on a wholly unset system instead. Its other factors also read -1.0
        // but have exponent 0.0, so only length counts.
        if (!(c.sourceLength == -1.0)) source.SetlengtFactor(c.sourceLength);
        UnitSystem unsetLength;
        const UnitSystem& chosen = c.sourceLength == -1.0 ? unsetLength : source;
        double offset;
        const double k = Coeff(MakeDimension(0, c.lengthExponent, 0), chosen, SiSystem(), offset);
        // NaN is unequal even to itself, so EXPECT_EQ could not confirm it.
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(k)) << c.sourceLength << "^" << c.lengthExponent;
        } else {
            EXPECT_EQ(k, c.expected) << c.sourceLength << "^" << c.lengthExponent;
        }
        EXPECT_EQ(offset, 0.0);
    }
}

TEST(IsSourceTargetUnitSystemSame, NeedsExactProductsOffsetsAndComposedOffset) {
    auto withTemperature = [](double factor, double offset) {
        UnitSystem u = SiSystem();
        u.SettemperatureFactor(factor);
        u.SettemperatureOffset(offset);
        return u;
    };
    UnitSystem metres = SiSystem();
    UnitSystem halves = SiSystem();
    halves.SetlengtFactor(0.5);
    UnitSystem doubles = SiSystem();
    doubles.SetlengtFactor(2.0);
    // The offsets 5.0 and -5.0 cancel at temperature factor 1.0, which leaves the length product
    // as the only possible reason for a false result.
    UnitSystem feet = withTemperature(1.0, 5.0);
    feet.SetlengtFactor(0.3048);
    UnitSystem inverseFeet = withTemperature(1.0, -5.0);
    inverseFeet.SetlengtFactor(1 / 0.3048);
    UnitSystem nanAngle = SiSystem();
    nanAngle.SetangleFactor(kNaN);

    struct Case {
        const char* what;
        UnitSystem source, target;
        bool same;
    };
    // Most false rows satisfy the checks before the one they aim at. Two unset systems pass the
    // factor products, as -1.0 x -1.0 is 1.0, and fail on the offset sum; factors 0.5 and 2.0 with
    // offsets 100 and -100 pass both and fail only on the composed offset.
    const Case cases[] = {
        {"SI and SI", metres, metres, true},
        {"reciprocal factors", halves, doubles, true},
        {"kelvin to celsius and back", withTemperature(1.0, 273.15), withTemperature(1.0, -273.15),
         true},
        {"two unset systems: offsets sum to -2", UnitSystem(), UnitSystem(), false},
        {"0.3048 x 1/0.3048 is not 1.0", feet, inverseFeet, false},
        {"a factor product not 1", metres, doubles, false},
        {"offsets not summing to 0", withTemperature(1.0, 1.0), withTemperature(1.0, 2.0), false},
        {"composed offset 2 x 100 - 100", withTemperature(0.5, 100.0), withTemperature(2.0, -100.0),
         false},
        {"NaN factor", nanAngle, nanAngle, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSourceTargetUnitSystemSame(c.source, c.target), c.same) << c.what;
}

// Changes one entry at a time, so an entry left out of the comparison would show up by name. A
// factor of 2.0 makes its product 2.0, and an offset of 3.0 makes the sum 3.0; both argument
// orders must notice it.
TEST(IsSourceTargetUnitSystemSame, ComparesEveryFactorAndTheOffset) {
    for (const auto& entry : fields::kUnitSystem) {
        UnitSystem source = SiSystem();
        (source.*entry.set)(entry.set == &UnitSystem::SettemperatureOffset ? 3.0 : 2.0);
        EXPECT_FALSE(IsSourceTargetUnitSystemSame(source, SiSystem())) << entry.name;
        EXPECT_FALSE(IsSourceTargetUnitSystemSame(SiSystem(), source)) << entry.name;
    }
}

// Shows why the coefficient and the plain offset sum are not enough: 0.5 x 2.0 is 1.0 and 100 -
// 100 is 0, yet converting adds -100 + 100 x 2 = 100 to each value. Calling these systems the same
// would let a caller skip that shift.
TEST(IsSourceTargetUnitSystemSame, AgreesWithGetCoeffOnTheComposedOffset) {
    UnitSystem source = SiSystem();
    source.SettemperatureFactor(0.5);
    source.SettemperatureOffset(100.0);
    UnitSystem target = SiSystem();
    target.SettemperatureFactor(2.0);
    target.SettemperatureOffset(-100.0);
    double offset;
    EXPECT_EQ(QVESimUnitsGetCoeff(OffsetTemperature(), source, target, offset), 1.0);
    EXPECT_EQ(offset, 100.0);
    EXPECT_FALSE(IsSourceTargetUnitSystemSame(source, target));
}

}  // namespace
