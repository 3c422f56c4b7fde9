#!/usr/bin/env bash
# hostsim's command line: help, and one clear line with a non-zero status for each error.
set -euo pipefail
hostsim=$1 plugin=$2 root=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
project="$root/examples/project"
session="$root/examples/sessions/invert.session"

# The help read whole first: grep -q stops reading at its match, and the program would write into a closed pipe.
help=$("$hostsim" run --help)
grep -q -- "--channel-order" <<<"$help" || { echo "help does not explain the options"; exit 1; }

expect_error() {  # expect_error TEXT args...
  local want=$1; shift
  if "$hostsim" "$@" > "$work/out" 2> "$work/err"; then echo "succeeded: $*"; exit 1; fi
  grep -qF -- "$want" "$work/err" || { echo "for: $*"; echo "wanted: $want"; echo "got:"; cat "$work/err"; exit 1; }
}

expect_error "cannot load the plug-in $work/none.so" run --plugin "$work/none.so" --project "$project" --session "$session"
printf 'not a library' > "$work/fake.so"
expect_error "cannot load the plug-in $work/fake.so" run --plugin "$work/fake.so" --project "$project" --session "$session"
expect_error "the project $work/nowhere is not a folder" run --plugin "$plugin" --project "$work/nowhere" --session "$session"
printf 'open\nparameters 0\nfly away\nevent opened\n' > "$work/bad.session"
expect_error "$work/bad.session:3: cannot read the step 'fly away'" run --plugin "$plugin" --project "$project" --session "$work/bad.session" --out "$work/o"
test ! -e "$work/o" || { echo "a bad session ran"; exit 1; }
expect_error "the channel order 'rgab'" run --plugin "$plugin" --project "$project" --session "$session" --channel-order rgab
expect_error "cannot read the session $work/none.session" run --plugin "$plugin" --project "$project" --session "$work/none.session"

# matte: the statuses it has, and the errors of its command line, each status 2 before anything is written.
matte_help=$("$hostsim" matte --help)
grep -q -- "--lenient" <<<"$matte_help" && { echo "matte --help names --lenient, which matte has not"; exit 1; }
grep -q "Exit status: 0 success" <<<"$matte_help" || { echo "matte --help gives no exit statuses"; exit 1; }
expect_status() {  # expect_status STATUS TEXT args...
  local want_status=$1 want=$2 status=0; shift 2
  "$hostsim" "$@" > "$work/out" 2> "$work/err" || status=$?
  [ "$status" = "$want_status" ] || { echo "for: $*"; echo "wanted status $want_status, got $status:"; cat "$work/err"; exit 1; }
  grep -qF -- "$want" "$work/err" || { echo "for: $*"; echo "wanted: $want"; echo "got:"; cat "$work/err"; exit 1; }
}
printf 'a file' > "$work/a-file"
expect_status 2 "--out is empty" matte "$project" --plugin "$plugin" --out ""
expect_status 2 "--out $work/a-file is a file, not a folder" matte "$project" --plugin "$plugin" --out "$work/a-file"
expect_status 2 "--frames is empty" matte "$project" --plugin "$plugin" --out "$work/m" --frames ""
mkdir -p "$work/settings-folder"
expect_status 2 "the settings file $work/settings-folder is a folder" run --plugin "$plugin" --project "$project" \
  --session "$session" --out "$work/s" --settings "$work/settings-folder"
mkfifo "$work/settings-pipe"
expect_status 2 "the settings file $work/settings-pipe is not a regular file" run --plugin "$plugin" \
  --project "$project" --session "$session" --out "$work/s" --settings "$work/settings-pipe"
truncate -s 2M "$work/settings-huge.ini"
expect_status 2 "the settings file $work/settings-huge.ini is larger than 1 MiB" run --plugin "$plugin" \
  --project "$project" --session "$session" --out "$work/s" --settings "$work/settings-huge.ini"
test ! -e "$work/m" && test ! -e "$work/s" || { echo "a refused run wrote something"; exit 1; }

# The line matte prints to replay its session runs as it stands, spaces in the paths and all.
mkdir -p "$work/with space"
"$hostsim" matte "$project" --plugin "$plugin" --frames 2-3 --out "$work/with space/mattes" > /dev/null 2> "$work/matte.log"
replay=$(sed -n 's/^hostsim: the session is in .*; this replays it: //p' "$work/matte.log")
[ -n "$replay" ] || { echo "no replay line:"; cat "$work/matte.log"; exit 1; }
# It names this program by its path: it runs from any folder, hostsim on the PATH or not.
(cd / && eval "$replay") 2> "$work/replay.log" || { echo "the replay line fails: $replay"; cat "$work/replay.log"; exit 1; }

# Another channel order gives the same grey views.
"$hostsim" run --plugin "$plugin" --project "$project" --session "$session" --out "$work/bgra" --channel-order bgra 2>/dev/null
"$hostsim" run --plugin "$plugin" --project "$project" --session "$session" --out "$work/rgba" 2>/dev/null
cmp -s "$work/bgra/invert-on-view.png" "$work/rgba/invert-on-view.png" || { echo "channel order changed the view"; exit 1; }
echo "command line errors are reported"
