#!/usr/bin/env bash
# Pictures of every window on a virtual screen of 1366x768, to compare the windows' look before
# and after a change:
#   bash tools/window-shots.sh FOLDER             takes them (build/tests/windowshots)
#   bash tools/window-shots.sh --compare OLD NEW  names each picture that differs, with the
#                                                 number of pixels, and exits with 1 if any does
# BUILD_DIR names the build (default build).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
shots=${BUILD_DIR:-$top/build}/tests/windowshots
if [ "${1:-}" = --compare ]; then
    exec env QT_QPA_PLATFORM=offscreen "$shots" --compare "$2" "$3"
fi
exec xvfb-run -a -s "-screen 0 1366x768x24" env QT_QPA_PLATFORM=xcb "$shots" "$1"
