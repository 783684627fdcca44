#!/bin/sh
# run_fuzzer.sh FUZZER WORK ARGS...: runs FUZZER with ARGS on a fresh, empty WORK folder first,
# so the inputs it finds land there (never among the committed seeds) and every run starts alike.
set -eu
fuzzer="$1"
work="$2"
shift 2
rm -rf "$work"
mkdir -p "$work/corpus"
exec "$fuzzer" -artifact_prefix="$work/" "$work/corpus" "$@"
