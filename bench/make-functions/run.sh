#!/usr/bin/env bash
# GNU make's functions in this make against GNU make 4.3: $(wildcard) over a
# directory of 50,000 files, $(foreach) over 50,000 words, and the same
# words through $(patsubst); "words" reads the 50,000 words alone, the part
# of the other two that is no function. Each makefile prints a word count,
# so both makes do the whole expansion; -r for both, nothing is made.
#
#   bench/make-functions/run.sh [path/to/make] [data directory]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tool=$(realpath "${1:-$here/../../build/bin/make}")
data=${2:-${TMPDIR:-/tmp}/make-functions-bench}
gnu=/usr/bin/make
n=${N:-50000}
command -v hyperfine >/dev/null || { echo "hyperfine is missing (scripts/install-deps)" >&2; exit 1; }
[ -x "$gnu" ] || { echo "GNU make is missing (scripts/install-deps)" >&2; exit 1; }

mkdir -p "$data/src"
cd "$data"
if [ "$(find src -name '*.c' | wc -l)" -ne "$n" ]; then
  rm -rf src && mkdir src
  (cd src && seq -f 'f%06g.c' 1 "$n" | xargs touch)
fi
: > startup.mk
words=$(seq -f 'w%06g' 1 "$n" | tr '\n' ' ')
# The words alone: what reading the long line costs before any function.
printf 'W := %s\n$(info $(words $(W)))\nall :\n\t@true\n' "$words" > words.mk
printf 'X := $(wildcard src/*.c)\n$(info $(words $(X)))\nall :\n\t@true\n' > wildcard.mk
printf 'W := %s\nX := $(foreach w,$(W),$(w).o)\n$(info $(words $(X)))\nall :\n\t@true\n' "$words" > foreach.mk
printf 'W := %s\nX := $(patsubst %%,obj/%%.o,$(W))\n$(info $(words $(X)))\nall :\n\t@true\n' "$words" > patsubst.mk

export_env="env -i PATH=/usr/bin:/bin MAKESTARTUP=$data/startup.mk"
for case in wildcard words foreach patsubst; do
  echo "== $case over $n ($( $export_env "$tool" -r -f $case.mk | head -1 ) words; GNU make: $( $export_env $gnu -r -f $case.mk | head -1 ))"
  hyperfine --warmup 2 --runs "${RUNS:-20}" --style basic -N --export-json "$data/$case.json" \
    -n make "$export_env $tool -r -f $case.mk" \
    -n "gnu make" "$export_env $gnu -r -f $case.mk" >/dev/null
  python3 - "$data/$case.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
medians = {r["command"]: r["median"] for r in results}
print(f"  median make {medians['make'] * 1000:8.1f} ms   gnu make {medians['gnu make'] * 1000:8.1f} ms"
      f"   make / gnu make = {medians['make'] / medians['gnu make']:5.2f}")
PY
  for name in make gnu; do
    bin=$tool; [ $name = gnu ] && bin=$gnu
    printf '  peak memory of %s: ' "$name"
    { $export_env /usr/bin/time -f '%M KiB' "$bin" -r -f $case.mk 2>&1 >/dev/null || true; } | tail -1
  done
done
