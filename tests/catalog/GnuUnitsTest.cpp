// The catalogue held against GNU units (Debian's units package): every unit, a table of compound
// expressions, and every quantity between every pair of a set of unit systems. GNU units is
// asked once per test, with every case on its standard input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ConversionCore.h"
#include "QVESimUnitsCatalog.h"

namespace {

// A case: our number, and the expressions GNU units converts between to give it.
struct Case {
    std::string what;
    double value;
    std::string have, want;
    double tolerance;  // relative
    double scale = 0;  // the size of the numbers it is composed of, where larger than the value
};

// Asks GNU units every case at once and checks the answers.
void CheckAgainstGnuUnits(const std::vector<Case>& cases) {
    std::ostringstream queries;
    for (const Case& c : cases) queries << c.have << "\n" << c.want << "\n";
    const std::string queryFile = ::testing::TempDir() + "gnu-units-" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::ofstream(queryFile) << queries.str();
    const std::string command =
        std::string(GNU_UNITS) + " --terse --output-format %.17g < " + queryFile;
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> answers;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) answers.emplace_back(line);
    ASSERT_EQ(pclose(pipe), 0);
    ASSERT_EQ(answers.size(), cases.size())
        << "GNU units answered some cases with more than a number";
    int disagreements = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        char* end = nullptr;
        const double expected = std::strtod(answers[i].c_str(), &end);
        const double bound = c.tolerance * std::max(std::fabs(expected), c.scale);
        if (end == answers[i].c_str() || !(std::fabs(c.value - expected) <= bound)) {
            ADD_FAILURE() << c.what << ": " << c.value << ", GNU units " << answers[i] << "(asked "
                          << c.have << " -> " << c.want << ")";
            if (++disagreements == 20) break;
        }
    }
}

// The catalogue's names as GNU units spells them, where it spells them otherwise.
const std::map<std::string, std::string> kGnuNames = {
    {"h", "hour"},
    {"yr", "julianyear"},
    {"wk", "week"},
    {"rad", "radian"},
    {"deg", "degree"},
    {"°", "degree"},
    {"ton", "shortton"},
    {"long_ton", "longton"},
    {"tonf", "shortton force"},
    {"slinch", "lbf s^2 / inch"},
    {"in", "inch"},
    {"mi", "mile"},
    {"yd", "yard"},
    {"Å", "angstrom"},
    {"Å", "angstrom"},
    {"g_n", "gravity"},
    {"dyn", "dyne"},
    {"Msi", "1e6 psi"},
    {"psf", "lbf/ft^2"},
    {"Torr", "torr"},
    {"at", "technicalatmosphere"},
    {"BTU", "btu_IT"},
    {"Btu", "btu_IT"},
    {"BTU_IT", "btu_IT"},
    {"BTU_th", "btu_th"},
    {"cal", "cal_th"},
    {"calorie", "cal_th"},
    {"Wh", "W hour"},
    {"hp_metric", "metrichorsepower"},
    {"P", "poise"},
    {"St", "stokes"},
    {"L", "liter"},
    {"l", "liter"},
    {"gal", "usgallon"},
    {"gallon", "usgallon"},
    {"qt", "usquart"},
    {"quart", "usquart"},
    {"pt", "uspint"},
    {"pint", "uspint"},
    {"gal_imp", "brgallon"},
    {"pt_imp", "brpint"},
    {"%", "percent"},
    {"rps", "rev/s"},
    {"C", "coulomb"},
    {"F", "farad"},
    {"S", "siemens"},
    {"T", "tesla"},
    {"H", "henry"},
    {"Ω", "ohm"},
    {"Ω", "ohm"},
    {"delta_degC", "K"},
    {"delta_degF", "degF"},
    {"°R", "degR"},
    {"ozf", "ounce force"},
};

std::string Gnu(const std::string& name) {
    const auto it = kGnuNames.find(name);
    return "(" + (it == kGnuNames.end() ? name : it->second) + ")";
}

// The SI unit of a dimension as GNU units writes it.
std::string SiExpression(const QVESimUnitsPhysicalDimension& d) {
    const std::pair<const char*, double> parts[] = {
        {"kg", d.GetmassDim()},
        {"m", d.GetlengtDim()},
        {"s", const_cast<QVESimUnitsPhysicalDimension&>(d).GettimeDim()},
        {"K", d.GettemperatureDim()},
        {"A", d.GetelectricCurrentDim()},
        {"mol", d.GetamtOfSubDim()},
        {"cd", d.GetlumIntensityDim()},
        {"radian", d.GetangleDim()},
        {"sr", d.GetsolidAngleDim()}};
    std::ostringstream text;
    text << "1";
    for (const auto& [unit, exponent] : parts) {
        if (exponent != 0.0) text << " " << unit << "^" << exponent;
    }
    return text.str();
}

// The temperature function of GNU units for a shifted scale: tempC for degC.
std::string TemperatureFunction(const std::string& name) {
    if (name == "degC" || name == "°C" || name == "℃") return "tempC";
    if (name == "degF" || name == "°F" || name == "℉") return "tempF";
    return name == "K" ? "tempK" : "tempR";
}

TEST(GnuUnits, AgreesOnEveryUnitOfTheCatalogue) {
    std::vector<Case> cases;
    for (const qvesimunits::UnitInfo& unit : qvesimunits::BuiltinCatalog().Units()) {
        std::vector<std::string> names = {unit.name};
        names.insert(names.end(), unit.aliases.begin(), unit.aliases.end());
        for (const std::string& name : names) {
            const qvesimunits::Unit u = qvesimunits::ParseUnit(name);
            if (u.IsShiftedTemperature()) {
                cases.push_back({name + " zero", u.Offset(), TemperatureFunction(name) + "(0)",
                                 "tempK", 1e-15});
            }
            // An alias GNU units lacks is asked under the symbol's GNU name.
            const std::string gnu =
                kGnuNames.count(name) || name == unit.name ? Gnu(name) : Gnu(unit.name);
            cases.push_back({name, u.Factor(), gnu, SiExpression(u.Dimension()), 1e-15});
        }
    }
    // Every prefix, on units that take them. GNU units 2.22 lacks the four prefixes of 2022 and
    // reads some prefixed names as units of their own (Gs, the gauss), so it is given the number.
    for (const qvesimunits::PrefixInfo& prefix : qvesimunits::BuiltinCatalog().Prefixes()) {
        char number[32];
        std::snprintf(number, sizeof number, "%.0e", prefix.factor);
        for (const std::string& symbol : prefix.symbols) {
            for (const char* unit : {"m", "Pa", "s", "ohm"}) {
                const std::string name = symbol + unit;
                const qvesimunits::Unit u = qvesimunits::ParseUnit(name);
                cases.push_back({name, u.Factor(), std::string(number) + " " + unit,
                                 SiExpression(u.Dimension()), 1e-15});
            }
        }
    }
    EXPECT_GT(cases.size(), 250u);
    CheckAgainstGnuUnits(cases);
}

TEST(GnuUnits, AgreesOnCompoundExpressions) {
    // What material datasheets, flow and energy tables are written in, and what they are
    // converted to, each side as we write it and as GNU units does: a file the Python tests read
    // too.
    std::ifstream file(COMPOUND_EXPRESSIONS);
    ASSERT_TRUE(file) << COMPOUND_EXPRESSIONS;
    std::vector<Case> cases;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> parts;
        for (std::size_t start = 0;;) {
            const std::size_t bar = line.find('|', start);
            std::string part = line.substr(start, bar == std::string::npos ? bar : bar - start);
            part.erase(0, part.find_first_not_of(' '));
            part.erase(part.find_last_not_of(' ') + 1);
            parts.push_back(part);
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        ASSERT_EQ(parts.size(), 4u) << line;
        const auto k = qvesimunits::ConversionBetween(qvesimunits::ParseUnit(parts[0]),
                                                      qvesimunits::ParseUnit(parts[2]));
        cases.push_back({parts[0] + " -> " + parts[2], k.coefficient, parts[1], parts[3], 1e-15});
    }
    // A half-integral power, which GNU units takes no root of: the square of ours against its
    // conversion of the squares.
    for (const auto& [from, to] :
         {std::pair{"ksi*sqrt(in)", "MPa*sqrt(m)"}, std::pair{"MPa*m^(1/2)", "psi*in^0.5"}}) {
        const double k =
            qvesimunits::ConversionBetween(qvesimunits::ParseUnit(from), qvesimunits::ParseUnit(to))
                .coefficient;
        cases.push_back({std::string(from) + " -> " + to + ", squared", k * k,
                         from[0] == 'k' ? "ksi^2 inch" : "MPa^2 m",
                         from[0] == 'k' ? "MPa^2 m" : "psi^2 inch", 1e-15});
    }
    // The shifted scales, from one to another at a few temperatures.
    for (double t : {-40.0, 0.0, 70.0, 1000.0}) {
        for (const auto& [from, to] : {std::pair{"degF", "degC"}, std::pair{"degC", "degF"},
                                       std::pair{"degF", "K"}, std::pair{"degC", "degR"}}) {
            const auto k = qvesimunits::ConversionBetween(qvesimunits::ParseUnit(from),
                                                          qvesimunits::ParseUnit(to));
            const std::string value = std::to_string(static_cast<int>(t));
            cases.push_back({std::string(from) + " -> " + to + " at " + value,
                             t * k.coefficient + k.offset,
                             TemperatureFunction(from) + "(" + value + ")", TemperatureFunction(to),
                             1e-14, 500.0});
        }
    }
    EXPECT_GE(cases.size(), 40u);
    CheckAgainstGnuUnits(cases);
}

const char* const kSystems[] = {
    "m-kg-s-K",
    "mm-t-s-degC",
    "mm-N-s-degC",
    "mm-kg-ms-K",
    "in-lbf-s-degF",
    "ft-lbf-s-degR",
    "cm-g-s-K",
    "mm-t-s-degC,angle=deg,current=mA",
    "in-kip-min-degR,amount=kmol",
};

// A quantity's unit in a system, as a GNU units expression, each exponent times `scale`.
std::string Expression(const QVESimUnitsPhysicalDimension& q, const char* systemName,
                       double scale) {
    const qvesimunits::SystemInfo s = qvesimunits::ParseSystem(systemName);
    std::string mass = Gnu(s.massOrForce.Text());
    if (s.forceInMassPlace)
        mass = "(" + mass + " " + Gnu(s.time.Text()) + "^2 / " + Gnu(s.length.Text()) + ")";
    auto& d = const_cast<QVESimUnitsPhysicalDimension&>(q);
    const std::pair<std::string, double> parts[] = {
        {mass, d.GetmassDim()},
        {Gnu(s.length.Text()), d.GetlengtDim()},
        {Gnu(s.time.Text()), d.GettimeDim()},
        {Gnu(s.temperature.Text()), d.GettemperatureDim()},
        {Gnu(s.current.Text()), d.GetelectricCurrentDim()},
        {Gnu(s.amount.Text()), d.GetamtOfSubDim()},
        {Gnu(s.luminousIntensity.Text()), d.GetlumIntensityDim()},
        {Gnu(s.angle.Text()), d.GetangleDim()},
        {Gnu(s.solidAngle.Text()), d.GetsolidAngleDim()}};
    std::ostringstream text;
    text << "1";
    for (const auto& [unit, exponent] : parts) {
        if (exponent != 0.0) text << " " << unit << "^" << exponent * scale;
    }
    return text.str();
}

TEST(GnuUnits, AgreesOnEveryQuantityBetweenEveryPairOfSystems) {
    std::vector<Case> cases;
    for (const qvesimunits::QuantityInfo& info : qvesimunits::Quantities()) {
        const QVESimUnitsPhysicalDimension q = qvesimunits::Quantity(info.name);
        // A half-integral exponent is no unit GNU units can take the root of: it converts the
        // square, which the square of our coefficient must match.
        const bool halves = std::fmod(q.GetlengtDim(), 1.0) != 0.0;
        const double scale = halves ? 2.0 : 1.0;
        for (const char* from : kSystems) {
            for (const char* to : kSystems) {
                const auto k = qvesimunits::core::QuantityCoefficient(qvesimunits::BuiltinCatalog(),
                                                                      info.name, from, to);
                const std::string what = info.name + " " + from + " -> " + to;
                // GNU units prints 17 digits; our coefficient is a few roundings from exact.
                cases.push_back({what, halves ? k.coefficient * k.coefficient : k.coefficient,
                                 Expression(q, from, scale), Expression(q, to, scale), 1e-14});
                if (info.offset) {
                    // Where 0 in `from` lands in `to`; its error comes from offsets of up to
                    // 459.67 degrees composed in the conversion.
                    const std::string f = qvesimunits::ParseSystem(from).temperature.Text();
                    const std::string t = qvesimunits::ParseSystem(to).temperature.Text();
                    cases.push_back({what + " offset", k.offset, TemperatureFunction(f) + "(0)",
                                     TemperatureFunction(t), 1e-14, 500.0});
                }
            }
        }
    }
    EXPECT_GT(cases.size(), 2500u);
    CheckAgainstGnuUnits(cases);
}

}  // namespace
