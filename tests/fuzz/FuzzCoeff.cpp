// The conversion coefficient and the identity check on arbitrary doubles for every factor,
// offset and exponent, set or unset.
//
// Properties: no undefined behaviour (the sanitizers watch), the coefficient and offset have the
// bits of the plain evaluation (NaN where it gives NaN), and the identity check is true exactly
// when the coefficient makes every conversion between the two systems the identity.
#include "../ReferenceCoeff.h"
#include "../ValueClassFields.h"
#include "FuzzInput.h"

namespace {

using UnitSystem = QVESimUnitsUnitSystem;

void Fill(FuzzInput& in, UnitSystem& u) {
    const unsigned unset = in.Byte() | (in.Byte() << 8u);
    unsigned bit = 1;
    for (const auto& entry : fields::kUnitSystem) {
        const double value = in.Double();
        if (!(unset & bit)) (u.*entry.set)(value);
        bit <<= 1;
    }
}

// What the identity answer promises, asked of the coefficient itself: every base quantity alone
// converts with coefficient 1.0, a temperature with an offset converts with coefficient 1.0 and
// offset 0.0, and the two offsets cancel.
bool ConvertsAsIdentity(const UnitSystem& s, const UnitSystem& t) {
    double offset;
    for (std::size_t i = 0; i < fields::kFactorCount; ++i) {
        QVESimUnitsPhysicalDimension alone;
        (alone.*fields::kDimension[i].set)(1.0);
        if (!(QVESimUnitsGetCoeff(alone, s, t, offset) == 1.0)) return false;
    }
    QVESimUnitsPhysicalDimension shifted;
    shifted.SettemperatureDim(1.0);
    shifted.IsTemperatureOffset(true);
    if (!(QVESimUnitsGetCoeff(shifted, s, t, offset) == 1.0) || !(offset == 0.0)) return false;
    return s.GettemperatureOffset() + t.GettemperatureOffset() == 0.0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    QVESimUnitsPhysicalDimension d;
    for (const auto& field : fields::kDimension) (d.*field.set)(in.Double());
    d.IsTemperatureOffset(in.Bool());
    UnitSystem source, target;
    Fill(in, source);
    Fill(in, target);

    double offset = 1.0, expectedOffset = 2.0;
    const double k = QVESimUnitsGetCoeff(d, source, target, offset);
    const double expected = reference::GetCoeff(d, source, target, expectedOffset);
    FUZZ_CHECK(SameDouble(k, expected));
    FUZZ_CHECK(SameDouble(offset, expectedOffset));
    FUZZ_CHECK(IsSourceTargetUnitSystemSame(source, target) == ConvertsAsIdentity(source, target));
    return 0;
}
