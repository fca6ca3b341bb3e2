#!/usr/bin/env bash
# The Windows part of ./test.sh: windows.sh builds the folder, the zip, the installer and the
# headless suite for Windows; run.sh plays, installs and tests them under Wine. Needs the native
# build (build/, for its vorna-probe and vorna-pic).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
. "$here/scripts/packages.sh"
ensure_packages wine wine64 xvfb xdotool imagemagick unzip bc
"$here/windows.sh" --tests
"$here/tests/windows/run.sh" "$here/build" "$here/build-windows"
