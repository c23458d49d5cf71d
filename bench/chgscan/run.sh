#!/usr/bin/env bash
# Whole-process comparison of chgscan with cmp and cmp -l on 200 MB inputs:
# equal files, files that differ in one byte, files with 1% of bytes changed.
# Every comparer writes into a pipe, since cmp stops at the first difference
# when its output is /dev/null. The equal files are also timed without a
# shell against the read floor, `cat base equal` into /dev/null: the two
# files read once, one after the other. A last row times one process on two
# tiny files (start-up), without a shell, over TINY_RUNS runs (default 1000).
# ROWS selects "big" (the 200 MB rows), "tiny" or both (the default); PIN=cpus
# runs every group on those processors (taskset). BASELINE=path/to/chgscan
# puts another build (of main, say) into every group as "before", so that
# before and after are measured in the same runs.
#
#   bench/chgscan/run.sh [path/to/chgscan] [data directory]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tool=${1:-$here/../../build/bin/chgscan}
data=${2:-${TMPDIR:-/tmp}/chgscan-bench}
tool=$(realpath "$tool")
before=()
[ -z "${BASELINE:-}" ] || before=("$(realpath "$BASELINE")")
command -v hyperfine >/dev/null || { echo "hyperfine is missing (scripts/install-deps)" >&2; exit 1; }

rows=" ${ROWS:-big tiny} "
mkdir -p "$data"
if [[ $rows == *" big "* ]] && [ ! -f "$data/one-percent" ]; then
  echo "writing inputs to $data"
  python3 "$here/make_inputs.py" "$data"
fi
cd "$data"

pin=()
[ -z "${PIN:-}" ] || pin=(taskset -c "$PIN")

if [[ $rows == *" big "* ]]; then
  echo "== base vs equal, against the read floor"
  "${pin[@]}" hyperfine -N --warmup 3 --runs "${FLOOR_RUNS:-40}" --style none --export-json "$data/floor.json" \
    -n chgscan "$tool base equal" \
    ${before:+-n before "${before[0]} base equal"} \
    -n "cat (read floor)" "cat base equal" >/dev/null
  python3 - "$data/floor.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
medians = {r["command"]: r["median"] for r in results}
base, floor = medians["chgscan"], medians["cat (read floor)"]
print(f"  median chgscan           {base * 1000:8.2f} ms")
print(f"  median cat (read floor)  {floor * 1000:8.2f} ms   time of chgscan / read floor = {base / floor:5.2f}")
if "before" in medians:
    print(f"  median before            {medians['before'] * 1000:8.2f} ms   time of chgscan / before = {base / medians['before']:5.2f}")
PY
fi

[[ $rows == *" big "* ]] && big_pairs="equal one-byte one-percent" || big_pairs=""
for pair in $big_pairs; do
  echo "== base vs $pair"
  "${pin[@]}" hyperfine --warmup 1 --runs "${RUNS:-10}" -i --style basic \
    --export-json "$data/$pair.json" \
    -n chgscan "$tool base $pair | cat >/dev/null" \
    ${before:+-n before "${before[0]} base $pair | cat >/dev/null"} \
    -n cmp "cmp base $pair | cat >/dev/null" \
    -n "cmp -l" "cmp -l base $pair | cat >/dev/null"
  python3 - "$data/$pair.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
medians = {r["command"]: r["median"] for r in results}
base = medians["chgscan"]
print(f"  median chgscan  {base:8.3f} s")
for name, median in medians.items():
    if name == "chgscan":
        continue
    print(f"  median {name:8s} {median:8.3f} s   time of chgscan / time of {name} = {base / median:5.2f}")
PY
  printf '  peak memory of chgscan: '
  { /usr/bin/time -f '%M KiB' "$tool" base "$pair" 2>&1 >/dev/null || true; } | tail -1
done

[[ $rows == *" tiny "* ]] || exit 0
echo "== tiny files (two lines, one changed), one process"
printf 'first line\nsecond line\n' > "$data/tiny-a"
printf 'first line\nsecond lime\n' > "$data/tiny-b"
"${pin[@]}" hyperfine -N --warmup 100 --runs "${TINY_RUNS:-1000}" -i --style none --export-json "$data/tiny.json" \
  -n chgscan "$tool $data/tiny-a $data/tiny-b" \
  ${before:+-n before "${before[0]} $data/tiny-a $data/tiny-b"} \
  -n cmp "cmp $data/tiny-a $data/tiny-b" \
  -n "cmp -l" "cmp -l $data/tiny-a $data/tiny-b" >/dev/null
python3 - "$data/tiny.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
medians = {r["command"]: r["median"] for r in results}
base = medians["chgscan"]
print(f"  median chgscan  {base * 1000:8.3f} ms")
for name, median in medians.items():
    if name != "chgscan":
        print(f"  median {name:8s} {median * 1000:8.3f} ms   time of chgscan / time of {name} = {base / median:5.2f}")
PY
