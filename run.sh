#!/usr/bin/env bash
# Installs what is missing, builds, and starts the local development service with its demo data.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
tools/build.sh build
exec build/devservice/velmora-devservice "$@"
