// Reading a field's dimension from the data model, on arbitrary attributes and navigation.
//
// Properties: each exponent is numerator / denominator in double; at the first zero denominator
// the call returns E_FAIL with the earlier quantities stored and nothing after them (the flag
// included) touched; navigation reports S_OK only with a Valid dimension record and leaves the
// caller's record alone when the first step finds nothing.
#include "FuzzInput.h"
#include "QVESimUnitsUtils.h"
#include "QVEStandIn.h"

namespace {

using Dimension = QVESimUnitsPhysicalDimension;

struct Quantity {
    int denominatorAttribute;
    QVESimUnitsResult (Dimension::*set)(double);
    double (*get)(Dimension&);
};
const Quantity kQuantities[] = {
    {0, &Dimension::SetamtOfSubDim, [](Dimension& d) { return d.GetamtOfSubDim(); }},
    {2, &Dimension::SetangleDim, [](Dimension& d) { return d.GetangleDim(); }},
    {4, &Dimension::SetelectricCurrentDim, [](Dimension& d) { return d.GetelectricCurrentDim(); }},
    {7, &Dimension::SetlengtDim, [](Dimension& d) { return d.GetlengtDim(); }},
    {9, &Dimension::SetlumIntensityDim, [](Dimension& d) { return d.GetlumIntensityDim(); }},
    {11, &Dimension::SetmassDim, [](Dimension& d) { return d.GetmassDim(); }},
    {13, &Dimension::SetsolidAngleDim, [](Dimension& d) { return d.GetsolidAngleDim(); }},
    {15, &Dimension::SettemperatureDim, [](Dimension& d) { return d.GettemperatureDim(); }},
    {17, &Dimension::SettimeDim, [](Dimension& d) { return d.GettimeDim(); }},
};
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
            standin::SetInt(record, kQuantities[q].denominatorAttribute, denominators[q]);
            standin::SetInt(record, kQuantities[q].denominatorAttribute + 1, numerators[q]);
        }
        flag = in.Bool();
        standin::SetBool(record, 6, flag);
    }

    Dimension d;
    for (const Quantity& q : kQuantities) (d.*q.set)(kUntouched);
    d.IsTemperatureOffset(!flag);
    const QVESimUnitsResult result = QVESimUnitsGetDimensionFromPhysicalDimension(record, d);

    for (int q = 0; q < 9; ++q) {
        if (denominators[q] == 0) {
            FUZZ_CHECK(result == E_FAIL);
            for (int later = q; later < 9; ++later)
                FUZZ_CHECK(kQuantities[later].get(d) == kUntouched);
            FUZZ_CHECK(d.IsTemperatureOffset() == !flag);
            return;
        }
        const double expected =
            static_cast<double>(numerators[q]) / static_cast<double>(denominators[q]);
        FUZZ_CHECK(kQuantities[q].get(d) == expected);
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
