#!/usr/bin/env python3
"""Checks tests/designs/ground-truth.tsv against the BLIF files it describes.

For each design: every latch of the BLIF is in exactly one row, every name of a row is a
latch, kinds and controller ids are well formed. Then, unless --structure is given, the
counts of the column "reachable" are recomputed with blifsim.py: by an exhaustive search
for the designs checked "exhaustive", by two random walks for the others, whose counts are
the values the walks reach (400000 cycles with a reset cycle of probability 1e-5, long
enough to leave a long initialisation, and 200000 cycles with resets of probability 1e-3,
to leave a state that only a reset ends; seed 1).

Usage: tools/check-ground-truth.py [--structure] [-j N] [DESIGN ...]
"""

import argparse
import multiprocessing
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import blifsim  # noqa: E402

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
KINDS = {"controller", "counter", "shift register", "loaded word", "constant-or-unused",
         "other data path"}
COLUMNS = ["design", "file", "controller", "kind", "latches", "reachable", "minimal",
           "start", "checked_by", "notes"]
WALKS = [(400000, 1e-5), (200000, 1e-3)]   # (cycles, probability of a reset cycle)


def read_table(path):
    with open(path) as f:
        lines = [l.rstrip("\n") for l in f if l.strip()]
    header = lines[0].split("\t")
    if header != COLUMNS:
        sys.exit("check-ground-truth: header is %s" % header)
    rows = []
    for n, line in enumerate(lines[1:], 2):
        cells = line.split("\t")
        if len(cells) != len(COLUMNS):
            sys.exit("check-ground-truth: line %d has %d columns" % (n, len(cells)))
        rows.append(dict(zip(COLUMNS, cells)))
    return rows


def check_design(args):
    name, rows, structure_only = args
    problems = []
    c = blifsim.Circuit(os.path.join(HERE, rows[0]["file"]))
    index = {q: j for j, q in enumerate(c.latch_names)}
    groups = []
    listed = []
    for r in rows:
        if r["kind"] not in KINDS:
            problems.append("unknown kind %r" % r["kind"])
        if (r["kind"] == "controller") != (r["controller"] != "-"):
            problems.append("row %s: controller id and kind disagree" % r["latches"][:40])
        names = r["latches"].split(",")
        for q in names:
            if q not in index:
                problems.append("%s is no latch of %s" % (q, r["file"]))
        listed += names
        groups.append([index[q] for q in names if q in index])
    missing = sorted(set(c.latch_names) - set(listed))
    twice = sorted({q for q in listed if listed.count(q) > 1})
    if missing:
        problems.append("latches in no row: " + " ".join(missing))
    if twice:
        problems.append("latches in two rows: " + " ".join(twice))
    if problems or structure_only:
        return name, problems, None

    start = rows[0]["start"]
    reset = None
    if start.startswith("reset "):
        input_name, _, value = start[len("reset "):].partition("=")
        reset = (c.free_inputs.index(input_name), int(value))
    how = rows[0]["checked_by"]
    if how == "exhaustive":
        if reset:
            first = set(c.successors(c.init, {reset[0]: reset[1]}))
        else:
            first = {c.init}
        seen = set(first)
        frontier = list(first)
        while frontier:
            new = []
            for s in frontier:
                for t in c.successors(s):
                    if t not in seen:
                        seen.add(t)
                        new.append(t)
            frontier = new
        values = [{blifsim.project(s, g) for s in seen} for g in groups]
        whole = len(seen)
    else:
        values = [set() for _ in groups]
        for cycles, rate in WALKS:
            rng = random.Random(1)
            ins = [rng.getrandbits(1) for _ in c.free_inputs]
            if reset:
                ins[reset[0]] = reset[1]
            state, _ = c.step_one(c.init, ins)
            for _ in range(cycles):
                for k, g in enumerate(groups):
                    values[k].add(blifsim.project(state, g))
                ins = [rng.getrandbits(1) for _ in c.free_inputs]
                if reset:
                    ins[reset[0]] = reset[1] if rng.random() < rate else 1 - reset[1]
                state, _ = c.step_one(state, ins)
        whole = None
    for r, v in zip(rows, values):
        if r["reachable"] and int(r["reachable"]) != len(v):
            problems.append("%s: %s values, table says %s" % (
                r["latches"].split(",")[0], len(v), r["reachable"]))
    return name, problems, whole


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("designs", nargs="*")
    ap.add_argument("--structure", action="store_true", help="check the rows against the BLIF only")
    ap.add_argument("-j", type=int, default=min(8, os.cpu_count() or 1))
    args = ap.parse_args()
    rows = read_table(os.path.join(HERE, "ground-truth.tsv"))
    by_design = {}
    for r in rows:
        by_design.setdefault(r["design"], []).append(r)
    names = args.designs or list(by_design)
    for n in names:
        if n not in by_design:
            sys.exit("check-ground-truth: no design %s" % n)
    jobs = [(n, by_design[n], args.structure) for n in names]
    with multiprocessing.Pool(max(1, args.j)) as pool:
        results = pool.map(check_design, jobs, chunksize=1)
    failed = 0
    for name, problems, whole in results:
        if problems:
            failed += 1
            print("%s: FAILED" % name)
            for p in problems:
                print("  " + p)
        else:
            extra = "" if whole is None else " (%d states reachable from the start)" % whole
            print("%s: ok%s" % (name, extra))
    print("%d passed, %d failed" % (len(results) - failed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
