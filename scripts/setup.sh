#!/bin/sh
# Installs the system packages the project needs (when run as root on Debian and one is
# missing), then configures and builds the program in ./build.
set -eu
cd "$(dirname "$0")/.."

packages="cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
  libxlsxwriter-dev libpcre2-dev fonts-liberation2 xvfb xauth libx11-dev imagemagick xdg-utils"
if [ "${STRANDEL_WITH_TEST_TOOLS:-0}" = 1 ]; then
  # A real spreadsheet engine that the workbook test opens the produced files with, unzip that
  # reads a workbook's sheet as written (the workbook and command line tests), Valgrind for the
  # run of start-up and one extraction under it, and appstreamcli for the install check of the
  # AppStream metadata; a window manager for the real-window tests (openbox), and a session bus
  # with AT-SPI and its Python client for the test that reads the results as a screen reader does;
  # GNU parallel for the command line's split run, and bash-completion, zsh and fish for its
  # completions.
  packages="$packages libreoffice-calc-nogui unzip valgrind appstream openbox dbus at-spi2-core python3-pyatspi parallel bash-completion zsh fish"
fi

missing=""
for package in $packages; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing="$missing $package"
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    echo "Installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends $missing
  else
    echo "These Debian packages are missing:$missing" >&2
    echo "Install them as root (apt-get install$missing) or run this script as root." >&2
    exit 1
  fi
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
