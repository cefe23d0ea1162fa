// Both table rescalings on arbitrary shapes, vector lengths and doubles, with the n-th
// allocation failing.
//
// Properties: a call that throws std::bad_alloc or is rejected (bad shape, short vector) leaves
// the table exactly as it was; an accepted call leaves exactly the values a plain reference
// computes; every byte allocated during the call is given back.
#include <climits>
#include <new>
#include <vector>

#include "FuzzInput.h"
#include "QVESimUnitsUtils.h"
#include "QVEStandIn.h"

namespace {

QVEBasVector<double> Doubles(FuzzInput& in, int size) {
    QVEBasVector<double> v;
    // Long vectors repeat a short pattern: their length matters, not every value.
    double pattern[8];
    for (double& x : pattern) x = in.Double();
    for (int i = 0; i < size; ++i) v.PushBack(pattern[i % 8]);
    return v;
}

int Length(FuzzInput& in, long long needed) {
    // Capped so that each run stays quick; a huge shape still meets vectors long enough for its
    // column count when it is tall (rows huge, columns few).
    const long long n = needed < 0 ? 0 : (needed > 5000 ? 5000 : needed);
    switch (in.Byte() % 5) {
        case 0:
            return static_cast<int>(n > 0 ? n - 1 : 0);
        case 1:
            return static_cast<int>(n + in.Range(1, 3));
        case 2:
            return in.Range(0, 16);
        default:
            return static_cast<int>(n);
    }
}

bool SameValues(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!SameDouble(a[i], b[i])) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const bool perColumn = in.Bool();
    int rows, columns;
    if (in.Byte() % 8 == 0) {
        rows = in.Int();
        columns = in.Int();
    } else {
        rows = in.Range(0, 12);
        columns = in.Range(0, 12);
    }
    const long long cells = static_cast<long long>(rows) * columns;
    const bool goodShape = rows >= 0 && columns >= 0 && cells <= INT_MAX;
    // Valid shapes too large to hold here are skipped; bad ones need no values.
    if (goodShape && cells > 4096) return 0;

    std::vector<double> stored;
    for (long long i = 0; goodShape && i < cells; ++i) stored.push_back(in.Double());
    QVECSimFTable table = goodShape ? standin::MakeTable(rows, columns, stored)
                                    : standin::MakeShapeOnlyTable(rows, columns);

    const long long needed = perColumn ? (cells == 0 ? 0 : columns) : cells;
    const QVEBasVector<double> scale = Doubles(in, Length(in, needed));
    const QVEBasVector<double> shift = Doubles(in, Length(in, needed));
    const QVEBasVector<double> values = Doubles(in, perColumn ? 0 : Length(in, needed));
    const bool accepted = goodShape && scale.Size() >= needed && shift.Size() >= needed &&
                          (perColumn || values.Size() >= needed);
    const long failAt = in.Byte() % 12;  // 0: no failure

    std::vector<double> expected;
    for (long long i = 0; accepted && i < cells; ++i) {
        const int cell = static_cast<int>(i);
        const int c = perColumn ? cell % columns : cell;
        const double v = perColumn ? stored[static_cast<std::size_t>(i)] : values[cell];
        expected.push_back(v * scale[c] + shift[c]);
    }

    const std::size_t bytesBefore = standin::BytesInUse();
    bool threw = false;
    standin::FailAllocation(failAt);
    try {
        if (perColumn) {
            QVESimUnitsScaleFtable(table, scale, shift);
        } else {
            QVESimUnitsScaleSpecialFtable(table, scale, shift, values);
        }
    } catch (const std::bad_alloc&) {
        threw = true;
    }
    standin::FailAllocation(0);

    FUZZ_CHECK(standin::BytesInUse() == bytesBefore);
    const standin::TableCalls calls = standin::Calls(table);
    if (threw || !accepted) {
        FUZZ_CHECK(calls.setData == 0);
        FUZZ_CHECK(SameValues(standin::Values(table), stored));
        if (!accepted) FUZZ_CHECK(calls.getData == 0);
    } else {
        FUZZ_CHECK(calls.setData == 1);
        FUZZ_CHECK(calls.getData == (perColumn ? 1 : 0));
        FUZZ_CHECK(SameValues(standin::Values(table), expected));
    }
    return 0;
}
