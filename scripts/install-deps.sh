#!/usr/bin/env bash
# Installs the Debian packages the build, the program, its tests and its package need, when any is
# missing.
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libcurl4-openssl-dev libpng-dev
  libwebkit2gtk-4.1-0 libgtk-3-common  # the engine's and GTK's own texts, zh_CN among them
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool x11-apps x11-utils x11-xserver-utils imagemagick python3 openbox openssl
  mutter wmctrl libx11-dev  # GNOME's window manager, a panel's requests to it, the test panel's build
  libxext-dev libxtst-dev  # the window's shape set at once; the pointer a benchmark moves
  fonts-wqy-zenhei
  desktop-file-utils appstream dpkg-dev dbus-daemon dbus-bin  # dbus-send: the tests ask the accessibility bus for its address
  lintian  # the package test runs Debian's own checks on the .deb
  bubblewrap  # WebKit's sandbox, on for an ordinary user
  at-spi2-core python3-pyatspi  # the accessibility bus and its registry, a client of them
)
# As root, an ordinary user for the end-to-end tests that run the program with WebKit's sandbox on
# (as root WebKit turns it off); tests/e2e/e2e_support.py starts the program as it.
if [ "$(id -u)" -eq 0 ] && ! id -u tmtest >/dev/null 2>&1; then
  useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin tmtest
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
