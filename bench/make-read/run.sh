#!/usr/bin/env bash
# Reading speed: this make against GNU make 4.3 on a generated makefile of
# 50,000 rules and 5,000 macros, both dumping what they read (-p) in
# question mode (-q, so nothing is made) without built-in rules (-r).
#
#   bench/make-read/run.sh [path/to/make] [data directory]
# Figures, and what the profiles showed: README.md beside this script.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tool=${1:-$here/../../build/bin/make}
data=${2:-${TMPDIR:-/tmp}/make-read-bench}
tool=$(realpath "$tool")
gnu=/usr/bin/make
command -v hyperfine >/dev/null || { echo "hyperfine is missing (scripts/install-deps)" >&2; exit 1; }
[ -x "$gnu" ] || { echo "GNU make is missing (scripts/install-deps)" >&2; exit 1; }

mkdir -p "$data"
cd "$data"
[ -f big.mk ] || python3 "$here/generate.py" big.mk
: > startup.mk
echo "makefile: $(wc -l < big.mk) lines, $(du -k big.mk | cut -f1) KiB"

# Both see the same small environment.
export_env="env -i PATH=/usr/bin:/bin MAKESTARTUP=$data/startup.mk"
hyperfine --warmup 1 --runs "${RUNS:-10}" -i --style basic \
  --export-json "$data/read.json" \
  -n make "$export_env $tool -p -q -r -f big.mk >/dev/null 2>&1" \
  -n "gnu make" "$export_env $gnu -p -q -r -f big.mk >/dev/null 2>&1"
python3 - "$data/read.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
medians = {r["command"]: r["median"] for r in results}
print(f"  median make      {medians['make']:8.3f} s")
print(f"  median gnu make  {medians['gnu make']:8.3f} s")
print(f"  time of make / time of gnu make = {medians['make'] / medians['gnu make']:5.2f}")
PY
for name in make gnu; do
  bin=$tool; [ $name = gnu ] && bin=$gnu
  printf '  peak memory of %s: ' "$name"
  { $export_env /usr/bin/time -f '%M KiB' "$bin" -p -q -r -f big.mk 2>&1 >/dev/null || true; } | tail -1
done
