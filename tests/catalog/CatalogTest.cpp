/*
 * Checks the unit catalogue against exact arithmetic and against the wording of its error
 * messages. Expected numbers are built as GMP rationals, with powers of pi and square roots added
 * through MPFR, and IsNearest then demands that the library's double be the closest one to the
 * exact value. The tests go from parsing single expressions through conversions between two units
 * and user definitions to whole unit systems and named quantities. The last one joins these: a
 * quantity, a source system and a target system go into QVESimUnitsGetCoeff. Error tests mostly
 * compare the start of a message, so rewording a message means changing the tables here.
 */
#include <gmpxx.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>

#include "QVESimUnitsCatalog.h"
#include "QVESimUnitsUtils.h"
#include "ValueClassFields.h"

namespace {

using qvesimunits::ParseUnit;
using qvesimunits::UnitError;
using qvesimunits::UnknownName;

mpq_class Q(const char* fraction) {
    mpq_class q(fraction);
    // GMP does not reduce a fraction read from a string, yet its arithmetic expects lowest terms:
    // "254/10000" has to become 127/5000 before it is used.
    q.canonicalize();
    return q;
}

// An exact value: rational x pi^piPower x sqrt(root), evaluated here with MPFR to 256 bits.
struct Exact {
    // The defaults of the other two members let a purely rational case be written with one number
    // in braces. pi/180 is {1/180, 1}, and a value with a factor sqrt(inch) is {rational, 0,
    // kInch}.
    mpq_class rational;
    int piPower = 0;
    mpq_class root = 1;
};

// Whether x is the double nearest to the exact value: no neighbour of x is nearer.
bool IsNearest(double x, const Exact& e) {
    if (!std::isfinite(x)) return false;
    mpfr_t v, pi, r, d;
    // The variadic call finds the end of its list by a null mpfr_ptr, so the terminator is cast to
    // that type; mpfr_clears below needs the same ending.
    mpfr_inits2(256, v, pi, r, d, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_q(v, e.rational.get_mpq_t(), MPFR_RNDN);
    mpfr_const_pi(pi, MPFR_RNDN);
    // A power of zero gives exactly 1, as does the square root of 1 below, so rational cases gain
    // no rounding error from these two factors.
    mpfr_pow_si(pi, pi, e.piPower, MPFR_RNDN);
    mpfr_mul(v, v, pi, MPFR_RNDN);
    mpfr_set_q(r, e.root.get_mpq_t(), MPFR_RNDN);
    mpfr_sqrt(r, r, MPFR_RNDN);
    mpfr_mul(v, v, r, MPFR_RNDN);
    // Distance from y to the exact value. The subtraction is done in 256 bits and only the small
    // difference becomes a double; rounding the exact value to a double first would lose the very
    // digits being judged. d is scratch space, overwritten on each call.
    auto error = [&](double y) {
        mpfr_set_d(d, y, MPFR_RNDN);
        mpfr_sub(d, d, v, MPFR_RNDN);
        mpfr_abs(d, d, MPFR_RNDN);
        return mpfr_get_d(d, MPFR_RNDN);
    };
    // With <= on both sides a tie passes, so either of two equally near doubles is accepted.
    const double own = error(x);
    const bool nearest =
        own <= error(std::nextafter(x, -INFINITY)) && own <= error(std::nextafter(x, INFINITY));
    // mpfr_t has no destructor, so the memory is released by hand, after the last use of error,
    // which refers to v and d.
    mpfr_clears(v, pi, r, d, static_cast<mpfr_ptr>(nullptr));
    return nearest;
}

// Definitions written out here on their own, from the standards, as exact numbers.
const mpq_class kInch = Q("254/10000"), kFoot = 12 * kInch, kPound = Q("45359237/100000000"),
                kGravity = Q("980665/100000"), kPoundForce = kPound * kGravity;

// Factor() is the size of the unit in SI. Computing it in doubles step by step would round several
// times and could miss the nearest double, which is why the comparison uses IsNearest and no
// tolerance.
TEST(CatalogUnits, FactorsAreTheExactValueRoundedOnce) {
    struct Case {
        const char* expression;
        Exact exact;  // in SI
    };
    // Each value is the definition written as one exact expression. psi is a pound-force over a
    // square inch, about 4.44822 / 0.00064516 = 6894.757; rpm is 2 pi / 60, given as 2/60 with one
    // power of pi. mmHg and torr look alike but differ from about the seventh digit, 133.32239
    // against 133.32237.
    const Case cases[] = {
        {"slinch", {kPoundForce / kInch}},
        {"slug", {kPoundForce / kFoot}},
        {"psi", {kPoundForce / (kInch * kInch)}},
        {"Msi", {1000000 * kPoundForce / (kInch * kInch)}},
        {"lb/in^3", {kPound / (kInch * kInch * kInch)}},
        {"BTU/(h*ft*°F)", {Q("105505585262/100000000") / (3600 * kFoot * Q("5/9"))}},
        {"BTU/(lb*degF)", {Q("105505585262/100000000") / (kPound * Q("5/9"))}},
        {"BTU_th", {Q("4184/1000") * kPound * 1000 * Q("5/9")}},
        {"hp", {550 * kFoot * kPoundForce}},
        {"gal", {231 * kInch * kInch * kInch}},
        {"mmHg", {Q("135951/10000") * 1000 * kGravity / 1000}},
        {"torr", {Q("101325/760")}},
        {"reyn", {kPoundForce / (kInch * kInch)}},
        {"kWh", {3600000}},
        {"eV", {Q("1602176634/10000000000000000000000000000")}},
        {"yr", {Q("36525/100") * 86400}},
        {"1/°F", {Q("9/5")}},
        {"nmi/h", {Q("1852/3600")}},
        {"µm", {Q("1/1000000")}},
        {"mm²", {Q("1/1000000")}},
        {"1000*lbf", {1000 * kPoundForce}},
        // Irrational: pi and square roots, correctly rounded all the same.
        {"deg", {Q("1/180"), 1}},
        {"arcsec", {Q("1/648000"), 1}},
        {"rpm", {Q("2/60"), 1}},
        {"ksi*sqrt(in)", {1000 * kPoundForce / (kInch * kInch), 0, kInch}},
        {"ksi*in^(1/2)", {1000 * kPoundForce / (kInch * kInch), 0, kInch}},
        {"MPa*m^0.5", {1000000}},
        {"lbf/in^(3/2)", {kPoundForce / kInch, 0, 1 / kInch}},
    };
    for (const Case& c : cases) {
        const double factor = ParseUnit(c.expression).Factor();
        EXPECT_TRUE(IsNearest(factor, c.exact)) << c.expression << " " << factor;
    }
    // Rounded once: the chain of rounded steps gives other doubles.
    EXPECT_NE(ParseUnit("slinch").Factor(), 0.45359237 * 9.80665 / 0.0254);
    EXPECT_NE(ParseUnit("BTU/(h*ft*degF)").Factor(), 1055.05585262 / (3600 * 0.3048 * (5.0 / 9)));
}

// A conversion is value * coefficient + offset. Both numbers must be the double nearest to their
// exact value, so neither may be built from factors that were already rounded.
TEST(CatalogUnits, CoefficientsAreTheExactQuotientRoundedOnce) {
    struct Case {
        const char *from, *to;
        Exact coefficient;
        // Expressed in the target unit, because it is added after the multiplication.
        mpq_class offset;
    };
    // From degF to degC, 70 gives 70 x 5/9 - 160/9 = 190/9 = 21.11. From K to degF the offset is
    // -459.67, and delta_degF to K has none because a difference has no zero point.
    const Case cases[] = {
        {"psi", "MPa", {kPoundForce / (kInch * kInch) / 1000000}, 0},
        {"ksi*sqrt(in)", "MPa*sqrt(m)", {kPoundForce / (kInch * kInch) / 1000, 0, kInch}, 0},
        {"degF", "degC", {Q("5/9")}, Q("-160/9")},
        {"°C", "°F", {Q("9/5")}, 32},
        {"K", "degF", {Q("9/5")}, Q("-45967/100")},
        {"degC", "K", {1}, Q("27315/100")},
        {"degR", "degC", {Q("5/9")}, Q("-27315/100")},
        {"delta_degF", "K", {Q("5/9")}, 0},
        {"BTU/(lb*°F)", "J/(kg*K)", {Q("105505585262/100000000") / (kPound * Q("5/9"))}, 0},
        {"W/(m*K)", "BTU/(h*ft*degF)", {3600 * kFoot * Q("5/9") / Q("105505585262/100000000")}, 0},
    };
    for (const Case& c : cases) {
        const qvesimunits::Conversion k =
            qvesimunits::ConversionBetween(ParseUnit(c.from), ParseUnit(c.to));
        EXPECT_TRUE(IsNearest(k.coefficient, c.coefficient)) << c.from << " -> " << c.to;
        // The braces make a purely rational Exact of the offset. Where 0 is expected, only a zero
        // passes, since the neighbours of any other double include one nearer to it.
        EXPECT_TRUE(IsNearest(k.offset, {c.offset})) << c.from << " -> " << c.to << " " << k.offset;
    }
}

TEST(CatalogExpressions, ReadEveryFormOfTheGrammarAlike) {
    // Each pair must be the same unit: the same factor and the same dimension.
    const std::pair<const char*, const char*> same[] = {
        {"J/kg/K", "J/(kg*K)"},  // quotients from left to right
        {"J/kg K", "J/(kg*K)"},  // a space binds tighter than '/'
        {"W/m*K", "W*K/m"},      // '*' does not
        {"N.m", "N*m"},
        {"N·m", "N m"},
        {"m^2", "m**2"},
        {"m²", "m^2"},
        {"mm³", "mm^3"},
        {"m2", "m^2"},
        {"s^-1", "1/s"},
        {"s⁻¹", "1/s"},
        {"m^(1/2)", "sqrt(m)"},
        {"m^0.5", "sqrt(m)"},
        {"m^(-3/2)", "1/(m*sqrt(m))"},
        {"(m/s)^2", "m^2/s^2"},
        {"1000*lbf", "kip"},
        {"1e3 lbf", "kip"},
        {"1000lbf", "kip"},
        {"µm", "um"},
        {"μm", "um"},
        {"Ω", "ohm"},
        {"\xE2\x84\xA6", "ohm"},
        {"kΩ", "1000 ohm"},
        {"Å", "angstrom"},
        {"\xE2\x84\xAB", "1e-10 m"},
        {"°C*m", "K*m"},
        {"lbm", "lb"},
        {"( m )", "m"},
        {"2*pi*rad", "turn"},
        {"dam", "10 m"},
        {"daN", "10 N"},
        {"%", "0.01"},
        {"min", "60 s"},
        {"ms", "s/1000"},
        {"l", "L"},
    };
    // The factors must agree to the last bit, so two spellings may not take different rounding
    // paths. The dimension is compared as well because the factor alone cannot tell m from s, both
    // of which are 1 in SI.
    for (const auto& [a, b] : same) {
        const qvesimunits::Unit x = ParseUnit(a), y = ParseUnit(b);
        EXPECT_EQ(x.Factor(), y.Factor()) << a << " vs " << b;
        EXPECT_EQ(x.DimensionText(), y.DimensionText()) << a << " vs " << b;
    }
    // An exponent of one is left out and fractions stay fractions. Energy, mass length^2 time^-2,
    // divided by time, length and temperature leaves the text expected here; in the next line
    // stress has length^-1 and sqrt(in) adds 1/2, which leaves length^-1/2.
    EXPECT_EQ(ParseUnit("BTU/(h*ft*degF)").DimensionText(), "mass length time^-3 temperature^-1");
    EXPECT_EQ(ParseUnit("ksi*sqrt(in)").DimensionText(), "mass length^-1/2 time^-2");
    EXPECT_EQ(ParseUnit("rpm").DimensionText(), "time^-1 angle");
    // Surrounding spaces are dropped from the text a unit keeps, while its spelling stays as
    // written.
    EXPECT_EQ(ParseUnit(" psi ").Text(), "psi");
}

TEST(CatalogExpressions, RejectTextOutsideTheGrammarSayingWhy) {
    struct Case {
        const char* expression;
        const char* message;  // the start of the message
    };
    // Positions in the messages count from 1, so in "m/" the slash is character 2. An unknown name
    // inside a longer expression is reported together with that expression, one standing alone is
    // not repeated. The last row requires a control character in the input to come out as a
    // visible escape, so that a message cannot act on a terminal.
    const Case cases[] = {
        {"", "cannot read the unit \"\": it is empty"},
        {"BTU/(h*ft", "cannot read the unit \"BTU/(h*ft\": a \")\" is missing at its end"},
        {"m^", "cannot read the unit \"m^\": expected a number as the exponent, found the end"},
        {"m/", "cannot read the unit \"m/\": a unit or a number must follow \"/\" at character 2"},
        {"m^2^3", "cannot read the unit \"m^2^3\": a power of a power needs parentheses"},
        {"m)", "cannot read the unit \"m)\": unexpected \")\" at character 2"},
        {"0 m", "cannot read the unit \"0 m\": a unit cannot be zero"},
        {"m^1001", "cannot read the unit \"m^1001\": the exponent 1001 is too large"},
        {"m-2", "cannot read the unit \"m-2\": unexpected \"-\" at character 2"},
        {"m$", "cannot read the unit \"m$\": unexpected \"$\" at character 2"},
        {"lbff/in^2", "unknown unit \"lbff\" in \"lbff/in^2\"; nearest: lbf, "},
        {"kPA", "unknown unit \"kPA\"; nearest: kPa, "},
        {"m\x1b[2J", "cannot read the unit \"m\\x1b[2J\": unexpected \"\\x1b\""},
    };
    for (const Case& c : cases) {
        try {
            ParseUnit(c.expression);
            ADD_FAILURE() << c.expression << " was accepted";
        } catch (const UnitError& e) {
            // rfind with position 0 can match only at the very beginning, which makes this a
            // starts-with test; the rest of the message may vary.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
    // An unknown name is reported with its own type, so a caller can tell it from a mistake in the
    // grammar.
    EXPECT_THROW(ParseUnit("furlong"), UnknownName);
    try {  // a long name is cut short in the message, and the list of names too
        ParseUnit(std::string(500, 'x'));
        FAIL();
    } catch (const UnknownName& e) {
        // The name has 500 characters, so the message can stay under 400 only if the name is cut.
        EXPECT_LT(std::strlen(e.what()), 400u) << e.what();
        EXPECT_NE(std::string(e.what()).find("\xE2\x80\xA6\""), std::string::npos);
        EXPECT_NE(std::string(e.what()).find(" more"), std::string::npos);
    }
}

// A scale such as degC has a shifted zero, which matters only when the unit stands alone. In a
// product, a quotient or a power the same name means a temperature difference and converts by its
// factor.
TEST(CatalogTemperatures, ALoneShiftedScaleConvertsWithAnOffsetAndInsideAProductIsADifference) {
    auto convert = [](const char* from, const char* to, double value) {
        const auto k = qvesimunits::ConversionBetween(ParseUnit(from), ParseUnit(to));
        return value * k.coefficient + k.offset;
    };
    EXPECT_NEAR(convert("degF", "degC", 70), 21.0 + 1.0 / 9, 1e-13);
    EXPECT_NEAR(convert("°F", "K", 32), 273.15, 1e-12);
    // Parentheses do not turn a scale into a difference: 100 x 9/5 + 32 = 212.
    EXPECT_NEAR(convert("(degC)", "degF", 100), 212, 1e-12);
    EXPECT_NEAR(convert("K", "degC", 0), -273.15, 1e-12);
    // Exact equality, since converting a scale to itself must leave the value untouched.
    EXPECT_EQ(convert("degC", "degC", 21.5), 21.5);
    // Differences and products: no offset.
    EXPECT_NEAR(convert("delta_degF", "delta_degC", 9), 5, 1e-14);
    EXPECT_NEAR(convert("delta_degC", "K", 5), 5, 1e-14);
    EXPECT_NEAR(convert("1/°F", "1/K", 1), 1.8, 1e-15);
    EXPECT_NEAR(convert("W/(m*degF)", "W/(m*K)", 1), 1.8, 1e-15);
    // A power makes it a difference, even the power of one: 9 x 5/9 = 5, where the scale would
    // give about 260.4.
    EXPECT_NEAR(convert("degF^1", "K", 9), 5, 1e-14);
    EXPECT_TRUE(ParseUnit("degC").IsShiftedTemperature());
    // A number in front makes it a product, and so no longer a scale.
    EXPECT_FALSE(ParseUnit("2 degC").IsShiftedTemperature());
    EXPECT_FALSE(ParseUnit("K").IsShiftedTemperature());
    // The dimension carries the same distinction as a flag, which is how it reaches code that sees
    // only a QVESimUnitsPhysicalDimension.
    EXPECT_TRUE(ParseUnit("degC").Dimension().IsTemperatureOffset());

    // A shifted scale converts to other scales only.
    for (const auto& [from, to] : {std::pair{"degC", "delta_degC"}, std::pair{"delta_degF", "degC"},
                                   std::pair{"degF", "2*K"}}) {
        // K works with both kinds, as the conversions above show with degF and with delta_degC. A
        // delta unit or a multiple such as 2*K has no agreed zero, so pairing it with a shifted
        // scale is refused although the dimensions match.
        try {
            convert(from, to, 1);
            ADD_FAILURE() << from << " -> " << to;
        } catch (const UnitError& e) {
            EXPECT_NE(std::string(e.what()).find("shifted scale"), std::string::npos) << e.what();
        }
    }
}

TEST(CatalogConversions, RefuseUnitsOfOtherDimensionsNamingBothInWords) {
    struct Case {
        const char *from, *to, *message;
    };
    // The parentheses hold the names of matching quantities and then the exponents; where both
    // would read the same, as for length, the word appears once. rpm and Hz differ only by the
    // angle, which counts as a base quantity here, so they do not convert into each other. lb is a
    // mass, and lbf a force.
    const Case cases[] = {
        {"psi", "mm",
         "cannot convert \"psi\" (pressure, stress: mass length^-1 time^-2) to \"mm\" (length)"},
        {"degC", "m", "cannot convert \"degC\" (temperature) to \"m\" (length)"},
        {"rpm", "Hz",
         "cannot convert \"rpm\" (angular-velocity: time^-1 angle) to \"Hz\" (frequency: time^-1)"},
        {"lb", "lbf", "cannot convert \"lb\" (mass) to \"lbf\" (force: mass length time^-2)"},
    };
    for (const Case& c : cases) {
        try {
            qvesimunits::ConversionBetween(ParseUnit(c.from), ParseUnit(c.to));
            ADD_FAILURE() << c.from << " -> " << c.to;
        } catch (const UnitError& e) {
            // Here the whole message is compared, not only its start.
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(CatalogDefinitions, AddUnitsAndRefuseBadOnesNamingTheLine) {
    qvesimunits::UnitCatalog catalog;
    // The second argument names where the definition came from; error messages put it in front.
    catalog.Define("kip_in = kip*in", "--define");
    catalog.DefineFile(
        "# units of a shop\n\nshop_len = 2 ft   # a comment\nshop_area = shop_len^2\n",
        "shop.units");
    // shop_area is defined through shop_len from the line before it: (2 ft)^2 = 4 ft^2. Blank
    // lines and comments, also those after an expression, are skipped.
    EXPECT_EQ(catalog.Parse("shop_area").Factor(), ParseUnit("4 ft^2").Factor());
    EXPECT_EQ(catalog.Parse("kip_in/s").DimensionText(), "mass length^2 time^-3");
    EXPECT_THROW(ParseUnit("kip_in"), UnknownName);  // the built-in catalogue is untouched
    // A copied catalogue is independent: what is defined in the copy stays unknown to the
    // original.
    qvesimunits::UnitCatalog copy = catalog;
    copy.Define("copy_only = 3 m", "--define");
    EXPECT_THROW(catalog.Parse("copy_only"), UnknownName);

    struct Case {
        const char* text;
        const char* message;
    };
    // These all go to the catalogue filled above, which is why kip_in is already taken. A prefixed
    // unit such as kN and a quantity such as stress block a name as well. x2 is refused as a name;
    // a digit after a name is read as an exponent, as in m2 for m^2.
    const Case cases[] = {
        {"psi = 2 Pa", "my.units:1: \"psi = 2 Pa\": \"psi\" is already the name of a unit"},
        {"kN = 2 N", "my.units:1: \"kN = 2 N\": \"kN\" is already the name of a unit"},
        {"stress = Pa",
         "my.units:1: \"stress = Pa\": \"stress\" is already the name of a quantity"},
        {"kip_in = 2 m", "my.units:1: \"kip_in = 2 m\": \"kip_in\" is already the name of a unit"},
        {"loop = 2 loop", "my.units:1: \"loop = 2 loop\": it refers to itself"},
        {"bad = 2 m^", "my.units:1: \"bad = 2 m^\": cannot read the unit \"2 m^\""},
        {"bad_two = furlong", "my.units:1: \"bad_two = furlong\": unknown unit \"furlong\""},
        {"just words", "my.units:1: \"just words\": a definition is NAME = EXPRESSION"},
        {"x2 = m", "my.units:1: \"x2 = m\": \"x2\" is no unit name"},
    };
    for (const Case& c : cases) {
        try {
            catalog.DefineFile(c.text, "my.units");
            ADD_FAILURE() << c.text;
        } catch (const UnitError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
    try {
        catalog.DefineFile("ok_one = m\n# fine\nbroken = m^\n", "f.units");
        FAIL();
    } catch (const UnitError& e) {
        // Comment lines count too: the broken definition is the third line of the text, though
        // only the second definition.
        EXPECT_EQ(std::string(e.what()).rfind("f.units:3: ", 0), 0u) << e.what();
    }
}

TEST(CatalogNames, QuantitiesAreNeverReadAsUnits) {
    // Quantities and units share no names, so a word such as "stress" can never be taken for a
    // unit in an expression.
    for (const qvesimunits::QuantityInfo& q : qvesimunits::Quantities())
        EXPECT_THROW(ParseUnit(q.name), UnitError) << q.name;
    // Pins the size of the list; adding or removing a quantity means changing this number.
    EXPECT_EQ(qvesimunits::Quantities().size(), 34u);
}

// A source entry is the size of the unit in SI, a target entry its reciprocal. Both are compared
// with the exact value, so a target entry may not be one divided by the rounded source entry where
// that gives another double.
TEST(CatalogSystems, SourceAndTargetEntriesAreRoundedOnceFromExactValues) {
    struct Case {
        const char* name;
        // The offset is the zero of the scale in kelvin: 273.15 for degC and 459.67 x 5/9 =
        // 255.372 for degF.
        mpq_class length, mass, time, temperature, offset;
    };
    const mpq_class slinch = kPoundForce / kInch, slug = kPoundForce / kFoot;
    // With a force in the second place the mass unit is force x time^2 / length. For um-mN-us that
    // is 1e-3 x 1e-12 / 1e-6 = 1e-9 kg, and for mm-N-s it is 1 / 1e-3 = 1000 kg, the tonne.
    const Case cases[] = {
        {"m-kg-s-K", 1, 1, 1, 1, 0},
        {"mm-t-s-degC", Q("1/1000"), 1000, 1, 1, Q("27315/100")},
        {"mm-N-s-degC", Q("1/1000"), 1000, 1, 1, Q("27315/100")},
        {"mm-kg-ms-K", Q("1/1000"), 1, Q("1/1000"), 1, 0},
        {"in-lbf-s-degF", kInch, slinch, 1, Q("5/9"), Q("45967/100") * Q("5/9")},
        {"ft-lbf-s-degR", kFoot, slug, 1, Q("5/9"), 0},
        {"cm-g-s-K", Q("1/100"), Q("1/1000"), 1, 1, 0},
        {"mi-kip-h-degF", 5280 * kFoot, 1000 * kPoundForce * 3600 * 3600 / (5280 * kFoot), 3600,
         Q("5/9"), Q("45967/100") * Q("5/9")},
        {"um-mN-us-degC", Q("1/1000000"), Q("1/1000") * Q("1/1000000000000") * 1000000,
         Q("1/1000000"), 1, Q("27315/100")},
        {"in-lbm-s-degF", kInch, kPound, 1, Q("5/9"), Q("45967/100") * Q("5/9")},
    };
    for (const Case& c : cases) {
        const QVESimUnitsUnitSystem source = qvesimunits::SourceSystem(c.name);
        const QVESimUnitsUnitSystem target = qvesimunits::TargetSystem(c.name);
        EXPECT_TRUE(IsNearest(source.GetlengtFactor(), {c.length})) << c.name;
        EXPECT_TRUE(IsNearest(source.GetmassFactor(), {c.mass})) << c.name;
        EXPECT_TRUE(IsNearest(source.GettimeFactor(), {c.time})) << c.name;
        EXPECT_TRUE(IsNearest(source.GettemperatureFactor(), {c.temperature})) << c.name;
        EXPECT_TRUE(IsNearest(source.GettemperatureOffset(), {c.offset})) << c.name;
        EXPECT_TRUE(IsNearest(target.GetlengtFactor(), {1 / c.length})) << c.name;
        EXPECT_TRUE(IsNearest(target.GetmassFactor(), {1 / c.mass})) << c.name;
        EXPECT_TRUE(IsNearest(target.GettimeFactor(), {1 / c.time})) << c.name;
        EXPECT_TRUE(IsNearest(target.GettemperatureFactor(), {1 / c.temperature})) << c.name;
        // The target offset is in units of the target scale: for degF it is -255.372 / (5/9) =
        // -459.67. Adding the source offset times the target factor gives the offset of a
        // conversion, so from degF to degC it is -273.15 + 255.372 x 1 = -17.78.
        EXPECT_TRUE(IsNearest(target.GettemperatureOffset(), {-c.offset / c.temperature}))
            << c.name;
        // Base quantities that the name does not mention keep their SI units, in both directions.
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
                // The flag lies 8 bytes into each 16-byte entry, after the double it belongs to.
                std::memcpy(&isSet, bytes + 16 * entry + 8, sizeof isSet);
                EXPECT_TRUE(isSet) << name << " " << fields::kUnitSystem[entry].name;
            }
        }
    }
}

TEST(CatalogSystems, ForceInTheMassPlaceMakesTheMassUnitForceTimeSquaredOverLength) {
    // Compares all ten entries bit-exactly in effect, so a derived mass unit must round to the
    // same double as the named one.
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
    // 1000 N x (1e-3 s)^2 / 1e-3 m = 1 kg, so kN with mm and ms is the kilogram system.
    EXPECT_TRUE(sameEntries("mm-kN-ms-K", "mm-kg-ms-K"));
    EXPECT_FALSE(sameEntries("mm-N-ms-K", "mm-t-s-K"));
    // The entries of the two spellings are equal, so this flag is what still records that a force
    // was named.
    EXPECT_TRUE(qvesimunits::ParseSystem("in-lbf-s-degF").forceInMassPlace);
    EXPECT_FALSE(qvesimunits::ParseSystem("in-lbm-s-degF").forceInMassPlace);
}

TEST(CatalogSystems, NamesTheOtherBaseQuantitiesAfterCommas) {
    const QVESimUnitsUnitSystem u = qvesimunits::SourceSystem(
        "mm-t-s-degC,angle=deg,current=mA,amount=kmol,luminous-intensity=cd,solid-angle=sr");
    // An angle factor from a system name must be the same double that the expression parser gives
    // for the unit.
    EXPECT_EQ(u.GetangleFactor(), ParseUnit("deg").Factor());
    EXPECT_EQ(u.GetelectricCurrentFactor(), 0.001);
    EXPECT_EQ(u.GetamtOfSubFactor(), 1000.0);
    EXPECT_EQ(u.GetlengtFactor(), 0.001);
    EXPECT_EQ(qvesimunits::SourceSystem("SI,angle=deg").GetangleFactor(),
              ParseUnit("deg").Factor());
    EXPECT_EQ(qvesimunits::SourceSystem("nm-g-d-K").GettimeFactor(), 86400.0);
}

TEST(CatalogSystems, RejectsBadNamesSayingWhatAndWhatIsAvailable) {
    struct Case {
        const char* name;
        const char* message;  // the start of the message
    };
    // Each part is checked in its own place: C is a known unit, but a charge, and so it is refused
    // as a temperature. Parts must be plain unit names, not expressions such as mm*2. lb alone is
    // accepted as a mass in expressions but is refused here, because the second place takes a mass
    // or a force and the two readings give different systems.
    const Case cases[] = {
        {"mmm-t-s-degC",
         "unknown length unit \"mmm\" in unit system \"mmm-t-s-degC\"; length units: mm, "},
        {"mm-t-s-C",
         "\"C\" measures time current, not temperature in unit system \"mm-t-s-C\"; "
         "temperature units: "},
        {"mm-s-s-degC", "\"s\" measures time, not mass or force in unit system \"mm-s-s-degC\""},
        {"mm-t-s-delta_degC", "\"delta_degC\" is a temperature difference, not a scale"},
        {"in-lb-s-degF",
         "\"lb\" in unit system \"in-lb-s-degF\" could be a pound-mass or a pound-force: write lbm "
         "(pound-mass) or lbf (pound-force)"},
        {"mm-t-s", "unknown unit system \"mm-t-s\": a unit system is LENGTH-MASS_OR_FORCE-TIME-"},
        {"mm-t-s-degC-x", "unknown unit system"},
        {"", "unknown unit system \"\""},
        {"si", "unknown unit system \"si\""},
        {"mm*2-t-s-degC", "unknown length unit \"mm*2\""},
        {"mm-t-s-degC,angel=deg",
         "unknown part \"angel=deg\" of unit system \"mm-t-s-degC,angel=deg\": "
         "expected KEY=UNIT with KEY one of angle,"},
        {"mm-t-s-degC,angle", "unknown part \"angle\""},
        {"mm-t-s-degC,angle=deg,angle=rad",
         "unit system \"mm-t-s-degC,angle=deg,angle=rad\" names \"angle\" twice"},
        {"mm-t-s-degC,current=deg", "\"deg\" measures angle, not current"},
        {"MM-t-s-degC",
         "unknown length unit \"MM\" in unit system \"MM-t-s-degC\"; length units: Mm, mm,"},
    };
    for (const Case& c : cases) {
        try {
            qvesimunits::SourceSystem(c.name);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const UnknownName& e) {
            // Only UnknownName is caught, so a bad system name reported with another exception
            // type fails the test.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

TEST(CatalogSystems, GiveTheUnitOfADimensionInTheirOwnUnits) {
    struct Case {
        const char *unit, *system, *spelled;
    };
    // The unit is spelled from the system's own parts, with a familiar name where one fits: N/mm^2
    // is MPa, and t mm^2/s^3 is 1e-3 W, so power becomes mW. A system in inches and pounds-force
    // keeps lbf/in^2. A scale stays a scale and a difference becomes delta_degC, or K in SI; a
    // dimensionless unit becomes "1".
    const Case cases[] = {
        {"ksi", "mm-N-s-degC", "MPa"},
        {"ksi", "mm-t-s-degC", "MPa"},
        {"psi", "SI", "Pa"},
        {"ksi", "in-lbf-s-degF", "lbf/in^2"},
        {"lb/in^3", "mm-t-s-degC", "t/mm^3"},
        {"lb/in^3", "mm-N-s-degC", "t/mm^3"},
        {"lb/in^3", "in-lbf-s-degF", "slinch/in^3"},
        {"BTU/(h*ft*degF)", "mm-N-s-degC", "mW/(mm*degC)"},
        {"BTU/(h*ft*degF)", "SI", "W/(m*K)"},
        {"BTU/(lb*degF)", "mm-t-s-degC", "mJ/(t*degC)"},
        {"BTU/(lb*degF)", "SI", "J/(kg*K)"},
        {"kip/in", "mm-N-s-degC", "N/mm"},
        {"ft*lbf", "mm-t-s-degC", "mJ"},
        {"cP", "mm-t-s-degC", "MPa*s"},
        {"hp", "mm-t-s-degC", "mW"},
        {"1/degF", "mm-N-s-degC", "1/degC"},
        {"ksi*sqrt(in)", "mm-N-s-degC", "MPa*mm^(1/2)"},
        {"in/s^2", "mm-kg-ms-K", "mm/ms^2"},
        {"degF", "mm-N-s-degC", "degC"},
        {"delta_degF", "mm-N-s-degC", "delta_degC"},
        {"delta_degC", "SI", "K"},
        {"degC", "in-lbf-s-degF", "degF"},
        {"rpm", "SI,angle=deg", "deg/s"},
        {"%", "SI", "1"},
    };
    for (const Case& c : cases) {
        const qvesimunits::Unit u =
            qvesimunits::BuiltinCatalog().UnitInSystem(ParseUnit(c.unit), c.system);
        EXPECT_EQ(u.Text(), c.spelled) << c.unit << " in " << c.system;
        // The spelling reads back as the system's own unit: converting to it again is 1.
        const auto k = qvesimunits::ConversionBetween(u, ParseUnit(c.spelled));
        EXPECT_EQ(k.coefficient, 1.0) << c.unit;
        EXPECT_EQ(k.offset, 0.0) << c.unit;
        // A scale must not turn into a difference on the way, or its offset would be lost.
        EXPECT_EQ(u.IsShiftedTemperature(), ParseUnit(c.unit).IsShiftedTemperature()) << c.unit;
    }
}

TEST(CatalogQuantities, GiveEachExponentAndTheOffsetFlag) {
    struct Case {
        const char* name;
        double mass, length, time, temperature;
        bool offset;
    };
    // stress and pressure are two names for one dimension. temperature and temperature-difference
    // have the same exponents and differ only in the flag, which decides whether a conversion gets
    // an offset.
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
        // Not const, because GettimeDim is not a const member.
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
    // A misspelled quantity is answered with the list of known ones.
    try {
        qvesimunits::Quantity("stres");
        FAIL();
    } catch (const UnknownName& e) {
        EXPECT_EQ(
            std::string(e.what()).rfind("unknown quantity \"stres\"; quantities: stress, ", 0), 0u)
            << e.what();
    }
}

TEST(CatalogSystems, ASystemToItselfIsTheIdentityWhereEveryReciprocalRoundTrips) {
    // The source entries come from a system and the target entries from its rounded reciprocals,
    // so the answer depends on whether each product comes back to exactly 1 and the offset to
    // exactly 0.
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
    // Starts at a wrong value, so that the final check shows the call itself wrote the zero.
    double offset = 1.0;
    const double k = QVESimUnitsGetCoeff(qvesimunits::Quantity("stress"),
                                         qvesimunits::SourceSystem("in-lbf-s-degF"),
                                         qvesimunits::TargetSystem("mm-t-s-degC"), offset);
    EXPECT_EQ(k, 0.006894757293168362);
    // The stress unit of mm-t-s is 1000 kg / (1e-3 m x s^2) = 1e6 Pa, hence the division by
    // 1000000. This ties the literal above to the exact value.
    EXPECT_TRUE(IsNearest(k, {kPoundForce / (kInch * kInch) / 1000000}));
    EXPECT_EQ(offset, 0.0);
}

}  // namespace
