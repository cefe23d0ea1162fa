/*
 * Pins the behaviour and the memory layout of the two value classes, the dimension with its nine
 * exponents and the unit system with its nine factors and a temperature offset. The tests walk the
 * tables of setters and getters from ValueClassFields.h, giving each field a number of its own so
 * that a swapped or shared field shows. The tables are in storage order, which lets the same index
 * select a setter, a getter and a byte position. A field added to a class must therefore be added
 * to its table at the matching place.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "QVESimUnitsUtils.h"
#include "ValueClassFields.h"

namespace {

using Dimension = QVESimUnitsPhysicalDimension;
using UnitSystem = QVESimUnitsUnitSystem;

const auto& kDimensionFields = fields::kDimension;
const auto& kUnitSystemEntries = fields::kUnitSystem;

// Gives 2.5, 12.5, 22.5 and so on, up to 92.5 for index 9. None of them equals 0.0, 1.0 or -1.0,
// the values that untouched fields hold or report.
double Distinct(std::size_t i) { return 2.5 + 10.0 * static_cast<double>(i); }

TEST(PhysicalDimension, DefaultsToDimensionlessWithoutOffset) {
    Dimension d;
    for (const auto& field : kDimensionFields) EXPECT_EQ(field.get(d), 0.0) << field.name;
    EXPECT_FALSE(d.IsTemperatureOffset());
}

// Sets one field on a fresh object, then reads all nine, so a setter that writes to a neighbour as
// well fails at the pair named in the message.
TEST(PhysicalDimension, EachSetterReachesOnlyItsOwnGetter) {
    for (std::size_t i = 0; i < std::size(kDimensionFields); ++i) {
        Dimension d;
        EXPECT_EQ((d.*kDimensionFields[i].set)(Distinct(i)), S_OK);
        for (std::size_t j = 0; j < std::size(kDimensionFields); ++j) {
            EXPECT_EQ(kDimensionFields[j].get(d), i == j ? Distinct(i) : 0.0)
                << "set " << kDimensionFields[i].name << ", read " << kDimensionFields[j].name;
        }
        EXPECT_FALSE(d.IsTemperatureOffset());
    }
}

TEST(PhysicalDimension, StoresFieldsInStorageOrderAndCopiesThemAll) {
    static_assert(std::is_standard_layout_v<Dimension>);
    // Nine doubles and a bool, which alignment pads to the size of another double: 80 bytes where
    // a double takes 8.
    static_assert(sizeof(Dimension) == 9 * sizeof(double) + sizeof(double));
    Dimension d;
    for (std::size_t i = 0; i < std::size(kDimensionFields); ++i)
        (d.*kDimensionFields[i].set)(Distinct(i));
    EXPECT_EQ(d.IsTemperatureOffset(true), S_OK);

    unsigned char bytes[sizeof(Dimension)];
    std::memcpy(bytes, &d, sizeof d);
    for (std::size_t i = 0; i < std::size(kDimensionFields); ++i) {
        double stored;
        std::memcpy(&stored, bytes + i * sizeof(double), sizeof stored);
        EXPECT_EQ(stored, Distinct(i)) << kDimensionFields[i].name;
    }
    bool flag;
    // The flag follows the nine exponents directly, at byte 72 with 8-byte doubles.
    std::memcpy(&flag, bytes + 9 * sizeof(double), sizeof flag);
    EXPECT_TRUE(flag);

    Dimension copied(d);
    Dimension assigned;
    assigned = d;
    for (Dimension* copy : {&copied, &assigned}) {
        for (std::size_t i = 0; i < std::size(kDimensionFields); ++i)
            EXPECT_EQ(kDimensionFields[i].get(*copy), Distinct(i)) << kDimensionFields[i].name;
        EXPECT_TRUE(copy->IsTemperatureOffset());
    }
}

// Two objects with the same content are still unequal, because only the address counts; a null
// pointer is simply not equal.
TEST(PhysicalDimension, IsEqualComparesIdentityNotContent) {
    Dimension d;
    d.SetlengtDim(1.0);
    const Dimension copy(d);
    EXPECT_TRUE(d.IsEqual(&d));
    EXPECT_FALSE(d.IsEqual(&copy));
    EXPECT_FALSE(d.IsEqual(nullptr));
}

TEST(UnitSystem, DefaultReadsMinusOneFromEveryGetter) {
    const UnitSystem u;
    for (const auto& entry : kUnitSystemEntries) EXPECT_EQ((u.*entry.get)(), -1.0) << entry.name;
}

TEST(UnitSystem, EachSetterSetsOnlyItsOwnEntry) {
    for (std::size_t i = 0; i < std::size(kUnitSystemEntries); ++i) {
        UnitSystem u;
        EXPECT_EQ((u.*kUnitSystemEntries[i].set)(Distinct(i)), S_OK);
        for (std::size_t j = 0; j < std::size(kUnitSystemEntries); ++j) {
            EXPECT_EQ((u.*kUnitSystemEntries[j].get)(), i == j ? Distinct(i) : -1.0)
                << "set " << kUnitSystemEntries[i].name << ", read " << kUnitSystemEntries[j].name;
        }
    }
}

// Each entry takes 16 bytes, a double at offset 0 and its flag at offset 8, so entry j starts at
// byte 16 * j and the object is 160 bytes long.
TEST(UnitSystem, StoresTenValueFlagPairsInStorageOrder) {
    static_assert(std::is_standard_layout_v<UnitSystem>);
    static_assert(sizeof(UnitSystem) == 10 * 2 * sizeof(double));
    for (std::size_t i = 0; i < std::size(kUnitSystemEntries); ++i) {
        UnitSystem u;
        (u.*kUnitSystemEntries[i].set)(Distinct(i));
        unsigned char bytes[sizeof(UnitSystem)];
        std::memcpy(bytes, &u, sizeof u);
        for (std::size_t j = 0; j < std::size(kUnitSystemEntries); ++j) {
            double value;
            bool isSet;
            std::memcpy(&value, bytes + 16 * j, sizeof value);
            std::memcpy(&isSet, bytes + 16 * j + 8, sizeof isSet);
            // An unset factor is stored as 1.0 and the unset offset, entry 9, as 0.0, although
            // their getters report -1.0. The flag decides which of the two a reader sees.
            EXPECT_EQ(value, i == j ? Distinct(i) : (j == 9 ? 0.0 : 1.0))
                << kUnitSystemEntries[j].name;
            EXPECT_EQ(isSet, i == j) << kUnitSystemEntries[j].name;
        }
    }
}

TEST(UnitSystem, StoresAnyDoubleBitForBitMinusOneIncluded) {
    // Compares representations, since == would call NaN unequal to itself and could not tell -0.0
    // from 0.0.
    auto bits = [](double x) {
        std::uint64_t b;
        std::memcpy(&b, &x, sizeof b);
        return b;
    };
    const double kInf = std::numeric_limits<double>::infinity();
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    // Each entry first holds another value, so a setter that ignored -1.0 would show.
    for (const auto& entry : kUnitSystemEntries) {
        for (double value : {0.0, -0.0, -3.5, -1.0, kInf, kNaN}) {
            UnitSystem u;
            (u.*entry.set)(7.0);
            EXPECT_EQ((u.*entry.set)(value), S_OK);
            EXPECT_EQ(bits((u.*entry.get)()), bits(value)) << entry.name << " " << value;
        }
    }
}

TEST(UnitSystem, CopiesReadExactlyAsTheOriginalFlagsIncluded) {
    UnitSystem partly;
    partly.SetmassFactor(4.0);
    // 0.0 is also what an unset offset stores, so only the copied flag makes the copy read 0.0
    // instead of -1.0.
    partly.SettemperatureOffset(0.0);
    const UnitSystem copied(partly);
    UnitSystem assigned;
    // Set here but unset in the source: the assignment must clear this flag too, or the length
    // factor would read something other than -1.0.
    assigned.SetlengtFactor(7.0);
    assigned = partly;
    for (const UnitSystem* copy : {&copied, const_cast<const UnitSystem*>(&assigned)}) {
        for (const auto& entry : kUnitSystemEntries)
            EXPECT_EQ((copy->*entry.get)(), (partly.*entry.get)()) << entry.name;
    }
}

TEST(Marker, ReturnsOne) { EXPECT_EQ(MORVANE_PYX2_INTERNAL_QVESimUnitsUtils(), 1); }

}  // namespace
