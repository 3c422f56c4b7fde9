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

# SIGKILL leaves what was in flight half-written; the next run into the folder
# takes away the temporaries of its kind (and only those), and saves every frame.
out="$work/out-KILL"
"$hostsim" matte "$work/shot" --plugin "$plugin" --out "$out" > /dev/null 2>&1 &
pid=$!
for _ in $(seq 1 300); do
  [ "$(find "$out" -name 'plate.*.png' 2>/dev/null | wc -l)" -ge 5 ] && break
  sleep 0.05
done
kill -KILL "$pid"
wait "$pid" || true
killed=$(find "$out" -name '.hostsim-*' | wc -l)
# One planted as well, so that the rerun always has one to take away, and
# files of other names that it must leave.
printf 'half' > "$out/.hostsim-Ab12Cd.png"
printf 'mine' > "$out/.hostsim-notes"
printf 'mine' > "$out/.hostsim-Ab12Cdx"
"$hostsim" matte "$work/shot" --plugin "$plugin" --out "$out" > /dev/null 2> "$work/KILL.log" ||
  { echo "the run after SIGKILL failed:"; tail -5 "$work/KILL.log"; exit 1; }
left=$(find "$out" -name '.hostsim-*' ! -name '.hostsim-notes' ! -name '.hostsim-Ab12Cdx')
[ -z "$left" ] || { echo "the run after SIGKILL left temporaries: $left"; exit 1; }
[ -e "$out/.hostsim-notes" ] && [ -e "$out/.hostsim-Ab12Cdx" ] || { echo "the rerun removed files not its own"; exit 1; }
grep -q "removed $((killed + 1)) temporary files an interrupted run left" "$work/KILL.log" ||
  { echo "the rerun does not say what it removed ($killed left by the kill):"; cat "$work/KILL.log"; exit 1; }
[ "$(find "$out" -name 'plate.*.png' | wc -l)" = 300 ] || { echo "the rerun did not save every frame"; exit 1; }
echo "SIGKILL: $killed temporaries left, the rerun removed them and saved every frame"

# Two runs into one folder: the second is told who holds it, exits 8 and writes nothing.
out="$work/out-twice"
"$hostsim" matte "$work/shot" --plugin "$plugin" --out "$out" > /dev/null 2>&1 &
pid=$!
for _ in $(seq 1 300); do [ -e "$out/.hostsim.lock" ] && break; sleep 0.02; done
status=0
"$hostsim" matte "$work/shot" --plugin "$plugin" --out "$out" --low 20 > /dev/null 2> "$work/twice.log" || status=$?
kill -TERM "$pid"
wait "$pid" || true
[ "$status" = 8 ] || { echo "the second run into one folder: status $status, not 8:"; cat "$work/twice.log"; exit 1; }
grep -q "another hostsim run is writing into this folder (process $pid, since " "$work/twice.log" ||
  { echo "the second run is not told who holds the folder:"; cat "$work/twice.log"; exit 1; }
grep -q "clips 0 to 255" "$out/matte.session" || { echo "the second run wrote its session"; exit 1; }
[ ! -e "$out/.hostsim.lock" ] || { echo "the lock file stays after the run"; exit 1; }
echo "two runs into one folder: the second told who holds it, status 8"
