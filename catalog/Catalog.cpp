// The catalogue of units, unit systems and quantities.
//
// Each unit is defined exactly, as a product and quotient of decimal numbers (and pi, to 40
// digits, for the degree), and every double the catalogue hands out is rounded once from exact
// rational arithmetic (GMP): a derived factor such as the slinch, lbf s^2 / in, is not the
// product of already rounded doubles.
#include <gmpxx.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "QVESimUnitsCatalog.h"

namespace qvesimunits {

namespace detail {

// pi to 40 significant digits: far more than a double's rounding needs.
constexpr const char* kPi = "3.141592653589793238462643383279502884197";

// An exact decimal such as "0.45359237", or "pi", as a rational.
mpq_class Decimal(std::string_view text) {
    if (text == "pi") return Decimal(kPi);
    const std::size_t point = text.find('.');
    std::string digits(text.substr(0, point));
    std::size_t decimals = 0;
    if (point != std::string_view::npos) {
        digits += text.substr(point + 1);
        decimals = text.size() - point - 1;
    }
    mpz_class numerator(digits, 10);
    mpz_class denominator;
    mpz_ui_pow_ui(denominator.get_mpz_t(), 10, decimals);
    mpq_class q(numerator, denominator);
    q.canonicalize();
    return q;
}

// An exact value written as decimals joined by '*' and '/', evaluated from left to right:
// "0.45359237*9.80665/0.0254".
mpq_class Exact(std::string_view expression) {
    mpq_class value = 1;
    char operation = '*';
    while (!expression.empty()) {
        const std::size_t end = expression.find_first_of("*/");
        const mpq_class term = Decimal(expression.substr(0, end));
        if (operation == '*') {
            value *= term;
        } else {
            value /= term;
        }
        if (end == std::string_view::npos) break;
        operation = expression[end];
        expression.remove_prefix(end + 1);
    }
    return value;
}

// The double nearest to q, ties to even.
double Nearest(const mpq_class& q) {
    const double truncated = q.get_d();  // GMP rounds towards zero
    if (mpq_class(truncated) == q) return truncated;
    const double away = std::nextafter(truncated, q > 0 ? std::numeric_limits<double>::infinity()
                                                        : -std::numeric_limits<double>::infinity());
    const mpq_class belowError = abs(q - mpq_class(truncated));
    const mpq_class aboveError = abs(mpq_class(away) - q);
    if (aboveError < belowError) return away;
    if (belowError < aboveError) return truncated;
    std::uint64_t bits;
    std::memcpy(&bits, &truncated, sizeof bits);
    return (bits & 1u) == 0 ? truncated : away;
}

struct UnitDefinition {
    const char* name;
    UnitKind kind;
    const char* factor;  // exact, see Exact
    const char* offset;  // exact, or "0"
    const char* definition;
};

const UnitDefinition kUnitDefinitions[] = {
    {"m", UnitKind::Length, "1", "0", "metre"},
    {"km", UnitKind::Length, "1000", "0", "1000 m"},
    {"cm", UnitKind::Length, "0.01", "0", "0.01 m"},
    {"mm", UnitKind::Length, "0.001", "0", "0.001 m"},
    {"um", UnitKind::Length, "0.000001", "0", "0.000001 m"},
    {"in", UnitKind::Length, "0.0254", "0", "0.0254 m"},
    {"ft", UnitKind::Length, "0.3048", "0", "0.3048 m"},
    {"yd", UnitKind::Length, "0.9144", "0", "0.9144 m"},
    {"mi", UnitKind::Length, "1609.344", "0", "1609.344 m"},
    {"kg", UnitKind::Mass, "1", "0", "kilogram"},
    {"g", UnitKind::Mass, "0.001", "0", "0.001 kg"},
    {"t", UnitKind::Mass, "1000", "0", "tonne, 1000 kg"},
    {"lb", UnitKind::Mass, "0.45359237", "0", "0.45359237 kg"},
    {"slug", UnitKind::Mass, "0.45359237*9.80665/0.3048", "0", "lbf s^2 / ft"},
    {"slinch", UnitKind::Mass, "0.45359237*9.80665/0.0254", "0", "lbf s^2 / in"},
    {"N", UnitKind::Force, "1", "0", "newton, kg m / s^2"},
    {"kN", UnitKind::Force, "1000", "0", "1000 N"},
    {"mN", UnitKind::Force, "0.001", "0", "0.001 N"},
    {"lbf", UnitKind::Force, "0.45359237*9.80665", "0", "0.45359237 kg x 9.80665 m/s^2"},
    {"kip", UnitKind::Force, "1000*0.45359237*9.80665", "0", "1000 lbf"},
    {"kgf", UnitKind::Force, "9.80665", "0", "1 kg x 9.80665 m/s^2"},
    {"s", UnitKind::Time, "1", "0", "second"},
    {"ms", UnitKind::Time, "0.001", "0", "0.001 s"},
    {"us", UnitKind::Time, "0.000001", "0", "0.000001 s"},
    {"min", UnitKind::Time, "60", "0", "60 s"},
    {"h", UnitKind::Time, "3600", "0", "3600 s"},
    {"K", UnitKind::Temperature, "1", "0", "kelvin"},
    {"degC", UnitKind::Temperature, "1", "273.15", "K - 273.15"},
    {"degF", UnitKind::Temperature, "5/9", "459.67*5/9", "(K x 9/5) - 459.67"},
    {"degR", UnitKind::Temperature, "5/9", "0", "K x 9/5"},
    {"A", UnitKind::Current, "1", "0", "ampere"},
    {"mA", UnitKind::Current, "0.001", "0", "0.001 A"},
    {"mol", UnitKind::Amount, "1", "0", "mole"},
    {"kmol", UnitKind::Amount, "1000", "0", "1000 mol"},
    {"cd", UnitKind::LuminousIntensity, "1", "0", "candela"},
    {"rad", UnitKind::Angle, "1", "0", "radian"},
    {"deg", UnitKind::Angle, "pi/180", "0", "pi / 180 rad"},
    {"sr", UnitKind::SolidAngle, "1", "0", "steradian"},
};

// The units with their doubles, and their exact values for deriving systems from them.
struct Table {
    std::vector<UnitInfo> units;
    std::vector<mpq_class> exactFactors, exactOffsets;
};

const Table& TheTable() {
    static const Table table = [] {
        Table t;
        for (const UnitDefinition& d : kUnitDefinitions) {
            t.exactFactors.push_back(Exact(d.factor));
            t.exactOffsets.push_back(Exact(d.offset));
            t.units.push_back({d.name, d.kind, Nearest(t.exactFactors.back()),
                               Nearest(t.exactOffsets.back()), d.definition});
        }
        return t;
    }();
    return table;
}

std::size_t IndexOf(const UnitInfo* unit) {
    return static_cast<std::size_t>(unit - TheTable().units.data());
}

// How far apart two names are: the fewest single-character insertions, deletions and
// substitutions that turn one into the other, with a change of case alone counting half, so
// that "MM" is nearer "mm" than "km" is.
double Distance(std::string_view a, std::string_view b) {
    std::vector<double> previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = static_cast<double>(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = static_cast<double>(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const char x = a[i - 1], y = b[j - 1];
            const double change = x == y ? 0.0
                                         : (std::tolower(static_cast<unsigned char>(x)) ==
                                                    std::tolower(static_cast<unsigned char>(y))
                                                ? 0.5
                                                : 1.0);
            current[j] =
                std::min({previous[j] + 1.0, current[j - 1] + 1.0, previous[j - 1] + change});
        }
        std::swap(previous, current);
    }
    return previous[b.size()];
}

// `names`, nearest to `sought` first (ties in their given order), joined by ", ".
std::string NearestFirst(std::string_view sought, std::vector<std::string> names) {
    std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        return Distance(sought, a) < Distance(sought, b);
    });
    std::string joined;
    for (const std::string& name : names) {
        if (!joined.empty()) joined += ", ";
        joined += name;
    }
    return joined;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::vector<std::string> UnitNames(std::initializer_list<UnitKind> kinds) {
    std::vector<std::string> names;
    for (const UnitInfo& unit : TheTable().units) {
        if (std::find(kinds.begin(), kinds.end(), unit.kind) != kinds.end())
            names.push_back(unit.name);
    }
    return names;
}

const UnitInfo* LookUp(std::string_view name) {
    for (const UnitInfo& unit : TheTable().units) {
        if (name == unit.name) return &unit;
    }
    return nullptr;
}

// The unit `name` for a place of the given kinds in the system `system`.
const UnitInfo& UnitForPlace(std::string_view name, std::initializer_list<UnitKind> kinds,
                             const char* place, std::string_view system) {
    const UnitInfo* unit = LookUp(name);
    const std::string context = " in unit system " + Quoted(system);
    if (unit == nullptr) {
        throw UnknownName("unknown " + std::string(place) + " unit " + Quoted(name) + context +
                          "; " + place + " units: " + NearestFirst(name, UnitNames(kinds)));
    }
    if (std::find(kinds.begin(), kinds.end(), unit->kind) == kinds.end()) {
        throw UnknownName(Quoted(name) + " is a " + KindName(unit->kind) + " unit, not a " + place +
                          " unit" + context + "; " + place +
                          " units: " + NearestFirst(name, UnitNames(kinds)));
    }
    return *unit;
}

const char* const kSystemRule =
    "a unit system is LENGTH-MASS_OR_FORCE-TIME-TEMPERATURE, such as m-kg-s-K, mm-t-s-degC or "
    "in-lbf-s-degF, optionally followed by ,KEY=UNIT for angle, solid-angle, current, amount or "
    "luminous-intensity (SI otherwise), or an alias: SI";

struct ExtraPlace {
    const char* key;
    UnitKind kind;
    const UnitInfo* SystemInfo::*member;
};
const ExtraPlace kExtraPlaces[] = {
    {"angle", UnitKind::Angle, &SystemInfo::angle},
    {"solid-angle", UnitKind::SolidAngle, &SystemInfo::solidAngle},
    {"current", UnitKind::Current, &SystemInfo::current},
    {"amount", UnitKind::Amount, &SystemInfo::amount},
    {"luminous-intensity", UnitKind::LuminousIntensity, &SystemInfo::luminousIntensity},
};

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t end = text.find(separator);
        parts.push_back(text.substr(0, end));
        if (end == std::string_view::npos) return parts;
        text.remove_prefix(end + 1);
    }
}

// The exact factors of a system's ten entries as a source, in the order of kEntries.
struct ExactSystem {
    mpq_class length, mass, time, temperature, temperatureOffset, current, amount, luminous, angle,
        solidAngle;
};

ExactSystem ExactSource(const SystemInfo& s) {
    const Table& t = TheTable();
    auto factor = [&](const UnitInfo* unit) { return t.exactFactors[IndexOf(unit)]; };
    ExactSystem e;
    e.length = factor(s.length);
    e.time = factor(s.time);
    e.mass = factor(s.massOrForce);
    // A force in the mass place: the mass unit is force x time^2 / length.
    if (s.massOrForce->kind == UnitKind::Force) e.mass = e.mass * e.time * e.time / e.length;
    e.temperature = factor(s.temperature);
    e.temperatureOffset = t.exactOffsets[IndexOf(s.temperature)];
    e.current = factor(s.current);
    e.amount = factor(s.amount);
    e.luminous = factor(s.luminousIntensity);
    e.angle = factor(s.angle);
    e.solidAngle = factor(s.solidAngle);
    return e;
}

QVESimUnitsUnitSystem Rounded(const ExactSystem& e) {
    QVESimUnitsUnitSystem u;
    u.SetlengtFactor(Nearest(e.length));
    u.SetmassFactor(Nearest(e.mass));
    u.SettimeFactor(Nearest(e.time));
    u.SettemperatureFactor(Nearest(e.temperature));
    u.SettemperatureOffset(Nearest(e.temperatureOffset));
    u.SetelectricCurrentFactor(Nearest(e.current));
    u.SetamtOfSubFactor(Nearest(e.amount));
    u.SetlumIntensityFactor(Nearest(e.luminous));
    u.SetangleFactor(Nearest(e.angle));
    u.SetsolidAngleFactor(Nearest(e.solidAngle));
    return u;
}

const QuantityInfo kQuantities[] = {
    // name, then the exponents of mass, length, time, temperature, current, amount, luminous
    // intensity, angle and solid angle, then the offset flag
    {"acceleration", 0, 1, -2, 0, 0, 0, 0, 0, 0, false},
    {"amount", 0, 0, 0, 0, 0, 1, 0, 0, 0, false},
    {"angle", 0, 0, 0, 0, 0, 0, 0, 1, 0, false},
    {"angular-velocity", 0, 0, -1, 0, 0, 0, 0, 1, 0, false},
    {"area", 0, 2, 0, 0, 0, 0, 0, 0, 0, false},
    {"current", 0, 0, 0, 0, 1, 0, 0, 0, 0, false},
    {"density", 1, -3, 0, 0, 0, 0, 0, 0, 0, false},
    {"dynamic-viscosity", 1, -1, -1, 0, 0, 0, 0, 0, 0, false},
    {"energy", 1, 2, -2, 0, 0, 0, 0, 0, 0, false},
    {"force", 1, 1, -2, 0, 0, 0, 0, 0, 0, false},
    {"frequency", 0, 0, -1, 0, 0, 0, 0, 0, 0, false},
    {"heat-flux", 1, 0, -3, 0, 0, 0, 0, 0, 0, false},
    {"heat-transfer-coefficient", 1, 0, -3, -1, 0, 0, 0, 0, 0, false},
    {"kinematic-viscosity", 0, 2, -1, 0, 0, 0, 0, 0, 0, false},
    {"length", 0, 1, 0, 0, 0, 0, 0, 0, 0, false},
    {"luminous-intensity", 0, 0, 0, 0, 0, 0, 1, 0, 0, false},
    {"mass", 1, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {"mass-flow-rate", 1, 0, -1, 0, 0, 0, 0, 0, 0, false},
    {"moment", 1, 2, -2, 0, 0, 0, 0, 0, 0, false},
    {"power", 1, 2, -3, 0, 0, 0, 0, 0, 0, false},
    {"pressure", 1, -1, -2, 0, 0, 0, 0, 0, 0, false},
    {"solid-angle", 0, 0, 0, 0, 0, 0, 0, 0, 1, false},
    {"specific-heat", 0, 2, -2, -1, 0, 0, 0, 0, 0, false},
    {"stiffness", 1, 0, -2, 0, 0, 0, 0, 0, 0, false},
    {"strain", 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {"stress", 1, -1, -2, 0, 0, 0, 0, 0, 0, false},
    {"stress-intensity", 1, -0.5, -2, 0, 0, 0, 0, 0, 0, false},
    {"temperature", 0, 0, 0, 1, 0, 0, 0, 0, 0, true},
    {"temperature-difference", 0, 0, 0, 1, 0, 0, 0, 0, 0, false},
    {"thermal-conductivity", 1, 1, -3, -1, 0, 0, 0, 0, 0, false},
    {"thermal-expansion", 0, 0, 0, -1, 0, 0, 0, 0, 0, false},
    {"time", 0, 0, 1, 0, 0, 0, 0, 0, 0, false},
    {"velocity", 0, 1, -1, 0, 0, 0, 0, 0, 0, false},
    {"volume", 0, 3, 0, 0, 0, 0, 0, 0, 0, false},
};

}  // namespace detail

const char* KindName(UnitKind kind) {
    switch (kind) {
        case UnitKind::Length:
            return "length";
        case UnitKind::Mass:
            return "mass";
        case UnitKind::Force:
            return "force";
        case UnitKind::Time:
            return "time";
        case UnitKind::Temperature:
            return "temperature";
        case UnitKind::Current:
            return "current";
        case UnitKind::Amount:
            return "amount";
        case UnitKind::LuminousIntensity:
            return "luminous-intensity";
        case UnitKind::Angle:
            return "angle";
        case UnitKind::SolidAngle:
            return "solid-angle";
    }
    return "?";
}

const std::vector<UnitInfo>& Units() { return detail::TheTable().units; }

const UnitInfo& FindUnit(std::string_view name) {
    if (const UnitInfo* unit = detail::LookUp(name)) return *unit;
    std::vector<std::string> names;
    for (const UnitInfo& unit : Units()) names.push_back(unit.name);
    throw UnknownName("unknown unit " + detail::Quoted(name) +
                      "; units: " + detail::NearestFirst(name, names));
}

const std::vector<SystemAlias>& SystemAliases() {
    static const std::vector<SystemAlias> aliases = {{"SI", "m-kg-s-K"}};
    return aliases;
}

const std::vector<CommonSystem>& CommonSystems() {
    static const std::vector<CommonSystem> systems = {
        {"m-kg-s-K", "SI: metre, kilogram, second, kelvin (alias SI)"},
        {"mm-t-s-degC", "millimetre, tonne, second, degree Celsius: stress in MPa (N/mm^2)"},
        {"mm-N-s-degC", "the same system named by its force: N s^2 / mm is the tonne"},
        {"mm-kg-ms-K", "millimetre, kilogram, millisecond, kelvin: stress in GPa, force in kN"},
        {"in-lbf-s-degF", "inch, pound-force, second, degree Fahrenheit: stress in psi"},
        {"ft-lbf-s-degR", "foot, pound-force, second, degree Rankine: mass in slugs"},
        {"cm-g-s-K", "CGS: centimetre, gram, second, kelvin"},
    };
    return systems;
}

SystemInfo ParseSystem(std::string_view name) {
    const std::vector<std::string_view> parts = detail::Split(name, ',');
    std::string_view spelled = parts[0];
    for (const SystemAlias& alias : SystemAliases()) {
        if (spelled == alias.alias) spelled = alias.system;
    }
    const std::vector<std::string_view> bases = detail::Split(spelled, '-');
    if (bases.size() != 4) {
        throw UnknownName("unknown unit system " + detail::Quoted(name) + ": " +
                          detail::kSystemRule);
    }
    const SystemInfo si = [] {
        SystemInfo s{};
        s.current = detail::LookUp("A");
        s.amount = detail::LookUp("mol");
        s.luminousIntensity = detail::LookUp("cd");
        s.angle = detail::LookUp("rad");
        s.solidAngle = detail::LookUp("sr");
        return s;
    }();
    SystemInfo s = si;
    s.length = &detail::UnitForPlace(bases[0], {UnitKind::Length}, "length", name);
    s.massOrForce =
        &detail::UnitForPlace(bases[1], {UnitKind::Mass, UnitKind::Force}, "mass or force", name);
    s.time = &detail::UnitForPlace(bases[2], {UnitKind::Time}, "time", name);
    s.temperature = &detail::UnitForPlace(bases[3], {UnitKind::Temperature}, "temperature", name);

    std::vector<std::string> keys;
    for (const detail::ExtraPlace& place : detail::kExtraPlaces) keys.push_back(place.key);
    std::vector<std::string_view> seen;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::size_t equals = parts[i].find('=');
        const std::string_view key = parts[i].substr(0, equals);
        const detail::ExtraPlace* place = nullptr;
        for (const detail::ExtraPlace& p : detail::kExtraPlaces) {
            if (key == p.key) place = &p;
        }
        if (place == nullptr || equals == std::string_view::npos) {
            throw UnknownName("unknown part " + detail::Quoted(parts[i]) + " of unit system " +
                              detail::Quoted(name) + ": expected KEY=UNIT with KEY one of " +
                              detail::NearestFirst(key, keys));
        }
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
            throw UnknownName("unit system " + detail::Quoted(name) + " names " +
                              detail::Quoted(key) + " twice");
        }
        seen.push_back(key);
        s.*(place->member) =
            &detail::UnitForPlace(parts[i].substr(equals + 1), {place->kind}, place->key, name);
    }
    return s;
}

QVESimUnitsUnitSystem SourceSystem(std::string_view name) {
    return detail::Rounded(detail::ExactSource(ParseSystem(name)));
}

QVESimUnitsUnitSystem TargetSystem(std::string_view name) {
    detail::ExactSystem e = detail::ExactSource(ParseSystem(name));
    for (mpq_class* factor : {&e.length, &e.mass, &e.time, &e.current, &e.amount, &e.luminous,
                              &e.angle, &e.solidAngle}) {
        *factor = 1 / *factor;
    }
    // SI = f x v + o inverted: v = SI / f - o / f.
    e.temperatureOffset = -e.temperatureOffset / e.temperature;
    e.temperature = 1 / e.temperature;
    return detail::Rounded(e);
}

const std::vector<QuantityInfo>& Quantities() {
    static const std::vector<QuantityInfo> quantities(std::begin(detail::kQuantities),
                                                      std::end(detail::kQuantities));
    return quantities;
}

QVESimUnitsPhysicalDimension Quantity(std::string_view name) {
    for (const QuantityInfo& q : Quantities()) {
        if (name != q.name) continue;
        QVESimUnitsPhysicalDimension d;
        d.SetmassDim(q.mass);
        d.SetlengtDim(q.length);
        d.SettimeDim(q.time);
        d.SettemperatureDim(q.temperature);
        d.SetelectricCurrentDim(q.current);
        d.SetamtOfSubDim(q.amount);
        d.SetlumIntensityDim(q.luminousIntensity);
        d.SetangleDim(q.angle);
        d.SetsolidAngleDim(q.solidAngle);
        d.IsTemperatureOffset(q.offset);
        return d;
    }
    std::vector<std::string> names;
    for (const QuantityInfo& q : Quantities()) names.push_back(q.name);
    throw UnknownName("unknown quantity " + detail::Quoted(name) +
                      "; quantities: " + detail::NearestFirst(name, names));
}

std::string DimensionText(const QuantityInfo& q) {
    const std::pair<const char*, double> parts[] = {{"mass", q.mass},
                                                    {"length", q.length},
                                                    {"time", q.time},
                                                    {"temperature", q.temperature},
                                                    {"current", q.current},
                                                    {"amount", q.amount},
                                                    {"luminous-intensity", q.luminousIntensity},
                                                    {"angle", q.angle},
                                                    {"solid-angle", q.solidAngle}};
    std::string text;
    for (const auto& [base, exponent] : parts) {
        if (exponent == 0.0) continue;
        if (!text.empty()) text += ' ';
        text += base;
        if (exponent != 1.0) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "^%g", exponent);
            text += buffer;
        }
    }
    if (text.empty()) text = "1";
    if (q.offset) text += " (from a shifted zero: affine)";
    return text;
}

}  // namespace qvesimunits
