"""The Python package timed against numpy and pandas with Pint, in one run.

Usage: PYTHONPATH=build/bench/python python3 bench/python_bench.py [REPETITIONS]

Prints the median time of each over the repetitions and their ratios:
- qvesimunits.convert on 10^7 float64 values against numpy's own a * k + b;
- qvesimunits.convert_frame on a table of 3 million rows against pandas with Pint converting
  the same columns (Debian's python3-pint; left out when it is not installed).
"""

import statistics
import sys
import time

import numpy as np
import pandas as pd

import qvesimunits


def timed(work, repetitions):
    times = []
    for _ in range(repetitions):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return statistics.median(times), min(times), max(times)


def report(label, spread):
    median, low, high = spread
    print(f"  {label:60s} {median * 1e3:8.1f} ms [{low * 1e3:.1f} - {high * 1e3:.1f}]")


def main():
    repetitions = int(sys.argv[1]) if len(sys.argv) > 1 else 7
    rng = np.random.default_rng(7)

    values = rng.uniform(0, 1e4, 10_000_000)
    k, b = qvesimunits.coefficient("degF", "degC")
    print("10^7 float64 values, degF to degC (median [min - max]):")
    ours = timed(lambda: qvesimunits.convert(values, "degF", "degC"), repetitions)
    theirs = timed(lambda: values * k + b, repetitions)
    one = timed(lambda: qvesimunits.convert(values, "degF", "degC", threads=1), repetitions)
    report("qvesimunits.convert, every core", ours)
    report("qvesimunits.convert, one thread", one)
    report("numpy a * k + b", theirs)
    print(f"  convert / numpy: {ours[0] / theirs[0]:.2f} (every core), "
          f"{one[0] / theirs[0]:.2f} (one thread); at most 2 asked")

    rows = 3_000_000
    frame = pd.DataFrame({
        "Id": np.arange(rows),
        "Temperature [degF]": rng.uniform(-40, 600, rows),
        "Stress [ksi]": rng.uniform(0, 100, rows),
        "Modulus [Msi]": rng.uniform(10, 30, rows),
        "Length [in]": rng.uniform(0, 40, rows),
        "Density [lb/in^3]": rng.uniform(0.1, 0.3, rows),
        "Strain": rng.uniform(0, 0.01, rows),
        "Note": [f"row {i % 97}" for i in range(rows)],
    })
    print(f"\n{rows} rows, five columns converted by their header units to mm-t-s-degC:")
    ours = timed(lambda: qvesimunits.convert_frame(frame, to_system="mm-t-s-degC",
                                                   header_units=True), repetitions)
    report("qvesimunits.convert_frame", ours)
    try:
        import pint
    except ImportError:
        print("  pandas with Pint: left out (install python3-pint)")
        return
    ureg = pint.UnitRegistry()
    conversions = [("Temperature [degF]", "degF", "degC"), ("Stress [ksi]", "ksi", "MPa"),
                   ("Modulus [Msi]", "Mpsi", "MPa"), ("Length [in]", "inch", "mm"),
                   ("Density [lb/in^3]", "lb/inch**3", "tonne/mm**3")]

    def with_pint():
        result = frame.copy()
        for label, source, target in conversions:
            result[label] = ureg.Quantity(frame[label].to_numpy(), source).to(target).magnitude
        return result

    theirs = timed(with_pint, repetitions)
    report("pandas with Pint", theirs)
    print(f"  Pint / convert_frame: {theirs[0] / ours[0]:.1f} (at least 5 asked)")


if __name__ == "__main__":
    main()
