// The library is compiled so that a multiplication and an addition are never fused into one
// rounding. This test links a copy of it built with -mfma -ffp-contract=fast in front of the
// library's own flags, as a user's CMAKE_CXX_FLAGS would come, and checks that the temperature
// offset still rounds twice.
#include <gtest/gtest.h>

#include <cmath>

#include "QVESimUnitsUtils.h"
#include "QVEStandIn.h"

namespace {

TEST(FpContract, OffsetRoundsTheProductBeforeTheSum) {
    if (!__builtin_cpu_supports("fma")) GTEST_SKIP() << "this processor has no FMA";
    // (1 + 2^-30)^2 - 1 is 2^-29 + 2^-60 exactly; the rounded product loses the 2^-60.
    const double a = 1.0 + std::ldexp(1.0, -30);
    volatile double product = a * a;
    const double twoRoundings = product - 1.0;
    ASSERT_EQ(twoRoundings, std::ldexp(1.0, -29));
    ASSERT_NE(std::fma(a, a, -1.0), twoRoundings) << "operands do not tell the two apart";

    QVESimUnitsPhysicalDimension temperature;
    temperature.IsTemperatureOffset(true);
    QVESimUnitsUnitSystem source, target;
    source.SettemperatureFactor(1.0);
    source.SettemperatureOffset(a);
    target.SettemperatureFactor(a);
    target.SettemperatureOffset(-1.0);
    double offset = 0.0;
    QVESimUnitsGetCoeff(temperature, source, target, offset);
    EXPECT_EQ(offset, twoRoundings);
}

TEST(FpContract, RescaledValuesRoundTheProductBeforeTheSum) {
    if (!__builtin_cpu_supports("fma")) GTEST_SKIP() << "this processor has no FMA";
    const double a = 1.0 + std::ldexp(1.0, -30);
    QVEBasVector<double> scale, shift, values;
    scale.PushBack(a);
    shift.PushBack(-1.0);
    values.PushBack(a);

    QVECSimFTable perColumn = standin::MakeTable(1, 1, {a});
    QVESimUnitsScaleFtable(perColumn, scale, shift);
    EXPECT_EQ(standin::Values(perColumn), std::vector<double>{std::ldexp(1.0, -29)});

    QVECSimFTable perCell = standin::MakeTable(1, 1, {0.0});
    QVESimUnitsScaleSpecialFtable(perCell, scale, shift, values);
    EXPECT_EQ(standin::Values(perCell), std::vector<double>{std::ldexp(1.0, -29)});
}

}  // namespace
