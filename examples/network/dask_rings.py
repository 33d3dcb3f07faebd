"""Meshing a large set of rings with Dask's distributed scheduler.

Each task meshes one batch of rings with filum.mesh_network inside a worker
process and sends back, per ring, its node coordinates in order. The calls
are stateless and release the GIL, so the batches need nothing but their
points; the result is identical to one mesh_network call over every ring,
provided every batch joins ends with the same tolerance (pass it: the
default is relative to the extent of the batch, not of the whole set).

    python3 dask_rings.py [RINGS] [WORKERS]

starts a local cluster of worker processes on the loopback address, meshes
RINGS generated coast-like rings (default 100000) in batches, checks the
result against the single-process call and prints the throughput per
worker.
"""
import sys
import time

import numpy as np

import filum


def rings(count, points=100, seed=1):
    """`count` rough closed coasts with spikes, on a grid so that none touch."""
    rng = np.random.default_rng(seed)
    side = int(np.ceil(np.sqrt(count)))
    a = 2 * np.pi * np.arange(points) / points
    out = []
    for k in range(count):
        r = 1 + 0.08 * rng.uniform(-1, 1, points)
        r[rng.integers(0, points, 3)] += 0.3
        centre = 3.0 * np.array([k % side, k // side])
        out.append(np.c_[centre[0] + r * np.cos(a), centre[1] + r * np.sin(a)])
    return out


def pack(arrays):
    """Arrays of points as one table and the offsets of each: one message
    between processes rather than one per ring."""
    offsets = np.cumsum([0] + [len(a) for a in arrays])
    return np.concatenate(arrays), offsets


def unpack(table, offsets):
    return [table[offsets[k]:offsets[k + 1]] for k in range(len(offsets) - 1)]


def mesh_packed(table, offsets, size, tolerance):
    """Meshes the packed rings of one batch as one network; its nodes' points
    ring after ring, packed the same way."""
    batch = unpack(table, offsets)
    net = filum.mesh_network([filum.Polyline(p, closed=True) for p in batch], size,
                             tolerance=tolerance)
    return pack([net.points[c.nodes] for c in net.curves])


def mesh_batch(batch, size, tolerance):
    """Meshes a list of rings as one network; per ring its nodes' points."""
    return unpack(*mesh_packed(*pack(batch), size, tolerance))


def mesh_with_dask(client, all_rings, size, tolerance, batches):
    """Sends the rings in `batches` packed batches and gathers the nodes in ring order."""
    step = -(-len(all_rings) // batches)
    parts = client.scatter([pack(all_rings[i:i + step]) for i in range(0, len(all_rings), step)])
    futures = [client.submit(lambda p: mesh_packed(*p, size, tolerance), p, pure=False)
               for p in parts]
    return [nodes for part in client.gather(futures) for nodes in unpack(*part)]


def local_cluster(workers):
    """A cluster of worker processes on the loopback address, one thread each."""
    from dask.distributed import Client, LocalCluster

    cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                           host="127.0.0.1", dashboard_address=None)
    return cluster, Client(cluster)


def main(count=100000, workers=4):
    data = rings(count)
    size, tolerance = 0.1, 1e-9
    start = time.perf_counter()
    alone = mesh_batch(data, size, tolerance)
    single = time.perf_counter() - start
    cluster, client = local_cluster(workers)
    try:
        mesh_with_dask(client, data[:workers], size, tolerance, workers)  # warm the workers
        start = time.perf_counter()
        spread = mesh_with_dask(client, data, size, tolerance, 8 * workers)
        took = time.perf_counter() - start
    finally:
        client.close()
        cluster.close()
    assert all(np.array_equal(a, b) for a, b in zip(alone, spread))
    elements = sum(len(n) for n in alone)
    print("%d rings, %d elements: one process %.2f s; %d workers %.2f s, "
          "%.0f rings/s and %.0f elements/s per worker"
          % (count, elements, single, workers, took, count / took / workers,
             elements / took / workers))


if __name__ == "__main__":
    main(*(int(a) for a in sys.argv[1:3]))
