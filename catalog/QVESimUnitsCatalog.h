// Units, unit systems and quantities by name and by expression, as value objects of
// QVESimUnitsUtils and as exact conversion coefficients.
//
// A companion to the library for programs that have no application to ask. It reads unit
// expressions such as "BTU/(h*ft*degF)" or "ksi*sqrt(in)" (the grammar is in docs/units.md),
// names unit systems such as "in-lbf-s-degF", and turns quantities such as "stress" into the
// QVESimUnitsPhysicalDimension and QVESimUnitsUnitSystem objects that QVESimUnitsGetCoeff takes.
//
// Every number the catalogue hands out is the exact value rounded once to the nearest double:
// definitions are exact fractions (and pi), products and powers are computed exactly, and an
// irrational value such as the square root of an inch is correctly rounded.
//
// Example (1 ksi*sqrt(in) in MPa*sqrt(m), and 1 psi in N/mm^2 through the library):
//   qvesimunits::Conversion c = qvesimunits::ConversionBetween(
//       qvesimunits::ParseUnit("ksi*sqrt(in)"), qvesimunits::ParseUnit("MPa*sqrt(m)"));
//   // c.coefficient == 1.0988435..., c.offset == 0.0
//   double offset;
//   double k = QVESimUnitsGetCoeff(qvesimunits::Quantity("stress"),
//                                  qvesimunits::SourceSystem("in-lbf-s-degF"),
//                                  qvesimunits::TargetSystem("mm-t-s-degC"), offset);
//   // k == 0.006894757293168362, offset == 0.0
//
// Every const function may be called from any number of threads at the same time.
#ifndef QVESIMUNITSCATALOG_H
#define QVESIMUNITSCATALOG_H

#include <memory>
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

// Every error of the catalogue: a name it does not know, an expression it cannot read, units that
// do not convert into each other, a definition it refuses. The message is one line; text from
// outside is shown quoted, escaped and cut short.
class QVESIMUNITS_CATALOG_API UnitError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// A name the catalogue does not know. The message names it, says what kind of name was
// expected, and lists the nearest names available.
class QVESIMUNITS_CATALOG_API UnknownName : public UnitError {
  public:
    using UnitError::UnitError;
};

namespace detail {
struct UnitValue;
struct Table;
}  // namespace detail

// A unit: a name such as "psi", or an expression such as "W/(m*K)", as a catalogue read it.
// Copies share the read value; a Unit outlives the catalogue that made it.
class QVESIMUNITS_CATALOG_API Unit {
  public:
    // The dimensionless unit "1".
    Unit();

    // The text the unit was read from.
    const std::string& Text() const { return m_text; }
    // SI value = Factor() x value + Offset(), each the exact value rounded once. Offset() is 0
    // except for a temperature on a shifted scale.
    double Factor() const;
    double Offset() const;
    // True for a lone temperature on a shifted scale ("degC", "°F"), which converts with an
    // offset. Inside a product, quotient or power a temperature unit is a difference.
    bool IsShiftedTemperature() const;
    // The dimension in words: "mass length^-1 time^-2", or "1".
    std::string DimensionText() const;
    // The dimension as the library's value class; the offset flag is IsShiftedTemperature().
    QVESimUnitsPhysicalDimension Dimension() const;

  private:
    friend class UnitCatalog;
    friend struct ConversionAccess;
    Unit(std::string text, std::shared_ptr<const detail::UnitValue> value);
    std::string m_text;
    std::shared_ptr<const detail::UnitValue> m_value;
};

// How values convert: value in the target = value in the source x coefficient + offset.
struct Conversion {
    double coefficient = 1.0;
    double offset = 0.0;
};

// The conversion from `from` to `to`, each number the exact value rounded once: coefficient
// from.size / to.size, and for temperatures on shifted scales offset (from.zero - to.zero) /
// to.size. A shifted temperature converts only to another temperature scale: degC, degF, K or
// degR (K and degR, from absolute zero, serve as scales and as differences).
// Throws UnitError when the dimensions differ (the message names both units and both
// dimensions) or when a shifted temperature meets a unit that is not a temperature scale.
//
// Example: ConversionBetween(ParseUnit("degF"), ParseUnit("degC")) gives 5/9 and -160/9,
// rounded: 70 degF is 70 x 0.5555555555555556 - 17.77777777777778 degC.
QVESIMUNITS_CATALOG_API Conversion ConversionBetween(const Unit& from, const Unit& to);

// One unit of a catalogue, for listings.
struct UnitInfo {
    std::string name;                  // its symbol: "psi"
    std::vector<std::string> aliases;  // other names: "inch" for "in"
    std::string definition;            // as defined: "lbf/in^2"
    std::string description;           // "pound-force per square inch"; may be empty
    std::string dimension;             // in words: "mass length^-1 time^-2"
    double factor = 1.0;               // SI value = factor x value + offset, rounded once
    double offset = 0.0;
    bool prefixes = false;     // takes the SI prefixes (km, MPa)
    bool userDefined = false;  // added with Define
};

// One SI prefix: its symbols ("u", "µ", "μ"), its name and its factor.
struct PrefixInfo {
    std::vector<std::string> symbols;
    std::string name;
    double factor = 1.0;
};

// One quantity: a name for a dimension ("stress"), for converting a column between unit
// systems. `offset` is set for temperatures measured from a shifted zero ("temperature").
struct QuantityInfo {
    std::string name;
    std::string definition;   // a unit of the dimension: "Pa"
    std::string description;  // may be empty
    std::string dimension;    // in words
    bool offset = false;
};

// A unit system: the unit of each base quantity.
struct SystemInfo {
    Unit length, massOrForce, time, temperature, current, amount, luminousIntensity, angle,
        solidAngle;
    // True when the second place names a force: the mass unit is then force x time^2 / length.
    bool forceInMassPlace = false;
};

// The catalogue's units, prefixes, quantities and unit systems, with definitions of one's own.
//
// A default-constructed catalogue holds the built-in units (`catalog/units.txt`); Define and
// DefineFile add more. Copies are independent; every const function may run on many threads.
class QVESIMUNITS_CATALOG_API UnitCatalog {
  public:
    UnitCatalog();

    // Adds the unit of a definition `NAME = EXPRESSION` ("kip_in = kip*in"), usable in every
    // later expression and definition. User-defined units take no prefixes. `where` names the
    // definition in messages ("--define" or "my.units:3"). Throws UnitError, naming `where` and
    // the definition, when it does not follow that form, reuses a name of the catalogue (a unit,
    // a prefixed unit, a quantity or an earlier definition), refers to itself, or its expression
    // cannot be read.
    void Define(std::string_view definition, std::string_view where);

    // Adds each definition of a units file: one a line, '#' to the end of a line is a comment,
    // blank lines are skipped. Messages name `fileName` and the line. Throws like Define.
    void DefineFile(std::string_view text, std::string_view fileName);

    // Reads a unit expression (docs/units.md): products with '*', '.', '·' or a space, quotients
    // with '/', powers with '^', '**' or superscripts, sqrt(...), parentheses, numbers as
    // factors, and prefixed names ("km", "µm", "MPa"). A space binds tighter than '*' and '/',
    // which are read from left to right: "J/kg K" and "J/kg/K" are J/(kg K). Throws UnitError
    // for text it cannot read and UnknownName for a name it does not know.
    //
    // Example: Parse("BTU/(h*ft*°F)").Factor() == 1.7307346663713912 (W/(m K)).
    Unit Parse(std::string_view expression) const;

    // The unit of `system` (see ParseSystem) with the dimension of `unit`, spelled in the
    // system's own units: "N/mm^2" for a stress in "mm-N-s-degC", "t/mm^3" for a density in
    // "mm-t-s-degC", "degC" for a shifted temperature, "delta_degC" for a difference. Throws
    // UnknownName for a bad system name.
    Unit UnitInSystem(const Unit& unit, std::string_view system) const;

    // The unit system that a name describes.
    //
    // A name is LENGTH-MASS_OR_FORCE-TIME-TEMPERATURE, four unit names joined by '-', such as
    // "m-kg-s-K", "mm-t-s-degC" or "in-lbf-s-degF": a unit of length, a unit of mass or of
    // force, a unit of time and a temperature scale (K, degC, degF, degR). A force in the second
    // place makes the mass unit force x time^2 / length in the system's own units:
    // "mm-N-s-degC" has the mass unit N s^2 / mm, the tonne. The other base quantities are SI
    // unless named after commas as KEY=UNIT with KEY one of angle, solid-angle, current, amount
    // and luminous-intensity: "mm-t-s-degC,angle=deg,current=mA". "SI" stands for "m-kg-s-K".
    // "lb" in the second place is refused: write lbm (pound-mass) or lbf (pound-force).
    // Throws UnknownName for a name that breaks these rules.
    SystemInfo ParseSystem(std::string_view name) const;

    // The system `name` as a source of a conversion: each factor takes its unit to SI, and the
    // temperature offset is the SI value of its zero (273.15 for degC), so that
    // SI value = factor x value + offset. Every one of the ten entries is set, each the double
    // nearest to its exact value (the mass factor of a force-based system is rounded once from
    // the exact force x time^2 / length).
    QVESimUnitsUnitSystem SourceSystem(std::string_view name) const;

    // The system `name` as a target: each factor takes SI to its unit, the exact reciprocal of
    // the source factor rounded once, and the temperature entries are the inverted affine map:
    // factor 1 / f and offset -offset / f, each rounded once (degC: 1 and -273.15; degF: 1.8
    // and -459.67). Every one of the ten entries is set.
    //
    // A system converted to itself is exactly the identity only where each factor times its
    // rounded reciprocal is exactly 1.0 and the rounded offsets cancel: so for SI, mm-t-s-degC
    // and ft-lbf-s-degR, not for in-lbf-s-degF (255.37222222222223 x 1.8 - 459.67 is not 0 in
    // doubles) or m-lbf-s-K. Elsewhere the coefficient between a system and itself is within a
    // few units in the last place of 1.0 and the offset within as much of 0.
    QVESimUnitsUnitSystem TargetSystem(std::string_view name) const;

    // True when `name` names a quantity. Quantity and unit names never overlap.
    bool IsQuantity(std::string_view name) const;
    // The quantity of that exact name ("stress", "thermal-conductivity") as a dimension with
    // every exponent and the offset flag set. Throws UnknownName when there is none.
    QVESimUnitsPhysicalDimension Quantity(std::string_view name) const;
    // Every quantity, in alphabetical order.
    const std::vector<QuantityInfo>& Quantities() const;

    // Every unit, built in and user-defined, in the order of their definitions. Prefixed units
    // are not listed one by one: a unit with `prefixes` takes every prefix of Prefixes().
    std::vector<UnitInfo> Units() const;
    std::vector<PrefixInfo> Prefixes() const;

  private:
    std::shared_ptr<const detail::Table> m_table;
};

// The catalogue of built-in units, shared by the functions below.
QVESIMUNITS_CATALOG_API const UnitCatalog& BuiltinCatalog();

// BuiltinCatalog().Parse(expression).
QVESIMUNITS_CATALOG_API Unit ParseUnit(std::string_view expression);
// BuiltinCatalog().ParseSystem(name), SourceSystem(name) and TargetSystem(name).
QVESIMUNITS_CATALOG_API SystemInfo ParseSystem(std::string_view name);
QVESIMUNITS_CATALOG_API QVESimUnitsUnitSystem SourceSystem(std::string_view name);
QVESIMUNITS_CATALOG_API QVESimUnitsUnitSystem TargetSystem(std::string_view name);
// BuiltinCatalog().Quantity(name) and Quantities().
QVESIMUNITS_CATALOG_API QVESimUnitsPhysicalDimension Quantity(std::string_view name);
QVESIMUNITS_CATALOG_API const std::vector<QuantityInfo>& Quantities();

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

}  // namespace qvesimunits

#endif  // QVESIMUNITSCATALOG_H
