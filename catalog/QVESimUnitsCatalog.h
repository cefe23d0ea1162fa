// Units, unit systems and quantities by name, as fully set value objects of QVESimUnitsUtils.
//
// A companion to the library for programs that have no application to ask: it turns names such
// as "in-lbf-s-degF" and "stress" into the QVESimUnitsUnitSystem and
// QVESimUnitsPhysicalDimension objects that QVESimUnitsGetCoeff takes. Every conversion still
// goes through the library's own functions.
//
// Example (1 psi in N/mm^2):
//   double offset;
//   double k = QVESimUnitsGetCoeff(qvesimunits::Quantity("stress"),
//                                  qvesimunits::SourceSystem("in-lbf-s-degF"),
//                                  qvesimunits::TargetSystem("mm-t-s-degC"), offset);
//   // k == 0.006894757293168362, offset == 0.0
//
// Every function may be called from any number of threads at the same time.
#ifndef QVESIMUNITSCATALOG_H
#define QVESIMUNITSCATALOG_H

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "QVESimUnitsPhysicalDimension.h"
#include "QVESimUnitsUnitSystem.h"

#if defined(QVESIMUNITS_CATALOG_BUILDING_LIBRARY)
#define QVESIMUNITS_CATALOG_API __attribute__((visibility("default")))
#else
#define QVESIMUNITS_CATALOG_API
#endif

namespace qvesimunits {

// What a name was not understood as. The message names the name, says what kind of name was
// expected, and lists the names available, nearest first.
class QVESIMUNITS_CATALOG_API UnknownName : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// The base quantity a unit measures. A force unit stands in a system's mass position.
enum class UnitKind {
    Length,
    Mass,
    Force,
    Time,
    Temperature,
    Current,
    Amount,
    LuminousIntensity,
    Angle,
    SolidAngle
};

// The name of a kind as the catalogue writes it: "length", "mass", "force", "time",
// "temperature", "current", "amount", "luminous-intensity", "angle", "solid-angle".
QVESIMUNITS_CATALOG_API const char* KindName(UnitKind kind);

// One unit of the catalogue.
//
// A value v in this unit is factor x v + offset in the SI unit of its kind (metre, kilogram,
// newton for forces, second, kelvin, ampere, mole, candela, radian, steradian). `factor` is the
// double nearest to the exact definition, rounded once from exact rational arithmetic; `offset`
// is 0 except for degC (273.15) and degF (459.67 x 5/9, likewise rounded once). `definition`
// says the exact definition in words, such as "0.0254 m" or "lbf s^2 / in".
struct UnitInfo {
    const char* name;
    UnitKind kind;
    double factor;
    double offset;
    const char* definition;
};

// Every unit of the catalogue, grouped by kind.
QVESIMUNITS_CATALOG_API const std::vector<UnitInfo>& Units();

// The unit of that exact name (names are case-sensitive: "mm", "degC", "lbf").
// Throws UnknownName when there is none.
QVESIMUNITS_CATALOG_API const UnitInfo& FindUnit(std::string_view name);

// The unit system that a name describes.
//
// A name is LENGTH-MASS_OR_FORCE-TIME-TEMPERATURE, four unit names joined by '-', such as
// "m-kg-s-K", "mm-t-s-degC" or "in-lbf-s-degF". A force unit in the second place makes the
// mass unit force x time^2 / length in the system's own units: "mm-N-s-degC" has the mass unit
// N s^2 / mm, which is the tonne, so it is the same system as "mm-t-s-degC". The other five base
// quantities are SI unless named after commas, each as KEY=UNIT with KEY one of angle,
// solid-angle, current, amount and luminous-intensity: "mm-t-s-degC,angle=deg,current=mA".
// "SI" stands for "m-kg-s-K", also before commas ("SI,angle=deg"). Throws UnknownName for a name
// that does not follow these rules, names an unknown unit, puts a unit in a place of another kind,
// or repeats a key.
struct SystemInfo {
    const UnitInfo* length;
    const UnitInfo* massOrForce;
    const UnitInfo* time;
    const UnitInfo* temperature;
    const UnitInfo* current;
    const UnitInfo* amount;
    const UnitInfo* luminousIntensity;
    const UnitInfo* angle;
    const UnitInfo* solidAngle;
};
QVESIMUNITS_CATALOG_API SystemInfo ParseSystem(std::string_view name);

// The system `name` (see ParseSystem) as a source of a conversion: each factor takes its unit
// to SI, and the temperature offset is the SI value of its zero (273.15 for degC), so that
// SI value = factor x value + offset. Every one of the ten entries is set. Each factor is the
// double nearest to its exact value; the mass factor of a force-based system is rounded once
// from the exact force x time^2 / length.
QVESIMUNITS_CATALOG_API QVESimUnitsUnitSystem SourceSystem(std::string_view name);

// The system `name` as a target: each factor takes SI to its unit, the exact reciprocal of the
// source factor rounded once, and the temperature entries are the inverted affine map,
// value = SI value / factor - offset / factor: factor 1 / f and offset -offset / f, each
// rounded once from the exact value (degC: 1 and -273.15; degF: 1.8 and -459.67). Every one of
// the ten entries is set.
//
// A system converted to itself is exactly the identity only where each factor times its rounded
// reciprocal is exactly 1.0 and the two rounded offsets cancel exactly. That holds for many
// systems (SI, mm-t-s-degC, ft-lbf-s-degR), not for all: for degF the composed offset
// 255.37222222222223 x 1.8 - 459.67 is not 0 in doubles, and the mass factor of m-lbf-s-K times
// its reciprocal is not 1.0. IsSourceTargetUnitSystemSame(SourceSystem(n), TargetSystem(n)) is
// true only where it holds; elsewhere the coefficient between a system and itself is within a
// few units in the last place of 1.0 and the offset within as much of 0.
QVESIMUNITS_CATALOG_API QVESimUnitsUnitSystem TargetSystem(std::string_view name);

// Short names that stand for whole systems, such as {"SI", "m-kg-s-K"}.
struct SystemAlias {
    const char* alias;
    const char* system;
};
QVESIMUNITS_CATALOG_API const std::vector<SystemAlias>& SystemAliases();

// A few common systems by name, with a line on what each is, for listings and help.
struct CommonSystem {
    const char* name;
    const char* description;
};
QVESIMUNITS_CATALOG_API const std::vector<CommonSystem>& CommonSystems();

// One quantity of the catalogue: its name and its exponent per base quantity. `offset` is set
// for temperatures measured from a shifted zero ("temperature"), whose conversion is affine.
struct QuantityInfo {
    const char* name;
    double mass, length, time, temperature, current, amount, luminousIntensity, angle, solidAngle;
    bool offset;
};

// Every quantity of the catalogue, in alphabetical order.
QVESIMUNITS_CATALOG_API const std::vector<QuantityInfo>& Quantities();

// The quantity of that exact name ("stress", "thermal-conductivity", ...) as a dimension with
// every exponent and the offset flag set. Throws UnknownName when there is none.
QVESIMUNITS_CATALOG_API QVESimUnitsPhysicalDimension Quantity(std::string_view name);

// The dimension of a quantity written out, such as "mass length^-1 time^-2" or "1" for a
// dimensionless one.
QVESIMUNITS_CATALOG_API std::string DimensionText(const QuantityInfo& quantity);

}  // namespace qvesimunits

#endif  // QVESIMUNITSCATALOG_H
