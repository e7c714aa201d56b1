#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# lintian finds no error in the .deb; its warnings are printed (README: "Installing"):
#   package-lintian.sh DEB
set -euo pipefail
lintian --fail-on error --display-level '>=warning' "$1"
echo "lintian: no error in $(basename "$1")"
