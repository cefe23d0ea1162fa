#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <vector>

#include "QVESimUnitsUtils.h"
#include "QVEStandIn.h"

namespace {

// Filling the vector takes memory, so the tests build their arguments before arming an allocation
// failure; otherwise the failure could strike here instead of in the call under test.
QVEBasVector<double> Vec(const std::vector<double>& values) {
    QVEBasVector<double> v;
    for (double x : values) v.PushBack(x);
    return v;
}

// Copies into a standard vector, so that whole contents can be compared and printed by one
// EXPECT_EQ.
std::vector<double> Std(const QVEBasVector<double>& v) {
    std::vector<double> out;
    for (int i = 0; i < v.Size(); ++i) out.push_back(v[i]);
    return out;
}

// ---- Rescaling --------------------------------------------------------------------------------

TEST(ScaleFtable, MapsEachColumnByItsScaleAndShift) {
    // Values are stored row by row, so the scale index restarts with each row. The middle cell of
    // either row becomes 2 * 10 + 1 = 21.
    QVECSimFTable table = standin::MakeTable(2, 3, {1, 2, 3, 1, 2, 3});
    const QVEBasVector<double> scale = Vec({2, 10, 100});
    const QVEBasVector<double> shift = Vec({0, 1, 0});
    QVESimUnitsScaleFtable(table, scale, shift);
    EXPECT_EQ(standin::Values(table), (std::vector<double>{2, 21, 300, 2, 21, 300}));
    const standin::TableCalls calls = standin::Calls(table);
    // The six cells are fetched and written in one call each, not cell by cell.
    EXPECT_EQ(calls.getData, 1);
    EXPECT_EQ(calls.lastGetDataCount, 6);
    EXPECT_EQ(calls.setData, 1);
    // The caller's vectors must come back unchanged, whatever the call does with its own copies.
    EXPECT_EQ(Std(scale), (std::vector<double>{2, 10, 100}));
    EXPECT_EQ(Std(shift), (std::vector<double>{0, 1, 0}));
}

TEST(ScaleFtable, IdentityMapWritesTheValuesBackUnchanged) {
    // The subnormal 1e-310 would become 0 if tiny values were flushed, and 1e308 is close to the
    // largest double. Equality treats -0.0 and 0.0 as the same, so the sign of zero is not
    // checked.
    const std::vector<double> values = {-0.0, 1e-310, 3.5, -7.25, 1e308, 0.1};
    QVECSimFTable table = standin::MakeTable(3, 2, values);
    QVESimUnitsScaleFtable(table, Vec({1, 1}), Vec({0, 0}));
    EXPECT_EQ(standin::Values(table), values);
    // The table is written even though nothing changes; scale 1 and shift 0 are not a shortcut.
    EXPECT_EQ(standin::Calls(table).setData, 1);
}

TEST(ScaleSpecialFtable, MapsSuppliedValuesPerCellWithoutReadingTheTable) {
    const QVEBasVector<double> scale = Vec({1, 1, 2, 2});
    // Scale and shift hold one entry per cell here, not per column. The last cell becomes 4 * 2 +
    // 1 = 9.
    const QVEBasVector<double> shift = Vec({0, 0, 0, 1});
    for (const std::vector<double>& supplied :
         {std::vector<double>{1, 2, 3, 4}, std::vector<double>{1, 2, 3, 4, 99}}) {
        // The table starts with values that differ from the supplied ones, so using them would
        // give wrong results. A new table per round also starts its call counts afresh. The fifth
        // supplied value, 99, has no cell and is ignored.
        QVECSimFTable table = standin::MakeTable(2, 2, {50, 60, 70, 80});
        const QVEBasVector<double> values = Vec(supplied);
        QVESimUnitsScaleSpecialFtable(table, scale, shift, values);
        EXPECT_EQ(standin::Values(table), (std::vector<double>{1, 2, 6, 9})) << supplied.size();
        EXPECT_EQ(standin::Calls(table).getData, 0);
        EXPECT_EQ(standin::Calls(table).setData, 1);
        EXPECT_EQ(Std(values), supplied);
    }
    EXPECT_EQ(Std(scale), (std::vector<double>{1, 1, 2, 2}));
    EXPECT_EQ(Std(shift), (std::vector<double>{0, 0, 0, 1}));
}

TEST(ScaleFtables, EmptyTablesEndWithNoValues) {
    // INT_MAX rows of no columns: nothing to map, however many rows there are.
    for (auto shape : {std::pair{0, 3}, std::pair{3, 0}, std::pair{0, 0}, std::pair{INT_MAX, 0},
                       std::pair{0, INT_MAX}}) {
        QVECSimFTable perColumn = standin::MakeTable(shape.first, shape.second, {});
        // With no cells, the vector lengths do not matter: the shape of 0 rows and INT_MAX columns
        // is accepted with only three scales. GetData and SetData are still called, with a count
        // of 0.
        QVESimUnitsScaleFtable(perColumn, Vec({2, 2, 2}), Vec({1, 1, 1}));
        EXPECT_EQ(standin::Calls(perColumn).getData, 1);
        EXPECT_EQ(standin::Calls(perColumn).lastGetDataCount, 0);
        EXPECT_EQ(standin::Calls(perColumn).setData, 1);
        EXPECT_EQ(standin::Calls(perColumn).lastSetDataSize, 0);

        QVECSimFTable perCell = standin::MakeTable(shape.first, shape.second, {});
        // Three empty vectors are enough, because the needed length is the number of cells, here
        // 0.
        QVESimUnitsScaleSpecialFtable(perCell, Vec({}), Vec({}), Vec({}));
        EXPECT_EQ(standin::Calls(perCell).setData, 1);
        EXPECT_EQ(standin::Calls(perCell).lastSetDataSize, 0);
    }
}

// The evidence for a rejection is the absence of table calls: neither GetData nor SetData may have
// run, and the values must be as before.
TEST(ScaleFtables, RejectBadInputLeavingTheTableUntouched) {
    struct Case {
        const char* what;
        int rows, columns;
        int scaleSize, shiftSize, valuesSize;  // valuesSize: per-cell call only
        bool perColumn;
    };
    // The negative pair -2 and -3 multiplies to 6, which matches its vectors, so the sign of each
    // count has to be tested and not just the product. The same holds for -1 by 0, whose product
    // is an innocent 0. For the overflow cases, 65536 * 65536 is 2^32, which would wrap to 0 in 32
    // bits, and 46341 * 46341 is 2147488281, just above INT_MAX at 2147483647.
    const Case cases[] = {
        {"short scale", 2, 3, 2, 3, 0, true},
        {"short shift", 2, 3, 3, 0, 0, true},
        {"short per-cell scale", 2, 3, 5, 6, 6, false},
        {"short per-cell shift", 2, 3, 6, 1, 6, false},
        {"short values", 2, 3, 6, 6, 5, false},
        {"negative rows", -1, 3, 3, 3, 0, true},
        {"negative columns", 3, -2, 3, 3, 0, true},
        {"negative rows and columns", -2, -3, 6, 6, 6, false},
        {"cells overflow int", 65536, 65536, 65536, 65536, 0, true},
        {"cells overflow int, per cell", INT_MAX, 2, 2, 2, 2, false},
        {"cells just past INT_MAX", 46341, 46341, 46341, 46341, 0, true},
        {"exactly INT_MAX + 1 cells", 32768, 65536, 65536, 65536, 0, true},
        {"exactly INT_MAX + 1 cells, per cell", 65536, 32768, 1, 1, 1, false},
        {"negative rows of no columns", -1, 0, 0, 0, 0, true},
        {"no rows of negative columns", 0, -5, 0, 0, 0, true},
        {"negative rows of no columns, per cell", -1, 0, 0, 0, 0, false},
        {"no rows of negative columns, per cell", 0, -5, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        // The factor 1LL makes the product 64 bits wide, so the large shapes do not overflow in
        // the test itself. Six is the most cells a case with real values has; larger or negative
        // shapes get a table that only reports its counts, which avoids storing billions of
        // values.
        const bool holdsValues = c.rows >= 0 && c.columns >= 0 && c.rows * 1LL * c.columns <= 6;
        QVECSimFTable table =
            holdsValues ? standin::MakeTable(c.rows, c.columns,
                                             std::vector<double>(
                                                 static_cast<std::size_t>(c.rows * c.columns), 4.0))
                        : standin::MakeShapeOnlyTable(c.rows, c.columns);
        const std::vector<double> before = standin::Values(table);
        const QVEBasVector<double> scale =
            Vec(std::vector<double>(static_cast<std::size_t>(c.scaleSize), 2.0));
        const QVEBasVector<double> shift =
            Vec(std::vector<double>(static_cast<std::size_t>(c.shiftSize), 1.0));
        if (c.perColumn) {
            QVESimUnitsScaleFtable(table, scale, shift);
        } else {
            const QVEBasVector<double> values =
                Vec(std::vector<double>(static_cast<std::size_t>(c.valuesSize), 3.0));
            QVESimUnitsScaleSpecialFtable(table, scale, shift, values);
        }
        // A count of 0 for GetData shows that validation comes before the first read, not just
        // before the write.
        EXPECT_EQ(standin::Calls(table).getData, 0) << c.what;
        EXPECT_EQ(standin::Calls(table).setData, 0) << c.what;
        EXPECT_EQ(standin::Values(table), before) << c.what;
    }
}

TEST(ScaleFtable, AttemptsATableOfExactlyIntMaxCells) {
    // The largest table the interface can count is not rejected: the call goes on to build its
    // result, here stopped by the first allocation after the two argument copies failing.
    QVECSimFTable table = standin::MakeShapeOnlyTable(INT_MAX, 1);
    // One scale and one shift suffice for a single column, so the argument copies stay tiny and
    // only the result buffer would be huge.
    const QVEBasVector<double> one = Vec({1.0});
    standin::FailAllocation(3);
    EXPECT_THROW(QVESimUnitsScaleFtable(table, one, one), std::bad_alloc);
    // Zero switches the failure off, so it cannot hit an allocation in a later test.
    standin::FailAllocation(0);
    EXPECT_EQ(standin::Calls(table).setData, 0);
}

// Rows are asked for before columns, and both before any data. The per-cell sequence has no
// GetData, since its values are supplied by the caller.
TEST(ScaleFtables, MakeTheirTableCallsInTheOrderOfTheAlgorithm) {
    standin::LogCalls(true);
    QVECSimFTable perColumn = standin::MakeTable(2, 3, {1, 2, 3, 4, 5, 6});
    QVESimUnitsScaleFtable(perColumn, Vec({1, 1, 1}), Vec({0, 0, 0}));
    EXPECT_EQ(standin::Calls(perColumn).sequence, "NumRows NumColumns GetData(6) SetData(6)");

    QVECSimFTable perCell = standin::MakeTable(2, 3, {1, 2, 3, 4, 5, 6});
    const QVEBasVector<double> ones = Vec({1, 1, 1, 1, 1, 1});
    QVESimUnitsScaleSpecialFtable(perCell, ones, ones, ones);
    EXPECT_EQ(standin::Calls(perCell).sequence, "NumRows NumColumns SetData(6)");

    // An empty table goes through the same four steps, with counts of 0, and needs no scale or
    // shift entries for its four columns.
    QVECSimFTable empty = standin::MakeTable(0, 4, {});
    QVESimUnitsScaleFtable(empty, Vec({}), Vec({}));
    EXPECT_EQ(standin::Calls(empty).sequence, "NumRows NumColumns GetData(0) SetData(0)");
}

// Fails each allocation of a call in turn, the by-value argument copies' included, until the
// call gets through: every failure must reach the caller as std::bad_alloc, with the table as
// it was and every byte given back.
template <class Call>
void ExpectCleanAllocationFailures(const QVECSimFTable& table, Call call) {
    // The copy is made before the byte count is taken, so its own storage cannot appear as a
    // difference later.
    const std::vector<double> before = standin::Values(table);
    const std::size_t bytesBefore = standin::BytesInUse();
    int failures = 0;
    // The loop has no upper limit: it ends once the call makes fewer than n allocations and so
    // never meets the armed failure. An exception other than std::bad_alloc would leave the loop
    // and fail the test.
    for (long n = 1;; ++n) {
        standin::FailAllocation(n);
        try {
            call();
        } catch (const std::bad_alloc&) {
            ++failures;
            EXPECT_EQ(standin::Values(table), before) << "allocation " << n;
            // The count covers the table's whole life, so the table passed in must not have been
            // written before.
            EXPECT_EQ(standin::Calls(table).setData, 0) << "allocation " << n;
            EXPECT_EQ(standin::BytesInUse(), bytesBefore) << "allocation " << n;
            continue;
        }
        break;
    }
    // When the call gets through, the failure for allocation n has not yet struck. It must be
    // disarmed before the checks below, which might allocate.
    standin::FailAllocation(0);
    // More than two failures shows that the loop got past the first two argument copies. The
    // per-column call must then also fail in its own work, while the per-cell call has a third
    // vector to copy.
    EXPECT_GT(failures, 2);
    // Exactly one write over all rounds, made by the one that succeeded.
    EXPECT_EQ(standin::Calls(table).setData, 1);
    EXPECT_EQ(standin::BytesInUse(), bytesBefore);
}

TEST(ScaleFtable, AllocationFailuresPropagateWithTheTableUnchangedAndNothingLeaked) {
    std::vector<double> values(60);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i);
    QVECSimFTable table = standin::MakeTable(12, 5, values);
    // The vectors are built outside the lambda, so the failures hit the call and its by-value
    // copies, not this setup.
    const QVEBasVector<double> scale = Vec({1, 2, 3, 4, 5});
    const QVEBasVector<double> shift = Vec({0, 0, 1, 0, 0});
    ExpectCleanAllocationFailures(table, [&] { QVESimUnitsScaleFtable(table, scale, shift); });
    // Cell 59 lies in the last column (59 % 5 = 4) with scale 5 and shift 0, giving 295. A map
    // applied in a failed round as well would give a larger number.
    EXPECT_EQ(standin::Values(table)[59], 59.0 * 5.0);
}

TEST(ScaleSpecialFtable, AllocationFailuresPropagateWithTheTableUnchangedAndNothingLeaked) {
    QVECSimFTable table = standin::MakeTable(10, 3, std::vector<double>(30, 8.0));
    const QVEBasVector<double> ones = Vec(std::vector<double>(30, 1.0));
    const QVEBasVector<double> longer = Vec(std::vector<double>(31, 2.0));
    // A values vector longer than the table takes the path that builds a result vector.
    ExpectCleanAllocationFailures(
        table, [&] { QVESimUnitsScaleSpecialFtable(table, ones, ones, longer); });
    // The supplied 2.0 becomes 2 * 1 + 1 = 3; the table's own 8.0 would have given 9.
    EXPECT_EQ(standin::Values(table), std::vector<double>(30, 3.0));
}

TEST(ScaleSpecialFtable, AllocationFailuresOfTheArgumentCopiesLeaveTheTableUnchanged) {
    // Values of the table's size are mapped in place: the by-value copies are all it allocates.
    QVECSimFTable table = standin::MakeTable(10, 3, std::vector<double>(30, 8.0));
    const QVEBasVector<double> ones = Vec(std::vector<double>(30, 1.0));
    // Thirty values for thirty cells is what selects the in-place path; the 31 of the test above
    // do not.
    const QVEBasVector<double> twos = Vec(std::vector<double>(30, 2.0));
    ExpectCleanAllocationFailures(table,
                                  [&] { QVESimUnitsScaleSpecialFtable(table, ones, ones, twos); });
    EXPECT_EQ(standin::Values(table), std::vector<double>(30, 3.0));
}

TEST(EntryPoints, OnlyTheRescalingsTakeMemoryFromTheAllocator) {
    // So the allocation-failure tests above cover every entry point that can run out of memory.
    const QVECSimDataRecord field = standin::MakeRecord();
    const QVECSimDataRecord quantity = standin::MakeRecord();
    const QVECSimDataRecord dimensionRecord = standin::MakeRecord();
    standin::SetReferent(field, ads_CoreFragmentTypeIndex(16, 58), quantity);
    standin::SetReferent(quantity, ads_CoreFragmentTypeIndex(16, 38), dimensionRecord);
    // These are the nine denominators. Each needs a nonzero value, or reading the dimension would
    // stop with E_FAIL and leave the rest of its path unmeasured.
    for (int attribute : {0, 2, 4, 7, 9, 11, 13, 15, 17})
        standin::SetInt(dimensionRecord, attribute, 1);
    const QVECSimFTable table = standin::MakeTable(1, 2, {1, 2}, {"a", "b"});
    const QVECSrvUnitSystem service = standin::MakeServiceUnitSystem({});

    const long before = standin::AllocationCount();
    QVESimUnitsUnitSystem source, target;
    EXPECT_EQ(QVESimUnitsGetSourceToSIFactors(service, source), S_OK);
    QVECSimDataRecord found;
    EXPECT_EQ(QVESimUnitsGetPhysicalDimensionOfField(field, found), S_OK);
    QVESimUnitsPhysicalDimension dimension;
    EXPECT_EQ(QVESimUnitsGetDimensionFromPhysicalDimension(found, dimension), S_OK);
    double offset;
    // The returned numbers are not looked at; these two calls run only to show that they take no
    // memory.
    QVESimUnitsGetCoeff(dimension, source, target, offset);
    IsSourceTargetUnitSystemSame(source, target);
    int position = 0;
    bool hit = false;
    EXPECT_EQ(QVESimUnitsGetColumnPosInFTable(table, "b", position, hit), S_OK);
    EXPECT_EQ(standin::AllocationCount(), before);
}

// ---- Column lookup ----------------------------------------------------------------------------

struct Lookup {
    // Gathers what one lookup returned and wrote, with the number of labels it fetched to get
    // there.
    QVESimUnitsResult result;
    int position;
    bool found;
    int labelsFetched;
};

Lookup Find(const std::vector<QVEString>& labels, const QVEString& sought) {
    // The table has no rows, since the lookup works on the labels alone.
    const QVECSimFTable table = standin::MakeTable(0, static_cast<int>(labels.size()), {}, labels);
    // The starting values are ones a lookup should not leave by accident: found begins as true, so
    // a miss has to set it to false, and -7 is no valid position, so it shows whether position was
    // written.
    Lookup l{E_FAIL, -7, true, 0};
    l.result = QVESimUnitsGetColumnPosInFTable(table, sought, l.position, l.found);
    l.labelsFetched = standin::Calls(table).columnLabel;
    return l;
}

TEST(GetColumnPosInFTable, FindsTheFirstEqualLabelAndFetchesNoFurther) {
    const Lookup l = Find({"Temperature", "Stress", "Strain", "Stress"}, "Stress");
    EXPECT_EQ(l.result, S_OK);
    EXPECT_TRUE(l.found);
    EXPECT_EQ(l.position, 1);
    // Two fetches mean that the search stopped at position 1 and never looked at the second
    // "Stress" at position 3.
    EXPECT_EQ(l.labelsFetched, 2);
}

TEST(GetColumnPosInFTable, ComparesBytesExactlyUpToTheFirstNul) {
    struct Case {
        const char* what;
        std::vector<QVEString> labels;
        QVEString sought;
        int position;  // -7: not found, position untouched
    };
    // Both sides end at their first NUL: the five-byte label "ab", NUL, "zz" equals "ab". A string
    // without storage counts as empty, so it matches "" in either role, and the first such label
    // wins, as in the cases expecting position 1.
    const Case cases[] = {
        {"case differs", {"ABC"}, "abc", -7},
        {"trailing blank", {"abc "}, "abc", -7},
        {"prefix only", {"ab"}, "abc", -7},
        {"no columns", {}, "abc", -7},
        {"empty sought, empty label", {"x", "", QVEString()}, "", 1},
        {"empty sought, label without storage", {"x", QVEString(), ""}, "", 1},
        {"sought without storage", {"x", ""}, QVEString(), 1},
        {"nothing empty to match", {"x", "y"}, QVEString(), -7},
        {"embedded NUL in label", {QVEString("ab\0zz", 5)}, "ab", 0},
        {"embedded NUL in sought", {"abc", "ab"}, QVEString("ab\0c", 4), 1},
    };
    for (const Case& c : cases) {
        const Lookup l = Find(c.labels, c.sought);
        // A miss is S_OK too, so callers have to look at found and not at the result code.
        EXPECT_EQ(l.result, S_OK) << c.what;
        EXPECT_EQ(l.found, c.position != -7) << c.what;
        EXPECT_EQ(l.position, c.position) << c.what;
    }
}

}  // namespace
