#!/usr/bin/env bash
# SIGINT or SIGTERM in the middle of a long save: the writes in flight are
# finished, no temporary file is left, every file saved is whole, and the run
# ends with its summary and status 130.
set -euo pipefail
hostsim=$1 plugin=$2 make_project=$3 work=$4
rm -rf "$work" && mkdir -p "$work/shot"
"$make_project" "$work/sample" png 1920 1080 > /dev/null
for n in $(seq 1001 1300); do cp "$work/sample/fg/fg.0001.png" "$work/shot/plate.$n.png"; done

for signal in INT TERM; do
  out="$work/out-$signal"
  "$hostsim" matte "$work/shot" --plugin "$plugin" --out "$out" --report > "$work/$signal.list" 2> "$work/$signal.log" &
  pid=$!
  for _ in $(seq 1 300); do
    [ "$(find "$out" -name 'plate.*.png' 2>/dev/null | wc -l)" -ge 5 ] && break
    sleep 0.05
  done
  kill "-$signal" "$pid"
  status=0
  wait "$pid" || status=$?
  [ "$status" = 130 ] || { echo "SIG$signal: status $status, not 130:"; tail -5 "$work/$signal.log"; exit 1; }
  leftovers=$(find "$out" -name '.hostsim-*')
  [ -z "$leftovers" ] || { echo "SIG$signal left temporaries: $leftovers"; exit 1; }
  grep -q "^hostsim: stopped: [0-9]* files saved in .*frames dropped on the stop" "$work/$signal.log" ||
    { echo "SIG$signal: no summary of what was saved:"; tail -5 "$work/$signal.log"; exit 1; }
  saved=$(find "$out" -name 'plate.*.png' | wc -l)
  [ "$saved" -lt 300 ] || { echo "SIG$signal did not stop the save"; exit 1; }
  # What was listed is what is there, whole: each one a PNG to its last chunk.
  [ "$(wc -l < "$work/$signal.list")" = "$saved" ] || { echo "SIG$signal: listed and saved differ"; exit 1; }
  while read -r f; do
    tail -c 8 "$f" | od -An -c | grep -q 'I   E   N   D' || { echo "SIG$signal: $f is not whole"; exit 1; }
  done < "$work/$signal.list"
  echo "SIG$signal: $saved files saved, whole, no temporary left, status 130"
done
