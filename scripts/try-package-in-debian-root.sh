#!/usr/bin/env bash
# Installs a package made by `cpack -G DEB` into a fresh Debian 12 root with apt and starts the
# installed program there once, under Xvfb, with a user's settings.ini that points at a loopback
# server: it passes when the program asks that server for its configuration page.
#   sudo scripts/try-package-in-debian-root.sh build/tmall-desktop_VERSION_amd64.deb [ROOT]
# ROOT (default: a new temporary folder) is made with debootstrap from the first Debian source
# apt is set up with, and is left behind for a look inside. Needs root, debootstrap, Xvfb, python3.
set -euo pipefail
deb="$(realpath "$1")"
root="${2:-$(mktemp -d /tmp/tm-debian-root.XXXXXX)}"
mirror="$( (cat /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null || true) |
  sed -n 's/^URIs: *//p; s/^deb \(http[^ ]*\).*/\1/p' | head -1)"

[ -x "$root/usr/bin/apt-get" ] || debootstrap --variant=minbase bookworm "$root" "$mirror"
cp "$deb" "$root/tmp/"
chroot "$root" /bin/sh -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq /tmp/$(basename "$deb")"
test -f "$root/usr/share/applications/org.tmalldesktop.client.desktop"
chroot "$root" tmall-desktop --version

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  mountpoint -q "$root/tmp/.X11-unix" && umount "$root/tmp/.X11-unix"
  return 0
}
trap cleanup EXIT

# The display of the host, seen from inside through its socket folder.
display_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
pids+=($!)
until [ -s "$display_file" ]; do sleep 0.2; done
display=":$(cat "$display_file")"
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"

# A loopback server that records the paths asked for.
log="$(mktemp)"
port_file="$(mktemp)"
python3 - "$port_file" >"$log" 2>&1 <<'EOF' &
import http.server, sys
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        print(self.path, flush=True)
        body = b"<html><body>ok</body></html>"
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *a):
        pass
s = http.server.ThreadingHTTPServer(("127.0.0.1", 0), H)
open(sys.argv[1], "w").write(str(s.server_address[1]))
s.serve_forever()
EOF
pids+=($!)
until [ -s "$port_file" ]; do sleep 0.2; done
port="$(cat "$port_file")"

mkdir -p "$root/home/user/.config/tmall-desktop"
printf 'maker_host = 127.0.0.1:%s\nchannel_host = 127.0.0.1:%s\nsearch_host = 127.0.0.1:%s\n' "$port" "$port" "$port" \
  >"$root/home/user/.config/tmall-desktop/settings.ini"
chroot "$root" env -i DISPLAY="$display" HOME=/home/user PATH=/usr/bin:/bin \
  DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent tmall-desktop &
pids+=($!)
for _ in $(seq 300); do
  grep -q '^/soft/tmall.htm' "$log" && { echo "the installed program asked for its configuration page"; exit 0; }
  sleep 0.2
done
echo "the installed program did not ask for its configuration page" >&2
exit 1
