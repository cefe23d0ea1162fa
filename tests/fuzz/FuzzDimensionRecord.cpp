// Reading a field's dimension from the data model, on arbitrary attributes and navigation.
//
// Properties: each exponent is numerator / denominator rounded once to double (checked in exact
// arithmetic); at the first zero denominator the call returns E_FAIL with the earlier quantities
// stored and nothing after them (the flag included) touched; navigation reports S_OK only with a
// Valid dimension record and leaves the caller's record alone when the first step finds nothing.
#include <cmath>

#include "../ValueClassFields.h"
#include "FuzzInput.h"
#include "QVESimUnitsUtils.h"
#include "QVEStandIn.h"

namespace {

using Dimension = QVESimUnitsPhysicalDimension;

// The q-th quantity in the order the library reads them.
const fields::DimensionField& Quantity(int q) {
    return fields::kDimension[fields::kAccessorOrder[q]];
}

// Whether `x` is numerator / denominator rounded once to the nearest double, judged in exact
// integer arithmetic rather than by dividing: x = M x 2^e (M of 53 bits) is that rounding when
// the quotient lies within half a unit in the last place of x on either side, a quarter below a
// power of two, where the next double down is nearer. A quotient of 32-bit integers has too few
// significant bits to fall exactly halfway between two doubles, so ties never arise.
bool IsRoundedQuotient(double x, int numerator, int denominator) {
    __int128 n = numerator, d = denominator;
    if (d < 0) n = -n, d = -d;
    if (n == 0) return x == 0.0;
    if (!std::isfinite(x)) return false;
    if ((n < 0) != (x < 0)) return false;
    if (n < 0) n = -n, x = -x;
    int e;
    const double fraction = std::frexp(x, &e);  // x = fraction x 2^e, fraction in [0.5, 1)
    const auto m = static_cast<__int128>(std::ldexp(fraction, 53));
    e -= 53;  // x = m x 2^e exactly; -84 <= e <= -21 for every quotient of 32-bit integers
    if (e > -21 || e < -84) return false;
    // Scaled by 4 x 2^-e: x is 4m, half an ulp is 2, a quarter is 1; the quotient is 4n 2^-e / d.
    const __int128 quotientTimesD = (n * 4) << -e;
    const __int128 below = (m == (static_cast<__int128>(1) << 52)) ? 1 : 2;
    return (4 * m - below) * d <= quotientTimesD && quotientTimesD <= (4 * m + 2) * d;
}

constexpr double kUntouched = -12345.5;

void CheckDimensionRead(FuzzInput& in) {
    const bool valid = in.Byte() != 0;
    const QVECSimDataRecord record = valid ? standin::MakeRecord() : QVECSimDataRecord();
    int denominators[9] = {}, numerators[9] = {};
    bool flag = false;
    if (valid) {
        for (int q = 0; q < 9; ++q) {
            denominators[q] = in.Int();
            numerators[q] = in.Int();
            standin::SetInt(record, Quantity(q).denominatorAttribute, denominators[q]);
            standin::SetInt(record, Quantity(q).denominatorAttribute + 1, numerators[q]);
        }
        flag = in.Bool();
        standin::SetBool(record, 6, flag);
    }

    Dimension d;
    for (const auto& q : fields::kDimension) (d.*q.set)(kUntouched);
    d.IsTemperatureOffset(!flag);
    const QVESimUnitsResult result = QVESimUnitsGetDimensionFromPhysicalDimension(record, d);

    for (int q = 0; q < 9; ++q) {
        if (denominators[q] == 0) {
            FUZZ_CHECK(result == E_FAIL);
            for (int later = q; later < 9; ++later)
                FUZZ_CHECK(Quantity(later).get(d) == kUntouched);
            FUZZ_CHECK(d.IsTemperatureOffset() == !flag);
            return;
        }
        FUZZ_CHECK(IsRoundedQuotient(Quantity(q).get(d), numerators[q], denominators[q]));
    }
    FUZZ_CHECK(result == S_OK);
    FUZZ_CHECK(d.IsTemperatureOffset() == flag);
}

void CheckNavigation(FuzzInput& in) {
    const int quantityType = ads_CoreFragmentTypeIndex(16, 58);
    const int dimensionType = ads_CoreFragmentTypeIndex(16, 38);
    const std::uint8_t shape = in.Byte();
    const QVECSimDataRecord field = standin::MakeRecord();
    const QVECSimDataRecord quantity = standin::MakeRecord();
    const QVECSimDataRecord dimension = standin::MakeRecord();
    const bool hasQuantity = shape & 1, hasDimension = shape & 2;
    if (hasQuantity) standin::SetReferent(field, quantityType, quantity);
    if (hasDimension) standin::SetReferent(quantity, dimensionType, dimension);
    if (shape & 4) standin::SetReferent(field, dimensionType, standin::MakeRecord());  // decoy

    QVECSimDataRecord out = (shape & 8) ? standin::MakeRecord() : QVECSimDataRecord();
    const QVECSimDataRecord before = out;
    const QVESimUnitsResult result = QVESimUnitsGetPhysicalDimensionOfField(field, out);
    if (!hasQuantity) {
        FUZZ_CHECK(result == S_FALSE);
        FUZZ_CHECK(out.Valid() == before.Valid());
        if (before.Valid()) {
            standin::SetInt(before, 3, 77);
            FUZZ_CHECK(out.GetInt(3) == 77);  // still the caller's own record
        }
    } else if (!hasDimension) {
        FUZZ_CHECK(result == S_FALSE);
        FUZZ_CHECK(!out.Valid());
    } else {
        FUZZ_CHECK(result == S_OK);
        FUZZ_CHECK(out.Valid());
        standin::SetInt(dimension, 5, 55);
        FUZZ_CHECK(out.GetInt(5) == 55);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    CheckNavigation(in);
    CheckDimensionRead(in);
    return 0;
}
