// Speed and memory of table rescaling, against the data movement any implementation through the
// data model's interface performs (the floor), and beside UDUNITS-2 converting the same number
// of doubles in bulk without a data model.
#include <benchmark/benchmark.h>
#include <udunits2.h>

#include <cstdio>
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
// 10^3, 10^5 and 10^7 cells, each wide (many columns) and tall (ten columns).
const Shape kShapes[] = {{10, 100},   {100, 10},     {100, 1000},
                         {10000, 10}, {1000, 10000}, {1000000, 10}};

QVEBasVector<double> Filled(int size, double value) {
    QVEBasVector<double> v;
    for (int i = 0; i < size; ++i) v.PushBack(value + 1e-3 * (i % 7));
    return v;
}

QVECSimFTable MakeTable(int rows, int columns) {
    std::vector<double> values(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = 0.25 * static_cast<double>(i % 1000);
    return standin::MakeTable(rows, columns, values);
}

// The floors: the same signatures, the same table calls, the values moved unchanged.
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
    const int cells = table.NumRows() * table.NumColumns();
    QVEBasVector<double> result;
    for (int i = 0; i < cells; ++i) result.PushBack(values[i]);
    table.SetData(result);
}

// Reports the peak of heap the call takes beyond its by-value arguments, as a multiple of the
// table's bytes.
template <class Call>
void CountPeak(benchmark::State& state, std::size_t argumentBytes, std::size_t tableBytes,
               Call call) {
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
    const std::size_t tableBytes =
        sizeof(double) * static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    CountPeak(state, 2 * sizeof(double) * static_cast<std::size_t>(columns), tableBytes, call);
    state.SetItemsProcessed(state.iterations() * rows * columns);
}

template <bool kFloor>
void BM_PerCell(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0)), columns = static_cast<int>(state.range(1));
    const int cells = rows * columns;
    QVECSimFTable table = MakeTable(rows, columns);
    const QVEBasVector<double> scale = Filled(cells, -1.0);
    const QVEBasVector<double> shift = Filled(cells, 0.5);
    const QVEBasVector<double> values = Filled(cells, 2.0);
    auto call = [&] {
        (kFloor ? ScaleSpecialFtableFloor : QVESimUnitsScaleSpecialFtable)(table, scale, shift,
                                                                           values);
    };
    for (auto _ : state) call();
    const std::size_t tableBytes = sizeof(double) * static_cast<std::size_t>(cells);
    CountPeak(state, 3 * tableBytes, tableBytes, call);
    state.SetItemsProcessed(state.iterations() * cells);
}

// UDUNITS-2 converting the same number of doubles, pounds-force per square inch to megapascals.
void BM_Udunits(benchmark::State& state) {
    const std::size_t cells = static_cast<std::size_t>(state.range(0) * state.range(1));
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
        state.SetItemsProcessed(state.iterations() * static_cast<long>(cells));
    }
    cv_free(converter);
    ut_free(from);
    ut_free(to);
    ut_free_system(system);
}

std::string Name(const char* base, const Shape& s) {
    return std::string(base) + "/" + std::to_string(s.rows) + "/" + std::to_string(s.columns);
}

}  // namespace

int main(int argc, char** argv) {
    for (const Shape& s : kShapes) {
        auto reg = [&](const char* base, void (*fn)(benchmark::State&)) {
            benchmark::RegisterBenchmark(base, fn)
                ->Args({s.rows, s.columns})
                ->Unit(benchmark::kMicrosecond);
        };
        reg("ScaleFtable", BM_PerColumn<false>);
        reg("ScaleFtableFloor", BM_PerColumn<true>);
        reg("ScaleSpecialFtable", BM_PerCell<false>);
        reg("ScaleSpecialFtableFloor", BM_PerCell<true>);
        reg("UdunitsConvertDoubles", BM_Udunits);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-14s %-12s %10s %10s %10s %10s\n", "function", "rows x cols", "to floor",
                "to udunits", "peak/table", "floor peak");
    for (const Shape& s : kShapes) {
        for (const char* function : {"ScaleFtable", "ScaleSpecialFtable"}) {
            const std::string name = Name(function, s);
            const std::string floor = Name((std::string(function) + "Floor").c_str(), s);
            const std::string udunits = Name("UdunitsConvertDoubles", s);
            const double t = reporter.Time(name);
            if (t <= 0.0) continue;
            const double tf = reporter.Time(floor), tu = reporter.Time(udunits);
            std::printf("%-18s %7d x %-7d %8.3f %10.1f %10.2f %10.2f\n", function, s.rows,
                        s.columns, tf > 0 ? t / tf : 0.0, tu > 0 ? t / tu : 0.0,
                        reporter.Counter(name, "peak_x_table"),
                        reporter.Counter(floor, "peak_x_table"));
        }
    }
    benchmark::Shutdown();
    return 0;
}
