#!/usr/bin/env bash
# Expansion speed of unshrink against the usual tools, whole processes.
#
#   bench/unshrink/run.sh [work-directory]
#
# Makes a ~200 MB compressible file (text and programs found on this
# system plus generated tables; nothing random), compresses it with
# gzip -6, gzip -9 and compress (16-bit LZW), checks that unshrink gives
# the file back, then times with hyperfine, all in one run:
#   unshrink -c, gzip -dc, pigz -dc, libdeflate-gunzip -c   on the .gz files
#   unshrink -c, uncompress -c (ncompress)                  on the .Z file
# with the output going to /dev/null, and prints medians, ratios and the
# peak memory of each program. UNSHRINK=path selects the program; RUNS the
# number of timed runs (default 10).
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:-/tmp/unshrink-bench}
runs=${RUNS:-10}
size=200000000
unshrink=${UNSHRINK:-}
if [ -z "$unshrink" ]; then
  for candidate in "$repo/build/bin/unshrink" "$repo"/build-*/bin/unshrink; do
    [ -x "$candidate" ] && { unshrink=$candidate; break; }
  done
fi
[ -x "${unshrink:-}" ] || { echo "unshrink not built (set UNSHRINK=path)" >&2; exit 1; }
# ncompress installs its uncompress beside gzip's under another name.
ncompress_uncompress=$(command -v uncompress.real || command -v uncompress)
for tool in gzip pigz libdeflate-gunzip compress hyperfine; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps)" >&2; exit 1; }
done

mkdir -p "$work"
cd "$work"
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
[ -s data.6.gz ] || gzip -6 -c data > data.6.gz
[ -s data.9.gz ] || gzip -9 -c data > data.9.gz
[ -s data.Z ] || compress -c data > data.Z
ls -l data data.6.gz data.9.gz data.Z

for f in data.6.gz data.9.gz data.Z; do
  "$unshrink" -c "$f" | cmp - data || { echo "unshrink -c $f does not give the data back" >&2; exit 1; }
done

hyperfine --warmup 1 --runs "$runs" --export-json results.json \
  -n "unshrink -c data.6.gz" "'$unshrink' -c data.6.gz > /dev/null" \
  -n "gzip -dc data.6.gz" "gzip -dc data.6.gz > /dev/null" \
  -n "pigz -dc data.6.gz" "pigz -dc data.6.gz > /dev/null" \
  -n "libdeflate-gunzip -c data.6.gz" "libdeflate-gunzip -c data.6.gz > /dev/null" \
  -n "unshrink -c data.9.gz" "'$unshrink' -c data.9.gz > /dev/null" \
  -n "gzip -dc data.9.gz" "gzip -dc data.9.gz > /dev/null" \
  -n "pigz -dc data.9.gz" "pigz -dc data.9.gz > /dev/null" \
  -n "libdeflate-gunzip -c data.9.gz" "libdeflate-gunzip -c data.9.gz > /dev/null" \
  -n "unshrink -c data.Z" "'$unshrink' -c data.Z > /dev/null" \
  -n "uncompress -c data.Z (ncompress)" "'$ncompress_uncompress' -c data.Z > /dev/null"

# Medians in the order above.
mapfile -t medians < <(sed -nE 's/.*"median": *([0-9.eE+-]+).*/\1/p' results.json)
names=("unshrink -6" "gzip -6" "pigz -6" "libdeflate -6" "unshrink -9" "gzip -9" "pigz -9" "libdeflate -9" "unshrink .Z" "ncompress .Z")
echo
echo "median seconds and MB/s of expanded output:"
for i in "${!names[@]}"; do
  awk -v n="${names[$i]}" -v t="${medians[$i]}" -v s="$size" 'BEGIN { printf "  %-14s %7.3f s  %7.1f MB/s\n", n, t, s / t / 1e6 }'
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b / a }'; }
echo "unshrink speed relative to the others (their median / unshrink's):"
echo "  -6: gzip $(ratio "${medians[0]}" "${medians[1]}")x  pigz $(ratio "${medians[0]}" "${medians[2]}")x  libdeflate $(ratio "${medians[0]}" "${medians[3]}")x"
echo "  -9: gzip $(ratio "${medians[4]}" "${medians[5]}")x  pigz $(ratio "${medians[4]}" "${medians[6]}")x  libdeflate $(ratio "${medians[4]}" "${medians[7]}")x"
echo "  .Z: ncompress $(ratio "${medians[8]}" "${medians[9]}")x"

echo "peak resident memory (KB):"
for cmd in "$unshrink -c data.6.gz" "gzip -dc data.6.gz" "pigz -dc data.6.gz" "libdeflate-gunzip -c data.6.gz" \
           "$unshrink -c data.Z" "$ncompress_uncompress -c data.Z"; do
  kb=$( { /usr/bin/time -f %M $cmd > /dev/null; } 2>&1 | tail -1)
  echo "  $kb  ${cmd#"$repo"/}"
done
