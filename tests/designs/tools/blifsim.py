#!/usr/bin/env python3
"""Small simulator of flat BLIF netlists, to check the ground truth of tests/designs.

It reads one flat model (.inputs, .outputs, .names covers, .latch lines as Yosys writes
them), evaluates the covers in bit-parallel form (one bit of a Python integer per lane)
and offers two checks:

  reach   breadth-first search of every state reachable from the initial latch values
          (INIT 2 or 3 read as 0), or from the states left by one cycle with the reset
          input at its active value (--reset NAME=VALUE); every input combination is
          tried in each state (one lane each).
  random  a random walk of a number of cycles, for designs whose state space is too
          large to enumerate: it gives the values a group of latches takes (a lower
          bound of the reachable ones).

--group NAME=REG[,REG...] projects the states on the latches of the named registers
("state" picks state, state_ff_Q, state[0], state[1]_ff_Q, ...: the latches of a register
with an asynchronous reset end in _ff_Q) and prints how many distinct values the group
takes, and the values themselves when they are few.
"""

import argparse
import random
import sys
import time


def read_blif(path):
    lines = []
    with open(path) as f:
        pending = ""
        for raw in f:
            line = raw.split("#", 1)[0].rstrip("\n").rstrip()
            if line.endswith("\\"):
                pending += line[:-1] + " "
                continue
            line = pending + line
            pending = ""
            if line.strip():
                lines.append(line.split())
    inputs, outputs, latches, covers = [], [], [], []
    current = None
    for words in lines:
        key = words[0]
        if key.startswith("."):
            current = None
            if key == ".inputs":
                inputs += words[1:]
            elif key == ".outputs":
                outputs += words[1:]
            elif key == ".latch":
                args = words[1:]
                d, q = args[0], args[1]
                init = 3
                if len(args) in (3, 5):
                    init = int(args[-1])
                control = args[3] if len(args) >= 4 else None
                latches.append((d, q, 1 if init == 1 else 0, control))
            elif key == ".names":
                current = (words[1:-1], words[-1], [])
                covers.append(current)
            elif key in (".model", ".end", ".clock"):
                pass
            else:
                sys.exit("blifsim: unsupported line: " + " ".join(words))
        else:
            if current is None:
                sys.exit("blifsim: cover row outside .names: " + " ".join(words))
            if len(current[0]) == 0:
                current[2].append(("", words[0]))
            else:
                current[2].append((words[0], words[1]))
    return inputs, outputs, latches, covers


class Circuit:
    def __init__(self, path):
        self.inputs, self.outputs, self.latches, covers = read_blif(path)
        clocks = {l[3] for l in self.latches if l[3] not in (None, "NIL")}
        self.latch_names = [l[1] for l in self.latches]
        self.init = 0
        for j, l in enumerate(self.latches):
            if l[2]:
                self.init |= 1 << j
        driver = {c[1]: c for c in covers}
        # Order the covers so that each one follows the covers it reads.
        known = set(self.inputs) | set(self.latch_names)
        order, state = [], {}
        def visit(name):
            if name in known or name in state:
                if state.get(name) == 1:
                    sys.exit("blifsim: combinational cycle through " + name)
                return
            if name not in driver:
                state[name] = 2  # undriven: read as 0
                order.append(("undriven", name))
                return
            state[name] = 1
            stack = [(name, iter(driver[name][0]))]
            while stack:
                n, it = stack[-1]
                nxt = next(it, None)
                if nxt is None:
                    stack.pop()
                    state[n] = 2
                    order.append(("cover", n))
                    continue
                if nxt in known or state.get(nxt) == 2:
                    continue
                if state.get(nxt) == 1:
                    sys.exit("blifsim: combinational cycle through " + nxt)
                if nxt not in driver:
                    state[nxt] = 2
                    order.append(("undriven", nxt))
                    continue
                state[nxt] = 1
                stack.append((nxt, iter(driver[nxt][0])))
        needed = [l[0] for l in self.latches] + self.outputs
        for name in needed:
            visit(name)
        # Inputs of the machine: the declared inputs that some cover or latch reads.
        read = set()
        for c in covers:
            read.update(c[0])
        read.update(l[0] for l in self.latches)
        self.free_inputs = [i for i in self.inputs if i in read and i not in clocks]
        self.clocks = sorted(clocks)
        self.code = self._compile(order, driver)

    def _compile(self, order, driver):
        ident = {}
        def v(name):
            if name not in ident:
                ident[name] = "v%d" % len(ident)
            return ident[name]
        body = []
        for j, q in enumerate(self.latch_names):
            body.append("    %s = S[%d]" % (v(q), j))
        for i, name in enumerate(self.free_inputs):
            body.append("    %s = I[%d]" % (v(name), i))
        for name in self.clocks:
            if name not in self.free_inputs:
                body.append("    %s = 0" % v(name))
        for kind, name in order:
            if kind == "undriven":
                body.append("    %s = 0" % v(name))
                continue
            ins, out, rows = driver[name]
            if not ins:
                value = any(r[1] == "1" for r in rows)
                body.append("    %s = %s" % (v(out), "M" if value else "0"))
                continue
            terms = []
            polarity = rows[0][1] if rows else "1"
            for plane, _ in rows:
                lits = []
                for ch, n in zip(plane, ins):
                    if ch == "1":
                        lits.append(v(n))
                    elif ch == "0":
                        lits.append("(M ^ %s)" % v(n))
                terms.append("(" + " & ".join(lits) + ")" if lits else "M")
            expr = " | ".join(terms) if terms else "0"
            if polarity == "0":
                expr = "M ^ (%s)" % expr
            body.append("    %s = %s" % (v(out), expr))
        ret = ", ".join(v(l[0]) for l in self.latches)
        outs = ", ".join(v(o) for o in self.outputs)
        src = "def step(S, I, M):\n" + "\n".join(body) + "\n    return (%s,), (%s,)\n" % (ret, outs)
        scope = {}
        exec(compile(src, "<blif>", "exec"), scope)
        return scope["step"]

    def successors(self, state, fixed=None):
        """Distinct next states of one state over every input combination (lanes).

        fixed maps an input index to 0 or 1 for inputs held at one value."""
        fixed = fixed or {}
        free = [i for i in range(len(self.free_inputs)) if i not in fixed]
        width = 1 << len(free)
        mask = (1 << width) - 1
        pattern = []
        for i in range(len(self.free_inputs)):
            if i in fixed:
                pattern.append(mask if fixed[i] else 0)
            else:
                k = free.index(i)
                block = (1 << (1 << k)) - 1  # 2^k ones
                p = 0
                period = 1 << (k + 1)
                for start in range(1 << k, width, period):
                    p |= block << start
                pattern.append(p)
        S = [mask if (state >> j) & 1 else 0 for j in range(len(self.latches))]
        nexts, _ = self.code(S, pattern, mask)
        # Split the lanes by the next value of each latch in turn: each class left is one
        # successor, with the lanes (input combinations) that lead to it.
        classes = [(mask, 0)]
        for j, value in enumerate(nexts):
            new = []
            for m, s in classes:
                a = m & value
                if a:
                    new.append((a, s | (1 << j)))
                b = m ^ a
                if b:
                    new.append((b, s))
            classes = new
        return [s for _, s in classes]

    def step_one(self, state, inputs):
        S = [(state >> j) & 1 for j in range(len(self.latches))]
        nexts, outs = self.code(S, inputs, 1)
        nxt = 0
        for j, value in enumerate(nexts):
            if value & 1:
                nxt |= 1 << j
        return nxt, outs


def parse_groups(circuit, group_args):
    groups = []
    for arg in group_args:
        name, _, prefixes = arg.partition("=")
        prefixes = prefixes.split(",")
        idx = [j for j, q in enumerate(circuit.latch_names)
               if any(q in (p, p + "_ff_Q") or q.startswith(p + "[") for p in prefixes)]
        if not idx:
            sys.exit("blifsim: group %s matches no latch" % name)
        groups.append((name, idx))
    return groups


def project(state, idx):
    value = 0
    for k, j in enumerate(idx):
        if (state >> j) & 1:
            value |= 1 << k
    return value


def report_groups(circuit, groups, states):
    for name, idx in groups:
        values = {project(s, idx) for s in states}
        print("group %s: %d latches, %d values" % (name, len(idx), len(values)))
        print("  latches: " + ",".join(circuit.latch_names[j] for j in idx))
        if len(values) <= 64:
            # Print each value as the latch bits, first latch of the group first.
            print("  values: " + " ".join(
                "".join(str((v >> k) & 1) for k in range(len(idx))) for v in sorted(values)))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("blif")
    ap.add_argument("mode", choices=["reach", "random", "info"])
    ap.add_argument("--reset", help="NAME=VALUE: start from one cycle with this input held")
    ap.add_argument("--group", action="append", default=[])
    ap.add_argument("--max-states", type=int, default=20000000)
    ap.add_argument("--cycles", type=int, default=100000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--reset-rate", type=float, default=0.001,
                    help="random mode: probability of a reset cycle")
    ap.add_argument("--bias", action="append", default=[],
                    help="random mode: NAME=P, probability that input NAME is 1")
    args = ap.parse_args()

    c = Circuit(args.blif)
    groups = parse_groups(c, args.group)
    print("latches: %d, inputs of the machine: %d (%s)" % (
        len(c.latches), len(c.free_inputs), " ".join(c.free_inputs)))
    if args.mode == "info":
        print("latches: " + " ".join(c.latch_names))
        return

    reset = None
    if args.reset:
        name, _, value = args.reset.partition("=")
        reset = (c.free_inputs.index(name), int(value))

    t0 = time.time()
    if args.mode == "reach":
        if reset:
            start = set(c.successors(c.init, {reset[0]: reset[1]}))
        else:
            start = {c.init}
        seen = set(start)
        frontier = list(start)
        depth = 0
        while frontier:
            nxt = []
            for s in frontier:
                for t in c.successors(s):
                    if t not in seen:
                        seen.add(t)
                        nxt.append(t)
            if len(seen) > args.max_states:
                sys.exit("blifsim: more than %d states" % args.max_states)
            if nxt:
                depth += 1
            frontier = nxt
        print("start: %s" % ("after one cycle of %s" % args.reset if reset else "initial latch values"))
        print("reachable states: %d" % len(seen))
        print("depth: %d" % depth)
        report_groups(c, groups, seen)
    else:
        rng = random.Random(args.seed)
        bias = {}
        for b in args.bias:
            name, _, p = b.partition("=")
            bias[c.free_inputs.index(name)] = float(p)
        state = c.init
        if reset:
            ins = [rng.getrandbits(1) for _ in c.free_inputs]
            ins[reset[0]] = reset[1]
            state, _ = c.step_one(state, ins)
        seen = {state}
        for _ in range(args.cycles):
            ins = [(1 if rng.random() < bias[i] else 0) if i in bias else rng.getrandbits(1)
                   for i in range(len(c.free_inputs))]
            if reset:
                ins[reset[0]] = reset[1] if rng.random() < args.reset_rate else 1 - reset[1]
            state, _ = c.step_one(state, ins)
            seen.add(state)
        print("random walk: %d cycles, seed %d, %d distinct states" % (args.cycles, args.seed, len(seen)))
        report_groups(c, groups, seen)
    print("time: %.1f s" % (time.time() - t0))


if __name__ == "__main__":
    main()
