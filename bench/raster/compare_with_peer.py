#!/usr/bin/env python3
"""Runs the outside peer tool and RasterPeerCases in turn on one core and prints the table of
fill-rate ratios (ours / peer), each cell the median over the rounds.

The machines are shared and noisy: only ratios from one run of this script mean anything.

usage: compare_with_peer.py PEER OURS [--rounds N] [--core C] [extra options for both]
"""
import argparse
import os
import statistics
import subprocess
import sys


def run(cmd, env):
    out = subprocess.run(cmd, env=env, check=True, capture_output=True, text=True).stdout
    cells = {}
    for line in out.splitlines():
        if line.startswith("#") or "mpix_s=" not in line:
            continue
        fields = dict(item.split("=", 1) for item in line.split())
        cells[(fields["mode"], fields["size"])] = float(fields["mpix_s"])
    return cells


def main():
    p = argparse.ArgumentParser()
    p.add_argument("peer")
    p.add_argument("ours")
    p.add_argument("--rounds", type=int, default=5)
    p.add_argument("--core", type=int, default=2)
    args, extra = p.parse_known_args()

    env = dict(os.environ, LP_NUM_THREADS="0")
    pin = ["taskset", "-c", str(args.core)]
    peer, ours = {}, {}
    for r in range(args.rounds):
        for name, exe, store in (("peer", args.peer, peer), ("ours", args.ours, ours)):
            for cell, value in run(pin + [exe] + extra, env).items():
                store.setdefault(cell, []).append(value)
        print(f"round {r + 1} of {args.rounds} done", file=sys.stderr)

    modes = list(dict.fromkeys(m for m, _ in peer))
    sizes = list(dict.fromkeys(s for _, s in peer))
    print("| case | " + " | ".join(f"{s} px" for s in sizes) + " |")
    print("|---|" + "---:|" * len(sizes))
    for m in modes:
        row = []
        for s in sizes:
            a = statistics.median(ours.get((m, s), [0.0]))
            b = statistics.median(peer[(m, s)])
            row.append(f"{a / b:.2f} ({a:.0f}/{b:.0f})")
        print(f"| {m} | " + " | ".join(row) + " |")


if __name__ == "__main__":
    main()
