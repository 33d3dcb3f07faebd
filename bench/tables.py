#!/usr/bin/env python3
"""Turns the JSON output of filum_bench (--benchmark_out=FILE
--benchmark_out_format=json) into the Markdown tables of bench/README.md:
one row per benchmark and input size, then the fitted complexities."""
import json
import sys


def si(x):
    for unit, scale in (("G", 1e9), ("M", 1e6), ("k", 1e3)):
        if abs(x) >= scale:
            return f"{x / scale:.3g}{unit}"
    return f"{x:.3g}"


def duration(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def main(path):
    runs = json.load(open(path))["benchmarks"]
    print("| benchmark | input n | time/call | input nodes/s | output nodes | x floor "
          "| peak extra B/input node | kept B/input node |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    fits = []
    for r in runs:
        name = r["name"].replace("/manual_time", "")
        if r.get("run_type") == "aggregate" or "_BigO" in name or "_RMS" in name:
            if name.endswith("_BigO"):
                fits.append((name[:-len("_BigO")].rstrip("/"), r))
            continue
        family, _, n = name.rpartition("/")
        print(f"| {family} | {si(float(n))} | {duration(r['real_time'])} "
              f"| {si(r.get('items_per_second', 0))} | {si(r.get('out_nodes', 0))} "
              f"| {r.get('x_floor', 0):.2f} | {r.get('peak_B/in', 0):.1f} "
              f"| {r.get('kept_B/in', 0):.1f} |")
    print()
    print("| benchmark | fitted complexity | coefficient (ns) |")
    print("|---|---|---:|")
    for name, r in fits:
        print(f"| {name} | {r.get('big_o', '?')} | {r.get('real_coefficient', 0):.3g} |")


if __name__ == "__main__":
    main(sys.argv[1])
