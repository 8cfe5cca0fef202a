#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite (and the 60-second fuzz run).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUORVEL_BUILD_DIR:-$here/build}
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh"

# Fuzz the frame decoder with libFuzzer, ASan and UBSan, starting from the wire fixtures.
if [ -f "$here/tests/fuzz/CMakeLists.txt" ]; then
  bash "$here/scripts/fuzz.sh" 60
fi

cd "$build"
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
ctest --output-on-failure -j "$(nproc)" --timeout 900
