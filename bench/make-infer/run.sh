#!/usr/bin/env bash
# Inference speed: this make against GNU make 4.3 on generated projects of N
# objects (default 20,000) that only pattern rules can build: one meta-rule
# (%.o : %.c) and a three-step chain (%.o : %.c, %.c : %.y, %.y : %.l). Each
# is run as a no-op (every file present and up to date) and with -n (only
# the sources present), without start-up file or built-in rules (-r), in
# one hyperfine run; then peak memory from /usr/bin/time. Further sizes
# show that the time grows linearly with the number of names.
#
#   bench/make-infer/run.sh [path/to/make] [objects...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tool=$(realpath "${1:-$here/../../build/bin/make}")
shift || true
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(20000)
gnu=/usr/bin/make
work=${BENCH_DIR:-${TMPDIR:-/tmp}/make-infer-bench}
command -v hyperfine >/dev/null || { echo "hyperfine is missing (scripts/install-deps)" >&2; exit 1; }
[ -x "$gnu" ] || { echo "GNU make is missing (scripts/install-deps)" >&2; exit 1; }

# Both see the same small environment.
clean_env="env -i PATH=/usr/bin:/bin"
for n in "${sizes[@]}"; do
  dir="$work/p$n"
  python3 "$here/generate.py" "$n" "$dir"
  echo "== $n objects"
  args=()
  for tree in meta-noop meta-dry chain-noop chain-dry; do
    flags="-r"
    case $tree in *-dry) flags="-r -n" ;; esac
    args+=(-n "make $tree" "$clean_env $tool $flags -c $dir/$tree"
           -n "gnu $tree" "$clean_env $gnu $flags -C $dir/$tree")
  done
  hyperfine --style basic --warmup 1 --runs "${RUNS:-10}" -N \
    --export-json "$work/infer-$n.json" "${args[@]}"
  for tree in meta-noop meta-dry chain-noop chain-dry; do
    flags="-r"
    case $tree in *-dry) flags="-r -n" ;; esac
    kb=$($clean_env /usr/bin/time -f %M $tool $flags -c "$dir/$tree" 2>&1 >/dev/null | tail -1)
    kb_gnu=$($clean_env /usr/bin/time -f %M $gnu $flags -C "$dir/$tree" 2>&1 >/dev/null | tail -1)
    echo "peak kB  $tree  make $kb  gnu $kb_gnu"
  done
  python3 - "$work/infer-$n.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
for tree in ("meta-noop", "meta-dry", "chain-noop", "chain-dry"):
    ours, gnu = r["make " + tree]["median"], r["gnu " + tree]["median"]
    print(f"{tree:11s} make {ours*1000:7.1f} ms  gnu {gnu*1000:7.1f} ms  ratio {ours/gnu:4.2f}")
PY
done
