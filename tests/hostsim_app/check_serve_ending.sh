#!/usr/bin/env bash
# SIGTERM or SIGINT while the plug-in's save asks a question (each of the
# file, number and choice dialogs): the question is answered as Escape
# answers it, the save drops its frames, the panel is closed once the call has
# returned, the settings the user set are stored, and the host ends with 130.
set -euo pipefail
hostsim=$1 plugin=$2 root=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
project="$root/examples/project"

fail() { echo "$1"; [ -n "${pid:-}" ] && kill "$pid" 2> /dev/null; exit 1; }
post() {  # post ROUTE BODY: a request of the page's, failing the test on any status but 200
  curl -sf -o /dev/null -X POST -H "Origin: ${url%/}" -H "X-Client: ending" --data "$2" "${url}$1" ||
    fail "POST $1 $2 was refused"
}
waits_for() {  # waits_for KIND: until the question waiting is of that kind
  for _ in $(seq 1 200); do
    [ "$(curl -s "${url}api/state" | jq -r '.question.kind // ""')" = "$1" ] && return 0
    sleep 0.05
  done
  fail "no $1 question came: $(curl -s "${url}api/state" | jq -c .question)"
}

case_number=0
for dialog in file number choice; do
  for signal in TERM INT; do
    case_number=$((case_number + 1))
    name="$dialog-$signal" low=$((9 + case_number))
    # The first case starts with no settings file, the others with one stored before.
    settings="$work/settings.ini"
    invert_before=$([ -e "$settings" ] && sed -n 's/^invert = //p' "$settings" || echo 0)
    "$hostsim" serve --plugin "$plugin" --project "$project" --settings "$settings" --out "$work/$name" \
      > "$work/$name.url" 2> "$work/$name.log" &
    pid=$!
    for _ in $(seq 1 100); do [ -s "$work/$name.url" ] && break; sleep 0.05; done
    url=$(head -n 1 "$work/$name.url")
    post api/control ""
    post api/steps "slide start $low"$'\n'"click invert"
    low=$(curl -s "${url}api/state" | jq '.panel.numbers.low')
    post api/steps "click save"
    waits_for file
    if [ "$dialog" != file ]; then
      post api/answer '{"file":"ending.png"}'
      waits_for number
    fi
    if [ "$dialog" = choice ]; then
      post api/answer '{"number":1}'
      for _ in $(seq 1 200); do
        curl -s "${url}api/state" | jq -r '.question.text // ""' | grep -q LAST && break
        sleep 0.05
      done
      post api/answer '{"number":3}'
      waits_for choice
    fi
    kill "-$signal" "$pid"
    status=0
    wait "$pid" || status=$?
    pid=
    [ "$status" = 130 ] || fail "$name: status $status, not 130: $(tail -3 "$work/$name.log")"
    grep -q "stopped by a signal during a call of the plug-in's" "$work/$name.log" ||
      fail "$name: no word of the stop: $(tail -3 "$work/$name.log")"
    grep -qx "start = $low" "$settings" && grep -qx "invert = $((1 - invert_before))" "$settings" ||
      fail "$name: the settings set in the page were lost (low $low, invert $((1 - invert_before))): $(cat "$settings")"
    saved=$(find "$work/$name" -name '*.png' | wc -l)
    [ "$saved" = 0 ] || fail "$name: $saved frames saved after the stop"
    echo "$name: answered as Escape, nothing saved, settings stored (start $low), status 130"
  done
done

# Ended with nothing in progress, the host ends as it always has: status 0.
"$hostsim" serve --plugin "$plugin" --project "$project" --settings "$settings" --out "$work/idle" \
  > "$work/idle.url" 2> "$work/idle.log" &
pid=$!
for _ in $(seq 1 100); do [ -s "$work/idle.url" ] && break; sleep 0.05; done
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" = 0 ] || fail "an idle host ended with $status: $(tail -3 "$work/idle.log")"
echo "an idle host ends with 0"
