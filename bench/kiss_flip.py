#!/usr/bin/env python3
"""Helpers of bench/equiv.sh, apart from vorlisk.

flip IN OUT: copies the KISS2 table IN to OUT with the first specified
output of its middle row flipped, in every row of that row's transition
(same present state, next state and outputs: the rows of one transition
may overlap), and prints "line L" (nothing when no row has a specified
output).

replay A B WITNESS: replays the witness vorlisk printed (its step lines
"k: inputs design other") on the tables A and B and prints three words: the
number of steps, the length of a shortest input sequence after which A and
B differ (a breadth-first search over the pairs of states of the two
tables, under one vector where each pair of their rows meets),
and "yes" when the outputs the tables give along the witness differ at its
last step and at no step before, "no" otherwise.
"""
import sys
from collections import deque


def read(path):
    table = {"rows": [], "reset": None, "inputs": 0}
    for line in open(path):
        line = line.split("#")[0].split()
        if not line:
            continue
        if line[0] == ".i":
            table["inputs"] = int(line[1])
        elif line[0] == ".r":
            table["reset"] = line[1]
        elif not line[0].startswith("."):
            if table["inputs"] == 0:
                line = [""] + line
            table["rows"].append(line)
            if table["reset"] is None:
                table["reset"] = line[1]
    return table


def react(table, state, vector):
    for cube, present, nxt, *out in table["rows"]:
        if present not in (state, "*"):
            continue
        if all(c == "-" or c == v for c, v in zip(cube, vector)):
            return nxt, out[0] if out else ""
    return None, None


def differ(a, b):
    return any(x != "-" and y != "-" and x != y for x, y in zip(a, b))


def meet(x, y):
    """The cube where cubes x and y meet; None when they do not."""
    out = []
    for c, d in zip(x, y):
        if c != "-" and d != "-" and c != d:
            return None
        out.append(c if c != "-" else d)
    return "".join(out)


def shortest(a, b):
    start = (a["reset"], b["reset"])
    seen = {start: 0}
    queue = deque([start])
    while queue:
        p, q = queue.popleft()
        # The input values met by a row of each table, one vector each.
        for ra in a["rows"]:
            if ra[1] not in (p, "*"):
                continue
            for rb in b["rows"]:
                if rb[1] not in (q, "*"):
                    continue
                cube = meet(ra[0], rb[0])
                if cube is None:
                    continue
                v = cube.replace("-", "0")
                np, oa = react(a, p, v)
                nq, ob = react(b, q, v)
                if oa is None or ob is None:
                    continue
                if differ(oa, ob):
                    return seen[(p, q)] + 1
                if (np, nq) not in seen and "*" not in (np, nq):
                    seen[(np, nq)] = seen[(p, q)] + 1
                    queue.append((np, nq))
    return 0


def main():
    if sys.argv[1] == "flip":
        lines = open(sys.argv[2]).read().split("\n")
        rows = [k for k, l in enumerate(lines) if l and not l.startswith(".") and any(c in "01" for c in l.split()[-1])]
        if rows:
            k = rows[len(rows) // 2]
            chosen = lines[k].split()
            out = chosen[-1]
            at = next(i for i, c in enumerate(out) if c in "01")
            flipped = out[:at] + ("1" if out[at] == "0" else "0") + out[at + 1:]
            for j in rows:
                words = lines[j].split()
                if words[-3:] == chosen[-3:]:
                    lines[j] = " ".join(words[:-1] + [flipped])
            print("line %d" % (k + 1))
        open(sys.argv[3], "w").write("\n".join(lines))
        return
    a, b = read(sys.argv[2]), read(sys.argv[3])
    steps = [l.split()[1] if len(l.split()) == 4 else "" for l in open(sys.argv[4]) if l[0].isdigit()]
    p, q = a["reset"], b["reset"]
    good = bool(steps)
    for k, v in enumerate(steps):
        p, oa = react(a, p, v)
        q, ob = react(b, q, v)
        if oa is None or ob is None or differ(oa, ob) != (k == len(steps) - 1):
            good = False
            break
    print(len(steps), shortest(a, b), "yes" if good else "no")


main()
