#!/usr/bin/env bash
# Fuzzes the frame decoder with libFuzzer, ASan and UBSan for the given number of seconds,
# starting from the hand-written frame fixtures. Exits non-zero when the fuzzer finds a crash.
# Usage: bash scripts/fuzz.sh SECONDS
set -euo pipefail
seconds=${1:?usage: fuzz.sh SECONDS}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUORVEL_FUZZ_BUILD_DIR:-$here/build-fuzz}

cmake -S "$here" -B "$build" -G Ninja -DQUORVEL_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fuzz_daemon_frame -j "${QUORVEL_FUZZ_JOBS:-$(nproc)}"

# A fresh corpus each run, so that earlier runs' findings never hide in it.
run=$(mktemp -d "$build/fuzz-run.XXXXXX")
mkdir -p "$run/corpus" "$run/artifacts"
cp "$here"/tests/fixtures/frames/*.json "$run/corpus/"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
"$build/tests/fuzz/fuzz_daemon_frame" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=65536 -artifact_prefix="$run/artifacts/" "$run/corpus" || status=$?
if [ "$status" -ne 0 ]; then
  echo "fuzz: the frame decoder failed; inputs are in $run/artifacts" >&2
  exit "$status"
fi
rm -rf "$run"
echo "fuzz: no failure in ${seconds} s"
