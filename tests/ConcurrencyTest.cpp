// Many threads driving the whole conversion road at once, each on data-model objects of its
// own, sharing read-only unit systems and dimensions: every thread must get exactly the results
// of a run on one thread. Built into every suite; under ThreadSanitizer it also proves that the
// calls share no state.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "QVESimUnitsUtils.h"
#include "QVEStandIn.h"
#include "ValueClassFields.h"

namespace {

// The threads make 16 * 300 = 4800 trips in total, after 300 reference trips on the main thread.
constexpr int kThreads = 16;
constexpr int kIterations = 300;
constexpr int kRows = 40;
constexpr int kColumns = 3;

// What one trip down the road produces.
struct RoadResult {
    // The results start at E_FAIL, so a call that never stored its result cannot pass for a
    // successful one.
    QVESimUnitsResult navigation = E_FAIL, dimensionRead = E_FAIL, sourceFill = E_FAIL;
    double readExponents[9] = {};
    bool same = true;
    double coefficient = 0.0, offset = 0.0;
    double sharedCoefficient = 0.0, sharedOffset = 0.0;
    int column = -1;
    bool found = false;
    std::vector<double> perColumn, perCell;

    // Doubles are compared exactly, with no tolerance, because the same inputs must give the same
    // bits of work on any thread. A NaN in any field would count as a mismatch, since NaN is
    // unequal even to itself.
    bool operator==(const RoadResult& o) const {
        for (int i = 0; i < 9; ++i) {
            if (readExponents[i] != o.readExponents[i]) return false;
        }
        return navigation == o.navigation && dimensionRead == o.dimensionRead &&
               sourceFill == o.sourceFill && same == o.same && coefficient == o.coefficient &&
               offset == o.offset && sharedCoefficient == o.sharedCoefficient &&
               sharedOffset == o.sharedOffset && column == o.column && found == o.found &&
               perColumn == o.perColumn && perCell == o.perCell;
    }
};

// Read-only for every thread once made.
struct Shared {
    QVESimUnitsUnitSystem target;         // SI to millimetre, tonne, second, degree Celsius
    QVESimUnitsPhysicalDimension stress;  // mass length^-1 time^-2
};

// The loop must come first: it gives the entries listed in kUnitSystem the value 1.0, and the
// three calls after it replace those that differ from SI.
Shared MakeShared() {
    Shared s;
    for (const auto& entry : fields::kUnitSystem) (s.target.*entry.set)(1.0);
    s.target.SetlengtFactor(1000.0);
    s.target.SetmassFactor(1e-3);
    s.target.SettemperatureOffset(-273.15);
    s.stress.SetmassDim(1.0);
    s.stress.SetlengtDim(-1.0);
    s.stress.SettimeDim(-2.0);
    return s;
}

// One trip: every object of the data model is made here, for this trip alone.
RoadResult DriveRoad(const Shared& shared, int variant) {
    RoadResult r;
    const QVECSimDataRecord field = standin::MakeRecord();
    const QVECSimDataRecord quantity = standin::MakeRecord();
    const QVECSimDataRecord dimensionRecord = standin::MakeRecord();
    // These two links form the path that the navigation call follows: field to quantity to
    // dimension record.
    standin::SetReferent(field, ads_CoreFragmentTypeIndex(16, 58), quantity);
    standin::SetReferent(quantity, ads_CoreFragmentTypeIndex(16, 38), dimensionRecord);
    for (const auto& q : fields::kDimension) {
        // Denominator 2 gives half-integral exponents that differ per quantity. For length, whose
        // pair starts at attribute 7, the numerator is 7 - 8 = -1 and the exponent -0.5; for mass,
        // at 11, it is 3 / 2 = 1.5.
        standin::SetInt(dimensionRecord, q.denominatorAttribute, 2);
        standin::SetInt(dimensionRecord, q.denominatorAttribute + 1, q.denominatorAttribute - 8);
    }
    // The temperature offset flag alternates between variants, so both settings run side by side
    // on different threads.
    standin::SetBool(dimensionRecord, 6, variant % 2 == 0);

    QVECSimDataRecord found;
    r.navigation = QVESimUnitsGetPhysicalDimensionOfField(field, found);
    QVESimUnitsPhysicalDimension dimension;
    r.dimensionRead = QVESimUnitsGetDimensionFromPhysicalDimension(found, dimension);
    for (int i = 0; i < 9; ++i) r.readExponents[i] = fields::kDimension[i].get(dimension);

    standin::ServiceFactors inchPound;
    inchPound.length = 0.0254;
    // Adding the variant changes the source mass factor, so trips with different variants carry
    // different inputs into the coefficients. State leaking from one thread to another could then
    // show up as a wrong number.
    inchPound.mass = 175.12683524647639 + variant;
    inchPound.temperature = 5.0 / 9.0;
    inchPound.temperatureOffset = 255.37222222222223;
    QVESimUnitsUnitSystem source;
    r.sourceFill =
        QVESimUnitsGetSourceToSIFactors(standin::MakeServiceUnitSystem(inchPound), source);
    standin::TakeServiceCallLog();

    r.same = IsSourceTargetUnitSystemSame(source, shared.target);
    r.coefficient = QVESimUnitsGetCoeff(dimension, source, shared.target, r.offset);
    r.sharedCoefficient = QVESimUnitsGetCoeff(shared.stress, source, shared.target, r.sharedOffset);

    std::vector<double> values(kRows * kColumns);
    // Cell values depend on the variant too: variant 5 fills the 120 cells with 5.0 to 124.0.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i) + variant;
    QVECSimFTable table =
        standin::MakeTable(kRows, kColumns, values, {"Temperature", "Stress", "Strain"});
    // The lookup must precede the loop below, which uses the position to choose the column to
    // convert. "Stress" is at position 1, so only that column gets the shared coefficient and the
    // others keep scale 1 and shift 0.
    QVESimUnitsGetColumnPosInFTable(table, "Stress", r.column, r.found);
    QVEBasVector<double> scale, shift;
    for (int c = 0; c < kColumns; ++c) {
        scale.PushBack(c == r.column ? r.sharedCoefficient : 1.0);
        shift.PushBack(c == r.column ? r.sharedOffset : 0.0);
    }
    QVESimUnitsScaleFtable(table, scale, shift);
    r.perColumn = standin::Values(table);

    QVEBasVector<double> cellScale, cellShift, cellValues;
    for (std::size_t i = 0; i < values.size(); ++i) {
        cellScale.PushBack(r.coefficient);
        cellShift.PushBack(r.offset);
        cellValues.PushBack(values[i]);
    }
    // The cells are computed from the original values passed in, not from the table contents that
    // the per-column call has just changed.
    QVESimUnitsScaleSpecialFtable(table, cellScale, cellShift, cellValues);
    r.perCell = standin::Values(table);
    return r;
}

TEST(Concurrency, ThreadsDrivingTheWholeRoadGetTheSingleThreadedResults) {
    const Shared shared = MakeShared();
    std::vector<RoadResult> expected;
    // The reference results are complete before a thread starts and are only read afterwards, so
    // the threads need no lock for them.
    for (int variant = 0; variant < kIterations; ++variant)
        expected.push_back(DriveRoad(shared, variant));
    // Without these two checks, a road that failed in the same way on every trip would still match
    // itself and pass.
    ASSERT_EQ(expected[0].navigation, S_OK);
    ASSERT_TRUE(expected[0].found);

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The start index is captured by value because the loop changes it while earlier threads
        // are running.
        threads.emplace_back([&, t] {
            // Each thread starts at another variant, so that different work overlaps.
            for (int i = 0; i < kIterations; ++i) {
                // The remainder wraps the index, so each thread covers all 300 variants once.
                // Thread 15 begins at 15, reaches 299 at i = 284 and ends with 0 to 14.
                const int variant = (i + t) % kIterations;
                if (!(DriveRoad(shared, variant) == expected[static_cast<std::size_t>(variant)]))
                    mismatches.fetch_add(1);
            }
        });
    }
    // Joining comes before the count is read, so the count is final and no thread still uses the
    // locals it captured by reference.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
