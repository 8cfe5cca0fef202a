#!/usr/bin/env bash
# Checks that the C++ lines changed since a base commit (default: where this branch left main)
# are laid out as .clang-format says; lines nobody changed are left as they are. Prints the
# layout it wants and fails when a changed line differs. Takes well under a second.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
base=${1:-$(git merge-base HEAD main)}
wanted=$(git clang-format --binary clang-format --diff "$base" -- '*.cpp' '*.h' || true)
case "$wanted" in
  ""|"no modified files to format"|"clang-format did not modify any files") exit 0 ;;
esac
printf '%s\n' "$wanted"
echo "The changed lines above are not laid out as .clang-format says (git clang-format $base fixes them)." >&2
exit 1
