"""Threads: calls run in parallel, with the GIL released while the library works."""
import math
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import filum


def workload(seed):
    """A small meshing job whose result depends on its seed only."""
    radius = 1.0 + seed
    pos, arc = filum.extrude_rotate(None, [radius, 0.0], [0.0, 0.0], math.pi, h0=0.01, h1=0.05)
    pos, line = filum.extrude_translate(pos, int(arc[-1]), [0.0, -2.0 * radius], 40)
    chain = np.concatenate([arc, line[1:]])
    edges = filum.indices_to_connectE2(chain)
    pos, remeshed, _, _ = filum.mesh_line(pos, chain, np.full(len(chain), 0.02 * radius),
                                          chordal_error=-0.01)
    pos, spline, _, _, _ = filum.mesh_spline(pos, arc, np.full(len(arc), 0.03), chordal_error=1e-3)
    return (pos, remeshed, spline, filum.curvatures(pos, arc), filum.normals(pos, edges),
            filum.metrics_gen_aniso2d(pos, edges, -0.5), filum.length(pos, edges))


def test_threaded_calls_give_the_serial_results():
    seeds = list(range(16))
    serial = [workload(s) for s in seeds]
    with ThreadPoolExecutor(max_workers=8) as pool:
        for _ in range(3):
            for expected, got in zip(serial, pool.map(workload, seeds)):
                for a, b in zip(expected, got):
                    np.testing.assert_array_equal(a, b)


def test_the_gil_is_released_during_a_long_call():
    # While one thread sorts a few million records, this thread must keep
    # running: with the GIL held it would stall for the whole call.
    keys = np.random.default_rng(1).random(3_000_000)
    values = np.arange(keys.size, dtype=np.uint32)
    timing = {}

    def long_call():
        begin = time.perf_counter()
        filum.sort(keys, values)
        timing["call"] = time.perf_counter() - begin

    worker = threading.Thread(target=long_call)
    last = time.perf_counter()
    longest_stall = 0.0
    worker.start()
    while worker.is_alive():
        now = time.perf_counter()
        longest_stall = max(longest_stall, now - last)
        last = now
    worker.join()
    assert timing["call"] > 0.05, "the call is too short to tell"
    assert longest_stall < 0.5 * timing["call"]
