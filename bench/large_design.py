#!/usr/bin/env python3
"""Writes a flat BLIF (read with -full) of a controller among thousands of
data latches, for timing -latches and -controllers on a large netlist.

usage: large_design.py [WORDS] > large.blif

The controller st[0..2] (binary: IDLE 0, LOAD 1, RUN 2, DONE 3) leaves IDLE
on `go`, loads in LOAD, counts cnt[0..3] in RUN until it reaches 15, then
goes through DONE back to IDLE. In LOAD, the word w<K>[0..15] chosen by
sel[0..3] (K mod 16) takes din[0..15]; in RUN, sh[0..63] shifts din[0] in.
WORDS (default 307) words of 16 bits: 4,983 latches with the default.
"""
import sys


def names(out, ins, rows):
    out.append(".names " + " ".join(ins) + " " + rows[0])
    out.extend(rows[1:])


def main():
    words = int(sys.argv[1]) if len(sys.argv) > 1 else 307
    out = [".model large", ".inputs clk go " + " ".join("din[%d]" % i for i in range(16)) + " " +
           " ".join("sel[%d]" % i for i in range(4)), ".outputs busy done w0out"]
    latches = []
    # State decodes.
    names(out, ["st[0]", "st[1]", "st[2]"], ["idle", "000 1"])
    names(out, ["st[0]", "st[1]", "st[2]"], ["load", "100 1"])
    names(out, ["st[0]", "st[1]", "st[2]"], ["run", "010 1"])
    names(out, ["st[0]", "st[1]", "st[2]"], ["dn", "110 1"])
    names(out, ["cnt[0]", "cnt[1]", "cnt[2]", "cnt[3]"], ["full", "1111 1"])
    # Next state: IDLE -go-> LOAD -> RUN -full-> DONE -> IDLE.
    # st0' = idle&go | run&full ; st1' = load | run ; st2' = 0
    names(out, ["idle", "go", "run", "full"], ["n_st0", "11-- 1", "--11 1"])
    names(out, ["load", "run"], ["n_st1", "1- 1", "-1 1"])
    names(out, [], ["n_st2"])
    for k in range(3):
        latches.append(".latch n_st%d st[%d] re clk 0" % (k, k))
    # The counter: +1 in RUN, 0 elsewhere.
    carry = "run"
    for i in range(4):
        names(out, [carry, "cnt[%d]" % i], ["n_cnt%d" % i, "10 1", "01 1"])
        # n_cnt = run & (cnt xor carry): carry already holds run
        names(out, ["n_cnt%d" % i, "run"], ["c_cnt%d" % i, "11 1"])
        names(out, [carry, "cnt[%d]" % i], ["carry%d" % i, "11 1"])
        carry = "carry%d" % i
        latches.append(".latch c_cnt%d cnt[%d] re clk 0" % (i, i))
    # The words.
    for k in range(words):
        s = k % 16
        bits = "".join("1" if (s >> b) & 1 else "0" for b in range(4))
        names(out, ["load", "sel[0]", "sel[1]", "sel[2]", "sel[3]"], ["we%d" % k, "1" + bits + " 1"])
        for i in range(16):
            names(out, ["we%d" % k, "din[%d]" % i, "w%d[%d]" % (k, i)], ["n_w%d_%d" % (k, i), "11- 1", "0-1 1"])
            latches.append(".latch n_w%d_%d w%d[%d] re clk 0" % (k, i, k, i))
    # The shift register.
    for i in range(64):
        prev = "din[0]" if i == 0 else "sh[%d]" % (i - 1)
        names(out, ["run", prev, "sh[%d]" % i], ["n_sh%d" % i, "11- 1", "0-1 1"])
        latches.append(".latch n_sh%d sh[%d] re clk 0" % (i, i))
    names(out, ["run"], ["busy", "1 1"])
    names(out, ["dn"], ["done", "1 1"])
    names(out, ["w0[0]"], ["w0out", "1 1"])
    out.extend(latches)
    out.append(".end")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
