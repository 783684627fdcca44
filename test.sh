#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:-$root/build}"
BUILD_DIR="$build" bash "$root/scripts/build.sh" -DTM_WERROR=ON -DTM_FUZZ=ON
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
