#!/usr/bin/env python3
"""Writes a makefile of 50,000 rules and 5,000 macros in the syntax both
this make and GNU make read the same way: plain assignments, macro
references, rules with prerequisites and a recipe line each."""
import sys

rules = int(sys.argv[2]) if len(sys.argv) > 2 else 50000
macros = int(sys.argv[3]) if len(sys.argv) > 3 else 5000
with open(sys.argv[1], "w") as out:
    out.write("# generated\n")
    for m in range(macros):
        ref = f" $(M{m - 1})" if m % 10 else ""
        out.write(f"M{m} = value{m} -DFLAG{m}{ref}\n")
    out.write("all : " + " ".join(f"t{r}.o" for r in range(0, rules, 1000)) + "\n")
    out.write("\techo done\n\n")
    for r in range(rules):
        prereqs = f"src/t{r}.c inc/h{r % 100}.h"
        if r + 1 < rules:
            prereqs += f" t{r + 1}.o"
        out.write(f"t{r}.o : {prereqs}\n")
        out.write(f"\t$(CC) $(M{r % macros}) -c -o $@ src/t{r}.c\n\n")
