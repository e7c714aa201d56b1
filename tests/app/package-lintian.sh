#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# lintian finds nothing in the .deb down to its notes (I:), those of hardening and stripping included,
# since the build takes Debian's flags and strips as Debian does (README: "Installing"):
#   package-lintian.sh DEB
set -euo pipefail
lintian --fail-on error,warning,info --display-level '>=info' "$1"
echo "lintian: nothing to say of $(basename "$1")"
