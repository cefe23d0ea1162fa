"""qvesimunits.dask on a LocalCluster of worker processes, started and closed here."""

import numpy as np
import pandas as pd
import pytest

import qvesimunits

dask_dataframe = pytest.importorskip("dask.dataframe")
distributed = pytest.importorskip("distributed")
import qvesimunits.dask  # noqa: E402


def test_converts_partitions_on_worker_processes_as_the_whole_frame_converts():
    rng = np.random.default_rng(7)
    frame = pd.DataFrame({
        "Temperature [°F]": rng.uniform(-40, 600, 1000),
        "Stress [ksi]": rng.uniform(0, 100, 1000),
        "Note": [f"row {i}" for i in range(1000)],
    })
    whole = qvesimunits.convert_frame(frame, to_system="mm-t-s-degC", header_units=True)
    lazy = qvesimunits.dask.convert_frame(dask_dataframe.from_pandas(frame, npartitions=4),
                                          to_system="mm-t-s-degC", header_units=True)
    assert list(lazy.columns) == list(whole.columns)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None) as cluster, \
            distributed.Client(cluster):
        result = lazy.compute()
    pd.testing.assert_frame_equal(result, whole, check_exact=True)


def test_checks_the_rules_before_any_partition_is_converted():
    frame = dask_dataframe.from_pandas(pd.DataFrame({"L": [1.0, 2.0]}), npartitions=2)
    with pytest.raises(qvesimunits.UnitError, match="no such label"):
        qvesimunits.dask.convert_frame(frame, columns={"X": "m:mm"})
