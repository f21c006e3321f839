#!/bin/sh
# Starts the real program on the X11 platform under Xvfb with its settings file as a FIFO, then
# as a link to a device node made here (a twin of /dev/null; the machine's /dev is never used).
# Each time it must warn once ("Settings"), show its window, end when the window is closed, and
# leave the FIFO, the link and the node as they were, with nothing written beside them.
set -eu
program=$1
closer=$2
shots=$3
mkdir -p "$shots"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for kind in fifo device; do
  config=$work/$kind/config
  settings=$config/Tarvolen/Tarvolen.ini
  mkdir -p "$config/Tarvolen"
  if [ "$kind" = fifo ]; then
    mkfifo "$settings"
  else
    if [ "$(id -u)" != 0 ]; then
      echo "the device case is skipped: making a device node needs root"
      continue
    fi
    mknod "$work/null" c 1 3
    ln -s "$work/null" "$settings"
  fi
  XDG_CONFIG_HOME=$config HOME=$work/$kind xvfb-run -a -s "-screen 0 1280x800x24" sh -eu -c '
    program=$1; closer=$2; shot=$3
    QT_QPA_PLATFORM=xcb "$program" & pid=$!
    # The warning comes before the window; a program held in the open of its settings shows neither.
    "$closer" close Settings >/dev/null || { echo "no Settings warning: the start is held" >&2; kill $pid; exit 1; }
    "$closer" find Strandel >/dev/null || { echo "the window did not appear" >&2; kill $pid; exit 1; }
    sleep 1
    import -window root "$shot"
    "$closer" close Strandel >/dev/null
    for i in $(seq 1 100); do
      kill -0 $pid 2>/dev/null || { wait $pid; exit 0; }
      sleep 0.1
    done
    echo "program did not end after its window was closed" >&2
    kill $pid; exit 1
  ' check "$program" "$closer" "$shots/settings-$kind.png"
  if [ "$kind" = fifo ]; then
    [ -p "$settings" ] || { echo "the settings FIFO was replaced" >&2; exit 1; }
  else
    [ -L "$settings" ] && [ -c "$work/null" ] || { echo "the link or its device was replaced" >&2; exit 1; }
    [ "$(stat -c %t,%T "$work/null")" = "1,3" ] || { echo "the device node changed" >&2; exit 1; }
  fi
  [ "$(ls -A "$config/Tarvolen")" = Tarvolen.ini ] || { echo "something was written beside the settings file" >&2; exit 1; }
  echo "$kind: started with a warning, node left as it was"
done
