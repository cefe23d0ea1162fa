// A console reporter that also remembers each benchmark's time per iteration, so that a
// benchmark program can print speeds as ratios between runs of the same process.
#ifndef QVESIMUNITS_BENCH_RATIOREPORTER_H
#define QVESIMUNITS_BENCH_RATIOREPORTER_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    struct Ratio {
        std::string label;
        std::string numerator;    // benchmark name
        std::string denominator;  // benchmark name
    };

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions, the median stands for the benchmark; without, the single run.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const std::string name =
                run.run_type == Run::RT_Aggregate ? run.run_name.str() : run.benchmark_name();
            m_seconds[name] = run.GetAdjustedCPUTime();
            for (const auto& counter : run.counters)
                m_counters[name][counter.first] = counter.second;
        }
    }

    double Time(const std::string& name) const {
        auto it = m_seconds.find(name);
        return it == m_seconds.end() ? 0.0 : it->second;
    }

    double Counter(const std::string& name, const std::string& counter) const {
        auto it = m_counters.find(name);
        if (it == m_counters.end()) return 0.0;
        auto c = it->second.find(counter);
        return c == it->second.end() ? 0.0 : static_cast<double>(c->second);
    }

    // Prints numerator time / denominator time for each ratio whose two runs both ran.
    void PrintRatios(const char* title, const std::vector<Ratio>& ratios) const {
        std::printf("\n%s\n", title);
        for (const Ratio& r : ratios) {
            const double num = Time(r.numerator), den = Time(r.denominator);
            if (num > 0.0 && den > 0.0) std::printf("  %-58s %8.3f\n", r.label.c_str(), num / den);
        }
    }

  private:
    std::map<std::string, double> m_seconds;
    std::map<std::string, std::map<std::string, benchmark::Counter>> m_counters;
};

#endif  // QVESIMUNITS_BENCH_RATIOREPORTER_H
