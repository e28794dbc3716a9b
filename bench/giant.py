#!/usr/bin/env python3
"""Measures vorlisk on circuits whose first state is a giant, and prints
Markdown tables.

    bench/giant.py [-b VORLISK] [-s SECONDS] [-n STATES] [CIRCUIT.blif ...]

Without circuits: the circuits bench/giant_circuits.py writes (mult32, key64,
mulin24) and s5378 from shared/real-blif beside the checkout. Every run reads
its circuit with -full, in a folder of its own, standard error on the null
device.

- Progress on a terminal: `-kiss -max-seconds S` with standard output on a
  pseudo-terminal. The time from the start of the process to the first line
  of progress inside a state (`STATE n: ...`), the longest wait between two
  of them, and the number of lines.
- Budget of time: `-max-seconds S` with `-kiss` (the compact machine) and with
  `-doc -oc -tessel` (class by class): the wall-clock time of the whole run,
  whether every file is whole (the KISS2 file parsed row by row against its
  head, the designed files present and ended as their writers end them), the
  CUT line, the peak memory.
- Budget of states: `-kiss -max-states N` on s5378: the same figures.
"""
import argparse
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
LIVE = re.compile(rb"STATE \d+: \d+ TRANSITIONS")
CUT = re.compile(r"CUT: [^\n]*")


def default_circuits(folder):
    subprocess.run([sys.executable, os.path.join(TOP, "bench", "giant_circuits.py"), folder], check=True)
    circuits = [os.path.join(folder, n + ".blif") for n in ("mult32", "key64", "mulin24")]
    for candidate in (os.path.join(TOP, "..", "shared", "real-blif", "s5378.blif"),
                      os.path.join(TOP, "..", "..", "shared", "real-blif", "s5378.blif")):
        if os.path.isfile(candidate):
            circuits.append(candidate)
            break
    return circuits


def workdir(circuit):
    work = tempfile.mkdtemp(prefix="vorlisk-giant-")
    name = os.path.basename(circuit)[:-len(".blif")]
    shutil.copy(circuit, os.path.join(work, name + ".blif"))
    return work, name


def on_terminal(vorlisk, circuit, seconds):
    """First live line, longest gap and count of the live lines of a run on
    a pseudo-terminal."""
    work, name = workdir(circuit)
    start = time.monotonic()
    pid, master = pty.fork()
    if pid == 0:
        os.chdir(work)
        null = os.open(os.devnull, os.O_WRONLY)
        os.dup2(null, 2)
        os.execv(vorlisk, [vorlisk, name, "-full", "-kiss", "-max-seconds", str(seconds)])
    stamps = []
    pending = b""
    while True:
        ready, _, _ = select.select([master], [], [], 0.05)
        if not ready:
            continue
        try:
            data = os.read(master, 65536)
        except OSError:
            break
        if not data:
            break
        now = time.monotonic() - start
        pending += data
        last = 0
        for match in LIVE.finditer(pending):
            stamps.append(now)
            last = match.end()
        pending = pending[last:][-64:]
    os.waitpid(pid, 0)
    shutil.rmtree(work)
    if not stamps:
        return None, None, 0
    gap = max(b - a for a, b in zip(stamps, stamps[1:])) if len(stamps) > 1 else 0.0
    return stamps[0], gap, len(stamps)


def kiss_whole(path):
    """Whether the KISS2 file is whole: its head, then as many rows as .p
    says, each as wide as .i and .o say, then .e."""
    try:
        with open(path) as f:
            lines = f.read().split("\n")
    except OSError:
        return False
    head = {}
    rows = 0
    k = 0
    while k < len(lines) and (lines[k].startswith("#") or lines[k].startswith(".")):
        if lines[k] == ".e":
            break
        if lines[k].startswith("."):
            key, _, value = lines[k].partition(" ")
            head[key] = value
        k += 1
    try:
        inputs, outputs, declared = int(head[".i"]), int(head[".o"]), int(head[".p"])
    except (KeyError, ValueError):
        return False
    while k < len(lines) and lines[k] != ".e":
        fields = lines[k].split(" ")
        if len(fields) != (4 if outputs else 3) - (0 if inputs else 1):
            return False
        if inputs and len(fields[0]) != inputs:
            return False
        rows += 1
        k += 1
    return k < len(lines) and lines[k] == ".e" and lines[k + 1:] == [""] and rows == declared


def designed_whole(work, name):
    """Whether the three designed files are there, each ended as its writer
    ends it (a file takes its name only once whole)."""
    ends = {".doc": "\n", ".oc": "endmodule:\n", ".tsl": "\n"}
    for ext, end in ends.items():
        path = os.path.join(work, name + ext)
        if not os.path.isfile(path) or os.path.getsize(path) < len(end):
            return False
        with open(path, "rb") as f:
            f.seek(os.path.getsize(path) - len(end))
            if f.read().decode() != end:
                return False
    return True


def budget_run(vorlisk, circuit, options):
    """Wall-clock time, whether the files are whole, the CUT line and the
    peak memory (MiB) of one run."""
    work, name = workdir(circuit)
    # The peak memory as /usr/bin/time reads it from the kernel for the run alone.
    timing = os.path.join(work, "time")
    start = time.monotonic()
    with open(os.path.join(work, "out"), "wb") as out, open(os.devnull, "wb") as null:
        status = subprocess.call(["/usr/bin/time", "-o", timing, "-f", "%M", vorlisk, name, "-full"] + options,
                                 cwd=work, stdout=out, stderr=null)
    wall = time.monotonic() - start
    with open(timing) as f:
        peak = int(f.read().split()[-1]) / 1024
    with open(os.path.join(work, "out"), errors="replace") as f:
        text = f.read()
    cut = CUT.search(text)
    whole = True
    if "-kiss" in options:
        whole = kiss_whole(os.path.join(work, name + ".kiss2"))
        with open(os.path.join(work, name + ".kiss2")) as f:
            marked = "# explored in part:" in f.readline() + f.readline()
    else:
        whole = designed_whole(work, name)
        marked = None
    shutil.rmtree(work)
    return wall, whole and status == 0, cut.group(0) if cut else "-", marked, peak


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("-b", default=os.path.join(TOP, "build", "src", "driver", "vorlisk"))
    parser.add_argument("-s", type=int, default=10, help="the budget of time (seconds)")
    parser.add_argument("-n", type=int, default=100000, help="the budget of states of the s5378 run")
    parser.add_argument("circuits", nargs="*")
    args = parser.parse_args()
    vorlisk = os.path.realpath(args.b)
    folder = tempfile.mkdtemp(prefix="vorlisk-giants-")
    circuits = args.circuits or default_circuits(folder)

    print("| circuit | first live line (s) | longest wait between lines (s) | lines |")
    print("|---|---:|---:|---:|")
    for circuit in circuits:
        first, gap, count = on_terminal(vorlisk, circuit, args.s)
        name = os.path.basename(circuit)[:-5]
        print("| %s | %s | %s | %d |" % (name, "-" if first is None else "%.2f" % first,
                                          "-" if gap is None else "%.2f" % gap, count))
    print()
    print("| circuit | options | wall (s) | files whole | first state marked | cut | peak (MiB) |")
    print("|---|---|---:|---|---|---|---:|")
    runs = [(c, ["-kiss", "-max-seconds", str(args.s)]) for c in circuits]
    runs += [(c, ["-doc", "-oc", "-tessel", "-max-seconds", str(args.s)]) for c in circuits]
    runs += [(c, ["-kiss", "-max-states", str(args.n)]) for c in circuits if os.path.basename(c) == "s5378.blif"]
    for circuit, options in runs:
        wall, whole, cut, marked, peak = budget_run(vorlisk, circuit, options)
        name = os.path.basename(circuit)[:-5]
        print("| %s | `%s` | %.2f | %s | %s | %s | %.0f |" % (
            name, " ".join(["-full"] + options), wall, "yes" if whole else "NO",
            "-" if marked is None else ("yes" if marked else "no"), cut, peak))
    shutil.rmtree(folder)


if __name__ == "__main__":
    main()
