#!/usr/bin/env python3
"""Whether two KISS2 files describe the same machine.

usage: bench/kiss_compare.py [-p] A.kiss2 B.kiss2

Runs both machines in lockstep from their start states on every vector of
the inputs of either (at most 16 in all, matched by name; an input that one
machine lacks does not matter to it), pairing the states reached: in each
pair, each state has one successor and one output value under each vector
(the rows of a transition may overlap), both emit the same values on the
outputs both have, and a state of either machine is paired with one state of
the other. With -p, the inputs and outputs are matched by position instead
(the names of the first file are given to the columns of the second).
Prints one line, "same machine, N states" (N states paired; with the
outputs that one machine has and the other lacks, when there are), or the
first difference, and ends with status 0 or 1.
"""
import sys


def read_kiss(path):
    inputs, outputs, start, rows = [], [], None, {}
    for line in open(path, encoding="utf-8", errors="surrogateescape"):
        words = line.split()
        if not words or words[0].startswith("#"):
            continue
        if words[0] == ".ilb":
            inputs = words[1:]
        elif words[0] == ".ob":
            outputs = words[1:]
        elif words[0] == ".r":
            start = words[1]
        elif not words[0].startswith("."):
            if not inputs:
                words = [""] + words
            if len(words) == 3:
                words.append("")
            cube, state, nxt, out = words
            mask = value = 0
            for k, c in enumerate(cube):
                if c != "-":
                    mask |= 1 << k
                    value |= (c == "1") << k
            rows.setdefault(state, []).append((mask, value, nxt, out))
    return inputs, outputs, start, rows


def main():
    args = sys.argv[1:]
    by_position = args[:1] == ["-p"]
    if by_position:
        args = args[1:]
    if len(args) != 2:
        sys.exit(__doc__.strip().splitlines()[2])
    a, b = read_kiss(args[0]), read_kiss(args[1])
    if by_position and len(a[0]) != len(b[0]):
        print("not compared: %d inputs and %d inputs by position" % (len(a[0]), len(b[0])))
        return 2
    if by_position:
        def renamed(names, other):
            return [other[k] if k < len(other) else "%s (column %d)" % (n, k) for k, n in enumerate(names)]
        b = (renamed(b[0], a[0]), renamed(b[1], a[1]), b[2], b[3])
    names = list(dict.fromkeys(a[0] + b[0]))
    if len(names) > 16:
        print("not compared: more than 16 inputs")
        return 2
    common = [o for o in a[1] if o in b[1]]
    only = [o for o in a[1] + b[1] if o not in common]
    pick_a = [a[1].index(o) for o in common]
    pick_b = [b[1].index(o) for o in common]

    def vector_of(machine, full):
        return sum(((full >> names.index(n)) & 1) << k for k, n in enumerate(machine[0]))

    def react(machine, state, vector):
        return list(dict.fromkeys((n, o) for m, v, n, o in machine[3].get(state, []) if vector & m == v))

    pair_of_a, pair_of_b = {a[2]: b[2]}, {b[2]: a[2]}
    queue = [(a[2], b[2])]
    seen = {a[2]}
    while queue:
        sa, sb = queue.pop()
        for full in range(1 << len(names)):
            ra, rb = react(a, sa, vector_of(a, full)), react(b, sb, vector_of(b, full))
            if len(ra) != 1 or len(rb) != 1:
                print("differs: state %s / %s under vector %d: %d and %d reactions" % (sa, sb, full, len(ra), len(rb)))
                return 1
            (na, oa), (nb, ob) = ra[0], rb[0]
            if [oa[k] for k in pick_a] != [ob[k] for k in pick_b]:
                print("differs: state %s / %s under vector %d: outputs %s and %s" % (sa, sb, full, oa, ob))
                return 1
            if pair_of_a.setdefault(na, nb) != nb or pair_of_b.setdefault(nb, na) != na:
                print("differs: state %s / %s under vector %d: successors %s and %s paired otherwise" % (sa, sb, full, na, nb))
                return 1
            if na not in seen:
                seen.add(na)
                queue.append((na, nb))
    print("same machine, %d states" % len(pair_of_a) + (" (outputs of one machine only: %s)" % " ".join(only) if only else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
