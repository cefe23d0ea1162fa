// Speed of the conversion coefficient: the library against the straightforward evaluation (one
// pow per quantity), and beside UDUNITS-2 making a converter between two parsed derived units.
#include <benchmark/benchmark.h>
#include <udunits2.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "../tests/ReferenceCoeff.h"
#include "RatioReporter.h"

namespace {

using Dimension = QVESimUnitsPhysicalDimension;
using UnitSystem = QVESimUnitsUnitSystem;

// Sets four of the nine exponents; the other five keep what Dimension's constructor gives them.
// The arguments are all doubles, so a swapped pair would still compile.
Dimension MakeDimension(double mass, double length, double time, double temperature) {
    Dimension d;
    d.SetmassDim(mass);
    d.SetlengtDim(length);
    d.SettimeDim(time);
    d.SettemperatureDim(temperature);
    return d;
}

UnitSystem MakeSystem(double mass, double length, double time, double temperature, double offset) {
    UnitSystem u;
    u.SetamtOfSubFactor(1.0);
    u.SetangleFactor(1.0);
    u.SetelectricCurrentFactor(1.0);
    u.SetlengtFactor(length);
    u.SetlumIntensityFactor(1.0);
    u.SetmassFactor(mass);
    u.SetsolidAngleFactor(1.0);
    u.SettemperatureFactor(temperature);
    u.SettemperatureOffset(offset);
    u.SettimeFactor(time);
    return u;
}

// Inch, pound-force (mass unit lbf s^2/in), second, degree Fahrenheit, to SI.
const UnitSystem kInchPound =
    MakeSystem(4.4482216152605 / 0.0254, 0.0254, 1.0, 5.0 / 9.0, 255.3722222222222);
// SI to millimetre, tonne, second, degree Celsius.
const UnitSystem kMillimetreTonne = MakeSystem(1e-3, 1e3, 1.0, 1.0, -273.15);

// By the factors above, one unit in the inch system is 175.1268 / 0.0254 = 6894.757 in SI, and
// times 1e-3 / 1e3 it becomes 0.006894757 in the millimetre system. It has to stay ahead of
// kTypical, which copies it, as these constants are initialised in order.
const Dimension kPressure = MakeDimension(1, -1, -2, 0);
// 175.1268 * 0.0254 / (5/9) = 8.0068 in SI; the 1e-3 and 1e3 of the millimetre system cancel, so
// the number stays the same.
const Dimension kThermalConductivity = MakeDimension(1, 1, -3, -1);

// Typical dimensions: most exponents 0, the rest small integers.
const std::vector<Dimension> kTypical = {
    MakeDimension(0, 1, -1, 0),  // velocity
    kPressure,
    kThermalConductivity,
    MakeDimension(1, -3, 0, 0),   // density
    MakeDimension(1, 2, -2, 0),   // energy
    MakeDimension(0, 2, -2, -1),  // specific heat
};

// None of the nine exponents is a whole number, so repeated multiplication alone cannot serve
// them. The second dimension differs from the first only in length, -2.5 instead of 1/3, so
// successive calls get different input.
std::vector<Dimension> NonIntegral() {
    const double e[] = {0.5, -1.5, 0.25, 1.0 / 3.0, -0.75, 2.5, -0.5, 1.25, 0.125};
    Dimension d;
    d.SetamtOfSubDim(e[0]);
    d.SetangleDim(e[1]);
    d.SetelectricCurrentDim(e[2]);
    d.SetlengtDim(e[3]);
    d.SetlumIntensityDim(e[4]);
    d.SetmassDim(e[5]);
    d.SetsolidAngleDim(e[6]);
    d.SettemperatureDim(e[7]);
    d.SettimeDim(e[8]);
    Dimension other = d;
    other.SetlengtDim(-2.5);
    return {d, other};
}
const std::vector<Dimension> kNonIntegral = NonIntegral();

// Coeff is a template argument, so each function gets its own loop with a call fixed at compile
// time.
template <double (*Coeff)(Dimension, const UnitSystem&, const UnitSystem&, double&)>
void RunCoeff(benchmark::State& state, const std::vector<Dimension>& dims) {
    std::size_t i = 0;
    for (auto _ : state) {
        double offset;
        double k = Coeff(dims[i], kInchPound, kMillimetreTonne, offset);
        benchmark::DoNotOptimize(k);
        benchmark::DoNotOptimize(offset);
        // dims must not be empty, as dims[0] is read before this check. Comparing and resetting
        // keeps a division out of the timed loop; six dimensions give 0 to 5, then 0 again.
        if (++i == dims.size()) i = 0;
    }
}

// Gives the library call the exact signature RunCoeff asks for; Reference does the same for the
// other side, so both take the dimension by value.
double Library(Dimension d, const UnitSystem& s, const UnitSystem& t, double& offset) {
    return QVESimUnitsGetCoeff(d, s, t, offset);
}
double Reference(Dimension d, const UnitSystem& s, const UnitSystem& t, double& offset) {
    return reference::GetCoeff(d, s, t, offset);
}

void BM_Reference_Typical(benchmark::State& s) { RunCoeff<Reference>(s, kTypical); }
void BM_Library_Typical(benchmark::State& s) { RunCoeff<Library>(s, kTypical); }
void BM_Reference_NonIntegral(benchmark::State& s) { RunCoeff<Reference>(s, kNonIntegral); }
void BM_Library_NonIntegral(benchmark::State& s) { RunCoeff<Library>(s, kNonIntegral); }
void BM_Library_Pressure(benchmark::State& s) { RunCoeff<Library>(s, {kPressure}); }
void BM_Library_ThermalConductivity(benchmark::State& s) {
    RunCoeff<Library>(s, {kThermalConductivity});
}
BENCHMARK(BM_Reference_Typical);
BENCHMARK(BM_Library_Typical);
BENCHMARK(BM_Reference_NonIntegral);
BENCHMARK(BM_Library_NonIntegral);
BENCHMARK(BM_Library_Pressure);
BENCHMARK(BM_Library_ThermalConductivity);

// UDUNITS-2 with both units already parsed: a converter made, used once and freed.
void RunUdunits(benchmark::State& state, const char* from, const char* to) {
    // Keeps UDUNITS-2 from printing its own messages; failures are noticed by null results
    // instead.
    ut_set_error_message_handler(ut_ignore);
    ut_system* system = ut_read_xml(nullptr);
    if (system == nullptr) {
        state.SkipWithError("UDUNITS-2 could not read its unit database");
        return;
    }
    ut_unit* source = ut_parse(system, from, UT_ASCII);
    ut_unit* target = ut_parse(system, to, UT_ASCII);
    if (source == nullptr || target == nullptr || !ut_are_convertible(source, target)) {
        state.SkipWithError("UDUNITS-2 could not parse or relate the units");
    } else {
        for (auto _ : state) {
            cv_converter* converter = ut_get_converter(source, target);
            double v = cv_convert_double(converter, 1.0);
            benchmark::DoNotOptimize(v);
            cv_free(converter);
        }
    }
    ut_free(source);
    ut_free(target);
    ut_free_system(system);
}
// One t/(mm.s^2) is 1000 kg / (0.001 m s^2) = 10^6 Pa, the pressure unit that belongs to
// kMillimetreTonne.
void BM_Udunits_Pressure(benchmark::State& s) { RunUdunits(s, "lbf/in^2", "t/(mm.s^2)"); }
void BM_Udunits_ThermalConductivity(benchmark::State& s) {
    // degR and K are scales without an offset, as fits a unit per degree; degF would bring one in.
    RunUdunits(s, "lbf/(s.degR)", "t.mm/(s^3.K)");
}
BENCHMARK(BM_Udunits_Pressure);
BENCHMARK(BM_Udunits_ThermalConductivity);

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    // The library is the denominator in each pair, so 2.0 means it took half the CPU time. The
    // names must match the functions registered above.
    reporter.PrintRatios(
        "Speed-ups (higher is faster for the library)",
        {{"reference / library, typical dimensions", "BM_Reference_Typical", "BM_Library_Typical"},
         {"reference / library, nine non-integral exponents", "BM_Reference_NonIntegral",
          "BM_Library_NonIntegral"},
         {"UDUNITS-2 converter / library, pressure", "BM_Udunits_Pressure", "BM_Library_Pressure"},
         {"UDUNITS-2 converter / library, thermal conductivity", "BM_Udunits_ThermalConductivity",
          "BM_Library_ThermalConductivity"}});
    benchmark::Shutdown();
    return 0;
}
