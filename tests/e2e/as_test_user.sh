#!/bin/sh
# Runs a test program with the browser engine in it as the test user of scripts/install-deps.sh
# when started as root (as root WebKit turns its sandbox off): a copy of the program in a folder of
# that user's own, with its own home, temporary and runtime folders, and xvfb-run's authority file
# for the display. As any other user it runs as it is.
set -eu
exe=$1
shift
if [ "$(id -u)" -ne 0 ] || ! id -u tmtest >/dev/null 2>&1; then
  exec "$exe" "$@"
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/tm_user_XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir -m 700 "$dir/home" "$dir/tmp" "$dir/runtime"
cp "$exe" "$dir/"
if [ -n "${XAUTHORITY:-}" ]; then
  cp "$XAUTHORITY" "$dir/Xauthority"
  XAUTHORITY="$dir/Xauthority"
fi
chown -R tmtest:tmtest "$dir"
cd "$dir"
status=0
setpriv --reuid=tmtest --regid=tmtest --init-groups -- \
  env HOME="$dir/home" TMPDIR="$dir/tmp" XDG_RUNTIME_DIR="$dir/runtime" USER=tmtest LOGNAME=tmtest \
  ${XAUTHORITY:+XAUTHORITY="$XAUTHORITY"} "$dir/$(basename "$exe")" "$@" || status=$?
exit $status
