#!/usr/bin/env python3
"""One project's rows of the make-build summary: the no-op and read
medians of this make beside GNU make and ninja (and a baseline make when
one was measured), with the ratios of this make's time to theirs, and the
no-op's peak memory.
    summary.py RESULTS FORM N PEAK_MK PEAK_GNU PEAK_NINJA [PEAK_BASELINE]"""
import json
import sys

results, form, n = sys.argv[1:4]
peaks = [int(p) for p in sys.argv[4:]]


def medians(kind):
    with open(f"{results}/{kind}-{form}-{n}.json") as f:
        return {r["command"]: r["median"] for r in json.load(f)["results"]}


for kind in ("noop", "read"):
    t = medians(kind)
    line = (f"{kind:4} {form:5} {int(n):>6}:  make {t['mk'] * 1000:6.1f} ms  gnu {t['gnu'] * 1000:6.1f}"
            f"  ninja {t['ninja'] * 1000:6.1f}  | make/gnu {t['mk'] / t['gnu']:4.2f}"
            f"  make/ninja {t['mk'] / t['ninja']:4.2f}")
    if "baseline" in t:
        line += f"  | baseline {t['baseline'] * 1000:6.1f} ms  make/baseline {t['mk'] / t['baseline']:4.2f}"
    print(line)
line = f"peak {form:5} {int(n):>6}:  make {peaks[0]} kB  gnu {peaks[1]}  ninja {peaks[2]}  | make/gnu {peaks[0] / peaks[1]:4.2f}"
if len(peaks) > 3:
    line += f"  | baseline {peaks[3]} kB"
print(line)
