// Every quantity of the catalogue converted between every pair of a set of unit systems, held
// against GNU units (Debian's units package), which is asked once, with every case on its
// standard input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Converter.h"
#include "QVESimUnitsCatalog.h"

namespace {

// Relative agreement asked of every coefficient. GNU units prints 15 significant digits.
constexpr double kTolerance = 1e-14;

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

// The catalogue's unit names as GNU units spells them.
const std::map<std::string, std::string> kGnuNames = {
    {"m", "m"},
    {"km", "km"},
    {"cm", "cm"},
    {"mm", "mm"},
    {"um", "micrometer"},
    {"in", "inch"},
    {"ft", "ft"},
    {"yd", "yard"},
    {"mi", "mile"},
    {"kg", "kg"},
    {"g", "g"},
    {"t", "tonne"},
    {"lb", "lb"},
    {"slug", "slug"},
    {"slinch", "lbf s^2 / inch"},
    {"N", "N"},
    {"kN", "kN"},
    {"mN", "mN"},
    {"lbf", "lbf"},
    {"kip", "kip"},
    {"kgf", "kgf"},
    {"s", "s"},
    {"ms", "ms"},
    {"us", "microsecond"},
    {"min", "min"},
    {"h", "hour"},
    {"K", "K"},
    {"degC", "degC"},
    {"degF", "degF"},
    {"degR", "degR"},
    {"A", "A"},
    {"mA", "milliampere"},
    {"mol", "mol"},
    {"kmol", "kmol"},
    {"cd", "cd"},
    {"rad", "radian"},
    {"deg", "degree"},
    {"sr", "sr"},
};

std::string Gnu(const qvesimunits::UnitInfo* unit) { return "(" + kGnuNames.at(unit->name) + ")"; }

// A quantity's unit in a system, as a GNU units expression, each exponent times `scale`.
std::string Expression(const qvesimunits::QuantityInfo& q, const char* systemName, double scale) {
    const qvesimunits::SystemInfo s = qvesimunits::ParseSystem(systemName);
    std::string mass = Gnu(s.massOrForce);
    if (s.massOrForce->kind == qvesimunits::UnitKind::Force)
        mass = "(" + mass + " " + Gnu(s.time) + "^2 / " + Gnu(s.length) + ")";
    const std::pair<std::string, double> parts[] = {{mass, q.mass},
                                                    {Gnu(s.length), q.length},
                                                    {Gnu(s.time), q.time},
                                                    {Gnu(s.temperature), q.temperature},
                                                    {Gnu(s.current), q.current},
                                                    {Gnu(s.amount), q.amount},
                                                    {Gnu(s.luminousIntensity), q.luminousIntensity},
                                                    {Gnu(s.angle), q.angle},
                                                    {Gnu(s.solidAngle), q.solidAngle}};
    std::ostringstream text;
    text << "1";
    for (const auto& [unit, exponent] : parts) {
        if (exponent != 0.0) text << " " << unit << "^" << exponent * scale;
    }
    return text.str();
}

// The temperature function of GNU units for a unit: tempC for degC, and so on.
std::string TemperatureFunction(const char* systemName) {
    const std::string name = qvesimunits::ParseSystem(systemName).temperature->name;
    return name == "K" ? "tempK" : "temp" + name.substr(3);
}

struct Case {
    std::string what;
    double value;      // ours: a coefficient, its square, or an offset
    double scale;      // how big the numbers are that the value is composed of
    std::size_t line;  // GNU units' answer
};

TEST(GnuUnits, AgreesOnEveryQuantityBetweenEveryPairOfSystems) {
    std::vector<Case> cases;
    std::ostringstream queries;
    std::size_t lines = 0;
    auto ask = [&](const std::string& have, const std::string& want) {
        queries << have << "\n" << want << "\n";
        return lines++;
    };
    for (const qvesimunits::QuantityInfo& q : qvesimunits::Quantities()) {
        // A half-integral exponent is no unit GNU units can take the root of: it converts the
        // square, which the square of our coefficient must match.
        const bool halves = std::fmod(q.length, 1.0) != 0.0;
        const double scale = halves ? 2.0 : 1.0;
        for (const char* from : kSystems) {
            for (const char* to : kSystems) {
                const auto k = qvesimunits::cli::CoefficientFor(q.name, from, to);
                const std::string what = std::string(q.name) + " " + from + " -> " + to;
                cases.push_back({what, halves ? k.coefficient * k.coefficient : k.coefficient, 0.0,
                                 ask(Expression(q, from, scale), Expression(q, to, scale))});
                if (q.offset) {
                    // Where 0 in `from` lands in `to`; its error comes from offsets of up to
                    // 459.67 degrees composed in the conversion.
                    cases.push_back(
                        {what + " offset", k.offset, 500.0,
                         ask(TemperatureFunction(from) + "(0)", TemperatureFunction(to))});
                }
            }
        }
    }

    const std::string queryFile = ::testing::TempDir() + "gnu-units-queries.txt";
    std::ofstream(queryFile) << queries.str();
    const std::string command = std::string(GNU_UNITS) + " --terse --digits 15 < " + queryFile;
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> answers;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) answers.emplace_back(line);
    ASSERT_EQ(pclose(pipe), 0);
    ASSERT_EQ(answers.size(), lines) << "GNU units answered some cases with more than a number";

    int disagreements = 0;
    for (const Case& c : cases) {
        const double expected = std::stod(answers[c.line]);
        const double bound = kTolerance * std::max(std::fabs(expected), c.scale);
        if (!(std::fabs(c.value - expected) <= bound)) {
            ADD_FAILURE() << c.what << ": " << c.value << ", GNU units " << answers[c.line];
            if (++disagreements == 20) break;
        }
    }
    EXPECT_GT(cases.size(), 2500u);
}

}  // namespace
