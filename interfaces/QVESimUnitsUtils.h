// The free functions of QVESimUnitsUtils: conversion coefficients between unit systems.
#ifndef QVESIMUNITSUTILS_H
#define QVESIMUNITSUTILS_H

#include "QVESimUnitsDefs.h"
#include "QVESimUnitsPhysicalDimension.h"
#include "QVESimUnitsUnitSystem.h"

// Computes the coefficient and offset that convert values of `dimension` from `source` units
// to `target` units: target value = source value x coefficient + offset.
//
// `source` holds the factors from its units to SI, `target` those from SI to its units. Without
// the temperature-offset flag, the coefficient is the product over the nine base quantities of
// pow(source factor, exponent) x pow(target factor, exponent), and `offset` is 0.0. With the
// flag, the exponents play no part: the coefficient is source temperature factor x target
// temperature factor and `offset` is target temperature offset + source temperature offset x
// target temperature factor (the source's map to SI followed by the target's map from SI),
// computed as a rounded multiplication followed by a rounded addition.
//
// Nothing is checked or reported. Entries are read through the getters, so an unset one enters
// as -1.0: it gives +-1 for an integral exponent and NaN for a non-integral one. Infinities and
// NaN pass through. `offset` is written 0.0 before anything else.
//
// Example (feet to metres for a length):
//   QVESimUnitsPhysicalDimension length;   length.SetlengtDim(1.0);
//   QVESimUnitsUnitSystem feet, si;        feet.SetlengtFactor(0.3048); si.SetlengtFactor(1.0);
//   double offset;
//   double k = QVESimUnitsGetCoeff(length, feet, si, offset);  // k == 0.3048, offset == 0.0
QVESIMUNITS_API double QVESimUnitsGetCoeff(QVESimUnitsPhysicalDimension dimension,
                                           QVESimUnitsUnitSystem source,
                                           QVESimUnitsUnitSystem target, double& offset);

// Tells whether converting from `source` to `target` is the identity for every dimension, so
// that a caller may skip it.
//
// True exactly when, for each base quantity, source factor x target factor is exactly 1.0, the
// two temperature offsets sum to exactly 0.0, and the composed offset target temperature
// factor x source temperature offset + target temperature offset is exactly 0.0 too. The last
// rule means the answer agrees with QVESimUnitsGetCoeff for temperatures with an offset: a
// source (factor 0.5, offset 100) and a target (factor 2, offset -100) have products 1.0 and
// offsets summing to 0.0, yet convert with offset 100, so they are reported as different.
//
// Comparisons are exact, without tolerance: 0.3048 x (1 / 0.3048) is 0.9999999999999999 in
// double arithmetic and does not count as 1.0; NaN counts as different. Two default-constructed
// systems are different, since their unset offsets read -1.0 each.
QVESIMUNITS_API bool IsSourceTargetUnitSystemSame(QVESimUnitsUnitSystem source,
                                                  QVESimUnitsUnitSystem target);

// Marks the library for the application's loader. Takes nothing, returns 1, and nothing in the
// library calls it. Exported under this plain, undecorated name.
extern "C" QVESIMUNITS_API int MORVANE_PYX2_INTERNAL_QVESimUnitsUtils();

#endif  // QVESIMUNITSUTILS_H
