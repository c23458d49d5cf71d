#!/usr/bin/env bash
# The installer's copy of one compressed list entry against unshrink,
# whole processes.
#
#   bench/copying/run.sh [work-directory]
#
# Expands a ~200 MB file from its gzip -6 form: build/bin/copy_driver (the
# installer's copy_file with a silent screen: exclusive temporary file in
# the destination's directory, rename into place, times carried over)
# against `unshrink -c FILE > out` and, for scale, `gzip -dc FILE > out`.
# Both write a real file in the work directory, removed before each run.
# The data: text found on this system and a generated table (nothing
# random), made once in the work directory. RUNS the timed runs (default 10), WARMUP the untimed
# ones (default 2); COPY_DRIVER and UNSHRINK select the programs.
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:-/tmp/copying-bench}
runs=${RUNS:-10}
warmup=${WARMUP:-2}
size=200000000
pick() {  # pick NAME: the program from the first build that has it
  for candidate in "$repo/build/bin/$1" "$repo"/build-*/bin/"$1"; do
    [ -x "$candidate" ] && { echo "$candidate"; return; }
  done
}
driver=${COPY_DRIVER:-$(pick copy_driver)}
unshrink=${UNSHRINK:-$(pick unshrink)}
[ -x "${driver:-}" ] || { echo "copy_driver not built (set COPY_DRIVER=path)" >&2; exit 1; }
[ -x "${unshrink:-}" ] || { echo "unshrink not built (set UNSHRINK=path)" >&2; exit 1; }
for tool in gzip hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps)" >&2; exit 1; }
done

mkdir -p "$work"
cd "$work"
if [ ! -s data ] || [ "$(stat -c %s data)" -ne "$size" ]; then
  {
    find /usr/share/doc /usr/share/man -name '*.gz' -type f 2>/dev/null | sort | xargs -r gzip -dc 2>/dev/null || true
    find /usr/include -type f -name '*.h' 2>/dev/null | sort | xargs -r cat 2>/dev/null || true
    seq 1 30000000 | awk '{ printf "%08d %s %x\n", $1, ($1 % 7 ? "ok" : "retry"), $1 * 2654435761 % 4294967296 }'
  } | head -c "$size" > data || true
fi
[ "$(stat -c %s data)" -eq "$size" ] || { echo "could not gather $size bytes" >&2; exit 1; }
[ -s data.6.gz ] || gzip -6 -c data > data.6.gz

rm -f copied.out
"$driver" '$' "$work/data.6.gz" "$work/copied.out"
cmp copied.out data || { echo "copy_driver does not give the data back" >&2; exit 1; }

hyperfine --warmup "$warmup" --runs "$runs" --style none --export-json copying.json \
  --prepare "rm -f copied.out unshrunk.out gunzipped.out" \
  -n "installer copy" "'$driver' '\$' '$work/data.6.gz' '$work/copied.out'" \
  -n "unshrink -c" "'$unshrink' -c data.6.gz > unshrunk.out" \
  -n "gzip -dc" "gzip -dc data.6.gz > gunzipped.out" >/dev/null
python3 - copying.json <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
base = results[1]["median"]
print("== gzip -6 entry of 200 MB, expanded to a file")
for r in results:
    print(f"  {r['command']:<16} median {r['median']:8.4f} s   ratio to unshrink {r['median'] / base:5.2f}x")
PY
rm -f copied.out unshrunk.out gunzipped.out
