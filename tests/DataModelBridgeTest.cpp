#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "QVESimUnitsUtils.h"
#include "QVEStandIn.h"
#include "ValueClassFields.h"

namespace {

using Dimension = QVESimUnitsPhysicalDimension;

// ---- Source unit system from the service layer ------------------------------------------------

TEST(GetSourceToSIFactors, CopiesEachGetterIntoItsEntryAngleServingSolidAngle) {
    standin::LogCalls(true);
    // The values are distinct, so a getter copied into the wrong entry shows up as a wrong number.
    standin::ServiceFactors f;
    f.amtOfSub = 2.0;
    f.angle = 3.0;
    f.electricCurrent = 5.0;
    f.length = 7.0;
    f.lumIntensity = 11.0;
    f.mass = 13.0;
    f.temperature = 17.0;
    f.temperatureOffset = 19.0;
    f.time = 23.0;
    QVESimUnitsUnitSystem u;
    // Entries logged so far are taken out here, so the comparison below sees the getters of one
    // call only.
    standin::TakeServiceCallLog();
    EXPECT_EQ(QVESimUnitsGetSourceToSIFactors(standin::MakeServiceUnitSystem(f), u), S_OK);
    // Angle appears twice: once for the angle entry and again after Mass, where it fills the solid
    // angle.
    EXPECT_EQ(standin::TakeServiceCallLog(),
              "AmtOfSub Angle ElectricCurrent Length LumIntensity Mass Angle Temperature "
              "TemperatureOffset Time");
    EXPECT_EQ(u.GetamtOfSubFactor(), 2.0);
    EXPECT_EQ(u.GetangleFactor(), 3.0);
    EXPECT_EQ(u.GetsolidAngleFactor(), 3.0);  // the angle factor again, not squared
    EXPECT_EQ(u.GetelectricCurrentFactor(), 5.0);
    EXPECT_EQ(u.GetlengtFactor(), 7.0);
    EXPECT_EQ(u.GetlumIntensityFactor(), 11.0);
    EXPECT_EQ(u.GetmassFactor(), 13.0);
    EXPECT_EQ(u.GettemperatureFactor(), 17.0);
    EXPECT_EQ(u.GettemperatureOffset(), 19.0);
    EXPECT_EQ(u.GettimeFactor(), 23.0);
}

TEST(GetSourceToSIFactors, SetsEveryEntryOverwritingAndPassingOddValuesThrough) {
    standin::ServiceFactors f;  // SI, offset 0.0: every entry set, none reads -1.0
    QVESimUnitsUnitSystem u;
    // The 99.0 must be replaced by the service's 1.0; an entry that already holds a value is not
    // kept.
    u.SetlengtFactor(99.0);
    ASSERT_EQ(QVESimUnitsGetSourceToSIFactors(standin::MakeServiceUnitSystem(f), u), S_OK);
    EXPECT_EQ(u.GetlengtFactor(), 1.0);
    EXPECT_EQ(u.GettemperatureOffset(), 0.0);

    // Zero, negative and NaN factors are copied as they are and the call still returns S_OK, so
    // the result code says nothing about whether the factors can be used.
    f.length = 0.0;
    f.mass = -2.0;
    f.time = NAN;
    ASSERT_EQ(QVESimUnitsGetSourceToSIFactors(standin::MakeServiceUnitSystem(f), u), S_OK);
    EXPECT_EQ(u.GetlengtFactor(), 0.0);
    EXPECT_EQ(u.GetmassFactor(), -2.0);
    // NaN is unequal to itself, so an equality check could not confirm it.
    EXPECT_TRUE(std::isnan(u.GettimeFactor()));
}

// ---- Dimension record of a field --------------------------------------------------------------

class FieldNavigation : public ::testing::Test {
  protected:
    // The type index names the link to follow: the first leads from a field to its quantity, the
    // second from a quantity to its dimension. GoogleTest builds a new fixture object per test, so
    // links set in one test do not reach the next.
    const int quantityType = ads_CoreFragmentTypeIndex(16, 58);
    const int dimensionType = ads_CoreFragmentTypeIndex(16, 38);
    QVECSimDataRecord field = standin::MakeRecord();
    QVECSimDataRecord quantity = standin::MakeRecord();
    QVECSimDataRecord dimension = standin::MakeRecord();
};

TEST_F(FieldNavigation, FollowsQuantityThenDimension) {
    standin::SetReferent(field, quantityType, quantity);
    standin::SetReferent(quantity, dimensionType, dimension);
    // Decoys: the same types reached in the wrong order must not be taken.
    standin::SetReferent(field, dimensionType, standin::MakeRecord());
    QVECSimDataRecord found;
    EXPECT_EQ(QVESimUnitsGetPhysicalDimensionOfField(field, found), S_OK);
    ASSERT_TRUE(found.Valid());
    // The value is written after the walk and read through the record it returned. Valid() alone
    // would also accept the decoy, whose attribute 0 was never set to 42.
    standin::SetInt(dimension, 0, 42);
    EXPECT_EQ(found.GetInt(0), 42);  // the very record, not a copy of it
}

// The walk stops at the first missing link, before it assigns the output. The caller's record
// therefore stays Valid with its old content, and only S_FALSE tells that nothing was found.
TEST_F(FieldNavigation, MissingQuantityLeavesTheCallersRecordUntouched) {
    QVECSimDataRecord found = standin::MakeRecord();
    standin::SetInt(found, 0, 7);
    EXPECT_EQ(QVESimUnitsGetPhysicalDimensionOfField(field, found), S_FALSE);
    ASSERT_TRUE(found.Valid());
    EXPECT_EQ(found.GetInt(0), 7);
}

// Here the first link exists and the second does not, so the output is overwritten with a record
// that is not Valid. The result is S_FALSE as in the test above, though the output differs.
TEST_F(FieldNavigation, MissingDimensionLeavesTheCallersRecordNotValid) {
    standin::SetReferent(field, quantityType, quantity);
    QVECSimDataRecord found = standin::MakeRecord();
    EXPECT_EQ(QVESimUnitsGetPhysicalDimensionOfField(field, found), S_FALSE);
    EXPECT_FALSE(found.Valid());
}

// ---- Reading a dimension record ---------------------------------------------------------------

// The quantities in accessor order, the order of their attributes in a record.
std::vector<fields::DimensionField> InAccessorOrder() {
    // kAccessorOrder holds indexes into kDimension, so the copy reorders the same descriptions.
    std::vector<fields::DimensionField> quantities;
    for (std::size_t i : fields::kAccessorOrder) quantities.push_back(fields::kDimension[i]);
    return quantities;
}
const std::vector<fields::DimensionField> kQuantities = InAccessorOrder();

TEST(GetDimensionFromPhysicalDimension, ReadsEachQuantityFromItsOwnPairInOrder) {
    standin::LogCalls(true);
    // Distinct pairs per quantity, each numerator a different multiple of its denominator, so a
    // swapped index or a swapped numerator and denominator gives a wrong exponent.
    QVECSimDataRecord record = standin::MakeRecord();
    // For q = 0 the pair is 2 and -8, giving -4; for q = 8 it is 10 and 40, giving 4. At q = 4 the
    // numerator is 0, which covers a zero exponent.
    for (int q = 0; q < 9; ++q) {
        standin::SetInt(record, kQuantities[q].denominatorAttribute, q + 2);
        standin::SetInt(record, kQuantities[q].denominatorAttribute + 1, (q + 2) * (q - 4));
    }
    standin::SetBool(record, 6, true);
    Dimension d;
    EXPECT_EQ(QVESimUnitsGetDimensionFromPhysicalDimension(record, d), S_OK);
    for (int q = 0; q < 9; ++q) EXPECT_EQ(kQuantities[q].get(d), q - 4.0) << kQuantities[q].name;
    EXPECT_TRUE(d.IsTemperatureOffset());
    // Within a pair the denominator is read before the numerator. Attribute 6 lies between the
    // pairs but is the Boolean flag, read after the eighteen integers.
    EXPECT_EQ(standin::ReadLog(record),
              "I0 I1 I2 I3 I4 I5 I7 I8 I9 I10 I11 I12 I13 I14 I15 I16 I17 I18 B6");
}

TEST(GetDimensionFromPhysicalDimension, KeepsNonIntegralExponentsExact) {
    struct Case {
        int numerator, denominator;
        double exponent;
    };
    // Both integers must become doubles before the division. As integers, 6 / -4 would give -1
    // instead of -1.5, and INT_MIN / -1 would overflow instead of giving 2147483648.
    const Case cases[] = {
        {1, 1, 1.0},
        {-2, 1, -2.0},
        {1, 2, 0.5},
        {-3, 2, -1.5},
        {1, 3, 1.0 / 3.0},
        {6, -4, -1.5},
        {0, 5, 0.0},
        {4, 2, 2.0},
        {INT_MIN, -1, 2147483648.0},
        {INT_MAX, INT_MAX, 1.0},
        {INT_MIN, 1, -2147483648.0},
    };
    for (const Case& c : cases) {
        QVECSimDataRecord record = standin::MakeRecord();
        // The other quantities need a nonzero denominator, or the read would fail before or after
        // length. Their numerators are not set and read as 0, hence the mass exponent of 0.0
        // below.
        for (const auto& q : kQuantities) standin::SetInt(record, q.denominatorAttribute, 1);
        standin::SetInt(record, 7, c.denominator);  // length
        standin::SetInt(record, 8, c.numerator);
        Dimension d;
        EXPECT_EQ(QVESimUnitsGetDimensionFromPhysicalDimension(record, d), S_OK);
        EXPECT_EQ(d.GetlengtDim(), c.exponent) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(d.GetmassDim(), 0.0);
    }
}

TEST(GetDimensionFromPhysicalDimension, FailsAtAZeroDenominatorKeepingEarlierQuantities) {
    standin::LogCalls(true);
    QVECSimDataRecord record = standin::MakeRecord();
    for (const auto& q : kQuantities) {
        standin::SetInt(record, q.denominatorAttribute, 1);
        standin::SetInt(record, q.denominatorAttribute + 1, 3);
    }
    // The pairs before mass give 3 / 1 = 3.0 and are stored before the failure, so after E_FAIL
    // the output is partly filled and must not be taken as a whole dimension.
    standin::SetInt(record, 11, 0);  // mass: no exponent
    standin::SetBool(record, 6, true);
    Dimension d;
    d.SettimeDim(9.0);
    EXPECT_EQ(QVESimUnitsGetDimensionFromPhysicalDimension(record, d), E_FAIL);
    EXPECT_EQ(d.GetamtOfSubDim(), 3.0);
    EXPECT_EQ(d.GetlumIntensityDim(), 3.0);
    EXPECT_EQ(d.GetmassDim(), 0.0);
    EXPECT_EQ(d.GettimeDim(), 9.0);  // not reached
    // The flag is read last, so the true set in the record never arrives.
    EXPECT_FALSE(d.IsTemperatureOffset());
    // The log ends with I12: the numerator of the failing pair is still fetched, and nothing after
    // it.
    EXPECT_EQ(standin::ReadLog(record), "I0 I1 I2 I3 I4 I5 I7 I8 I9 I10 I11 I12");
}

TEST(GetDimensionFromPhysicalDimension, ReadsAnInvalidRecordWithoutTestingIt) {
    // A record that is not Valid but still answers its attributes is read like any other.
    QVECSimDataRecord record = standin::MakeRecord();
    for (const auto& q : kQuantities) {
        standin::SetInt(record, q.denominatorAttribute, 2);
        standin::SetInt(record, q.denominatorAttribute + 1, 1);
    }
    standin::SetBool(record, 6, true);
    // The read reports S_OK here, so its result cannot replace checking the S_FALSE of the walk
    // that supplies the record.
    standin::SetValid(record, false);
    Dimension d;
    EXPECT_EQ(QVESimUnitsGetDimensionFromPhysicalDimension(record, d), S_OK);
    for (const auto& q : kQuantities) EXPECT_EQ(q.get(d), 0.5) << q.name;
    EXPECT_TRUE(d.IsTemperatureOffset());
}

}  // namespace
