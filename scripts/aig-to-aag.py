#!/usr/bin/env python3
"""Writes an AIGER file of the binary form (.aig) in the ASCII form (.aag).

usage: scripts/aig-to-aag.py IN.aig OUT.aag

The header, the latch, output and property lines are kept as they are (the
latch lines gain their current literal), the inputs are listed, the AND gates
are decoded from their deltas, and the symbol table and the comments are
copied byte for byte: the ASCII file holds the same graph with the same names.
"""
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[2])
    data = open(sys.argv[1], "rb").read()
    end = data.index(b"\n")
    header = data[:end].split()
    if header[0] != b"aig":
        sys.exit("%s: not the binary form (no \"aig\" header)" % sys.argv[1])
    numbers = [int(n) for n in header[1:]] + [0] * (10 - len(header))
    _, inputs, latches, outputs, ands, bad, constraints, justice, fairness = numbers
    pos = end + 1

    def line():
        nonlocal pos
        stop = data.index(b"\n", pos)
        text = data[pos:stop]
        pos = stop + 1
        return text

    out = [b"aag " + b" ".join(header[1:])]
    out += [b"%d" % (2 * (k + 1)) for k in range(inputs)]
    for k in range(latches):
        out.append(b"%d " % (2 * (inputs + k + 1)) + line())
    out += [line() for _ in range(outputs + bad + constraints)]
    sizes = [line() for _ in range(justice)]
    out += sizes
    out += [line() for _ in range(sum(int(s) for s in sizes) + fairness)]

    def delta():
        nonlocal pos
        x, shift = 0, 0
        while True:
            byte = data[pos]
            pos += 1
            x |= (byte & 0x7F) << shift
            if byte & 0x80 == 0:
                return x
            shift += 7

    for k in range(ands):
        lhs = 2 * (inputs + latches + k + 1)
        rhs0 = lhs - delta()
        rhs1 = rhs0 - delta()
        out.append(b"%d %d %d" % (lhs, rhs0, rhs1))
    with open(sys.argv[2], "wb") as f:
        f.write(b"\n".join(out) + b"\n" + data[pos:])


if __name__ == "__main__":
    main()
