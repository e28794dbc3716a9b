#!/usr/bin/env python3
"""Writes circuits whose first state is a giant: millions of successors, or an
analysis that runs long before it finds a single reaction. Each file is plain
BLIF of the subset (read with or without -full).

    bench/giant_circuits.py FOLDER

- mult32.blif: two 32-bit operand registers loaded from 64 inputs when `ld`
  is 1, and a 64-bit product register fed by their product (an array of
  full adders). The first state has 2^64 + 1 successors.
- key64.blif: a 64-bit key register that, when `en` is 1, takes its own value
  rotated by one and XORed with 64 inputs, and 8 outputs that compare
  neighbouring key bits. The first state has 2^64 + 1 successors.
- mulin24.blif: a 48-bit register that takes the product of two 24-bit
  inputs. Under the first state, the middle bits of that product are
  functions of the 48 inputs whose diagrams grow without end, and the input
  classes of the state are cut from an array of full adders: its analysis
  runs for hours before it hands over a reaction.
"""
import os
import sys


class netlist:
    def __init__(self, name):
        self.name = name
        self.inputs = []
        self.outputs = []
        self.latches = []  # (next, current, init)
        self.covers = []   # (inputs, output, rows)
        self.fresh = 0

    def wire(self, stem):
        self.fresh += 1
        return "%s_%d" % (stem, self.fresh)

    def cover(self, ins, rows, stem="w"):
        out = self.wire(stem)
        self.covers.append((ins, out, rows))
        return out

    def and2(self, a, b):
        return self.cover([a, b], ["11 1"], "and")

    def xor2(self, a, b):
        return self.cover([a, b], ["10 1", "01 1"], "xor")

    def mux(self, s, one, zero):
        return self.cover([s, one, zero], ["11- 1", "0-1 1"], "mux")

    def full_adder(self, a, b, c):
        s = self.cover([a, b, c], ["100 1", "010 1", "001 1", "111 1"], "sum")
        carry = self.cover([a, b, c], ["11- 1", "1-1 1", "-11 1"], "carry")
        return s, carry

    def half_adder(self, a, b):
        return self.xor2(a, b), self.and2(a, b)

    def product(self, a, b):
        """The bits of a * b (lists of signals, least significant first), by an
        array of adders: one row of partial products added at a time."""
        n, m = len(a), len(b)
        bits = []
        row = [self.and2(a[i], b[0]) for i in range(n)]
        bits.append(row[0])
        carry_in = row[1:]
        for j in range(1, m):
            pp = [self.and2(a[i], b[j]) for i in range(n)]
            total = []
            carry = None
            for i in range(n):
                upper = carry_in[i] if i < len(carry_in) else None
                terms = [t for t in (pp[i], upper, carry) if t is not None]
                if len(terms) == 3:
                    s, carry = self.full_adder(*terms)
                elif len(terms) == 2:
                    s, carry = self.half_adder(*terms)
                else:
                    s, carry = terms[0], None
                total.append(s)
            bits.append(total[0])
            carry_in = total[1:] + ([carry] if carry is not None else [])
        bits.extend(carry_in)
        while len(bits) < n + m:
            bits.append(self.cover([], [], "zero"))
        return bits[:n + m]

    def latch(self, next_signal, current, init=0):
        self.latches.append((next_signal, current, init))

    def copy_to(self, source, target):
        self.covers.append(([source], target, ["1 1"]))

    def text(self):
        lines = [".model " + self.name]
        if self.inputs:
            lines.append(".inputs " + " ".join(self.inputs))
        if self.outputs:
            lines.append(".outputs " + " ".join(self.outputs))
        for nxt, cur, init in self.latches:
            lines.append(".latch %s %s %d" % (nxt, cur, init))
        for ins, out, rows in self.covers:
            lines.append(".names " + " ".join(ins + [out]))
            lines.extend(rows)
        lines.append(".end")
        return "\n".join(lines) + "\n"


def mult32():
    c = netlist("mult32")
    x = ["x%d" % i for i in range(32)]
    y = ["y%d" % i for i in range(32)]
    c.inputs = x + y + ["ld"]
    a = ["a%d" % i for i in range(32)]
    b = ["b%d" % i for i in range(32)]
    p = ["p%d" % i for i in range(64)]
    for i in range(32):
        c.latch(c.mux("ld", x[i], a[i]), a[i])
        c.latch(c.mux("ld", y[i], b[i]), b[i])
    for k, bit in enumerate(c.product(a, b)):
        c.latch(bit, p[k])
    c.outputs = ["o%d" % k for k in range(8)]
    for k in range(8):
        c.copy_to(p[56 + k], c.outputs[k])
    return c


def key64():
    c = netlist("key64")
    d = ["d%d" % i for i in range(64)]
    c.inputs = d + ["en"]
    k = ["k%d" % i for i in range(64)]
    for i in range(64):
        mixed = c.xor2(k[(i + 63) % 64], d[i])
        c.latch(c.mux("en", mixed, k[i]), k[i])
    c.outputs = ["z%d" % i for i in range(8)]
    for i in range(8):
        c.covers.append(([k[8 * i], k[8 * i + 1]], c.outputs[i], ["10 1", "01 1"]))
    return c


def mulin24():
    c = netlist("mulin24")
    x = ["x%d" % i for i in range(24)]
    y = ["y%d" % i for i in range(24)]
    c.inputs = x + y
    p = ["p%d" % i for i in range(48)]
    for k, bit in enumerate(c.product(x, y)):
        c.latch(bit, p[k])
    c.outputs = ["top"]
    c.copy_to(p[47], "top")
    return c


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for make in (mult32, key64, mulin24):
        circuit = make()
        with open(os.path.join(folder, circuit.name + ".blif"), "w") as f:
            f.write(circuit.text())


if __name__ == "__main__":
    main()
