#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite (and the fuzz runs).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUORVEL_BUILD_DIR:-$here/build}
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh"

# Fuzz with libFuzzer, ASan and UBSan: the frame decoder from the wire fixtures, then the
# markdown parser and the ANSI renderer from their seeds, where a slow input fails too. Every
# target is built at once, then two run side by side (each fuzzer is one process on one core),
# each for as long as before; their output follows when both lanes are done.
if [ -f "$here/tests/fuzz/CMakeLists.txt" ]; then
  fuzz_build=${QUORVEL_FUZZ_BUILD_DIR:-$here/build-fuzz}
  cmake -S "$here" -B "$fuzz_build" -G Ninja -DQUORVEL_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$fuzz_build" -j "${QUORVEL_FUZZ_JOBS:-$(nproc)}" --target fuzz_daemon_frame \
    fuzz_agent_text fuzz_ansi_renderer fuzz_terminal_core fuzz_plan_markdown fuzz_websocket_frame
  fuzz() { QUORVEL_FUZZ_BUILT=1 bash "$here/scripts/fuzz.sh" "$@"; }
  lane_a=$(mktemp) lane_b=$(mktemp)
  ( fuzz fuzz_daemon_frame tests/fixtures/frames 60 10 &&
    fuzz fuzz_agent_text tests/fuzz/seeds/agent_text 30 &&
    fuzz fuzz_ansi_renderer tests/fuzz/seeds/ansi_renderer 30 ) >"$lane_a" 2>&1 &
  pid_a=$!
  ( fuzz fuzz_terminal_core tests/fuzz/seeds/terminal_core 60 &&
    fuzz fuzz_plan_markdown tests/fuzz/seeds/plan_markdown 30 &&
    fuzz fuzz_websocket_frame tests/fuzz/seeds/websocket_frame 20 ) >"$lane_b" 2>&1 &
  pid_b=$!
  status_a=0 status_b=0
  wait "$pid_a" || status_a=$?
  wait "$pid_b" || status_b=$?
  cat "$lane_a" "$lane_b"
  rm -f "$lane_a" "$lane_b"
  if [ "$status_a" -ne 0 ] || [ "$status_b" -ne 0 ]; then exit 1; fi
fi

# Under the thread sanitizer, built with clang on their own: the terminal's parsing threads (the
# core and its pool, driven for a few seconds as the view drives them), then a terminal's output
# from a loopback service's socket through the connection's reader and the link's streams to
# terminal views offscreen, for a few seconds of flood, typing and resizing.
tsan_build=${QUORVEL_TSAN_BUILD_DIR:-$here/build-tsan}
cmake -S "$here" -B "$tsan_build" -G Ninja -DQUORVEL_TSAN=ON \
  -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$tsan_build" -j "${QUORVEL_FUZZ_JOBS:-$(nproc)}" --target tsan_terminal_threads tsan_terminal_path
tsan_options=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
TSAN_OPTIONS=$tsan_options "$tsan_build/tests/tsan/tsan_terminal_threads" 3
TSAN_OPTIONS=$tsan_options QT_QPA_PLATFORM=offscreen "$tsan_build/tests/tsan/tsan_terminal_path" 4

# The Debian package, made from the tree just built (installing builds nothing), what it
# holds, and lintian's verdict on it.
rm -f "$build"/quorvel-desktop_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/quorvel-desktop_*.deb)
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
echo "package: $(basename "$deb"), $(du -h "$deb" | cut -f1) ($(stat -c %s "$deb") bytes)"
lintian --fail-on error "$deb"

cd "$build"
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
# On a small machine two tests per core: most of a test's time is spent waiting on its stand-ins,
# X servers and engines, and two per core fills that (docs/build.md). Tests that measure their own
# lateness run alone.
cores=$(nproc)
if [ "$cores" -le 4 ]; then jobs=$((cores * 2)); else jobs=$cores; fi
# A new build folder has not timed its tests yet: it starts from the times of a run on two cores
# (tests/ctest-costs.txt), so that the longest tests start first and none of them is left to run
# alone at the end. CTest keeps its own times from then on.
costs=Testing/Temporary/CTestCostData.txt
if [ ! -f "$costs" ]; then mkdir -p Testing/Temporary && cp "$here/tests/ctest-costs.txt" "$costs"; fi
ctest --output-on-failure -j "$jobs" --timeout 900
