#!/usr/bin/env bash
# Builds the client and starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
bash "$root/scripts/build.sh"
exec "${BUILD_DIR:-$root/build}/tmall-desktop"
