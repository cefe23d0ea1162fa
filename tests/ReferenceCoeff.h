// The conversion coefficient evaluated the straightforward way, one call to pow per base
// quantity, for tests and benchmarks to hold the library against. Whatever includes it is
// compiled with -ffp-contract=off, as the library is.
#ifndef QVESIMUNITS_TESTS_REFERENCECOEFF_H
#define QVESIMUNITS_TESTS_REFERENCECOEFF_H

#include <cmath>

#include "QVESimUnitsUtils.h"

namespace reference {

inline double SystemProduct(QVESimUnitsPhysicalDimension& d, const QVESimUnitsUnitSystem& u) {
    double p = std::pow(u.GetamtOfSubFactor(), d.GetamtOfSubDim());
    p = std::pow(u.GetangleFactor(), d.GetangleDim()) * p;
    p = std::pow(u.GetelectricCurrentFactor(), d.GetelectricCurrentDim()) * p;
    p = std::pow(u.GetlengtFactor(), d.GetlengtDim()) * p;
    p = std::pow(u.GetlumIntensityFactor(), d.GetlumIntensityDim()) * p;
    p = std::pow(u.GetmassFactor(), d.GetmassDim()) * p;
    p = std::pow(u.GetsolidAngleFactor(), d.GetsolidAngleDim()) * p;
    p = std::pow(u.GettemperatureFactor(), d.GettemperatureDim()) * p;
    p = std::pow(u.GettimeFactor(), d.GettimeDim()) * p;
    return p;
}

inline double GetCoeff(QVESimUnitsPhysicalDimension d, const QVESimUnitsUnitSystem& source,
                       const QVESimUnitsUnitSystem& target, double& offset) {
    offset = 0.0;
    const double s = SystemProduct(d, source);
    const double t = SystemProduct(d, target);
    if (d.IsTemperatureOffset()) {
        offset = target.GettemperatureOffset() +
                 source.GettemperatureOffset() * target.GettemperatureFactor();
        return source.GettemperatureFactor() * target.GettemperatureFactor();
    }
    return t * s;
}

}  // namespace reference

#endif  // QVESIMUNITS_TESTS_REFERENCECOEFF_H
