#!/usr/bin/env python3
"""Checks `vorlisk -controllers` on the designs against ground-truth.tsv.

For each design it runs `vorlisk FILE -full -controllers [-reset NAME=VALUE]`
(the reset of the ground truth's `start` column) in a scratch folder, reads the
report NAME.controllers, and checks that every controller of the ground truth
has all its latches in one controller group with the designer's number of
reachable states (and of minimal states, where the ground truth gives them);
over all designs, that at least 95 % of the latches called controller are
designer state bits. It prints one line per design and ends with
`N passed, N failed`.

usage: check-controllers.py [-b VORLISK] [-k] [DESIGN ...]
  -k  keep the scratch folder and print its name
"""
import csv
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DESIGNS = os.path.dirname(HERE)


def read_truth():
    rows = {}
    with open(os.path.join(DESIGNS, "ground-truth.tsv"), newline="") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            rows.setdefault(row["design"], []).append(row)
    return rows


def read_report(path):
    groups = []
    with open(path) as f:
        for line in f:
            if line.startswith("#"):
                continue
            number, kind, reachable, latches = line.rstrip("\n").split("\t")
            groups.append((int(number), kind, reachable, latches.split(" ") if latches else []))
    return groups


def main(argv):
    vorlisk = os.path.join(DESIGNS, "..", "..", "build", "src", "driver", "vorlisk")
    keep = False
    names = []
    i = 0
    while i < len(argv):
        if argv[i] == "-b":
            vorlisk = argv[i + 1]
            i += 2
        elif argv[i] == "-k":
            keep = True
            i += 1
        else:
            names.append(argv[i])
            i += 1
    vorlisk = os.path.abspath(vorlisk)
    truth = read_truth()
    scratch = tempfile.mkdtemp(prefix="controllers-")
    passed = failed = 0
    called = designer = 0
    for design in names or sorted(truth):
        rows = truth[design]
        blif = os.path.join(DESIGNS, rows[0]["file"])
        shutil.copy(blif, os.path.join(scratch, design + ".blif"))
        start = rows[0]["start"]
        options = ["-full", "-controllers", "-minimize"]
        m = re.match(r"reset (\S+)", start)
        if m:
            options += ["-reset", m.group(1)]
        run = subprocess.run([vorlisk, os.path.join(scratch, design)] + options,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=600)
        problems = []
        note = ""
        if run.returncode == 1 and "does not reset the latch" in run.stderr:
            # Some latches have no reset (a memory, a block with initial
            # values): the run starts from the file's initial values.
            note = "  (from the initial values: %s)" % run.stderr.strip().splitlines()[-1]
            options = options[:-2]
            run = subprocess.run([vorlisk, os.path.join(scratch, design)] + options,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=600)
        if run.returncode != 0:
            problems.append("status %d" % run.returncode)
        report = os.path.join(scratch, design + ".controllers")
        groups = read_report(report) if os.path.exists(report) else []
        state_bits = set()
        for row in rows:
            if row["kind"] != "controller":
                continue
            latches = row["latches"].split(",")
            state_bits.update(latches)
            found = [g for g in groups if g[1] == "controller" and set(latches) <= set(g[3])]
            if not found:
                problems.append("controller %s not found" % row["controller"])
                continue
            number = found[0][0]
            if row["reachable"] and found[0][2] != row["reachable"]:
                problems.append("controller %s: %s states, not %s" % (row["controller"], found[0][2], row["reachable"]))
            if row["minimal"]:
                kiss = None
                minimal = re.search(r"^%d\s+controller\s+\S+\s+\S+\s+\S+\s+(\S+)" % number, run.stdout, re.M)
                if not minimal or minimal.group(1) != row["minimal"]:
                    problems.append("controller %s: minimal %s, not %s"
                                    % (row["controller"], minimal.group(1) if minimal else "-", row["minimal"]))
        for g in groups:
            if g[1] == "controller":
                called += len(g[3])
                designer += len([l for l in g[3] if l in state_bits])
        wrong = [l for g in groups if g[1] == "controller" for l in g[3] if l not in state_bits]
        line = "%-18s %s" % (design, "ok" if not problems else "; ".join(problems)) + note
        if wrong:
            line += "  (not state bits: %s)" % " ".join(wrong)
        print(line)
        if problems:
            failed += 1
        else:
            passed += 1
    precision = designer / called if called else 1.0
    print("precision: %d of %d latches called controller are state bits (%.1f %%)" % (designer, called, 100 * precision))
    if precision < 0.95:
        failed += 1
        print("precision below 95 %")
    if keep:
        print("scratch folder: " + scratch)
    else:
        shutil.rmtree(scratch)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
