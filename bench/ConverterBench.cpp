// qvesimunits convert run as a person runs it, against the floor program (StreamingFloor), cp and
// itself: time on one thread and on many, units from the header against quantity names, peak
// memory from 10^5 rows up, and how soon standard output gets its first byte.
//
// The tables are written once into a folder: QVESIMUNITS_BENCH_DIR, else /dev/shm where it exists
// (so that writing the output measures memory, not a disk's writeback), else /tmp. Environment:
//   QVESIMUNITS_BENCH_ROWS         rows of the table timed (10^6 by default)
//   QVESIMUNITS_BENCH_MEMORY_ROWS  the largest table of the memory sweep (10^7 by default; 10^8
//                                  takes some 3 GB of room)
//   QVESIMUNITS_BENCH_LATENCY_MB   the size of the table whose first byte is timed (1000 by
//                                  default; 0 leaves it out)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "RatioReporter.h"

// Starts each program under test as a child process and times it from just before the spawn until
// it has been reaped. A benchmark function asks for its input table, which is written on first use
// and found again by its path, then builds an argument list and has it run. The child's time and
// peak memory come back in a Run and go on to the benchmark library. Results are looked up in main
// by benchmark name, so the names there and the registration settings must agree.
extern char** environ;

namespace {

// A variable that is set wins over the fallback even when it holds no number: atol then gives 0.
long Setting(const char* name, long fallback) {
    const char* value = std::getenv(name);
    return value == nullptr ? fallback : std::atol(value);
}

// The static is initialised on the first call only, so later callers get the same directory until
// main removes it.
std::string Folder() {
    static const std::string folder = [] {
        std::string base = std::getenv("QVESIMUNITS_BENCH_DIR") != nullptr
                               ? std::getenv("QVESIMUNITS_BENCH_DIR")
                           : access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                                                           : "/tmp";
        std::string name = base + "/qvesimunits-bench-XXXXXX";
        if (mkdtemp(name.data()) == nullptr) std::abort();
        return name;
    }();
    return folder;
}

// A file that cannot be examined counts as 0 bytes, the same as an empty one; the table writers
// take anything above 0 as a table already written.
long FileSize(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : 0;
}

// The timed table: an identifier, eight numeric columns of mixed magnitudes and a quoted text
// column holding the delimiter. `units`: the labels give their units.
std::string WideTable(long rows, bool units) {
    const std::string path =
        Folder() + "/wide-" + std::to_string(rows) + (units ? "-units" : "") + ".csv";
    if (FileSize(path) > 0) return path;
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(
        units ? "Id,Time [min],Temperature [degF],Stress [psi],Stress2 [psi],Modulus [psi],"
                "Length [in],Density [slinch/in^3],Conductivity [lbf/(s*degF)],Note\n"
              : "Id,Time,Temperature,Stress,Stress2,Modulus,Length,Density,Conductivity,Note\n",
        f);
    // The seed is fixed, so for one row count the tables with and without units hold the same data
    // rows and differ only in the header.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (long r = 0; r < rows; ++r) {
        // %.17g writes enough digits to read the same double back, which makes for long cells. Row
        // 1000 has time 1 and the note "batch 30, ok", as 1000 % 97 = 30.
        std::fprintf(f, "%ld,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,\"batch %ld, ok\"\n",
                     r, static_cast<double>(r) * 1e-3, 32 + 600 * u(rng), 5e4 * u(rng),
                     -2e4 * u(rng), 2.9e7 + u(rng), 40 * u(rng), 7.3e-4 * u(rng), 3.2e-4 * u(rng),
                     r % 97);
    }
    std::fclose(f);
    return path;
}

// A narrow table for the memory sweep: short rows, so that 10^8 of them fit in a few GB.
std::string NarrowTable(long rows) {
    const std::string path = Folder() + "/narrow-" + std::to_string(rows) + ".csv";
    if (FileSize(path) > 0) return path;
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("Id,Length,Load\n", f);
    // Values repeat, which keeps the cells short: Length runs from 0 to 999.99 and starts over
    // every 100000 rows, Load from 1 to 997. Row 100000 is "100000,0,301".
    for (long r = 0; r < rows; ++r)
        std::fprintf(f, "%ld,%.6g,%.5g\n", r, static_cast<double>(r % 100000) * 0.01,
                     1.0 + r % 997);
    std::fclose(f);
    return path;
}

struct Run {
    double seconds = 0.0;
    long peakBytes = 0;
    double firstByte = 0.0;  // seconds until standard output had a byte, when it went to a pipe
};

// Runs a program; with `pipeOut`, its standard output goes to a pipe read here.
bool Spawn(const std::vector<std::string>& args, Run& run, bool pipeOut = false) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (pipeOut) {
        if (pipe(fds) != 0) return false;
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
    }
    const auto start = std::chrono::steady_clock::now();
    pid_t child;
    // There is no search through PATH, so args[0] has to be a path to the program.
    const int spawned =
        posix_spawn(&child, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    if (pipeOut) {
        // read reports the end of the data only when no write end is open any more. If this one
        // stayed open, the loop below would wait for ever after the child had exited.
        close(fds[1]);
        std::vector<char> buffer(1 << 20);
        bool first = true;
        // The bytes are thrown away, but the pipe must be drained before the wait: a child facing
        // a full pipe would block and never exit.
        for (;;) {
            const ssize_t got = read(fds[0], buffer.data(), buffer.size());
            if (got <= 0) break;
            if (first) {
                run.firstByte =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                first = false;
            }
        }
        close(fds[0]);
    }
    int status = 0;
    struct rusage usage {};
    // wait4 returns the usage of this one child, so its peak is not mixed with that of earlier
    // children.
    if (wait4(child, &status, 0, &usage) != child) return false;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Linux gives ru_maxrss in KiB: 2048 becomes 2097152 bytes.
    run.peakBytes = usage.ru_maxrss * 1024L;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The cores this process may run on, as the program counts them.
unsigned Cores() {
    // The affinity mask reflects limits such as taskset. hardware_concurrency may return 0 when it
    // cannot tell, hence the lower bound of 1.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Leaves out --output: callers that want a file append it, and BM_FirstByte relies on its absence
// to get the table on the pipe.
std::vector<std::string> ConvertArgs(const std::string& input, unsigned threads, bool headerUnits) {
    std::vector<std::string> args = {QVESIMUNITS_PROGRAM, "convert", "--threads",
                                     std::to_string(threads)};
    if (headerUnits) {
        args.insert(args.end(), {"--header-units", "--to", "mm-t-s-degC"});
    } else {
        args.insert(args.end(), {"--from", "in-lbf-s-degF", "--to", "mm-t-s-degC"});
        for (const char* column : {"Time=min:s", "Temperature=temperature", "Stress=stress",
                                   "Stress2=stress", "Modulus=stress", "Length=length",
                                   "Density=density", "Conductivity=thermal-conductivity"}) {
            args.push_back("--column");
            args.push_back(column);
        }
    }
    args.push_back(input);
    return args;
}

// Needs a benchmark registered with manual time, since the work happens in a child and its
// duration comes from Spawn. The memory counter is the largest peak of the runs, in units of 10^6
// bytes.
void Timed(benchmark::State& state, const std::vector<std::string>& args, long inputBytes) {
    long peak = 0;
    for (auto _ : state) {
        Run run;
        if (!Spawn(args, run)) {
            state.SkipWithError(("failed: " + args[0]).c_str());
            break;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakBytes);
    }
    state.SetBytesProcessed(state.iterations() * inputBytes);
    state.counters["peak_rss_MB"] = static_cast<double>(peak) / 1e6;
}

std::string Output() { return Folder() + "/out.csv"; }

void BM_Copy(benchmark::State& state) {
    const std::string in = WideTable(Setting("QVESIMUNITS_BENCH_ROWS", 1000000), false);
    Timed(state, {"/bin/cp", in, Output()}, FileSize(in));
}

void BM_Floor(benchmark::State& state) {
    const std::string in = WideTable(Setting("QVESIMUNITS_BENCH_ROWS", 1000000), false);
    // Places 1 to 8 are the numeric columns; Id at 0 and Note at 9 are copied as they are.
    Timed(state, {STREAMING_FLOOR, in, Output(), "1", "2", "3", "4", "5", "6", "7", "8"},
          FileSize(in));
}

void BM_Convert(benchmark::State& state) {
    const std::string in = WideTable(Setting("QVESIMUNITS_BENCH_ROWS", 1000000), false);
    const unsigned threads = state.range(0) == 0 ? Cores() : static_cast<unsigned>(state.range(0));
    std::vector<std::string> args = ConvertArgs(in, threads, false);
    args.insert(args.end(), {"--output", Output()});
    Timed(state, args, FileSize(in));
}

void BM_HeaderUnits(benchmark::State& state) {
    const std::string in = WideTable(Setting("QVESIMUNITS_BENCH_ROWS", 1000000), true);
    std::vector<std::string> args = ConvertArgs(in, 1, true);
    args.insert(args.end(), {"--output", Output()});
    Timed(state, args, FileSize(in));
}

void BM_Memory(benchmark::State& state) {
    const std::string in = NarrowTable(state.range(0));
    const unsigned threads = state.range(1) == 0 ? Cores() : static_cast<unsigned>(state.range(1));
    Timed(state,
          {QVESIMUNITS_PROGRAM, "convert", "--threads", std::to_string(threads), "--column",
           "Length=in:mm", "--column", "Load=lbf:N", in, "--output", Output()},
          FileSize(in));
}

// When standard output had its first byte, as a part of the run, in each repetition.
std::vector<double> g_firstBytes;

void BM_FirstByte(benchmark::State& state) {
    // A row is taken as 185 bytes: 1000 MB gives 1000000000 / 185 = 5405405 rows. The estimate
    // only sets the row count; the throughput below uses the real file size.
    const long bytes = Setting("QVESIMUNITS_BENCH_LATENCY_MB", 1000) * 1000000L;
    const std::string in = WideTable(bytes / 185, false);
    double fraction = 0.0;
    for (auto _ : state) {
        Run run;
        if (!Spawn(ConvertArgs(in, Cores(), false), run, true)) {
            state.SkipWithError("failed");
            break;
        }
        state.SetIterationTime(run.seconds);
        fraction = std::max(fraction, run.firstByte / run.seconds);
        g_firstBytes.push_back(run.firstByte / run.seconds);
    }
    state.SetBytesProcessed(state.iterations() * FileSize(in));
    state.counters["first_byte_at"] = fraction;
}

void Register() {
    // These settings become part of the benchmark's name: one iteration and manual time add
    // "/iterations:1/manual_time", which main spells out in its lookups. With other settings here
    // those lookups would find nothing.
    auto timed = [](benchmark::internal::Benchmark* b) {
        return b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    };
    timed(benchmark::RegisterBenchmark("BM_Copy", BM_Copy));
    timed(benchmark::RegisterBenchmark("BM_Floor", BM_Floor));
    for (long threads : {1L, 2L, 8L, 0L})
        timed(benchmark::RegisterBenchmark("BM_Convert", BM_Convert)->Arg(threads));
    timed(benchmark::RegisterBenchmark("BM_HeaderUnits", BM_HeaderUnits));
    const long largest = Setting("QVESIMUNITS_BENCH_MEMORY_ROWS", 10000000);
    // The default limit gives 10^5, 10^6 and 10^7 rows, each on one thread and on every core. main
    // walks the same steps to print them.
    for (long rows = 100000; rows <= largest; rows *= 10) {
        for (long threads : {1L, 0L})
            timed(benchmark::RegisterBenchmark("BM_Memory", BM_Memory)->Args({rows, threads}));
    }
    if (Setting("QVESIMUNITS_BENCH_LATENCY_MB", 1000) > 0)
        timed(benchmark::RegisterBenchmark("BM_FirstByte", BM_FirstByte));
}

}  // namespace

int main(int argc, char** argv) {
    Register();
    // true picks wall-clock time, here the time set by hand; the CPU time of this process would
    // miss the children's work.
    RatioReporter reporter(true);
    RunBenchmarks(argc, argv, reporter);
    const std::string t1 = "BM_Convert/1/iterations:1/manual_time";
    const std::string t8 = "BM_Convert/8/iterations:1/manual_time";
    const std::string all = "BM_Convert/0/iterations:1/manual_time";
    // Each ratio divides the first time by the second, so 0.5 for cp means that convert took twice
    // as long as cp. A pair with a missing result is not printed.
    reporter.PrintRatios("Time over time",
                         {{"convert --threads 1 / floor", t1, "BM_Floor/iterations:1/manual_time"},
                          {"convert --threads 1 / convert --threads 8 (speed-up)", t1, t8},
                          {"convert --threads 1 / convert on every core (speed-up)", t1, all},
                          {"cp / convert on every core (at least 0.5 asked)",
                           "BM_Copy/iterations:1/manual_time", all},
                          {"--header-units / quantity names, one thread",
                           "BM_HeaderUnits/iterations:1/manual_time", t1}});
    std::printf("\nCores: %u. Peak resident memory by table size (MB):\n", Cores());
    const long largest = Setting("QVESIMUNITS_BENCH_MEMORY_ROWS", 10000000);
    for (long rows = 100000; rows <= largest; rows *= 10) {
        const std::string base = "BM_Memory/" + std::to_string(rows) + "/";
        // A benchmark that did not run shows as 0.0, the value Counter returns for an unknown
        // name.
        std::printf("  %10ld rows: %6.1f on one thread, %6.1f on every core\n", rows,
                    reporter.Counter(base + "1/iterations:1/manual_time", "peak_rss_MB"),
                    reporter.Counter(base + "0/iterations:1/manual_time", "peak_rss_MB"));
    }
    if (!g_firstBytes.empty()) {
        // Sorting puts the ends of the range at front and back. Element size / 2 is the third of
        // five, and the upper of the two middle ones for an even count.
        std::sort(g_firstBytes.begin(), g_firstBytes.end());
        std::printf(
            "\nFirst byte on standard output, as a part of the run: %.0f%% [%.0f%% - %.0f%%]\n",
            100 * g_firstBytes[g_firstBytes.size() / 2], 100 * g_firstBytes.front(),
            100 * g_firstBytes.back());
    }
    std::filesystem::remove_all(Folder());
    benchmark::Shutdown();
    return 0;
}
