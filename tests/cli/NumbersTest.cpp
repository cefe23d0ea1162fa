/*
 * Checks the reading of numbers from text, a quick test that a text is a number below a given
 * size, and the writing of numbers. ReadNumber is the reference for PlainNumberBelow: whatever the
 * quick test accepts must also read as Ok and lie within the bound.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Numbers.h"

namespace {

using qvesimunits::cli::FormatNumber;
using qvesimunits::cli::NumberRead;
using qvesimunits::cli::PlainNumberBelow;
using qvesimunits::cli::ReadNumber;

TEST(ReadNumber, ReadsWhatFromCharsReadsWithBlanksAndAPlusAndTellsOutOfRange) {
    struct Case {
        const char* text;
        NumberRead read;
        double value;
    };
    const Case cases[] = {
        {"1.5", NumberRead::Ok, 1.5},
        {" +2e3\t", NumberRead::Ok, 2000},
        {"-0", NumberRead::Ok, -0.0},
        {".5", NumberRead::Ok, 0.5},
        {"5.", NumberRead::Ok, 5},
        {"INF", NumberRead::Ok, INFINITY},
        {"+-1", NumberRead::NotANumber, 0},
        {"1e", NumberRead::NotANumber, 0},
        {"1,5", NumberRead::NotANumber, 0},
        {"", NumberRead::NotANumber, 0},
        {"0x10", NumberRead::NotANumber, 0},
        {"1e400", NumberRead::OutOfRange, 0},
        {"1e-400", NumberRead::OutOfRange, 0},
    };
    for (const Case& c : cases) {
        double value = 0;
        EXPECT_EQ(ReadNumber(c.text, value), c.read) << c.text;
        // The value is compared for Ok only, so the 0 in the other rows is a filler.
        if (c.read == NumberRead::Ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(PlainNumberBelow, VouchesOnlyForNumbersReadNumberReadsWithinTheSize) {
    // Every text vouched for reads, and is below 10^(max + 1); texts it leaves to ReadNumber
    // may be numbers or not.
    const char* texts[] = {"1.5",   " +2e3\t", "-0",      ".5",     "5.",    "0.000123", "123.4e-2",
                           "9e299", "1e300",   "1e-290",  "1e-291", "0e999", "00012",    "inf",
                           "nan",   "+-1",     "1e",      "e5",     ".",     "-",        "1.2.3",
                           "1e+",   "12345e5", "1e99999", "1 2",    "",      "0.0",      "1E5"};
    for (const char* text : texts) {
        for (const int max : {300, 5, 0, -3}) {
            // A refusal proves nothing about the text, so only acceptances are checked.
            if (!PlainNumberBelow(text, max)) continue;
            double value = 0;
            EXPECT_EQ(ReadNumber(text, value), NumberRead::Ok) << text;
            EXPECT_LT(std::fabs(value), std::pow(10.0, max + 1)) << text << " " << max;
        }
    }
    EXPECT_TRUE(PlainNumberBelow("339.69948834984615", 300));
    // 12345e5 is 1.2345e9, so its first digit stands at 10^9: below 10^10 for a size of 9, but not
    // below 10^9 for a size of 8. Likewise 0.000123 has its first digit at 10^-4.
    EXPECT_TRUE(PlainNumberBelow("12345e5", 9));
    EXPECT_FALSE(PlainNumberBelow("12345e5", 8));
    EXPECT_TRUE(PlainNumberBelow("0.000123", -4));
    EXPECT_FALSE(PlainNumberBelow("0.000123", -5));
}

TEST(FormatNumber, WritesTheShortestFormOrRoundsToDigitsOfTheLargestTerm) {
    EXPECT_EQ(FormatNumber(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(FormatNumber(21.111111111111114, 10), "21.11111111");
    // A sum of terms near 17.8 that cancels to rounding noise reads 0 at 10 digits of 17.8.
    EXPECT_EQ(FormatNumber(3.552713678800501e-14, 10, 17.77777777777778), "0");
    // A negative value that rounds away must give a plain 0 with no minus sign.
    EXPECT_EQ(FormatNumber(-3.552713678800501e-14, 10, 17.77777777777778), "0");
    // Three digits of 99.96 end at the tenths; rounding carries to 100.0, and the trailing zero is
    // dropped.
    EXPECT_EQ(FormatNumber(99.96, 3), "100");
    // Zeros before the first nonzero digit do not count as digits.
    EXPECT_EQ(FormatNumber(0.00123456, 2), "0.0012");
    EXPECT_EQ(FormatNumber(6e-9, 1, 0.01), "0");
    EXPECT_EQ(FormatNumber(7e-3, 1, 0.01), "0.01");  // just over half a unit of the last place
    // 1.25e20 is exact as a double, so this is a true tie, and it goes to the even digit 2.
    EXPECT_EQ(FormatNumber(1.25e20, 2), "1.2e+20");
}

}  // namespace
