#!/usr/bin/env bash
# Builds the application and makes its Debian package from it (build/quorvel-desktop_*.deb):
# CPack installs into a staging folder, dpkg-shlibdeps works out the libraries it needs.
# Install it with: sudo apt install ./build/quorvel-desktop_<version>_<arch>.deb
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUORVEL_BUILD_DIR:-$here/build}
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh" quorvel-desktop
cd "$build"
cpack -G DEB
