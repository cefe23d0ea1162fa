// The base quantities and the dimension of a unit: an exact rational exponent of each.
#ifndef QVESIMUNITS_CATALOG_DIMENSION_H
#define QVESIMUNITS_CATALOG_DIMENSION_H

#include <gmpxx.h>

#include <array>
#include <cstddef>
#include <string>

#include "Magnitude.h"
#include "QVESimUnitsPhysicalDimension.h"
#include "QVESimUnitsUnitSystem.h"

namespace qvesimunits::detail {

// One base quantity: its name (as written in dimensions, quantities and unit-system keys) and the
// accessors of the library's value classes that carry it.
struct BaseQuantity {
    const char* name;
    QVESimUnitsResult (QVESimUnitsPhysicalDimension::*setExponent)(double);
    QVESimUnitsResult (QVESimUnitsUnitSystem::*setFactor)(double);
};

// The nine base quantities of the library, in the order dimensions are written.
inline constexpr std::size_t kBaseCount = 9;
inline constexpr BaseQuantity kBaseQuantities[kBaseCount] = {
    {"mass", &QVESimUnitsPhysicalDimension::SetmassDim, &QVESimUnitsUnitSystem::SetmassFactor},
    {"length", &QVESimUnitsPhysicalDimension::SetlengtDim, &QVESimUnitsUnitSystem::SetlengtFactor},
    {"time", &QVESimUnitsPhysicalDimension::SettimeDim, &QVESimUnitsUnitSystem::SettimeFactor},
    {"temperature", &QVESimUnitsPhysicalDimension::SettemperatureDim,
     &QVESimUnitsUnitSystem::SettemperatureFactor},
    {"current", &QVESimUnitsPhysicalDimension::SetelectricCurrentDim,
     &QVESimUnitsUnitSystem::SetelectricCurrentFactor},
    {"amount", &QVESimUnitsPhysicalDimension::SetamtOfSubDim,
     &QVESimUnitsUnitSystem::SetamtOfSubFactor},
    {"luminous-intensity", &QVESimUnitsPhysicalDimension::SetlumIntensityDim,
     &QVESimUnitsUnitSystem::SetlumIntensityFactor},
    {"angle", &QVESimUnitsPhysicalDimension::SetangleDim, &QVESimUnitsUnitSystem::SetangleFactor},
    {"solid-angle", &QVESimUnitsPhysicalDimension::SetsolidAngleDim,
     &QVESimUnitsUnitSystem::SetsolidAngleFactor},
};
enum BaseIndex : std::size_t {
    kMass,
    kLength,
    kTime,
    kTemperature,
    kCurrent,
    kAmount,
    kLuminousIntensity,
    kAngle,
    kSolidAngle
};

// The base quantity of that name, or kBaseCount when there is none.
inline std::size_t BaseIndexOf(const std::string& name) {
    for (std::size_t i = 0; i < kBaseCount; ++i) {
        if (name == kBaseQuantities[i].name) return i;
    }
    return kBaseCount;
}

struct Dimension {
    std::array<mpq_class, kBaseCount> exponents{};

    static Dimension Of(std::size_t base) {
        Dimension d;
        d.exponents[base] = 1;
        return d;
    }
    bool IsDimensionless() const {
        for (const mpq_class& e : exponents) {
            if (e != 0) return false;
        }
        return true;
    }
    Dimension& operator+=(const Dimension& other) {  // the dimension of a product
        for (std::size_t i = 0; i < kBaseCount; ++i) exponents[i] += other.exponents[i];
        return *this;
    }
    Dimension& operator-=(const Dimension& other) {  // of a quotient
        for (std::size_t i = 0; i < kBaseCount; ++i) exponents[i] -= other.exponents[i];
        return *this;
    }
    Dimension& operator*=(const mpq_class& power) {  // of a power
        for (mpq_class& e : exponents) e *= power;
        return *this;
    }
    bool operator==(const Dimension& other) const { return exponents == other.exponents; }
    bool operator!=(const Dimension& other) const { return !(*this == other); }

    // In words: "mass length^-1 time^-2", "length^1/2", or "1" when dimensionless.
    std::string Text() const {
        std::string text;
        for (std::size_t i = 0; i < kBaseCount; ++i) {
            if (exponents[i] == 0) continue;
            if (!text.empty()) text += ' ';
            text += kBaseQuantities[i].name;
            if (exponents[i] != 1) text += '^' + exponents[i].get_str();
        }
        return text.empty() ? "1" : text;
    }

    // As the library's value class, each exponent rounded to double; `offset` sets its flag.
    QVESimUnitsPhysicalDimension Physical(bool offset) const {
        QVESimUnitsPhysicalDimension d;
        for (std::size_t i = 0; i < kBaseCount; ++i)
            (d.*kBaseQuantities[i].setExponent)(NearestDouble(exponents[i]));
        d.IsTemperatureOffset(offset);
        return d;
    }
};

}  // namespace qvesimunits::detail

#endif  // QVESIMUNITS_CATALOG_DIMENSION_H
