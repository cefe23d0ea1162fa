// The free functions of QVESimUnitsUtils: conversion coefficients between unit systems,
// filling the value classes from the application's data model, rescaling function tables and
// finding their columns.
//
// Threads: the library keeps no state, so every function may be called concurrently from any
// number of threads on distinct objects, and on shared value objects (dimensions, unit systems,
// vectors) that no thread modifies meanwhile. Calls that share a data-model object (a table, a
// record, a service unit system) are exactly as safe as that object's own operations are when
// called concurrently.
#ifndef QVESIMUNITSUTILS_H
#define QVESIMUNITSUTILS_H

#include "QVEBasVector.h"
#include "QVECSimDataRecord.h"
#include "QVECSimFTable.h"
#include "QVECSrvUnitSystem.h"
#include "QVESimUnitsDefs.h"
#include "QVESimUnitsPhysicalDimension.h"
#include "QVESimUnitsUnitSystem.h"
#include "QVEString.h"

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

// Tells whether `source` and `target` cancel each other out, so that a caller may skip the
// conversion between them.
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
// systems are different, since their unset offsets read -1.0 each. The rules are on the factors
// themselves: for a non-integral exponent, pow(s, e) x pow(1 / s, e) may still round a unit in
// the last place away from 1.0 in QVESimUnitsGetCoeff.
QVESIMUNITS_API bool IsSourceTargetUnitSystemSame(QVESimUnitsUnitSystem source,
                                                  QVESimUnitsUnitSystem target);

// Fills `destination` as a source unit system from the service layer's `service`: the factors
// and the temperature offset that take its units to SI.
//
// Copies the ten entries unchanged, without validation (zero, negative and NaN factors pass):
// amount of substance, angle, electric current, length, luminous intensity, mass, solid angle,
// temperature factor, temperature offset, time, in that order. The service layer has no
// solid-angle factor: the solid-angle entry receives the angle factor itself, not its square.
// Every entry of `destination` is set afterwards, whatever it held before.
//
// Returns S_OK, or E_FAIL if a setter of `destination` fails; the entries written before the
// failing one stay set.
QVESIMUNITS_API QVESimUnitsResult
QVESimUnitsGetSourceToSIFactors(QVECSrvUnitSystem service, QVESimUnitsUnitSystem& destination);

// Finds the dimension record of a field: the record that `field`'s quantity record (its
// referent under fragment 16, type 58) refers to under fragment 16, type 38.
//
// Returns S_OK when found, with `dimension` set to it. Returns S_FALSE, a success code, when
// either step finds nothing: if the quantity record is missing, `dimension` is left untouched;
// if only the dimension record is missing, `dimension` is left as the navigation set it, not
// Valid. A caller that tests only for negative results must also test `dimension.Valid()`.
QVESIMUNITS_API QVESimUnitsResult
QVESimUnitsGetPhysicalDimensionOfField(QVECSimDataRecord field, QVECSimDataRecord& dimension);

// Reads a dimension record into `destination`.
//
// The record holds each exponent as two int attributes, denominator then numerator: amount of
// substance at 0 and 1, angle 2 and 3, electric current 4 and 5, length 7 and 8, luminous
// intensity 9 and 10, mass 11 and 12, solid angle 13 and 14, temperature 15 and 16, time 17 and
// 18; attribute 6 is the bool temperature-offset flag. Each exponent is numerator / denominator
// computed in double, so a half-integral exponent stays exact: 1/2 gives 0.5 and -3/2 gives
// -1.5, and pairs that divide evenly give their integer quotient. The quantities are read and
// stored in that order, the flag last.
//
// Returns S_OK, or E_FAIL at the first quantity whose denominator is 0 (it has no exponent) or
// whose setter fails; the quantities before it stay stored and the flag is not read. The
// record's validity is not tested: an invalid record is read like any other.
QVESIMUNITS_API QVESimUnitsResult QVESimUnitsGetDimensionFromPhysicalDimension(
    QVECSimDataRecord record, QVESimUnitsPhysicalDimension& destination);

// Maps every value of `table` by its column's scale and shift: value x scale[c] + shift[c] for
// the value in column c, and writes the results back into the table.
//
// Reads the table's values with one GetData and writes them with one SetData in row-major order,
// so the table keeps its shape; a table with no rows or no columns gets an empty SetData. Each
// new value is a multiplication rounded to double followed by an addition rounded to double,
// never a fused multiply-add. A coefficient and offset from QVESimUnitsGetCoeff are such a scale
// and shift.
//
// On bad input the table is left unchanged and nothing is written: when `scale` or `shift` has
// fewer elements than the table has columns (elements past the column count are ignored), when
// the row or column count is negative, or when the number of cells exceeds what an int counts.
// When memory runs out, std::bad_alloc propagates from the allocator with the table unchanged and
// nothing leaked. The caller's vectors are never changed: they are passed by value.
//
// Example (degrees Fahrenheit to Celsius in column 0, column 1 unchanged):
//   QVEBasVector<double> scale, shift;
//   scale.PushBack(5.0 / 9.0);         shift.PushBack(-32.0 * 5.0 / 9.0);
//   scale.PushBack(1.0);               shift.PushBack(0.0);
//   QVESimUnitsScaleFtable(table, scale, shift);
QVESIMUNITS_API void QVESimUnitsScaleFtable(QVECSimFTable table, QVEBasVector<double> scale,
                                            QVEBasVector<double> shift);

// Puts into `table` the values the caller supplies, each mapped by its own scale and shift:
// values[i] x scale[i] + shift[i] for the cell of flat row-major index i.
//
// The table's existing values are not read; they are all replaced, with one SetData, by the
// mapped values, which must hold at least as many elements as the table has cells (extra ones
// are ignored). Rounding, bad input and running out of memory are as for QVESimUnitsScaleFtable:
// a vector shorter than the cell count, a negative shape or an uncountable cell count leaves the
// table unchanged.
QVESIMUNITS_API void QVESimUnitsScaleSpecialFtable(QVECSimFTable table, QVEBasVector<double> scale,
                                                   QVEBasVector<double> shift,
                                                   QVEBasVector<double> values);

// Finds the first column of `table` whose label equals `label`.
//
// Labels compare as NUL-terminated byte strings, as strcmp does: exactly, case-sensitively,
// without trimming, and bytes after a first NUL play no part; a string without storage compares
// as empty. Labels are fetched in column order and none after the first match.
//
// Always returns S_OK. `found` tells the outcome: when true, `position` holds the column's index
// from 0; when false, `position` keeps whatever the caller put in it.
QVESIMUNITS_API QVESimUnitsResult QVESimUnitsGetColumnPosInFTable(const QVECSimFTable& table,
                                                                  QVEString label, int& position,
                                                                  bool& found);

// Marks the library for the application's loader. Takes nothing, returns 1, and nothing in the
// library calls it. Exported under this plain, undecorated name.
extern "C" QVESIMUNITS_API int MORVANE_PYX2_INTERNAL_QVESimUnitsUtils();

#endif  // QVESIMUNITSUTILS_H
