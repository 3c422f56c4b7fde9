#!/usr/bin/env bash
# Where hostsim writes and what it says when it cannot: paths from a session
# or the command line stay inside --out, snapshot folders are made, a write
# that fails (a full disk, a device that refuses, a name too long) is an error
# naming the file with exit status 5, and no partial file is left behind.
set -euo pipefail
hostsim=$1 plugin=$2 root=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
project="$root/examples/project"

session() {  # session NAME STEP... : a session file of these steps after the panel opens
  local file="$work/$1.session"; shift
  printf 'open\nparameters 0\nevent opened\n' > "$file"
  printf '%s\n' "$@" >> "$file"
  echo "$file"
}

expect() {  # expect STATUS TEXT args... : the run ends with STATUS and says TEXT
  local want_status=$1 want=$2; shift 2
  local status=0
  "$hostsim" run --plugin "$plugin" --project "$project" "$@" > "$work/stdout" 2> "$work/stderr" || status=$?
  if [ "$status" != "$want_status" ]; then
    echo "for: $*"; echo "wanted status $want_status, got $status:"; cat "$work/stderr"; exit 1
  fi
  [ -z "$want" ] || grep -qF -- "$want" "$work/stderr" || { echo "for: $*"; echo "wanted: $want"; echo "got:"; cat "$work/stderr"; exit 1; }
}

# Snapshot files outside --out are refused at their session line; none is written.
for name in ../escaped.png "$work/absolute.png" sub/../../escaped.png; do
  s=$(session refused "snapshot view $name")
  expect 3 "$s:4: the snapshot file '$name' is outside the output folder" --session "$s" --out "$work/out"
done
[ ! -e "$work/escaped.png" ] && [ ! -e "$work/absolute.png" ] || { echo "a snapshot left the output folder"; exit 1; }

# Snapshot folders are made as needed.
s=$(session deep "snapshot view sub/deeper/view.png" "snapshot panel sub/panel.png 2")
expect 0 "" --session "$s" --out "$work/deep"
[ -s "$work/deep/sub/deeper/view.png" ] && [ -s "$work/deep/sub/panel.png" ] || { echo "snapshot folders not made"; exit 1; }

# An image mode is a file format, never a path; it is checked before anything runs.
save=$(session save "answer file c:\\renders\\matte.png" "answer number 1" "answer number 4" "answer choice first" \
  "click save" "event closed")
expect 2 "the image mode '../../x' is not a file format" --session "$save" --out "$work/mode" --image-mode ../../x
expect 2 "the image mode 'jpgx' is not a file format" --session "$save" --out "$work/mode" --image-mode jpgx
[ ! -e "$work/mode" ] || { echo "a run with a bad image mode wrote something"; exit 1; }

# A device that refuses every byte.
expect 5 "the transcript: cannot write /dev/full: No space left on device" --session "$save" --out "$work/devfull" \
  --transcript /dev/full
# A file name longer than the file system allows.
long=$(printf 'n%.0s' $(seq 300))
s=$(session long "answer file c:\\renders\\$long.png" "answer number 1" "answer number 1" "answer choice first" \
  "click save")
expect 5 "$s:8: cannot write $work/long/saved/c/renders/${long}00001.png: File name too long" --session "$s" \
  --out "$work/long"

# A full disk: a small file system of its own, in a mount namespace of its own.
if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
  echo "hostsim's outputs stay inside --out and failed writes are reported"
  echo "skipped the full-disk cases: they need root to mount a small file system"
  exit 77
fi
printf '[mattelens]\nstart = 7\n' > "$work/roomy.ini"
"$hostsim" run --plugin "$plugin" --project "$project" --session "$save" --out "$work/roomy" --settings "$work/roomy.ini" \
  2>/dev/null
unshare -m bash -euo pipefail -s "$hostsim" "$plugin" "$project" "$save" "$work" <<'FULL'
hostsim=$1 plugin=$2 project=$3 save=$4 work=$5
disk="$work/disk"
mkdir -p "$disk"
mount -t tmpfs -o size=64k tmpfs "$disk"
printf '[mattelens]\nstart = 7\n' > "$disk/settings.ini"
mkdir -p "$disk/out/saved/c/renders"
# Fill the disk, then give back room for two saved images (a page each).
dd if=/dev/zero of="$disk/fill" bs=4k 2>/dev/null || true
truncate -s $(( $(stat -c %s "$disk/fill") - 8192 )) "$disk/fill"
status=0
"$hostsim" run --plugin "$plugin" --project "$project" --session "$save" --out "$disk/out" \
  --settings "$disk/settings.ini" --transcript "$work/full.jsonl" 2> "$work/full.log" || status=$?
[ "$status" = 5 ] || { echo "a full disk gave status $status:"; cat "$work/full.log"; exit 1; }
grep -qE "^hostsim: $save:8: cannot write $disk/out/saved/c/renders/matte0000[0-9].png: No space left on device" \
  "$work/full.log" || { echo "the failed save is not named at its session line:"; cat "$work/full.log"; exit 1; }
grep -q "the settings file $disk/settings.ini is as it was" "$work/full.log" ||
  { echo "the failed settings write is not reported:"; cat "$work/full.log"; exit 1; }
# What was saved is whole and as on a roomy disk; what could not be is absent; nothing half-written.
saved=$(ls "$disk/out/saved/c/renders" | wc -l)
[ "$saved" -ge 1 ] && [ "$saved" -lt 4 ] || { echo "expected some saves to fail, found $saved files"; exit 1; }
for f in "$disk"/out/saved/c/renders/*; do
  cmp -s "$f" "$work/roomy/saved/c/renders/$(basename "$f")" || { echo "$f is not whole"; exit 1; }
done
[ "$(printf '[mattelens]\nstart = 7\n')" = "$(cat "$disk/settings.ini")" ] || { echo "the settings file changed"; exit 1; }
# The transcript tells the same story: the saves, then the failure at the step.
grep -q '"record":"step","line":8,"text":"click save"' "$work/full.jsonl" || { echo "no transcript of the run"; exit 1; }
# A transcript on the full disk: nothing cut is left under its name, nor beside it.
"$hostsim" run --plugin "$plugin" --project "$project" --session "$save" --out "$work/out-t" --transcript "$disk/t.jsonl" \
  2> "$work/full-t.log" && { echo "a transcript on a full disk succeeded"; exit 1; }
grep -q "^hostsim: the transcript: cannot write $disk/t.jsonl" "$work/full-t.log" ||
  { echo "the failed transcript is not reported:"; cat "$work/full-t.log"; exit 1; }
[ ! -e "$disk/t.jsonl" ] && [ ! -e "$disk/t.jsonl.partial" ] || { echo "a cut transcript was left"; exit 1; }
leftovers=$(find "$disk" -name '.hostsim-*')
[ -z "$leftovers" ] || { echo "temporary files left: $leftovers"; exit 1; }
grep -c "saving [0-9]" "$work/full.log" | grep -qx "$saved" || { echo "'saved' was said for a file not written"; exit 1; }
FULL
echo "hostsim's outputs stay inside --out and failed writes are reported"
