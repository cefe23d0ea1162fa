"""The qvesimunits package against the qvesimunits program: the same numbers, bit for bit."""

import csv
import doctest
import io
import json
import struct
import threading
import time
import tracemalloc

import numpy as np
import pandas as pd
import pytest

import qvesimunits


def bits(x):
    return struct.pack("<d", x)


def test_coefficients_are_the_programs_for_every_shared_compound_expression(program, compound_expressions):
    assert len(compound_expressions) >= 40
    for ours, ours_to in compound_expressions:
        expected = json.loads(program("coefficient", ours, ours_to, "--json"))
        k, b = qvesimunits.coefficient(ours, ours_to)
        assert (bits(k), bits(b)) == (bits(expected["coefficient"]), bits(expected["offset"])), ours
    for quantity, source, target in [("stress", "in-lbf-s-degF", "mm-t-s-degC"),
                                     ("temperature", "in-lbf-s-degF", "SI"),
                                     ("thermal-conductivity", "ft-lbf-s-degR", "mm-N-s-degC")]:
        expected = json.loads(program("coefficient", quantity, source, target, "--json"))
        assert qvesimunits.coefficient(quantity, source, target) == (
            expected["coefficient"], expected["offset"])


def test_value_and_convert_give_the_programs_doubles(program):
    for x, source, target in [(70, "degF", "degC"), (-40, "°C", "°F"), (29, "Msi", "GPa"),
                              (1e-300, "ksi*sqrt(in)", "MPa*m^0.5"), (123456.789, "ft", "m")]:
        expected = json.loads(program("value", str(x), source, target, "--json"))["value"]
        assert bits(qvesimunits.value(x, source, target)) == bits(expected)
        assert bits(qvesimunits.convert([x], source, target)[0]) == bits(expected)
    assert qvesimunits.value(2, "shop_ft", "in", definitions=["shop_ft = 12.5 in"]) == 25.0


def test_convert_frame_on_the_datasheet_gives_the_programs_table(program, datasheet):
    table = list(csv.reader(io.StringIO(program("convert", "--header-units", "--to",
                                                "mm-t-s-degC", str(datasheet)))))
    frame = pd.read_csv(datasheet, float_precision="round_trip")
    converted = qvesimunits.convert_frame(frame, to_system="mm-t-s-degC", header_units=True)
    assert list(converted.columns) == table[0]
    for c, label in enumerate(table[0]):
        for r, row in enumerate(table[1:]):
            if frame.dtypes.iloc[c].kind == "f" or frame.dtypes.iloc[c].kind == "i":
                assert bits(converted.iloc[r, c]) == bits(float(row[c])), (label, r)
            else:
                assert converted.iloc[r, c] == row[c]
    # Columns it was not asked to touch are the same data, not copies.
    assert np.shares_memory(converted["Material"].to_numpy(), frame["Material"].to_numpy())
    # Converting the result again changes nothing.
    again = qvesimunits.convert_frame(converted, to_system="mm-t-s-degC", header_units=True)
    pd.testing.assert_frame_equal(again, converted)


def test_convert_frame_follows_the_programs_column_rules():
    frame = pd.DataFrame({"E": [29.0], "T": [70.0], "L": [12], "Note": ["x"]})
    converted = qvesimunits.convert_frame(
        frame, columns={"E": "Msi", "T": "degF:K", "L": "length"},
        from_system="in-lbf-s-degF", to_system="mm-N-s-degC")
    assert list(converted.columns) == ["E", "T", "L", "Note"]
    assert converted["L"][0] == 12 * 25.4
    assert converted["T"][0] == qvesimunits.value(70, "degF", "K")
    assert converted["Note"][0] == "x"
    with pytest.raises(qvesimunits.UnitError, match='--column "E=stres": unknown unit "stres"'):
        qvesimunits.convert_frame(frame, columns={"E": "stres"}, to_system="SI")
    with pytest.raises(qvesimunits.UnitError, match="no such label in the header"):
        qvesimunits.convert_frame(frame, columns={"X": "m:mm"})


def test_convert_keeps_the_shape_and_reads_contiguous_float64_in_place():
    values = np.arange(12.0).reshape(3, 4)
    converted = qvesimunits.convert(values, "in", "mm")
    assert converted.shape == (3, 4) and converted.dtype == np.float64
    assert converted[2, 3] == 11 * 25.4
    assert qvesimunits.convert(values.T, "in", "mm")[3, 2] == 11 * 25.4  # not contiguous: copied
    # The output is all that is allocated for a contiguous float64 input; integers are copied.
    n = 1 << 20
    for make, copies in [(lambda: np.ones(n), 1), (lambda: np.ones(n, dtype=np.int64), 2)]:
        array = make()
        tracemalloc.start()
        qvesimunits.convert(array, "in", "mm")
        _, peak = tracemalloc.get_traced_memory()
        tracemalloc.stop()
        assert copies * 8 * n <= peak < (copies + 0.5) * 8 * n, (array.dtype, peak)


def test_convert_lets_other_threads_run():
    values = np.ones(1 << 25)
    beats = []
    done = threading.Event()

    def beat():
        while not done.is_set():
            beats.append(time.perf_counter())

    other = threading.Thread(target=beat)
    other.start()
    time.sleep(0.01)
    start = time.perf_counter()
    qvesimunits.convert(values, "in", "mm", threads=1)
    end = time.perf_counter()
    done.set()
    other.join()
    inside = [t for t in beats if start + 0.2 * (end - start) < t < end - 0.2 * (end - start)]
    assert inside, "no other thread ran while converting"


def test_refuses_bad_input_with_the_programs_messages():
    cases = [
        (lambda: qvesimunits.value(1, "psi", "mm"),
         'cannot convert "psi" (pressure, stress: mass length^-1 time^-2) to "mm" (length)'),
        (lambda: qvesimunits.value(1, "lbff", "N"), 'unknown unit "lbff"; nearest: lbf, '),
        (lambda: qvesimunits.value(1, "m^", "m"), 'cannot read the unit "m^"'),
        (lambda: qvesimunits.coefficient("stress", "in-lb-s-degF", "SI"),
         '"lb" in unit system "in-lb-s-degF" could be a pound-mass or a pound-force'),
        (lambda: qvesimunits.value(1, "degC", "delta_degC"), '"degC" is a temperature on a shifted scale'),
        (lambda: qvesimunits.value(1, "x", "m", definitions=["psi = 2 Pa"]),
         'definitions[0]: "psi = 2 Pa": "psi" is already the name of a unit'),
    ]
    for call, message in cases:
        with pytest.raises(qvesimunits.UnitError) as raised:
            call()
        assert str(raised.value).startswith(message), raised.value
        assert isinstance(raised.value, ValueError)
    frame = pd.DataFrame({"L": ["1", "2"], "M": pd.Series([1.0, None], dtype=object)})
    for column in ["L", "M"]:
        with pytest.raises(TypeError, match=f"column '{column}': object is no numeric dtype"):
            qvesimunits.convert_frame(frame, columns={column: "m:mm"})
    with pytest.raises(TypeError, match="values: <U1 is no numeric dtype"):
        qvesimunits.convert(["1"], "m", "mm")


def test_passes_nan_through_and_overflows_to_infinity_as_numpy_does():
    converted = qvesimunits.convert([np.nan, 1e306, -np.inf], "m", "um")
    assert np.isnan(converted[0]) and converted[1] == np.inf and converted[2] == -np.inf
    frame = pd.DataFrame({"L [in]": [1.0, np.nan]})
    converted = qvesimunits.convert_frame(frame, to_system="SI", header_units=True)
    assert converted["L [m]"][0] == 0.0254 and np.isnan(converted["L [m]"][1])


def test_lists_the_catalogue():
    assert {"psi", "BTU", "degC"} <= {u.name for u in qvesimunits.units()}
    assert {"SI", "in-lbf-s-degF"} <= {s.name for s in qvesimunits.systems()}
    assert len(qvesimunits.quantities()) == 34
    assert next(q for q in qvesimunits.quantities() if q.name == "temperature").offset


def test_examples_in_the_docstrings_hold():
    import qvesimunits.dask
    for module in (qvesimunits, qvesimunits.dask):
        result = doctest.testmod(module, extraglobs={"np": np, "pandas": pd, "qvesimunits": qvesimunits,
                                                     "dask": pytest.importorskip("dask")},
                                 optionflags=doctest.NORMALIZE_WHITESPACE)
        assert result.failed == 0
