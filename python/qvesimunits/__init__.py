"""Unit conversions for numbers, numpy arrays and pandas tables, exact and fast.

qvesimunits converts between units written as expressions (``"BTU/(h*ft*degF)"``,
``"ksi*sqrt(in)"``, ``"°C"``) and between unit systems named by their units
(``"in-lbf-s-degF"``, ``"mm-t-s-degC"``), with the catalogue and conversion core of the
``qvesimunits`` program: every coefficient is its exact value rounded once, every converted
value goes through the same arithmetic as the program's (a rounded product, then a rounded
sum), and the results are the same doubles the program writes.

Examples
--------
>>> import qvesimunits
>>> qvesimunits.value(70, "degF", "degC")
21.111111111111114
>>> qvesimunits.coefficient("psi", "MPa")
(0.006894757293168362, 0.0)
>>> qvesimunits.convert([1.0, 2.5], "in", "mm")
array([25.4, 63.5])

Every bad name, expression or pair of units that do not convert raises `UnitError`, a
`ValueError` that carries the program's message.
"""

import collections
import os

import numpy as np

from . import _qvesimunits as _core
from ._qvesimunits import UnitError

__all__ = [
    "UnitError",
    "coefficient",
    "value",
    "convert",
    "convert_frame",
    "units",
    "systems",
    "quantities",
]

UnitError.__module__ = "qvesimunits"
UnitError.__doc__ = """A bad unit name, expression, unit system, quantity or column rule.

A subclass of `ValueError`. Its message is the one the qvesimunits program prints: one line
that names the text it is about and, for an unknown name, the nearest names.

Examples
--------
>>> qvesimunits.value(1, "psi", "mm")
Traceback (most recent call last):
...
qvesimunits.UnitError: cannot convert "psi" (pressure, stress: mass length^-1 time^-2) to "mm" (length)
"""

UnitInfo = collections.namedtuple(
    "UnitInfo", "name aliases definition dimension factor offset prefixes description")
QuantityInfo = collections.namedtuple("QuantityInfo", "name dimension definition offset")
SystemInfo = collections.namedtuple("SystemInfo", "name description")


def _definitions(definitions):
    if isinstance(definitions, str):
        return [definitions]
    return list(definitions or ())


def _threads(threads):
    return int(threads) if threads else (os.cpu_count() or 1)


def _numbers(values, what):
    """`values` as an array of numbers, or TypeError saying what they hold instead."""
    array = np.asarray(values)
    if array.dtype.kind not in "iuf":
        raise TypeError(_not_numbers(what, array.dtype))
    return array


def _not_numbers(what, dtype):
    return (f"{what}: {dtype} is no numeric dtype; convert with pandas.to_numeric or "
            f"numpy.asarray(..., dtype=float) first")


def coefficient(*args, definitions=()):
    """The coefficient k and offset b that convert values: value in TO = value in FROM x k + b.

    Two forms, as the program's ``coefficient`` command:

    ``coefficient(from_unit, to_unit)``
        two unit expressions; k and b are each the exact value rounded once. A temperature
        on a shifted scale (a lone ``degC``, ``°F``) converts with an offset to another scale.
    ``coefficient(quantity, from_system, to_system)``
        a quantity name (see `quantities`) and two unit systems (see `systems`), through the
        library's QVESimUnitsGetCoeff.

    Parameters
    ----------
    *args : str
        ``from_unit, to_unit`` or ``quantity, from_system, to_system``.
    definitions : sequence of str, optional
        Units of one's own, ``"NAME = EXPRESSION"`` each, usable in the expressions.

    Returns
    -------
    (float, float)
        k and b.

    Raises
    ------
    UnitError
        For an unknown name, an expression that cannot be read, or units that do not convert.

    Examples
    --------
    >>> qvesimunits.coefficient("psi", "MPa")
    (0.006894757293168362, 0.0)
    >>> qvesimunits.coefficient("degF", "degC")
    (0.5555555555555556, -17.77777777777778)
    >>> qvesimunits.coefficient("stress", "in-lbf-s-degF", "mm-t-s-degC")
    (0.006894757293168362, 0.0)
    """
    if len(args) == 2:
        k, b, _ = _core.unit_coefficient(args[0], args[1], _definitions(definitions))
    elif len(args) == 3:
        k, b, _ = _core.quantity_coefficient(args[0], args[1], args[2], _definitions(definitions))
    else:
        raise TypeError("coefficient takes (from_unit, to_unit) or "
                        "(quantity, from_system, to_system)")
    return k, b


def convert(values, from_unit, to_unit, *, definitions=(), threads=None):
    """Converts numbers from one unit to another.

    Any array-like of numbers goes in; a new float64 array of the same shape comes out. An
    input that already is a C-contiguous float64 array is read where it is, not copied; other
    numbers (integers, float32, lists) are converted to float64 first. The work runs without
    the GIL, on several threads for large arrays. Each value is value x k + b with the rounded
    product and sum of the program, so the results are bit for bit the program's for the same
    values. NaN stays NaN, and a value too large for the target unit becomes an infinity, as
    numpy's own arithmetic does.

    Parameters
    ----------
    values : array_like of numbers
    from_unit, to_unit : str
        Unit expressions, such as ``"ksi"`` and ``"MPa"``.
    definitions : sequence of str, optional
        Units of one's own, ``"NAME = EXPRESSION"`` each.
    threads : int, optional
        How many threads may share the work; every core by default.

    Returns
    -------
    numpy.ndarray
        float64, of the shape of `values`.

    Raises
    ------
    UnitError
        For a bad unit or units that do not convert.
    TypeError
        When `values` are not numbers (strings, objects, booleans).

    Examples
    --------
    >>> qvesimunits.convert([32.0, 212.0], "°F", "°C")
    array([  0., 100.])
    >>> qvesimunits.convert(np.array([[1, 2], [3, 4]]), "ksi", "MPa").shape
    (2, 2)
    """
    array = _numbers(values, "values")
    k, b, identity = _core.unit_coefficient(from_unit, to_unit, _definitions(definitions))
    return _core.convert(array, k, b, identity, _threads(threads))


def value(x, from_unit, to_unit, *, definitions=()):
    """Converts one number from one unit to another, as the program's ``value`` command does.

    Parameters
    ----------
    x : float
    from_unit, to_unit : str
        Unit expressions.
    definitions : sequence of str, optional
        Units of one's own, ``"NAME = EXPRESSION"`` each.

    Returns
    -------
    float

    Examples
    --------
    >>> qvesimunits.value(70, "degF", "degC")
    21.111111111111114
    >>> qvesimunits.value(1, "BTU/(h*ft*°F)", "W/(m*K)")
    1.7307346663713912
    >>> qvesimunits.value(2, "shop_ft", "in", definitions=["shop_ft = 12.5 in"])
    25.0
    """
    return float(convert(np.float64(x), from_unit, to_unit, definitions=definitions, threads=1))


def convert_frame(frame, columns=None, to_system=None, header_units=False, *, from_system=None,
                  definitions=(), threads=None):
    """Converts columns of a pandas DataFrame, with the column rules of the program.

    Parameters
    ----------
    frame : pandas.DataFrame
    columns : dict, optional
        Label to what the column holds, as ``--column LABEL=...`` of the program:

        - a quantity name (``"stress"``): from `from_system` to `to_system`;
        - a unit (``"Msi"``): converted to the unit of its dimension in `to_system`;
        - ``"FROM:TO"`` (``"degF:degC"``): both units;
        - ``":TO"``: with `header_units`, from the unit the label gives to TO.

        With `header_units`, a label may be given whole or as its name without the unit.
    to_system, from_system : str, optional
        Unit systems such as ``"mm-t-s-degC"`` and ``"in-lbf-s-degF"``.
    header_units : bool
        Read each column's unit from a label that ends in it in brackets,
        ``"Stress [ksi]"`` or ``"k (BTU/(h*ft*degF))"``; every such column converts, to
        `to_system` unless `columns` says otherwise, and its label is rewritten to the unit it
        now holds, so that converting the result again changes nothing.
    definitions : sequence of str, optional
        Units of one's own, ``"NAME = EXPRESSION"`` each.
    threads : int, optional
        How many threads may share each column's work; every core by default.

    Returns
    -------
    pandas.DataFrame
        A new frame with the converted columns (float64) and, with `header_units`, their new
        labels. Every other column is passed through as it is: the same data, not a copy, not
        converted, not touched.

    Raises
    ------
    UnitError
        For a rule that does not fit the frame, a bad name or unit, units that do not
        convert, or nothing to convert.
    TypeError
        For a converted column that does not hold numbers (strings, objects).

    Examples
    --------
    >>> frame = pandas.DataFrame({"Temperature [°F]": [70.0, 212.0], "Stress [ksi]": [36.0, 50.0]})
    >>> qvesimunits.convert_frame(frame, to_system="mm-t-s-degC", header_units=True).columns.tolist()
    ['Temperature [degC]', 'Stress [MPa]']
    >>> qvesimunits.convert_frame(frame, columns={"Stress [ksi]": "ksi:psi"})["Stress [ksi]"].tolist()
    [36000.0, 50000.0]
    """
    import pandas

    labels = [str(label) for label in frame.columns]
    rules = [(str(label), rule) for label, rule in (columns or {}).items()]
    plans = _core.plan_columns(labels, rules, from_system or "", to_system or "",
                               bool(header_units), _definitions(definitions))
    converted = {}
    for field, new_label, k, b, identity in plans:
        series = frame.iloc[:, field]
        if not pandas.api.types.is_numeric_dtype(series.dtype) or \
                pandas.api.types.is_bool_dtype(series.dtype):
            raise TypeError(_not_numbers(f"column {labels[field]!r}", series.dtype))
        if identity:
            continue  # nothing changes: the column, and its label, stay as they are
        # A numpy column as it is (float64 is read in place); a nullable one with NaN for NA.
        numbers = (series.to_numpy() if isinstance(series.dtype, np.dtype)
                   else series.to_numpy(dtype=np.float64, na_value=np.nan))
        converted[field] = pandas.Series(_core.convert(numbers, k, b, identity, _threads(threads)),
                                         index=frame.index, name=new_label)
    # The other columns go into the new frame as they are: copy=False keeps their data shared.
    columns = [converted.get(i, frame.iloc[:, i]) for i in range(frame.shape[1])]
    return pandas.concat(columns, axis=1, copy=False)


def units(*, definitions=()):
    """Every unit of the catalogue, as UnitInfo tuples.

    Each has its name, other names, definition, dimension in words, factor and offset in SI
    (SI value = factor x value + offset), whether it takes the SI prefixes, and a description.

    Examples
    --------
    >>> next(u for u in qvesimunits.units() if u.name == "psi").definition
    'lbf/in^2'
    """
    return [UnitInfo(*u) for u in _core.units(_definitions(definitions))]


def systems():
    """Common unit systems and aliases, as SystemInfo tuples of a name and a description.

    Any LENGTH-MASS_OR_FORCE-TIME-TEMPERATURE name of catalogue units is a system too, such as
    ``"mm-N-s-degC"``, with other base quantities after commas: ``"SI,angle=deg"``.

    Examples
    --------
    >>> [s.name for s in qvesimunits.systems()][:2]
    ['SI', 'm-kg-s-K']
    """
    return [SystemInfo(*s) for s in _core.systems()]


def quantities():
    """Every quantity, as QuantityInfo tuples: its name, dimension, a unit of it, and whether
    it converts with an offset (a temperature from a shifted zero).

    Examples
    --------
    >>> [q.name for q in qvesimunits.quantities()][:3]
    ['acceleration', 'amount', 'angle']
    """
    return [QuantityInfo(*q) for q in _core.quantities()]
