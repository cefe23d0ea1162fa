#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>

#include "QVESimUnitsCatalog.h"
#include "QVESimUnitsUtils.h"
#include "ValueClassFields.h"

namespace {

using qvesimunits::UnknownName;

// Whether x is the double nearest to q: no neighbour of x is nearer.
bool IsNearest(double x, const mpq_class& q) {
    if (!std::isfinite(x)) return false;
    const mpq_class error = abs(mpq_class(x) - q);
    for (double toward :
         {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()}) {
        if (abs(mpq_class(std::nextafter(x, toward)) - q) < error) return false;
    }
    return true;
}

mpq_class Q(const char* fraction) {
    mpq_class q(fraction);
    q.canonicalize();
    return q;
}

// The units' definitions, written out here on their own as exact fractions.
struct Exact {
    mpq_class factor, offset;
};
std::map<std::string, Exact> ExactDefinitions() {
    const mpq_class inch = Q("254/10000"), foot = Q("3048/10000"), pound = Q("45359237/100000000");
    const mpq_class gravity = Q("980665/100000"), poundForce = pound * gravity;
    const mpq_class pi =
        Q("3141592653589793238462643383279502884197/"
          "1000000000000000000000000000000000000000");
    const mpq_class zero = 0;
    return {
        {"m", {1, zero}},
        {"km", {1000, zero}},
        {"cm", {Q("1/100"), zero}},
        {"mm", {Q("1/1000"), zero}},
        {"um", {Q("1/1000000"), zero}},
        {"in", {inch, zero}},
        {"ft", {foot, zero}},
        {"yd", {3 * foot, zero}},
        {"mi", {5280 * foot, zero}},
        {"kg", {1, zero}},
        {"g", {Q("1/1000"), zero}},
        {"t", {1000, zero}},
        {"lb", {pound, zero}},
        {"slug", {poundForce / foot, zero}},
        {"slinch", {poundForce / inch, zero}},
        {"N", {1, zero}},
        {"kN", {1000, zero}},
        {"mN", {Q("1/1000"), zero}},
        {"lbf", {poundForce, zero}},
        {"kip", {1000 * poundForce, zero}},
        {"kgf", {gravity, zero}},
        {"s", {1, zero}},
        {"ms", {Q("1/1000"), zero}},
        {"us", {Q("1/1000000"), zero}},
        {"min", {60, zero}},
        {"h", {3600, zero}},
        {"K", {1, zero}},
        {"degC", {1, Q("27315/100")}},
        {"degF", {Q("5/9"), Q("45967/100") * Q("5/9")}},
        {"degR", {Q("5/9"), zero}},
        {"A", {1, zero}},
        {"mA", {Q("1/1000"), zero}},
        {"mol", {1, zero}},
        {"kmol", {1000, zero}},
        {"cd", {1, zero}},
        {"rad", {1, zero}},
        {"deg", {pi / 180, zero}},
        {"sr", {1, zero}},
    };
}

TEST(CatalogUnits, EachIsTheDoubleNearestToItsExactDefinition) {
    const auto exact = ExactDefinitions();
    EXPECT_EQ(qvesimunits::Units().size(), exact.size());
    for (const qvesimunits::UnitInfo& unit : qvesimunits::Units()) {
        const auto it = exact.find(unit.name);
        ASSERT_NE(it, exact.end()) << unit.name << " has no definition in this test";
        EXPECT_TRUE(IsNearest(unit.factor, it->second.factor)) << unit.name << " " << unit.factor;
        EXPECT_TRUE(IsNearest(unit.offset, it->second.offset)) << unit.name << " " << unit.offset;
        EXPECT_EQ(&qvesimunits::FindUnit(unit.name), &unit);
    }
    // Rounded once: a chain of rounded steps gives another double for the slinch.
    EXPECT_NE(qvesimunits::FindUnit("slinch").factor, 0.45359237 * 9.80665 / 0.0254);
}

// The exact source entries of a system, by the same definitions.
struct ExactSystem {
    mpq_class length, mass, time, temperature, offset;
};

TEST(CatalogSystems, SourceAndTargetEntriesAreRoundedOnceFromExactValues) {
    const auto exact = ExactDefinitions();
    struct Case {
        const char* name;
        const char *length, *mass, *force, *time, *temperature;
    };
    const Case cases[] = {
        {"m-kg-s-K", "m", "kg", nullptr, "s", "K"},
        {"mm-t-s-degC", "mm", "t", nullptr, "s", "degC"},
        {"mm-N-s-degC", "mm", nullptr, "N", "s", "degC"},
        {"mm-kg-ms-K", "mm", "kg", nullptr, "ms", "K"},
        {"in-lbf-s-degF", "in", nullptr, "lbf", "s", "degF"},
        {"ft-lbf-s-degR", "ft", nullptr, "lbf", "s", "degR"},
        {"cm-g-s-K", "cm", "g", nullptr, "s", "K"},
        {"mi-kip-h-degF", "mi", nullptr, "kip", "h", "degF"},
        {"um-mN-us-degC", "um", nullptr, "mN", "us", "degC"},
    };
    for (const Case& c : cases) {
        ExactSystem e;
        e.length = exact.at(c.length).factor;
        e.time = exact.at(c.time).factor;
        e.mass = c.mass ? exact.at(c.mass).factor
                        : exact.at(c.force).factor * e.time * e.time / e.length;
        e.temperature = exact.at(c.temperature).factor;
        e.offset = exact.at(c.temperature).offset;
        const QVESimUnitsUnitSystem source = qvesimunits::SourceSystem(c.name);
        const QVESimUnitsUnitSystem target = qvesimunits::TargetSystem(c.name);
        EXPECT_TRUE(IsNearest(source.GetlengtFactor(), e.length)) << c.name;
        EXPECT_TRUE(IsNearest(source.GetmassFactor(), e.mass)) << c.name;
        EXPECT_TRUE(IsNearest(source.GettimeFactor(), e.time)) << c.name;
        EXPECT_TRUE(IsNearest(source.GettemperatureFactor(), e.temperature)) << c.name;
        EXPECT_TRUE(IsNearest(source.GettemperatureOffset(), e.offset)) << c.name;
        EXPECT_TRUE(IsNearest(target.GetlengtFactor(), 1 / e.length)) << c.name;
        EXPECT_TRUE(IsNearest(target.GetmassFactor(), 1 / e.mass)) << c.name;
        EXPECT_TRUE(IsNearest(target.GettimeFactor(), 1 / e.time)) << c.name;
        EXPECT_TRUE(IsNearest(target.GettemperatureFactor(), 1 / e.temperature)) << c.name;
        EXPECT_TRUE(IsNearest(target.GettemperatureOffset(), -e.offset / e.temperature)) << c.name;
        for (const QVESimUnitsUnitSystem* u : {&source, &target}) {
            EXPECT_EQ(u->GetelectricCurrentFactor(), 1.0) << c.name;
            EXPECT_EQ(u->GetamtOfSubFactor(), 1.0) << c.name;
            EXPECT_EQ(u->GetlumIntensityFactor(), 1.0) << c.name;
            EXPECT_EQ(u->GetangleFactor(), 1.0) << c.name;
            EXPECT_EQ(u->GetsolidAngleFactor(), 1.0) << c.name;
        }
    }
}

TEST(CatalogSystems, SetEveryEntrySoNoneReadsAsUnset) {
    // Each entry is stored with a flag saying whether a setter set it (the layout UnitModelTest
    // pins), which tells an entry set to -1.0 from one left unset.
    for (const char* name : {"SI", "in-lbf-s-degF", "mm-t-s-degC,angle=deg,current=mA"}) {
        for (const QVESimUnitsUnitSystem& u :
             {qvesimunits::SourceSystem(name), qvesimunits::TargetSystem(name)}) {
            unsigned char bytes[sizeof u];
            std::memcpy(bytes, &u, sizeof u);
            for (std::size_t entry = 0; entry < std::size(fields::kUnitSystem); ++entry) {
                bool isSet;
                std::memcpy(&isSet, bytes + 16 * entry + 8, sizeof isSet);
                EXPECT_TRUE(isSet) << name << " " << fields::kUnitSystem[entry].name;
            }
        }
    }
}

TEST(CatalogSystems, ForceInTheMassPlaceMakesTheMassUnitForceTimeSquaredOverLength) {
    auto sameEntries = [](const char* a, const char* b) {
        const QVESimUnitsUnitSystem x = qvesimunits::SourceSystem(a);
        const QVESimUnitsUnitSystem y = qvesimunits::SourceSystem(b);
        for (const auto& entry : fields::kUnitSystem) {
            if ((x.*entry.get)() != (y.*entry.get)()) return false;
        }
        return true;
    };
    EXPECT_TRUE(sameEntries("mm-N-s-degC", "mm-t-s-degC"));
    EXPECT_TRUE(sameEntries("in-lbf-s-degF", "in-slinch-s-degF"));
    EXPECT_TRUE(sameEntries("ft-lbf-s-degR", "ft-slug-s-degR"));
    EXPECT_TRUE(sameEntries("m-N-s-K", "SI"));
    EXPECT_TRUE(sameEntries("mm-kN-ms-K", "mm-kg-ms-K"));
    EXPECT_FALSE(sameEntries("mm-N-ms-K", "mm-t-s-K"));
}

TEST(CatalogSystems, NamesTheOtherBaseQuantitiesAfterCommas) {
    const QVESimUnitsUnitSystem u = qvesimunits::SourceSystem(
        "mm-t-s-degC,angle=deg,current=mA,amount=kmol,luminous-intensity=cd,solid-angle=sr");
    EXPECT_EQ(u.GetangleFactor(), qvesimunits::FindUnit("deg").factor);
    EXPECT_EQ(u.GetelectricCurrentFactor(), 0.001);
    EXPECT_EQ(u.GetamtOfSubFactor(), 1000.0);
    EXPECT_EQ(u.GetlengtFactor(), 0.001);
    EXPECT_EQ(qvesimunits::SourceSystem("SI,angle=deg").GetangleFactor(),
              qvesimunits::FindUnit("deg").factor);
}

TEST(CatalogSystems, RejectsBadNamesSayingWhatAndWhatIsAvailable) {
    struct Case {
        const char* name;
        const char* message;  // the start of the message
    };
    const Case cases[] = {
        {"mmm-t-s-degC",
         "unknown length unit \"mmm\" in unit system \"mmm-t-s-degC\"; length units: mm, m,"},
        {"mm-t-s-C",
         "unknown temperature unit \"C\" in unit system \"mm-t-s-C\"; temperature "
         "units: K,"},
        {"mm-s-s-degC", "\"s\" is a time unit, not a mass or force unit"},
        {"mm-t-s", "unknown unit system \"mm-t-s\": a unit system is LENGTH-MASS_OR_FORCE-TIME-"},
        {"mm-t-s-degC-x", "unknown unit system"},
        {"", "unknown unit system \"\""},
        {"si", "unknown unit system \"si\""},
        {"mm-t-s-degC,angel=deg",
         "unknown part \"angel=deg\" of unit system \"mm-t-s-degC,angel=deg\": "
         "expected KEY=UNIT with KEY one of angle,"},
        {"mm-t-s-degC,angle", "unknown part \"angle\""},
        {"mm-t-s-degC,angle=deg,angle=rad",
         "unit system \"mm-t-s-degC,angle=deg,angle=rad\" names "
         "\"angle\" twice"},
        {"mm-t-s-degC,current=deg", "\"deg\" is a angle unit, not a current unit"},
        {"MM-t-s-degC",
         "unknown length unit \"MM\" in unit system \"MM-t-s-degC\"; length units: mm,"},
    };
    for (const Case& c : cases) {
        try {
            qvesimunits::SourceSystem(c.name);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const UnknownName& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

TEST(CatalogQuantities, GiveEachExponentAndTheOffsetFlag) {
    struct Case {
        const char* name;
        double mass, length, time, temperature;
        bool offset;
    };
    const Case cases[] = {
        {"stress", 1, -1, -2, 0, false},
        {"pressure", 1, -1, -2, 0, false},
        {"stress-intensity", 1, -0.5, -2, 0, false},
        {"temperature", 0, 0, 0, 1, true},
        {"temperature-difference", 0, 0, 0, 1, false},
        {"thermal-conductivity", 1, 1, -3, -1, false},
        {"stiffness", 1, 0, -2, 0, false},
        {"strain", 0, 0, 0, 0, false},
        {"density", 1, -3, 0, 0, false},
    };
    for (const Case& c : cases) {
        QVESimUnitsPhysicalDimension d = qvesimunits::Quantity(c.name);
        EXPECT_EQ(d.GetmassDim(), c.mass) << c.name;
        EXPECT_EQ(d.GetlengtDim(), c.length) << c.name;
        EXPECT_EQ(d.GettimeDim(), c.time) << c.name;
        EXPECT_EQ(d.GettemperatureDim(), c.temperature) << c.name;
        EXPECT_EQ(d.IsTemperatureOffset(), c.offset) << c.name;
    }
    QVESimUnitsPhysicalDimension angularVelocity = qvesimunits::Quantity("angular-velocity");
    EXPECT_EQ(angularVelocity.GetangleDim(), 1.0);
    EXPECT_EQ(angularVelocity.GettimeDim(), -1.0);
    EXPECT_EQ(qvesimunits::Quantity("current").GetelectricCurrentDim(), 1.0);

    for (const char* name : {"length",
                             "area",
                             "volume",
                             "mass",
                             "density",
                             "time",
                             "frequency",
                             "velocity",
                             "acceleration",
                             "force",
                             "pressure",
                             "stress",
                             "energy",
                             "power",
                             "moment",
                             "stiffness",
                             "dynamic-viscosity",
                             "kinematic-viscosity",
                             "temperature",
                             "temperature-difference",
                             "thermal-expansion",
                             "thermal-conductivity",
                             "specific-heat",
                             "heat-transfer-coefficient",
                             "heat-flux",
                             "strain",
                             "angle",
                             "angular-velocity",
                             "mass-flow-rate",
                             "current",
                             "stress-intensity"}) {
        EXPECT_NO_THROW(qvesimunits::Quantity(name)) << name;
    }
}

TEST(CatalogQuantities, AnUnknownNameListsTheQuantitiesNearestFirst) {
    try {
        qvesimunits::Quantity("stres");
        FAIL();
    } catch (const UnknownName& e) {
        EXPECT_EQ(
            std::string(e.what()).rfind("unknown quantity \"stres\"; quantities: stress, ", 0), 0u)
            << e.what();
    }
    EXPECT_THROW(qvesimunits::FindUnit("inch"), UnknownName);
}

TEST(CatalogSystems, ASystemToItselfIsTheIdentityWhereEveryReciprocalRoundTrips) {
    auto same = [](const char* name) {
        return IsSourceTargetUnitSystemSame(qvesimunits::SourceSystem(name),
                                            qvesimunits::TargetSystem(name));
    };
    EXPECT_TRUE(same("SI"));
    EXPECT_TRUE(same("mm-t-s-degC"));
    EXPECT_TRUE(same("cm-g-s-K"));
    EXPECT_TRUE(same("ft-lbf-s-degR"));
    EXPECT_FALSE(same("in-lbf-s-degF"));  // 255.37222222222223 x 1.8 - 459.67 is not 0
    EXPECT_FALSE(same("m-lbf-s-K"));      // the mass factor times its reciprocal is not 1
}

TEST(Catalog, ConvertsOnePsiToTheDoubleNearestItsValueInNPerSquareMillimetre) {
    double offset = 1.0;
    const double k = QVESimUnitsGetCoeff(qvesimunits::Quantity("stress"),
                                         qvesimunits::SourceSystem("in-lbf-s-degF"),
                                         qvesimunits::TargetSystem("mm-t-s-degC"), offset);
    EXPECT_EQ(k, 0.006894757293168362);
    EXPECT_TRUE(IsNearest(k, Q("45359237/100000000") * Q("980665/100000") / Q("254/10000") /
                                 Q("254/10000") / 1000000));
    EXPECT_EQ(offset, 0.0);
}

}  // namespace
