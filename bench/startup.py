#!/usr/bin/env python3
"""Measures the CPU time (user + system) of short runs of vorlisk, where the
start of the process weighs most, and prints a Markdown table.

    bench/startup.py [-r ROUNDS] [-b VORLISK] [-a OTHER] [CIRCUIT.blif ...]

Each circuit runs with -doc -oc -tessel, standard output and standard error
on the null device, in a folder of its own. The first rows are a process that
does nothing (/bin/true) and `vorlisk -v`: the floor under every run. With
-a, every run of the binary is paired with a run of OTHER (another build),
the order of the two alternating from one round to the next, and the table
adds OTHER's median and the median of the ratios pair by pair: on a machine
whose speed drifts, only paired runs compare two builds. Each process's time
is the kernel's accounting of it once it has ended (wait4).

Without circuits: examples/toggle, and tbk, s1488, s382 and s344 from the
benchmark folder ($VORLISK_BENCHMARKS, or shared/benchmarks beside the
checkout).
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile

TOP = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))


def benchmark_folder():
    folder = os.environ.get("VORLISK_BENCHMARKS")
    if folder:
        return folder
    for candidate in (os.path.join(TOP, "..", "shared", "benchmarks"),
                      os.path.join(TOP, "..", "..", "shared", "benchmarks")):
        if os.path.isdir(candidate):
            return candidate
    return ""


def default_circuits():
    circuits = [os.path.join(TOP, "examples", "toggle.blif")]
    folder = benchmark_folder()
    for sub, name in (("mcnc", "tbk"), ("iscas89", "s1488"), ("iscas89", "s382"), ("iscas89", "s344")):
        path = os.path.join(folder, sub, name + ".blif")
        if folder and os.path.isfile(path):
            circuits.append(path)
    return circuits


def cpu_ms(argv):
    """CPU milliseconds (user + system) of one run of argv in the current
    folder. The child is spawned, not forked from this interpreter, so that
    none of the copying of a fork is counted in its time."""
    null = os.open(os.devnull, os.O_RDWR)
    try:
        pid = os.posix_spawn(argv[0], argv, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, null, 0), (os.POSIX_SPAWN_DUP2, null, 1),
                                           (os.POSIX_SPAWN_DUP2, null, 2)])
    finally:
        os.close(null)
    _, _, usage = os.wait4(pid, 0)
    return (usage.ru_utime + usage.ru_stime) * 1000.0


def measure(label, commands, rounds):
    """Median CPU time of each command, and the median ratio of the first
    over the second pair by pair when there are two; one warm-up round."""
    times = [[] for _ in commands]
    ratios = []
    for r in range(rounds + 1):
        order = list(range(len(commands)))
        if r % 2 == 1:
            order.reverse()
        this_round = [0.0] * len(commands)
        for k in order:
            this_round[k] = cpu_ms(commands[k])
        if r == 0:
            continue
        for k, t in enumerate(this_round):
            times[k].append(t)
        if len(commands) == 2 and this_round[1] > 0:
            ratios.append(this_round[0] / this_round[1])
    cells = [label] + [f"{statistics.median(t):.1f}" for t in times]
    if len(commands) == 2:
        cells.append(f"{statistics.median(ratios):.2f}" if ratios else "-")
    print("| " + " | ".join(cells) + " |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-r", type=int, default=11, help="counted rounds (default 11)")
    parser.add_argument("-b", default=os.path.join(TOP, "build", "src", "driver", "vorlisk"), help="the binary")
    parser.add_argument("-a", help="another binary, run in pairs with the first")
    parser.add_argument("circuits", nargs="*")
    args = parser.parse_args()
    binaries = [os.path.realpath(args.b)] + ([os.path.realpath(args.a)] if args.a else [])
    circuits = args.circuits or default_circuits()

    header = ["run", "CPU (ms)"]
    if args.a:
        header += ["other binary's CPU (ms)", "ratio"]
    print("| " + " | ".join(header) + " |")
    print("|---|" + "---:|" * (len(header) - 1))
    circuits = [os.path.realpath(c) for c in circuits]
    with tempfile.TemporaryDirectory() as folder:
        os.chdir(folder)
        true = shutil.which("true") or "/bin/true"
        measure("a process that does nothing", [[true] for _ in binaries], args.r)
        measure("`vorlisk -v`", [[b, "-v"] for b in binaries], args.r)
        for circuit in circuits:
            name = os.path.basename(circuit)
            if name.endswith(".blif"):
                name = name[: -len(".blif")]
            shutil.copy(circuit, name + ".blif")
            measure(name, [[b, name, "-doc", "-oc", "-tessel"] for b in binaries], args.r)
        os.chdir(TOP)
    return 0


if __name__ == "__main__":
    sys.exit(main())
