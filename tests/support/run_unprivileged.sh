#!/bin/sh
# Runs a test program as the unprivileged user "nobody" when started as root, so that a file
# without read or write permission really refuses it; as any other user the program runs as it
# is. The program gets a home and settings folder of its own, removed afterwards.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/strandel-unprivileged-XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config"
if [ "$(id -u)" = 0 ]; then
  chown -R nobody:nogroup "$home"
  HOME="$home" XDG_CONFIG_HOME="$home/config" TMPDIR="$home" \
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"
else
  HOME="$home" XDG_CONFIG_HOME="$home/config" TMPDIR="$home" "$@"
fi
