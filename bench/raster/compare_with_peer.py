#!/usr/bin/env python3
"""Runs the outside peer tool and RasterPeerCases in turn on one core and prints the table of
fill-rate ratios (ours / peer), each cell the median over the rounds.

The machines are shared and noisy: only ratios from one run of this script mean anything. To
weigh a change, give the unchanged build too (OURS before, OTHER after): every round runs all
of them in turn, and a last table shows OTHER / OURS per cell.

--spans NAME draws ours with those spans (RasterPeerCases -i: best, portable, avx2, avx512,
generic); --no-peer leaves the peer out (OURS against OTHER only, say for a change in the spans).

usage: compare_with_peer.py PEER OURS [OTHER] [--rounds N] [--core C] [--spans NAME] [--no-peer]
                            [options for all]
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


def table(title, modes, sizes, cell):
    print(f"\n{title}")
    print("| case | " + " | ".join(f"{s} px" for s in sizes) + " |")
    print("|---|" + "---:|" * len(sizes))
    for m in modes:
        print(f"| {m} | " + " | ".join(cell(m, s) for s in sizes) + " |")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("peer")
    p.add_argument("ours")
    p.add_argument("other", nargs="?")
    p.add_argument("--rounds", type=int, default=5)
    p.add_argument("--core", type=int, default=2)
    p.add_argument("--spans")
    p.add_argument("--no-peer", action="store_true")
    args, extra = p.parse_known_args()
    ours_extra = extra + (["-i", args.spans] if args.spans else [])

    env = dict(os.environ, LP_NUM_THREADS="0")
    pin = ["taskset", "-c", str(args.core)]
    programs = [] if args.no_peer else [("peer", args.peer)]
    programs.append(("ours", args.ours))
    if args.other:
        programs.append(("other", args.other))
    rates = {name: {} for name, _ in programs}
    for r in range(args.rounds):
        for name, exe in programs:
            options = extra if name == "peer" else ours_extra
            for cell, value in run(pin + [exe] + options, env).items():
                rates[name].setdefault(cell, []).append(value)
        print(f"round {r + 1} of {args.rounds} done", file=sys.stderr)

    first = rates[programs[0][0]]
    modes = list(dict.fromkeys(m for m, _ in first))
    sizes = list(dict.fromkeys(s for _, s in first))

    def median(name, m, s):
        return statistics.median(rates[name].get((m, s), [0.0]))

    def ratio(name):
        def cell(m, s):
            a, b = median(name, m, s), median("peer", m, s)
            return f"{a / b:.2f} ({a:.0f}/{b:.0f})"

        return cell

    if not args.no_peer:
        table(f"{args.ours} / peer", modes, sizes, ratio("ours"))
        if args.other:
            table(f"{args.other} / peer", modes, sizes, ratio("other"))
    if args.other:
        table(f"{args.other} / {args.ours}", modes, sizes,
              lambda m, s: f"{median('other', m, s) / max(median('ours', m, s), 1e-9):.2f}")


if __name__ == "__main__":
    main()
