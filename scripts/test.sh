#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite (and the fuzz runs).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUORVEL_BUILD_DIR:-$here/build}
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh"

# Fuzz with libFuzzer, ASan and UBSan: the frame decoder from the wire fixtures, then the
# markdown parser and the ANSI renderer from their seeds, where a slow input fails too.
if [ -f "$here/tests/fuzz/CMakeLists.txt" ]; then
  bash "$here/scripts/fuzz.sh" fuzz_daemon_frame tests/fixtures/frames 60 10
  bash "$here/scripts/fuzz.sh" fuzz_agent_text tests/fuzz/seeds/agent_text 30
  bash "$here/scripts/fuzz.sh" fuzz_ansi_renderer tests/fuzz/seeds/ansi_renderer 30
  bash "$here/scripts/fuzz.sh" fuzz_terminal_core tests/fuzz/seeds/terminal_core 60
  bash "$here/scripts/fuzz.sh" fuzz_plan_markdown tests/fuzz/seeds/plan_markdown 30
  bash "$here/scripts/fuzz.sh" fuzz_websocket_frame tests/fuzz/seeds/websocket_frame 20
fi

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
ctest --output-on-failure -j "$(nproc)" --timeout 900
