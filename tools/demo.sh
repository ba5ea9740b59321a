#!/usr/bin/env bash
# Installs the packages, builds, and starts the demo host, which prepares the embedded
# demonstration database, hands a demo user over and starts the program. Runs as root or as a
# normal user: only the packages need root, and tools/install-deps.sh asks sudo for them when
# it is not root. Arguments go to the host: "--user clerk", "--user viewer", "--user none",
# "--help".
#   SKIP_INSTALL=1  the packages are already installed
#   BUILD_DIR=dir   build somewhere else than build/
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}

if [ "${SKIP_INSTALL:-0}" != 1 ]; then
    bash tools/install-deps.sh
fi

# Started through sudo from a desktop: build and run as the user who asked, so the build
# folder stays theirs and the program opens on their display.
run_as_user=()
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "${SUDO_USER}" != root ]; then
    run_as_user=(runuser -u "$SUDO_USER" -- env)
    for name in DISPLAY XAUTHORITY WAYLAND_DISPLAY XDG_RUNTIME_DIR; do
        if [ -n "${!name:-}" ]; then
            run_as_user+=("$name=${!name}")
        fi
    done
fi

"${run_as_user[@]}" env BUILD_DIR="$BUILD_DIR" bash tools/build.sh

host="$BUILD_DIR/program/Hostora.exe"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "demo.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); starting the" \
         "program on a virtual screen with xvfb-run, so nothing will be visible." >&2
    exec "${run_as_user[@]}" xvfb-run -a -s "-screen 0 1366x768x24" "$host" "$@"
fi
exec "${run_as_user[@]}" "$host" "$@"
