#!/usr/bin/env bash
# Configures and builds the project into build/ (or $QUORVEL_BUILD_DIR): every target but the
# benchmarks, or only the targets named as arguments (`benchmarks` names every benchmark).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUORVEL_BUILD_DIR:-$here/build}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
targets=()
if [ $# -gt 0 ]; then targets=(--target "$@"); fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${QUORVEL_BUILD_TYPE:-Release}" >/dev/null
cmake --build "$build" -j "$jobs" "${targets[@]}"
