#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, then starts the development service with its demo data and the
# window against it, in a throwaway profile: sign in with the demo member (demo / demo).
#   ./run.sh --snap DIR   saves a picture of every state into DIR instead, without a person
#                         (under Xvfb when there is no display); exits non-zero if a state was missed.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
tools/build.sh build

profile=$(mktemp -d)
log=$profile/devservice.log
build/devservice/velmora-devservice --port 0 >"$log" 2>&1 &
service=$!
trap 'kill $service 2>/dev/null; rm -rf "$profile"' EXIT
for _ in $(seq 100); do
    grep -q 'listening on' "$log" && break
    kill -0 $service 2>/dev/null || { cat "$log" >&2; exit 1; }
    sleep 0.1
done
origin=$(grep -o 'http://[^ ]*' "$log")
echo "Development service: $origin"
args=(--origin "$origin" --profile "$profile/profile")

# The web engine refuses to run as root inside its sandbox; only this demo script lifts it.
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

if [ "${1:-}" = "--snap" ]; then
    dir=$(realpath -m "${2:?usage: ./run.sh --snap DIR}")
    wrap=()
    if [ -z "${DISPLAY:-}" ]; then
        wrap=(xvfb-run -a -s "-screen 0 1280x800x24")
        export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
    fi
    "${wrap[@]}" build/src/app/velmora "${args[@]}" --snap "$dir"
else
    build/src/app/velmora "${args[@]}"
fi
