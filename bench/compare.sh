#!/bin/bash
# Times the commands of the program beside the tool a user would otherwise pick, on the same
# files, in one invocation, and prints a Markdown table of medians and ratios (ours / peer).
#
#   bench/compare.sh [CORPUS_FOLDER] [RUNS]
#   bench/compare.sh --profile default|many-small|large-logs [RUNS]
#
# Without a corpus folder, build/corpus-1g is made with strandel_make_corpus (1 GB). With a
# profile of strandel_make_corpus, its 1 GB corpus is used: build/corpus-1g for default,
# build/corpus-small-1g for many-small, build/corpus-logs-1g for large-logs, made when missing. The table's header names the profile
# when it is known. The page cache is warmed first. Needs a built tree (scripts/setup.sh);
# installs the peers when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin
if [ "${1:-}" = --profile ]; then
  case ${2:-} in
    default) corpus=build/corpus-1g ;;
    many-small) corpus=build/corpus-small-1g ;;
    large-logs) corpus=build/corpus-logs-1g ;;
    *) echo "usage: $0 [CORPUS_FOLDER] [RUNS] | --profile default|many-small|large-logs [RUNS]" >&2; exit 2 ;;
  esac
  runs=${3:-5}
else
  corpus=${1:-build/corpus-1g}
  runs=${2:-5}
fi
case $corpus in
  build/corpus-1g) profile=default ;;
  build/corpus-small-1g) profile=many-small ;;
  build/corpus-logs-1g) profile=large-logs ;;
  *) profile="" ;;
esac

need=""
for tool in rg gawk mawk perl bc; do command -v $tool >/dev/null || need="$need $tool"; done
if [ -n "$need" ]; then
  packages=$(echo "$need" | sed 's/\brg\b/ripgrep/')
  if [ "$(id -u)" = 0 ]; then apt-get install -y -qq $packages >/dev/null; else echo "missing:$packages" >&2; exit 1; fi
fi
if [ ! -d "$corpus" ]; then
  profile=${profile:-default}
  "$bin/strandel_make_corpus" --profile "$profile" "$corpus" 1024 >&2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
find "$corpus" -type f | sort > "$work/files"
xargs -a "$work/files" -d '\n' cat > /dev/null  # warm the page cache
printf 'width\nmisery\nharbour\nERROR\nlantern\nbridge\nnaïve\nstraße\nключ\n東京\nmarket\nisland\nwindow\ngarden\nletter\nquiet\nmorning\nnight\nriver\nstone\n' > "$work/set20"
for i in $(seq 1 980); do echo "token$i"; done | cat "$work/set20" - > "$work/set1000"

between='BEGIN { ($x, $y) = ("ref=", " target") } my @segments = split(/\Q$y\E/, $_, -1); pop @segments; for (@segments) { my $at = index($_, $x); print substr($_, $at), "\n" if $at >= 0 }'

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# Every timed run, ours and the peers', writes into a new file: the outputs of the run before are
# removed first, outside the timing. Replacing a file of a gigabyte or two costs the file system
# up to a second of its own (the old file's pages freed, and on ext4 the new file's writeback
# started when it replaces another), whichever program writes it; and the pages the runs before
# left to be written back are written, so that no run waits for another's writeback. The saved
# file that the peer of the save reads is kept.
fresh_outputs() { rm -f "$work/peer-output" "$work/all" "$work/copy.txt" "$work/cli-output"; sync; }
declare -A peer_times  # each peer is timed once; the command line's rows reuse the window's figure
peer_time() {  # the median wall time of a shell command
  if [ -n "${peer_times[$1]:-}" ]; then echo "${peer_times[$1]}"; return; fi
  for _ in $(seq 1 "$runs"); do
    local start end
    # Into a file, not /dev/null: GNU grep stops at the first match when its output is /dev/null.
    # A new file each time, as for ours (see fresh_outputs).
    fresh_outputs
    start=$(date +%s.%N); bash -c "$1" > "$work/peer-output" 2>/dev/null || true; end=$(date +%s.%N)
    echo "$end - $start" | bc
  done | median
}
ours() {  # the median of the program's own timing of one command, plus its last figures
  local line=""
  for _ in $(seq 1 "$runs"); do
    fresh_outputs
    rm -f "$work/saved.txt"
    line=$("$bin/strandel_bench" "$corpus" "$@" 2>/dev/null | tail -n 1)
    echo "$line" | sed 's/.*seconds=\([0-9.]*\).*/\1/' >> "$work/ours"
  done
  OURS=$(median < "$work/ours"); rm -f "$work/ours"
  OURS_FIGURES=$(echo "$line" | sed 's/.*peak_mb=\([0-9]*\) rows=\([0-9]*\) longest_gap_ms=\([0-9]*\).*/\1 MB, \2 rows, gap \3 ms/')
}
row() {  # name, peer name, peer command, our command...
  local name=$1 peer=$2 peercmd=$3; shift 3
  ours "$@"
  local theirs; theirs=$(peer_time "$peercmd"); peer_times[$peercmd]=$theirs
  printf '| %s | %.2f s | %s | %s | %.2f s | %.2f |\n' "$name" "$OURS" "$OURS_FIGURES" "$peer" "$theirs" \
    "$(echo "$OURS / $theirs" | bc -l)"
}

files="xargs -a $work/files -d '\\n'"
echo "Corpus: $corpus${profile:+ (profile $profile)}, $(wc -l < "$work/files") files, $(du -sh --apparent-size "$corpus" | cut -f1); $runs runs each, medians."
echo "Machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2/1048576}' /proc/meminfo), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo
echo '| Command | Ours | Ours: peak memory, rows, longest event-loop gap | Peer | Peer time | Ratio |'
echo '|---|---|---|---|---|---|'
row "Lines containing ERROR" 'grep -F' "$files grep -a -F -h -- ERROR" containing --text ERROR
row "Lines containing ERROR" 'rg -F -j1' "$files rg -F -N -j1 --no-filename -- ERROR" containing --text ERROR
row "Lines containing error, any case" 'rg -F -i' "$files rg -F -i -N --no-filename -- error" containing --text error --case-insensitive
row "Lines containing error, any case" 'grep -F -i' "$files grep -a -F -i -h -- error" containing --text error --case-insensitive
row "Lines not containing ERROR" 'grep -v -F' "$files grep -a -v -F -h -- ERROR" not-containing --text ERROR
row "Every line" 'cat > file' "$files cat > $work/all" all-lines
row "Every line, two columns" 'cat > file' "$files cat > $work/all" all-lines --two-columns
row "Lines 1, 3 and 4" "mawk with nextfile" "$files mawk 'FNR==1||FNR==3||FNR==4{print} FNR==4{nextfile}'" by-number --numbers 1,3,4
row "Every line, duplicates removed" "gawk '!seen[\$0]++'" "$files gawk '!seen[\$0]++'" all-lines --dedupe
row "Between ref= and \" target\"" "perl index() loop" "$files perl -0777 -ne '$between'" between --x "ref=" --y " target"
row "Text set of 20" 'rg -F -f' "$files rg -F -N --no-filename -f $work/set20" text-set --set "$work/set20"
row "Text set of 20" 'grep -F -f' "$files grep -a -F -h -f $work/set20" text-set --set "$work/set20"
row "Text set of 1,000" 'rg -F -f' "$files rg -F -N --no-filename -f $work/set1000" text-set --set "$work/set1000"
row "Pattern user=(\\w+), its group" 'rg -o -r $1' "$files rg -o -N --no-filename -r '\$1' 'user=(\\w+)'" pattern --pattern 'user=(\w+)'
row "Pattern \\b\\d{3}-\\d{4}\\b, no literal" 'rg -o' "$files rg -o -N --no-filename '\\b\\d{3}-\\d{4}\\b'" pattern --pattern '\b\d{3}-\d{4}\b'
row "Add All Files In Folder" 'find -name' "find $corpus -name '*' -type f" scan
"$bin/strandel_bench" "$corpus" save --target "$work/saved.txt" > /dev/null 2>&1
row "Save results as text (every line)" 'cat of the saved bytes' "cat $work/saved.txt > $work/copy.txt" save --target "$work/saved.txt"
for command in copy workbook; do
  ours $command
  printf '| %s | %.2f s | %s | none | | |\n' "$command (every line)" "$OURS" "$OURS_FIGURES"
done
echo

# strandel-cli as a whole process, start to end, on the same files in the same order, its rows
# written into a file as the peers' are; same peers, same goals.
cli() {  # the median wall time of strandel-cli, plus the peak memory and output lines of its last run
  for _ in $(seq 1 "$runs"); do
    local start end
    fresh_outputs
    start=$(date +%s.%N)
    "$bin/strandel_peak_memory" "$work/cli-memory" "$bin/strandel-cli" "$@" --list "$work/files" > "$work/cli-output" 2>/dev/null || true
    end=$(date +%s.%N)
    echo "$end - $start" | bc >> "$work/cli"
  done
  CLI=$(median < "$work/cli"); rm -f "$work/cli"
  CLI_FIGURES="$(( $(tail -n 1 "$work/cli-memory") / 1024 )) MB, $(wc -l < "$work/cli-output") lines"
}
cli_row() {  # name, peer name, peer command, strandel-cli arguments...
  local name=$1 peer=$2 peercmd=$3; shift 3
  cli "$@"
  local theirs; theirs=$(peer_time "$peercmd")
  printf '| %s | %.2f s | %s | %s | %.2f s | %.2f |\n' "$name" "$CLI" "$CLI_FIGURES" "$peer" "$theirs" \
    "$(echo "$CLI / $theirs" | bc -l)"
}
echo '| Command | strandel-cli | Peak memory, lines out | Peer | Peer time | Ratio |'
echo '|---|---|---|---|---|---|'
cli_row "Lines containing ERROR" 'grep -F' "$files grep -a -F -h -- ERROR" containing ERROR
cli_row "Lines containing error, any case" 'rg -F -i' "$files rg -F -i -N --no-filename -- error" containing error -i
cli_row "Lines not containing ERROR" 'grep -v -F' "$files grep -a -v -F -h -- ERROR" not-containing ERROR
cli_row "Every line" 'cat > file' "$files cat > $work/all" all-lines
cli_row "Every line, two columns" 'cat > file' "$files cat > $work/all" all-lines --source
cli_row "Lines 1, 3 and 4" "mawk with nextfile" "$files mawk 'FNR==1||FNR==3||FNR==4{print} FNR==4{nextfile}'" by-number 1,3,4
cli_row "Every line, duplicates removed" "gawk '!seen[\$0]++'" "$files gawk '!seen[\$0]++'" all-lines -d
cli_row "Between ref= and \" target\"" "perl index() loop" "$files perl -0777 -ne '$between'" between "ref=" " target"
cli_row "Text set of 20" 'rg -F -f' "$files rg -F -N --no-filename -f $work/set20" text-set "$work/set20"
cli_row "Text set of 1,000" 'rg -F -f' "$files rg -F -N --no-filename -f $work/set1000" text-set "$work/set1000"
cli_row "Pattern user=(\\w+), its group" 'rg -o -r $1' "$files rg -o -N --no-filename -r '\$1' 'user=(\\w+)'" pattern 'user=(\w+)'
cli_row "Pattern \\b\\d{3}-\\d{4}\\b, no literal" 'rg -o' "$files rg -o -N --no-filename '\\b\\d{3}-\\d{4}\\b'" pattern '\b\d{3}-\d{4}\b'
echo
rm -rf "$work"
