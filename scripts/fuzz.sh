#!/usr/bin/env bash
# Fuzzes one target with libFuzzer, ASan and UBSan for the given number of seconds, starting
# from a folder of hand-written seeds. An input that crashes, trips a sanitizer or takes
# longer than the per-input limit (seconds, 2 unless given) fails the run. Inputs reach the
# full 64 KiB from the start, so that slow paths show within a short run.
# Usage: bash scripts/fuzz.sh TARGET SEED_FOLDER SECONDS [PER_INPUT_SECONDS]
set -euo pipefail
target=${1:?usage: fuzz.sh TARGET SEED_FOLDER SECONDS [PER_INPUT_SECONDS]}
seeds=${2:?usage: fuzz.sh TARGET SEED_FOLDER SECONDS [PER_INPUT_SECONDS]}
seconds=${3:?usage: fuzz.sh TARGET SEED_FOLDER SECONDS [PER_INPUT_SECONDS]}
per_input=${4:-2}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUORVEL_FUZZ_BUILD_DIR:-$here/build-fuzz}
case "$seeds" in /*) ;; *) seeds=$here/$seeds ;; esac

# QUORVEL_FUZZ_BUILT=1: the caller has built the target already (scripts/test.sh builds every
# fuzz target at once, then fuzzes two at a time).
if [ -z "${QUORVEL_FUZZ_BUILT:-}" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DQUORVEL_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target "$target" -j "${QUORVEL_FUZZ_JOBS:-$(nproc)}"
fi

# A fresh corpus each run, so that earlier runs' findings never hide in it.
run=$(mktemp -d "$build/fuzz-run.XXXXXX")
mkdir -p "$run/corpus" "$run/artifacts"
cp "$seeds"/* "$run/corpus/"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
"$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout="$per_input" -rss_limit_mb=2048 \
  -max_len=65536 -len_control=0 -artifact_prefix="$run/artifacts/" "$run/corpus" || status=$?
if [ "$status" -ne 0 ]; then
  echo "fuzz: $target failed; inputs are in $run/artifacts" >&2
  exit "$status"
fi
rm -rf "$run"
echo "fuzz: $target, no failure in ${seconds} s"
