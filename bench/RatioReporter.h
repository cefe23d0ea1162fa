// A console reporter that also remembers each benchmark's time in every repetition, so that a
// benchmark program can print speeds as ratios between runs of the same process: the median of
// the per-repetition ratios, with their smallest and largest.
#ifndef QVESIMUNITS_BENCH_RATIOREPORTER_H
#define QVESIMUNITS_BENCH_RATIOREPORTER_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // `realTime`: compare wall-clock times, for benchmarks whose work runs in other processes;
    // otherwise the process's CPU time.
    explicit RatioReporter(bool realTime = false) : m_realTime(realTime) {}

    struct Ratio {
        std::string label;
        std::string numerator;    // benchmark name
        std::string denominator;  // benchmark name
    };

    // A median with the range it was taken from.
    struct Spread {
        double median = 0.0, min = 0.0, max = 0.0;
        bool Valid() const { return median > 0.0; }
    };

    void ReportRuns(const std::vector<Run>& runs) override {
        // The console shows the aggregates where there are repetitions; every repetition is
        // kept here for the ratios.
        std::vector<Run> aggregates;
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate) aggregates.push_back(run);
        }
        ConsoleReporter::ReportRuns(aggregates.empty() ? runs : aggregates);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const std::string name = run.run_name.str();
            auto& samples = m_seconds[name];
            const auto index =
                static_cast<std::size_t>(run.repetition_index < 0 ? 0 : run.repetition_index);
            if (samples.size() <= index) samples.resize(index + 1, 0.0);
            samples[index] = m_realTime ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
            for (const auto& counter : run.counters)
                m_counters[name][counter.first] = counter.second;
        }
    }

    // The benchmark's time per iteration, over its repetitions.
    Spread Time(const std::string& name) const {
        auto it = m_seconds.find(name);
        return it == m_seconds.end() ? Spread{} : Summary(it->second);
    }

    // numerator / denominator, repetition by repetition (random interleaving puts the two next
    // to each other in time), summarised.
    Spread RatioOf(const std::string& numerator, const std::string& denominator) const {
        auto a = m_seconds.find(numerator), b = m_seconds.find(denominator);
        if (a == m_seconds.end() || b == m_seconds.end()) return {};
        std::vector<double> ratios;
        for (std::size_t i = 0; i < std::min(a->second.size(), b->second.size()); ++i) {
            if (a->second[i] > 0.0 && b->second[i] > 0.0)
                ratios.push_back(a->second[i] / b->second[i]);
        }
        return Summary(ratios);
    }

    double Counter(const std::string& name, const std::string& counter) const {
        auto it = m_counters.find(name);
        if (it == m_counters.end()) return 0.0;
        auto c = it->second.find(counter);
        return c == it->second.end() ? 0.0 : static_cast<double>(c->second);
    }

    // Prints each ratio whose two benchmarks both ran: median [min - max].
    void PrintRatios(const char* title, const std::vector<Ratio>& ratios) const {
        std::printf("\n%s (median [min - max] over repetitions)\n", title);
        for (const Ratio& r : ratios) {
            const Spread s = RatioOf(r.numerator, r.denominator);
            if (s.Valid())
                std::printf("  %-58s %7.3f [%.3f - %.3f]\n", r.label.c_str(), s.median, s.min,
                            s.max);
        }
    }

  private:
    static Spread Summary(std::vector<double> values) {
        values.erase(std::remove(values.begin(), values.end(), 0.0), values.end());
        if (values.empty()) return {};
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
        return {median, values.front(), values.back()};
    }

    bool m_realTime;
    std::map<std::string, std::vector<double>> m_seconds;
    std::map<std::string, std::map<std::string, benchmark::Counter>> m_counters;
};

// Runs the registered benchmarks with repetitions and random interleaving unless the command
// line says otherwise, for the reporter's ratios.
inline void RunBenchmarks(int argc, char** argv, RatioReporter& reporter, int repetitions = 5) {
    std::vector<char*> args(argv, argv + argc);
    std::string repetitionsFlag = "--benchmark_repetitions=" + std::to_string(repetitions);
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    auto given = [&](const char* prefix) {
        return std::any_of(argv + 1, argv + argc,
                           [&](const char* a) { return std::string(a).rfind(prefix, 0) == 0; });
    };
    if (!given("--benchmark_repetitions")) args.push_back(repetitionsFlag.data());
    if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleaving.data());
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
}

#endif  // QVESIMUNITS_BENCH_RATIOREPORTER_H
