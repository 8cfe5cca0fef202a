#!/usr/bin/env bash
# Installs every Debian and npm package that the build, the tests and the stand-ins need.
# Safe to run again: it installs only what is missing.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

debs=(
  # build
  cmake ninja-build g++ ccache pkg-config git curl ca-certificates
  # LLVM's linker, which the build uses where it is installed (cmake/Quorvel.cmake)
  lld
  # Qt and its modules
  qt6-base-dev qt6-base-dev-tools qt6-websockets-dev qt6-svg-dev
  qt6-webengine-dev qt6-webchannel-dev qt6-multimedia-dev
  qcoro-qt6-dev qtkeychain-qt6-dev
  # TIFF and WebP images, as the clipboard and dropped pictures carry them
  qt6-image-formats-plugins
  # platform libraries
  libssl-dev libvterm-dev libavahi-client-dev libzxing-dev
  libwebrtc-audio-processing-dev libpocketsphinx-dev pocketsphinx-en-us
  libxcb1-dev libgl-dev libicu-dev libxkbcommon-dev libxkbcommon-x11-dev libxcb-keysyms1-dev
  # the terminal core: character widths and grapheme clusters
  libutf8proc-dev
  # the terminal's fallback font for wide (CJK) characters, and colour emoji for the terminal
  # and the text views
  fonts-droid-fallback fonts-noto-color-emoji
  # tests, fuzzing and benchmarks
  libbenchmark-dev clang-14 libclang-rt-14-dev
  python3 python3-cryptography python3-websockets
  dbus-daemon avahi-daemon avahi-utils
  # the keychain: QtKeychain loads libsecret at run time; the tests run gnome-keyring's
  # Secret Service and read it back with secret-tool
  libsecret-1-0 gnome-keyring libsecret-tools
  xvfb xauth xdotool x11-utils dunst trayer xdg-utils
  # the key-to-glyph probe on the X server: XTEST key presses, and xterm and tmux inside xterm
  # to compare with (the terminal flood benchmark compares with tmux too)
  libxtst-dev xterm tmux
  # the shelf's window tests run a real window manager
  openbox
  # audio tests: a private sound server, a speaking voice, a sound file tool
  pulseaudio pulseaudio-utils espeak-ng sox
  # resources
  fonts-jetbrains-mono nodejs npm
  # the Debian package (CPack, dpkg-shlibdeps, file) and its checks: the desktop entry, the
  # AppStream metadata, lintian; the icon's pictures (scripts/icons.sh)
  dpkg-dev file desktop-file-utils appstream lintian librsvg2-bin
)

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi

missing=()
for p in "${debs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    # nodejs may come from another source that also provides npm
    if [ "$p" = npm ] && command -v npm >/dev/null 2>&1; then continue; fi
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# npm packages live in the project's own node_modules under third_party/ (not committed).
# `npm ls` checks, offline, that what is installed fits package.json; a checkout's file times
# say nothing about that.
if [ -f "$here/third_party/package.json" ]; then
  if ! (cd "$here/third_party" && npm ls --depth=0 >/dev/null 2>&1); then
    (cd "$here/third_party" && npm install --no-audit --no-fund --loglevel=error)
  fi
fi
