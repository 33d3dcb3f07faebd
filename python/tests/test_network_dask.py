"""Networks spread over Dask's distributed scheduler: a local cluster of
worker processes on the loopback address, started and stopped here, meshes
batches of rings with the example's code, and the result is the one of a
single mesh_network call over every ring, node for node.
"""
import os
import sys
from pathlib import Path

import numpy as np
import pytest

pytest.importorskip("distributed", reason="Dask's distributed scheduler (python3-distributed) "
                                         "is not installed")

EXAMPLE = Path(__file__).resolve().parents[2] / "examples" / "network"


@pytest.fixture
def dask_rings(monkeypatch):
    # The worker processes import the example by name, as the test does.
    monkeypatch.setenv("PYTHONPATH", str(EXAMPLE) + os.pathsep + os.environ.get("PYTHONPATH", ""))
    monkeypatch.syspath_prepend(str(EXAMPLE))
    import dask_rings

    return dask_rings


def test_batches_on_worker_processes_equal_one_call(dask_rings):
    data = dask_rings.rings(600, points=60)
    alone = dask_rings.mesh_batch(data, 0.05, 1e-9)
    cluster, client = dask_rings.local_cluster(2)
    try:
        assert all(w["host"] == "127.0.0.1" for w in client.scheduler_info()["workers"].values())
        spread = dask_rings.mesh_with_dask(client, data, 0.05, 1e-9, batches=7)
    finally:
        client.close()
        cluster.close()
    assert len(spread) == len(alone)
    for a, b in zip(alone, spread):
        np.testing.assert_array_equal(a, b)
    assert sum(len(n) for n in alone) > 10 * len(data)
