// The qvesimunits program converting a table of 10^6 rows and 10 columns (about 200 MB) from a
// file to a file, run as a person runs it: MB/s, and the peak resident memory of the process
// over the input's size. Beside it, the same program on the same table reading and writing it
// without conversion (a system to itself), which parses and checks every converted cell too.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "RatioReporter.h"

extern char** environ;

namespace {

constexpr int kRows = 1000000;

// The table, written once into a temporary folder: an identifier, eight numeric columns of
// mixed magnitudes and a text column passed through.
struct Table {
    std::string folder, input, output;
    long bytes = 0;
};

const Table& TheTable() {
    static const Table table = [] {
        Table t;
        char folder[] = "/tmp/qvesimunits-bench-XXXXXX";
        if (mkdtemp(folder) == nullptr) std::abort();
        t.folder = folder;
        t.input = t.folder + "/table.csv";
        t.output = t.folder + "/converted.csv";
        std::FILE* f = std::fopen(t.input.c_str(), "w");
        std::fputs("Id,Time,Temperature,Stress,Stress2,Modulus,Strain,Density,Conductivity,Note\n",
                   f);
        std::mt19937_64 rng(7);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int r = 0; r < kRows; ++r) {
            std::fprintf(f, "%d,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,\"batch %d, ok\"\n",
                         r, r * 1e-3, 32 + 600 * u(rng), 5e4 * u(rng), -2e4 * u(rng),
                         2.9e7 + u(rng), 1e-3 * u(rng), 7.3e-4 * u(rng), 3.2e-4 * u(rng), r % 97);
        }
        std::fclose(f);
        struct stat info {};
        stat(t.input.c_str(), &info);
        t.bytes = static_cast<long>(info.st_size);
        return t;
    }();
    return table;
}

// Runs the program once, returning its wall time and peak resident bytes.
bool RunProgram(const std::vector<std::string>& args, double& seconds, long& peakBytes) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t child;
    if (posix_spawn(&child, QVESIMUNITS_PROGRAM, nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    struct rusage usage {};
    if (wait4(child, &status, 0, &usage) != child) return false;
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peakBytes = usage.ru_maxrss * 1024L;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Convert(benchmark::State& state, const char* from, const char* to) {
    const Table& t = TheTable();
    std::vector<std::string> args = {"qvesimunits", "convert", "--from", from, "--to", to};
    for (const char* column : {"Time=time", "Temperature=temperature", "Stress=stress",
                               "Stress2=stress", "Modulus=stress", "Strain=strain",
                               "Density=density", "Conductivity=thermal-conductivity"}) {
        args.push_back("--column");
        args.push_back(column);
    }
    args.insert(args.end(), {t.input, "--output", t.output});
    long peak = 0;
    for (auto _ : state) {
        double seconds = 0.0;
        long runPeak = 0;
        if (!RunProgram(args, seconds, runPeak)) {
            state.SkipWithError("qvesimunits failed");
            break;
        }
        state.SetIterationTime(seconds);
        peak = std::max(peak, runPeak);
    }
    state.SetBytesProcessed(state.iterations() * t.bytes);
    state.counters["input_MB"] = static_cast<double>(t.bytes) / 1e6;
    state.counters["peak_rss_x_input"] = static_cast<double>(peak) / static_cast<double>(t.bytes);
}

void BM_Convert(benchmark::State& state) { Convert(state, "in-lbf-s-degF", "mm-t-s-degC"); }
void BM_ReadWriteOnly(benchmark::State& state) { Convert(state, "in-lbf-s-degF", "in-lbf-s-degF"); }
BENCHMARK(BM_Convert)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadWriteOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter(true);
    RunBenchmarks(argc, argv, reporter);
    reporter.PrintRatios("Time converting over time reading and writing only",
                         {{"convert / read and write only", "BM_Convert/iterations:1/manual_time",
                           "BM_ReadWriteOnly/iterations:1/manual_time"}});
    const Table& t = TheTable();
    const RatioReporter::Spread convert = reporter.Time("BM_Convert/iterations:1/manual_time");
    if (convert.Valid()) {
        std::printf("  MB/s converting (median): %.0f\n", t.bytes / 1e6 / (convert.median / 1e3));
        std::printf("  peak resident memory / input size: %.2f\n",
                    reporter.Counter("BM_Convert/iterations:1/manual_time", "peak_rss_x_input"));
    }
    std::remove(t.input.c_str());
    std::remove(t.output.c_str());
    rmdir(t.folder.c_str());
    benchmark::Shutdown();
    return 0;
}
