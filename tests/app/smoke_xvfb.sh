#!/bin/sh
# Starts the real program on the X11 platform under Xvfb, waits for its window, takes a
# screenshot of the screen and closes the window; the program must then end by itself.
set -eu
program=$1
closer=$2
shots=$3
mkdir -p "$shots" "$XDG_CONFIG_HOME"
exec xvfb-run -a -s "-screen 0 1280x800x24" sh -eu -c '
  program=$1; closer=$2; shots=$3
  QT_QPA_PLATFORM=xcb "$program" & pid=$!
  "$closer" find Strandel
  sleep 1
  import -window root "$shots/main-window.png"
  "$closer" close Strandel
  for i in $(seq 1 100); do
    kill -0 $pid 2>/dev/null || { wait $pid; echo "window closed, program ended"; exit 0; }
    sleep 0.1
  done
  echo "program did not end after its window was closed" >&2
  kill $pid; exit 1
' smoke "$program" "$closer" "$shots"
