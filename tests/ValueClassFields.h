// The fields of the two value classes as tables of names, setters and getters, for tests and
// fuzz targets that visit every field, so that each of them walks the same, complete list.
#ifndef QVESIMUNITS_TESTS_VALUECLASSFIELDS_H
#define QVESIMUNITS_TESTS_VALUECLASSFIELDS_H

#include <cstddef>

#include "QVESimUnitsPhysicalDimension.h"
#include "QVESimUnitsUnitSystem.h"

namespace fields {

using Dimension = QVESimUnitsPhysicalDimension;
using UnitSystem = QVESimUnitsUnitSystem;

struct DimensionField {
    const char* name;
    QVESimUnitsResult (Dimension::*set)(double);
    double (*get)(Dimension&);
    // Where a dimension record keeps the exponent: the denominator here, the numerator next.
    int denominatorAttribute;
};

// Storage order. GettimeDim is not const, so every getter goes through a non-const reference.
inline const DimensionField kDimension[] = {
    {"mass", &Dimension::SetmassDim, [](Dimension& d) { return d.GetmassDim(); }, 11},
    {"time", &Dimension::SettimeDim, [](Dimension& d) { return d.GettimeDim(); }, 17},
    {"electricCurrent", &Dimension::SetelectricCurrentDim,
     [](Dimension& d) { return d.GetelectricCurrentDim(); }, 4},
    {"temperature", &Dimension::SettemperatureDim,
     [](Dimension& d) { return d.GettemperatureDim(); }, 15},
    {"amtOfSub", &Dimension::SetamtOfSubDim, [](Dimension& d) { return d.GetamtOfSubDim(); }, 0},
    {"lumIntensity", &Dimension::SetlumIntensityDim,
     [](Dimension& d) { return d.GetlumIntensityDim(); }, 9},
    {"angle", &Dimension::SetangleDim, [](Dimension& d) { return d.GetangleDim(); }, 2},
    {"solidAngle", &Dimension::SetsolidAngleDim, [](Dimension& d) { return d.GetsolidAngleDim(); },
     13},
    {"lengt", &Dimension::SetlengtDim, [](Dimension& d) { return d.GetlengtDim(); }, 7},
};

// Indices into kDimension in accessor order, the order in which the library visits the
// quantities (and in which a dimension record's attributes ascend).
inline const std::size_t kAccessorOrder[] = {4, 6, 2, 8, 5, 0, 7, 3, 1};

struct UnitSystemEntry {
    const char* name;
    QVESimUnitsResult (UnitSystem::*set)(double);
    double (UnitSystem::*get)() const;
};

// Storage order: the nine factors, then the temperature offset.
inline const UnitSystemEntry kUnitSystem[] = {
    {"mass", &UnitSystem::SetmassFactor, &UnitSystem::GetmassFactor},
    {"time", &UnitSystem::SettimeFactor, &UnitSystem::GettimeFactor},
    {"electricCurrent", &UnitSystem::SetelectricCurrentFactor,
     &UnitSystem::GetelectricCurrentFactor},
    {"temperature", &UnitSystem::SettemperatureFactor, &UnitSystem::GettemperatureFactor},
    {"amtOfSub", &UnitSystem::SetamtOfSubFactor, &UnitSystem::GetamtOfSubFactor},
    {"lumIntensity", &UnitSystem::SetlumIntensityFactor, &UnitSystem::GetlumIntensityFactor},
    {"angle", &UnitSystem::SetangleFactor, &UnitSystem::GetangleFactor},
    {"solidAngle", &UnitSystem::SetsolidAngleFactor, &UnitSystem::GetsolidAngleFactor},
    {"lengt", &UnitSystem::SetlengtFactor, &UnitSystem::GetlengtFactor},
    {"temperatureOffset", &UnitSystem::SettemperatureOffset, &UnitSystem::GettemperatureOffset},
};
// kUnitSystem[i] for i below this is a factor, and kDimension[i] its exponent.
constexpr std::size_t kFactorCount = 9;
constexpr std::size_t kTemperatureOffsetEntry = 9;

}  // namespace fields

#endif  // QVESIMUNITS_TESTS_VALUECLASSFIELDS_H
