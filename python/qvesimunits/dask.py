"""qvesimunits for Dask DataFrames: the same conversions, partition by partition.

Examples
--------
>>> import dask.dataframe, distributed, qvesimunits.dask
>>> with distributed.LocalCluster(n_workers=2) as cluster, distributed.Client(cluster):  # doctest: +SKIP
...     frame = dask.dataframe.read_csv("results-*.csv")
...     si = qvesimunits.dask.convert_frame(frame, to_system="SI", header_units=True)
...     si.to_csv("results-si-*.csv")
"""

import qvesimunits


def convert_frame(dask_frame, columns=None, to_system=None, header_units=False, *,
                  from_system=None, definitions=(), threads=None):
    """Converts columns of a dask.dataframe.DataFrame, lazily, partition by partition.

    Takes the arguments of `qvesimunits.convert_frame`, and applies it to each partition when
    the result is computed. The rules are checked at once, against the frame's columns and
    dtypes, so that a bad rule fails here rather than on a worker; what is shipped to the
    workers is `qvesimunits.convert_frame` itself and the arguments, all picklable.

    Returns
    -------
    dask.dataframe.DataFrame

    Examples
    --------
    >>> frame = dask.dataframe.from_pandas(pandas.DataFrame({"L [in]": [1.0, 2.0]}), npartitions=2)
    >>> qvesimunits.dask.convert_frame(frame, to_system="SI", header_units=True).compute()
         L [m]
    0  0.0254
    1  0.0508
    """
    arguments = dict(columns=dict(columns or {}), to_system=to_system,
                     header_units=header_units, from_system=from_system,
                     definitions=list(qvesimunits._definitions(definitions)), threads=threads)
    meta = qvesimunits.convert_frame(dask_frame._meta, **arguments)
    return dask_frame.map_partitions(qvesimunits.convert_frame, meta=meta, **arguments)
