// The conversion coefficient and the identity check on arbitrary doubles for every factor,
// offset and exponent, set or unset.
//
// Properties: no undefined behaviour (the sanitizers watch), the coefficient and offset have the
// bits of the plain evaluation (NaN where it gives NaN), and the identity check says exactly what
// its rules say.
#include "../ReferenceCoeff.h"
#include "FuzzInput.h"

namespace {

using UnitSystem = QVESimUnitsUnitSystem;

void Fill(FuzzInput& in, UnitSystem& u) {
    QVESimUnitsResult (UnitSystem::*setters[])(double) = {&UnitSystem::SetmassFactor,
                                                          &UnitSystem::SettimeFactor,
                                                          &UnitSystem::SetelectricCurrentFactor,
                                                          &UnitSystem::SettemperatureFactor,
                                                          &UnitSystem::SetamtOfSubFactor,
                                                          &UnitSystem::SetlumIntensityFactor,
                                                          &UnitSystem::SetangleFactor,
                                                          &UnitSystem::SetsolidAngleFactor,
                                                          &UnitSystem::SetlengtFactor,
                                                          &UnitSystem::SettemperatureOffset};
    const unsigned unset = in.Byte() | (in.Byte() << 8u);
    unsigned bit = 1;
    for (auto set : setters) {
        const double value = in.Double();
        if (!(unset & bit)) (u.*set)(value);
        bit <<= 1;
    }
}

bool SameByRules(const UnitSystem& s, const UnitSystem& t) {
    const double products[] = {s.GetamtOfSubFactor() * t.GetamtOfSubFactor(),
                               s.GetangleFactor() * t.GetangleFactor(),
                               s.GetelectricCurrentFactor() * t.GetelectricCurrentFactor(),
                               s.GetlengtFactor() * t.GetlengtFactor(),
                               s.GetlumIntensityFactor() * t.GetlumIntensityFactor(),
                               s.GetmassFactor() * t.GetmassFactor(),
                               s.GetsolidAngleFactor() * t.GetsolidAngleFactor(),
                               s.GettemperatureFactor() * t.GettemperatureFactor(),
                               s.GettimeFactor() * t.GettimeFactor()};
    for (double p : products) {
        if (!(p == 1.0)) return false;
    }
    return s.GettemperatureOffset() + t.GettemperatureOffset() == 0.0 &&
           t.GettemperatureFactor() * s.GettemperatureOffset() + t.GettemperatureOffset() == 0.0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    QVESimUnitsPhysicalDimension d;
    d.SetamtOfSubDim(in.Double());
    d.SetangleDim(in.Double());
    d.SetelectricCurrentDim(in.Double());
    d.SetlengtDim(in.Double());
    d.SetlumIntensityDim(in.Double());
    d.SetmassDim(in.Double());
    d.SetsolidAngleDim(in.Double());
    d.SettemperatureDim(in.Double());
    d.SettimeDim(in.Double());
    d.IsTemperatureOffset(in.Bool());
    UnitSystem source, target;
    Fill(in, source);
    Fill(in, target);

    double offset = 1.0, expectedOffset = 2.0;
    const double k = QVESimUnitsGetCoeff(d, source, target, offset);
    const double expected = reference::GetCoeff(d, source, target, expectedOffset);
    FUZZ_CHECK(SameDouble(k, expected));
    FUZZ_CHECK(SameDouble(offset, expectedOffset));
    FUZZ_CHECK(IsSourceTargetUnitSystemSame(source, target) == SameByRules(source, target));
    return 0;
}
