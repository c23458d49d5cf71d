#!/usr/bin/env python3
"""Writes a project of N objects that only inference can build, in a form
this make and GNU make read alike.

    generate.py N DIR

DIR/meta-noop, DIR/meta-dry:   N objects o<i>.o made from o<i>.c by one
                               meta-rule.
DIR/chain-noop, DIR/chain-dry: N objects c<i>.o made from c<i>.l through
                               c<i>.y and c<i>.c (a three-step chain).
The -noop trees hold every file, each newer than its source, so nothing is
out of date; the -dry trees hold only the sources, for make -n.
"""
import os
import sys

n = int(sys.argv[1])
top = sys.argv[2]
BASE = 1_600_000_000  # a fixed time, far from now


def goal_lines(names):
    # A hundred prerequisites a line keeps each logical line short.
    lines = []
    for i in range(0, len(names), 100):
        lines.append("all : " + " ".join(names[i:i + 100]))
    return "\n".join(lines) + "\n"


META = "%.o : %.c\n\ttouch $@\n"
CHAIN = "%.o : %.c\n\ttouch $@\n%.c : %.y\n\ttouch $@\n%.y : %.l\n\ttouch $@\n"


def write_tree(name, rules, stem, steps, complete):
    d = os.path.join(top, name)
    os.makedirs(d, exist_ok=True)
    for f in os.listdir(d):
        os.remove(os.path.join(d, f))
    with open(os.path.join(d, "makefile"), "w") as out:
        out.write("# generated: %d objects\n" % n)
        out.write(goal_lines(["%s%d.o" % (stem, i) for i in range(n)]))
        out.write(rules)
    kept = steps if complete else steps[:1]
    for i in range(n):
        for age, suffix in enumerate(kept):
            path = os.path.join(d, "%s%d%s" % (stem, i, suffix))
            open(path, "w").close()
            os.utime(path, (BASE + age * 10, BASE + age * 10))


write_tree("meta-noop", META, "o", [".c", ".o"], True)
write_tree("meta-dry", META, "o", [".c", ".o"], False)
write_tree("chain-noop", CHAIN, "c", [".l", ".y", ".c", ".o"], True)
write_tree("chain-dry", CHAIN, "c", [".l", ".y", ".c", ".o"], False)
