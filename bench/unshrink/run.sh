#!/usr/bin/env bash
# Expansion speed of unshrink against the usual tools, whole processes.
#
#   bench/unshrink/run.sh [work-directory]
#
# Rows (ROWS selects some of "deflate lzw small"; default all):
#   deflate  a ~200 MB compressible file (text and programs found on this
#            system plus generated tables; nothing random) at gzip -6 and
#            -9, and a file of many small members (every manual page of the
#            system, compressed as installed, one after the other):
#            unshrink -c, gzip -dc, pigz -dc, libdeflate-gunzip -c
#   lzw      that file and 64 MB of seeded random bytes as .Z at -b 9, 12
#            and 16: unshrink -c, uncompress -c (ncompress), gzip -dc,
#            pigz -dc. compress -b 9 writes data that no reader takes back,
#            so the 9-bit streams come from the tests' encoder
#            (build/bin/lzw_encode); their stated width 9 is read as 10 by
#            unshrink, so the peers get the same codes under the header 10.
#   small    one process per file over a spread sample of the system's
#            manual pages (every SMALL_STEP-th .gz file under
#            /usr/share/man, default every 20th): the same four as deflate
# Each group runs under hyperfine with the output going to /dev/null; the
# script checks that unshrink gives the data back, then prints medians and
# the ratios (peer's median / unshrink's: above 1 means unshrink is faster,
# and its inverse, unshrink's time as a share of the peer's) and the peak
# memory on the deflate and 16-bit files. UNSHRINK=path selects the
# program, BASELINE=path an earlier build timed beside it in every group,
# RUNS the timed runs (default 10), WARMUP the untimed ones (default 2),
# PIN=cpu runs every group on that one processor (taskset), so that the
# single-threaded tools compare fairly on a busy machine. unshrink expands
# the members after the first of a many-member file on the processors it
# may use, so the many-members row shows its time on all of them, and
# pinned, on one; "cpu" beside each median is the mean user plus system
# time.
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:-/tmp/unshrink-bench}
runs=${RUNS:-10}
warmup=${WARMUP:-2}
rows=${ROWS:-deflate lzw small}
size=200000000
random_size=64000000
unshrink=${UNSHRINK:-}
if [ -z "$unshrink" ]; then
  for candidate in "$repo/build/bin/unshrink" "$repo"/build-*/bin/unshrink; do
    [ -x "$candidate" ] && { unshrink=$candidate; break; }
  done
fi
[ -x "${unshrink:-}" ] || { echo "unshrink not built (set UNSHRINK=path)" >&2; exit 1; }
baseline=${BASELINE:-}
[ -z "$baseline" ] || [ -x "$baseline" ] || { echo "BASELINE $baseline is not a program" >&2; exit 1; }
lzw_encode=${LZW_ENCODE:-$(dirname "$unshrink")/lzw_encode}
# ncompress installs its uncompress beside gzip's under another name.
ncompress_uncompress=$(command -v uncompress.real || command -v uncompress)
for tool in gzip pigz libdeflate-gunzip compress hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps)" >&2; exit 1; }
done

mkdir -p "$work"
cd "$work"

# Runs one group under hyperfine: a title, then name/command pairs with
# unshrink first; prints the medians and the ratios. With a baseline its
# row follows unshrink's (the same command on the other program).
compare() {
  local title=$1
  shift
  local args=(-n "$1" "$2")
  [ -z "$baseline" ] || args+=(-n "baseline $1" "${2//"$unshrink"/"$baseline"}")
  shift 2
  while [ $# -gt 0 ]; do
    args+=(-n "$1" "$2")
    shift 2
  done
  local pin=()
  [ -z "${PIN:-}" ] || pin=(taskset -c "$PIN")
  "${pin[@]}" hyperfine --warmup "$warmup" --runs "$runs" --style none --export-json group.json "${args[@]}" >/dev/null
  python3 - "$title" group.json <<'PY'
import json, sys
title, path = sys.argv[1], sys.argv[2]
results = json.load(open(path))["results"]
base = results[0]["median"]
print(f"== {title}")
for r in results:
    line = f"  {r['command']:<34} median {r['median']:8.4f} s  cpu {r['user'] + r['system']:8.4f} s"
    if r is not results[0]:
        line += f"   ratio {r['median'] / base:5.2f}x   unshrink/this {base / r['median']:5.2f}"
    print(line)
PY
}

check() {  # check FILE ORIGINAL
  "$unshrink" -c "$1" | cmp - "$2" || { echo "unshrink -c $1 does not give $2 back" >&2; exit 1; }
}

make_data() {
  if [ ! -s data ] || [ "$(stat -c %s data)" -ne "$size" ]; then
    echo "making $size bytes of test data in $work"
    {
      # Documentation and manual pages, expanded.
      find /usr/share/doc /usr/share/man -name '*.gz' -type f 2>/dev/null | sort | xargs -r gzip -dc 2>/dev/null || true
      # Source text: headers, scripts.
      find /usr/include /usr/share/perl* /usr/lib/python3* -type f \( -name '*.h' -o -name '*.py' -o -name '*.pm' \) \
        2>/dev/null | sort | xargs -r cat 2>/dev/null || true
    } | head -c $((size * 3 / 4)) > data.part || true  # the writers end on a closed pipe
    {
      cat data.part
      # Generated tables: numbers and a log-like listing.
      seq 1 3000000 | awk '{ printf "%08d %s %x\n", $1, ($1 % 7 ? "ok" : "retry"), $1 * 2654435761 % 4294967296 }'
      # Programs and libraries: binary data with runs of NUL bytes.
      find /usr/bin /usr/lib/x86_64-linux-gnu -type f -size +100k 2>/dev/null | sort | xargs -r cat 2>/dev/null || true
    } | head -c "$size" > data || true
    rm -f data.part
  fi
  [ "$(stat -c %s data)" -eq "$size" ] || { echo "could not gather $size bytes" >&2; exit 1; }
}

peak_memory() {
  echo "peak resident memory (KB):"
  for cmd in "$@"; do
    kb=$( { /usr/bin/time -f %M $cmd > /dev/null; } 2>&1 | tail -1)
    echo "  $kb  ${cmd#"$repo"/}"
  done
}

for row in $rows; do
  case $row in
    deflate)
      make_data
      [ -s data.6.gz ] || gzip -6 -c data > data.6.gz
      [ -s data.9.gz ] || gzip -9 -c data > data.9.gz
      if [ ! -s members.gz ] || [ ! -s members ]; then
        find /usr/share/man -name '*.gz' -type f | sort | xargs -r cat > members.gz
        gzip -dc members.gz > members
      fi
      for input in data.6.gz data.9.gz members.gz; do
        case $input in
          data.6.gz) title="deflate, gzip -6 of the 200 MB file" original=data ;;
          data.9.gz) title="deflate, gzip -9 of the 200 MB file" original=data ;;
          *) title="deflate, $(stat -c %s members) bytes in many small members (the manual pages one after the other)" original=members ;;
        esac
        check $input $original
        compare "$title" \
          "unshrink -c" "'$unshrink' -c $input > /dev/null" \
          "gzip -dc" "gzip -dc $input > /dev/null" \
          "pigz -dc" "pigz -dc $input > /dev/null" \
          "libdeflate-gunzip -c" "libdeflate-gunzip -c $input > /dev/null"
      done
      peak_memory "$unshrink -c data.6.gz" "gzip -dc data.6.gz" "pigz -dc data.6.gz" "libdeflate-gunzip -c data.6.gz"
      ;;
    lzw)
      make_data
      if [ ! -s random ] || [ "$(stat -c %s random)" -ne "$random_size" ]; then
        python3 -c "import random, sys; random.seed(19); sys.stdout.buffer.write(random.randbytes($random_size))" > random
      fi
      [ -x "$lzw_encode" ] || { echo "lzw_encode not built (a build with the tests makes it)" >&2; exit 1; }
      for input in data random; do
        for bits in 12 16; do
          # -f: compress refuses output that is not smaller otherwise.
          [ -s $input.$bits.Z ] || compress -f -b $bits -c $input > $input.$bits.Z
        done
        [ -s $input.9.Z ] || "$lzw_encode" 9 < $input > $input.9.Z
        [ -s $input.9-as-10.Z ] || { printf '\037\235\212'; tail -c +4 $input.9.Z; } > $input.9-as-10.Z
        for bits in 9 12 16; do
          check $input.$bits.Z $input
          peer=$input.$bits.Z
          [ $bits = 9 ] && peer=$input.9-as-10.Z
          compare "lzw -b $bits, $input ($(stat -c %s $input) bytes)" \
            "unshrink -c" "'$unshrink' -c $input.$bits.Z > /dev/null" \
            "uncompress -c (ncompress)" "'$ncompress_uncompress' -c $peer > /dev/null" \
            "gzip -dc" "gzip -dc $peer > /dev/null" \
            "pigz -dc" "pigz -dc $peer > /dev/null"
        done
      done
      peak_memory "$unshrink -c data.16.Z" "$ncompress_uncompress -c data.16.Z" "gzip -dc data.16.Z"
      ;;
    small)
      step=${SMALL_STEP:-20}
      find /usr/share/man -name '*.gz' -type f | sort | awk -v s="$step" 'NR % s == 1' > small.list
      count=$(wc -l < small.list)
      bytes=$(xargs -a small.list -d '\n' cat | wc -c)
      xargs -a small.list -d '\n' -n 1 "$unshrink" -c | cmp - <(xargs -a small.list -d '\n' -n 1 gzip -dc) ||
        { echo "unshrink does not expand the manual pages as gzip does" >&2; exit 1; }
      compare "small files: $count manual pages ($bytes bytes compressed), one process each" \
        "unshrink -c" "xargs -a small.list -d '\\n' -n 1 '$unshrink' -c > /dev/null" \
        "gzip -dc" "xargs -a small.list -d '\\n' -n 1 gzip -dc > /dev/null" \
        "pigz -dc" "xargs -a small.list -d '\\n' -n 1 pigz -dc > /dev/null" \
        "libdeflate-gunzip -c" "xargs -a small.list -d '\\n' -n 1 libdeflate-gunzip -c > /dev/null"
      ;;
    *)
      echo "unknown row $row (deflate, lzw, small)" >&2
      exit 1
      ;;
  esac
done
