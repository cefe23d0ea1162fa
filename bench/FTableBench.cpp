// Speed and memory of table rescaling.
//
// Each rescaling is held against the floor that the interface itself imposes on any
// implementation: per column, one GetData into scratch, a result vector of R x C built with
// PushBack (the only way to fill a QVEBasVector) and one SetData; per cell, one SetData of the
// by-value values copy. Beside them, per cell of the table: memcpy of the doubles, the first
// touch of a fresh block (its page faults), the PushBack loop, and UDUNITS-2's
// cv_convert_doubles on the same doubles, from 10^3 to 10^8 cells, so that a reader sees how
// the cost grows and where the time goes.
#include <benchmark/benchmark.h>
#include <udunits2.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "QVEBasAlloc.h"
#include "QVESimUnitsUtils.h"
#include "QVEStandIn.h"
#include "RatioReporter.h"

namespace {

struct Shape {
    int rows, columns;
};
// Ten columns from 10^3 to 10^8 cells, and wide tables of 10^3, 10^5 and 10^7 cells.
const Shape kTall[] = {{100, 10},    {1000, 10},    {10000, 10},
                       {100000, 10}, {1000000, 10}, {10000000, 10}};
const Shape kWide[] = {{10, 100}, {100, 1000}, {1000, 10000}};

long Cells(const benchmark::State& state) { return state.range(0) * state.range(1); }

QVEBasVector<double> Filled(long size, double value) {
    QVEBasVector<double> v;
    for (long i = 0; i < size; ++i) v.PushBack(value + 1e-3 * static_cast<double>(i % 7));
    return v;
}

QVECSimFTable MakeTable(int rows, int columns) {
    std::vector<double> values(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = 0.25 * static_cast<double>(i % 1000);
    return standin::MakeTable(rows, columns, values);
}

// The interface floors: the same signatures and table calls, the values moved unchanged.
void ScaleFtableFloor(QVECSimFTable table, QVEBasVector<double>, QVEBasVector<double>) {
    const int cells = table.NumRows() * table.NumColumns();
    auto* scratch = static_cast<double*>(
        mem_OperatorNewTinyThrow(sizeof(double) * static_cast<std::size_t>(cells)));
    table.GetData(cells, scratch);
    QVEBasVector<double> result;
    for (int i = 0; i < cells; ++i) result.PushBack(scratch[i]);
    table.SetData(result);
    mem_Free(scratch);
}

void ScaleSpecialFtableFloor(QVECSimFTable table, QVEBasVector<double>, QVEBasVector<double>,
                             QVEBasVector<double> values) {
    table.NumRows();
    table.NumColumns();
    table.SetData(values);
}

// Reports the peak of heap the call takes beyond its by-value arguments, as a multiple of the
// table's bytes.
template <class Call>
void CountPeak(benchmark::State& state, std::size_t argumentBytes, Call call) {
    const std::size_t tableBytes = sizeof(double) * static_cast<std::size_t>(Cells(state));
    const std::size_t before = standin::BytesInUse();
    standin::ResetPeak();
    call();
    const std::size_t extra = standin::PeakBytesInUse() - before - argumentBytes;
    state.counters["peak_x_table"] = static_cast<double>(extra) / static_cast<double>(tableBytes);
}

template <bool kFloor>
void BM_PerColumn(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0)), columns = static_cast<int>(state.range(1));
    QVECSimFTable table = MakeTable(rows, columns);
    // x -> -x + 0.5 keeps the values bounded however often it runs.
    const QVEBasVector<double> scale = Filled(columns, -1.0);
    const QVEBasVector<double> shift = Filled(columns, 0.5);
    auto call = [&] { (kFloor ? ScaleFtableFloor : QVESimUnitsScaleFtable)(table, scale, shift); };
    for (auto _ : state) call();
    CountPeak(state, 2 * sizeof(double) * static_cast<std::size_t>(columns), call);
    state.SetItemsProcessed(state.iterations() * Cells(state));
}

template <bool kFloor>
void BM_PerCell(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0)), columns = static_cast<int>(state.range(1));
    const long cells = Cells(state);
    QVECSimFTable table = MakeTable(rows, columns);
    const QVEBasVector<double> scale = Filled(cells, -1.0);
    const QVEBasVector<double> shift = Filled(cells, 0.5);
    const QVEBasVector<double> values = Filled(cells, 2.0);
    auto call = [&] {
        (kFloor ? ScaleSpecialFtableFloor : QVESimUnitsScaleSpecialFtable)(table, scale, shift,
                                                                           values);
    };
    for (auto _ : state) call();
    CountPeak(state, 3 * sizeof(double) * static_cast<std::size_t>(cells), call);
    state.SetItemsProcessed(state.iterations() * cells);
}

// Copying the doubles into a block that is already mapped.
void BM_Memcpy(benchmark::State& state) {
    const auto cells = static_cast<std::size_t>(Cells(state));
    std::vector<double> in(cells, 1.5), out(cells);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), cells * sizeof(double));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * Cells(state));
}

// Writing every double of a block fresh from the allocator: the page faults of a new vector.
void BM_FreshBlock(benchmark::State& state) {
    const auto cells = static_cast<std::size_t>(Cells(state));
    for (auto _ : state) {
        auto* block = static_cast<double*>(mem_OperatorNewTinyThrow(cells * sizeof(double)));
        for (std::size_t i = 0; i < cells; ++i) block[i] = 1.5;
        benchmark::DoNotOptimize(block);
        mem_Free(block);
    }
    state.SetItemsProcessed(state.iterations() * Cells(state));
}

// Building a QVEBasVector of the table's size with PushBack.
void BM_PushBack(benchmark::State& state) {
    const long cells = Cells(state);
    for (auto _ : state) {
        QVEBasVector<double> v;
        for (long i = 0; i < cells; ++i) v.PushBack(1.5);
        benchmark::DoNotOptimize(v[0]);
    }
    state.SetItemsProcessed(state.iterations() * cells);
}

// UDUNITS-2 converting the same number of doubles, pounds-force per square inch to megapascals.
void BM_Udunits(benchmark::State& state) {
    const auto cells = static_cast<std::size_t>(Cells(state));
    ut_set_error_message_handler(ut_ignore);
    ut_system* system = ut_read_xml(nullptr);
    ut_unit* from = system ? ut_parse(system, "lbf/in^2", UT_ASCII) : nullptr;
    ut_unit* to = system ? ut_parse(system, "MPa", UT_ASCII) : nullptr;
    cv_converter* converter = from && to ? ut_get_converter(from, to) : nullptr;
    if (converter == nullptr) {
        state.SkipWithError("UDUNITS-2 could not make the converter");
    } else {
        std::vector<double> in(cells, 1.5), out(cells);
        for (auto _ : state) {
            cv_convert_doubles(converter, in.data(), cells, out.data());
            benchmark::DoNotOptimize(out.data());
        }
        state.SetItemsProcessed(state.iterations() * Cells(state));
    }
    cv_free(converter);
    ut_free(from);
    ut_free(to);
    ut_free_system(system);
}

std::string Name(const std::string& base, const Shape& s) {
    return base + "/" + std::to_string(s.rows) + "/" + std::to_string(s.columns);
}

void Register(const char* name, void (*fn)(benchmark::State&), const Shape& s) {
    benchmark::RegisterBenchmark(name, fn)
        ->Args({s.rows, s.columns})
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Shape> shapes(std::begin(kTall), std::end(kTall));
    shapes.insert(shapes.end(), std::begin(kWide), std::end(kWide));
    for (const Shape& s : shapes) {
        Register("ScaleFtable", BM_PerColumn<false>, s);
        Register("ScaleFtableFloor", BM_PerColumn<true>, s);
        Register("ScaleSpecialFtable", BM_PerCell<false>, s);
        Register("ScaleSpecialFtableFloor", BM_PerCell<true>, s);
    }
    for (const Shape& s : kTall) {
        Register("Memcpy", BM_Memcpy, s);
        Register("FreshBlock", BM_FreshBlock, s);
        Register("PushBack", BM_PushBack, s);
        Register("UdunitsConvertDoubles", BM_Udunits, s);
    }
    RatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);

    std::printf(
        "\nTime over the interface floor, median [min - max] over repetitions; peak of "
        "extra heap over the table's bytes\n");
    std::printf("%-19s %-17s %-24s %10s %10s\n", "function", "rows x columns", "to floor",
                "peak/table", "floor peak");
    for (const Shape& s : shapes) {
        for (const char* function : {"ScaleFtable", "ScaleSpecialFtable"}) {
            const std::string name = Name(function, s),
                              floor = Name(std::string(function) + "Floor", s);
            const RatioReporter::Spread r = reporter.RatioOf(name, floor);
            if (!r.Valid()) continue;
            char ratio[64];
            std::snprintf(ratio, sizeof ratio, "%.2f [%.2f - %.2f]", r.median, r.min, r.max);
            std::printf("%-19s %8d x %-6d %-24s %10.2f %10.2f\n", function, s.rows, s.columns,
                        ratio, reporter.Counter(name, "peak_x_table"),
                        reporter.Counter(floor, "peak_x_table"));
        }
    }

    const char* columns[] = {
        "ScaleFtable", "ScaleFtableFloor", "ScaleSpecialFtable", "ScaleSpecialFtableFloor",
        "Memcpy",      "FreshBlock",       "PushBack",           "UdunitsConvertDoubles"};
    std::printf("\nNanoseconds per cell, median over repetitions (ten columns)\n%10s", "cells");
    for (const char* c : columns) std::printf(" %12.12s", c);
    std::printf("\n");
    for (const Shape& s : kTall) {
        const double cells = static_cast<double>(s.rows) * s.columns;
        std::printf("%10.0e", cells);
        for (const char* c : columns) {
            const RatioReporter::Spread t = reporter.Time(Name(c, s));
            if (t.Valid()) {
                std::printf(" %12.3f", t.median * 1e3 / cells);  // microseconds per run
            } else {
                std::printf(" %12s", "-");
            }
        }
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}
