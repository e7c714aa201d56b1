#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and runs every test. Extra arguments go to ctest (e.g. -L net).
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
tools/build.sh build
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cd build
ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"
