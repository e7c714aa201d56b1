#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a throwaway folder and checks what a desktop reads of it:
#   install-check.sh BUILD_DIR
set -euo pipefail
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
DESTDIR=$dest cmake --install "$1" --prefix /usr >/dev/null
for f in bin/velmora share/applications/fr.velmora.Velmora.desktop \
         share/icons/hicolor/scalable/apps/fr.velmora.Velmora.svg share/metainfo/fr.velmora.Velmora.metainfo.xml; do
    [ -e "$dest/usr/$f" ] || { echo "missing: /usr/$f" >&2; exit 1; }
done
desktop-file-validate "$dest/usr/share/applications/fr.velmora.Velmora.desktop"
appstreamcli validate --no-net "$dest/usr/share/metainfo/fr.velmora.Velmora.metainfo.xml"
echo "installed and valid"
