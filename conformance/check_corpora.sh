#!/usr/bin/env bash
# The fuzzers' committed corpora through mattelens.dll under wine and through
# the native build, input by input: every transcript (calls, violations,
# broken rules) must be identical. A crash or a hang inside a build is
# reported for its input, and the inputs after it still run.
#
#   check_corpora.sh WIN32_BUILD NATIVE_PLAYER NATIVE_PLUGIN SOURCE_ROOT WORK
set -euo pipefail
win=$1 native_player=$2 native_plugin=$3 root=$4 work=$5
dll="$win/mattelens.dll" exe="$win/corpus_player.exe"
source "$(dirname "$0")/wine_env.sh"
require_win32 "$dll" "$exe"
rm -rf "$work/native" "$work/wine"
mkdir -p "$work/native" "$work/wine"
use_wine "$work"
started=$(date +%s)
status=0

# play LABEL KIND OUT PLAYER... : every input, going on after one that crashes or hangs.
play() {
  local label=$1 kind=$2 out=$3; shift 3
  local from=0 rc
  while :; do
    rc=0
    timeout 300 "$@" --kind "$kind" --corpus "$root/fuzz/corpus/$kind" --out "$out" --from "$from" \
      > "$out.log" 2> "$out.err" || rc=$?
    [ "$rc" = 0 ] && return 0
    local last
    last=$(grep '^start ' "$out.log" | tail -n 1 || true)
    if [ -z "$last" ] || grep -qx "done ${last#start }" "$out.log"; then
      echo "$label $kind: the player failed ($rc) outside any input:"; cat "$out.err"; status=1; return 0
    fi
    local index=${last#start } name
    name=${index#* }
    index=${index%% *}
    if [ "$rc" = 124 ]; then echo "$label $kind: input $name hung"; else echo "$label $kind: input $name crashed ($rc)"; fi
    status=1
    from=$((index + 1))
  done
}

sessions=0 inputs=0
for kind in session session_file; do
  inputs=$((inputs + $(find "$root/fuzz/corpus/$kind" -maxdepth 1 -type f | wc -l)))
  play native "$kind" "$work/native/$kind" "$native_player" --plugin "$native_plugin"
  play wine "$kind" "$work/wine/$kind" wine "$exe" --plugin "$dll"
  for transcript in "$work/native/$kind"/*.jsonl; do
    name=$(basename "$transcript")
    other="$work/wine/$kind/$name"
    sessions=$((sessions + 1))
    if [ ! -f "$other" ]; then echo "$kind/$name: no transcript from the DLL"; status=1; continue; fi
    if ! cmp -s "$transcript" "$other"; then
      line=$(cmp "$transcript" "$other" | sed -n 's/.* line \([0-9]*\)$/\1/p' || true)
      echo "$kind/${name%.jsonl}: the builds differ at record $line:"
      echo "  native: $(sed -n "${line}p" "$transcript" | cut -c1-300)"
      echo "  dll:    $(sed -n "${line}p" "$other" | cut -c1-300)"
      status=1
    fi
  done
done
echo "$sessions sessions compared in $(( $(date +%s) - started )) s"
# Every input of the corpora has its transcript: none was left out unseen.
[ "$sessions" = "$inputs" ] || { echo "$sessions sessions compared, but the corpora hold $inputs inputs"; status=1; }
[ "$sessions" -gt 0 ] || { echo "no session compared"; status=1; }
exit $status
