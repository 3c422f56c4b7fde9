#!/usr/bin/env bash
# The live host against requests that are not its page's, and what it keeps
# when it ends: framing forbidden, a change without the page's Origin or
# without a page's name refused, bad numbers and answers a 400 with the
# reason, the event streams, the sockets and the request heads and bodies
# bounded, a socket opened only for the page, the
# settings the user set stored when SIGTERM ends it, and a second
# host on the same settings file saying what it waits for.
set -euo pipefail
hostsim=$1 plugin=$2 root=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
project="$root/examples/project"

start() {  # start NAME: a live host in the background; sets url and pid
  "$hostsim" serve --plugin "$plugin" --project "$project" --settings "$work/settings.ini" --out "$work/$1" \
    > "$work/$1.url" 2> "$work/$1.log" &
  pid=$!
  for _ in $(seq 1 100); do [ -s "$work/$1.url" ] && break; sleep 0.05; done
  url=$(head -n 1 "$work/$1.url")
}
status_of() {  # status_of CURL-ARGS...: the HTTP status only (000: none), whatever curl's exit
  curl -s -o "$work/body" -w '%{http_code}' "$@" || true
}
expect() {  # expect STATUS WHAT CURL-ARGS...
  local want=$1 what=$2 got; shift 2
  got=$(status_of "$@")
  [ "$got" = "$want" ] || { echo "$what: wanted $want, got $got: $(cat "$work/body")"; kill "$pid"; exit 1; }
}

start first
origin=${url%/}
# A port another program listens on is a clear error of its own, and a port
# out of range is refused: both before anything is written.
port=${origin##*:}
serve_status() {  # serve_status OUT PORT: the status of a second host
  local status=0
  "$hostsim" serve --plugin "$plugin" --project "$project" --out "$work/$1" --port "$2" > /dev/null 2> "$work/$1.log" ||
    status=$?
  echo "$status"
}
[ "$(serve_status taken "$port")" = 9 ] || { echo "a second host on port $port: $(cat "$work/taken.log")"; kill "$pid"; exit 1; }
grep -q "another program listens there" "$work/taken.log" || { echo "no reason: $(cat "$work/taken.log")"; kill "$pid"; exit 1; }
for bad in 83737 -1; do
  [ "$(serve_status "range$bad" "$bad")" = 2 ] || { echo "--port $bad was not refused"; kill "$pid"; exit 1; }
done
[ ! -e "$work/taken" ] && [ ! -e "$work/range83737" ] && [ ! -e "$work/range-1" ] ||
  { echo "a host that could not listen wrote files"; kill "$pid"; exit 1; }
for other in "null" "http://127.0.0.1:$((port == 65535 ? 1 : port + 1))"; do
  expect 403 "a request from Origin $other" -H "Origin: $other" "${url}api/state"
done
headers=$(curl -s -D - -o /dev/null "$url")
grep -qi '^X-Frame-Options: DENY' <<<"$headers" || { echo "the page may be framed"; kill "$pid"; exit 1; }
grep -qi "^Content-Security-Policy: frame-ancestors 'none'" <<<"$headers" || { echo "no frame-ancestors"; kill "$pid"; exit 1; }
page=(-H "Origin: $origin" -H "X-Client: page-one")
expect 403 "control taken without the page's Origin" -X POST -H "X-Client: elsewhere" --data "" "${url}api/control"
expect 403 "a step without the page's Origin" -X POST -H "X-Client: elsewhere" --data 'click invert' "${url}api/steps"
expect 400 "control taken by no page" -X POST -H "Origin: $origin" --data "" "${url}api/control"
expect 409 "a step from no page" -X POST -H "Origin: $origin" --data 'click invert' "${url}api/steps"
expect 404 "a saved file's number beyond any" "${url}api/saved/99999999999999999999"
expect 200 "control taken by the page" -X POST "${page[@]}" --data "" "${url}api/control"
for answer in '{"number":"abc"}' '{"file":5}' '{"choice":1.5}' '{"cancel":"yes"}'; do
  expect 400 "the answer $answer" -X POST "${page[@]}" --data "$answer" "${url}api/answer"
done
# Requests out of turn are refused before they reach the plug-in, never taken for its violations.
expect 409 "opening the open panel" -X POST "${page[@]}" --data $'parameters 0\nevent opened' "${url}api/steps"
grep -q 'the panel is open already' "$work/body" || { echo "no reason for the refusal: $(cat "$work/body")"; kill "$pid"; exit 1; }
# Exhaustion: event streams are bounded, and the streams at their most, or
# clients that open a connection and send nothing, leave the page's requests
# answered; a head of too many lines and a body in chunks are refused before
# the body is read.
version() { curl -s "${url}api/state" | sed -n 's/^{"version":\([0-9]*\).*/\1/p'; }
streams=()
for _ in $(seq 1 8); do curl -s -N -o /dev/null --max-time 60 "${url}api/events" & streams+=($!); done
sleep 0.5
expect 503 "a ninth event stream" --max-time 5 "${url}api/events"
expect 200 "the state while eight streams are open" --max-time 5 "${url}api/state"
idle=()
for _ in $(seq 1 30); do (exec 3<>"/dev/tcp/127.0.0.1/${origin##*:}"; sleep 8) & idle+=($!); done
sleep 0.3
expect 200 "the state while 30 clients send nothing" --max-time 8 "${url}api/state"
kill "${streams[@]}" "${idle[@]}" 2>/dev/null || true
headers=()
for i in $(seq 1 150); do headers+=(-H "X-Line-$i: x"); done
expect 431 "a head of 150 lines" "${headers[@]}" "${url}api/state"
before=$(version)
seq 1 20000 | sed 's/.*/click invert/' > "$work/steps.txt"
expect 411 "steps in chunks" -X POST "${page[@]}" -H "Transfer-Encoding: chunked" --data-binary "@$work/steps.txt" "${url}api/steps"
[ "$(version)" = "$before" ] || { echo "steps in chunks ran: version $before, then $(version)"; kill "$pid"; exit 1; }
expect 400 "a readout at a position that is no number" "${url}api/pixel?x=1e3&y=0"
expect 400 "a view mode drawn from two pictures" "${url}api/view.bytes?mode=wipe&x=0&y=0&w=1&h=1"
expect 400 "a view mode the host has not" "${url}api/view.bytes?mode=alpha&x=0&y=0&w=1&h=1"
grep -q "names a view drawn from one picture" "$work/body" || { echo "no reason: $(cat "$work/body")"; kill "$pid"; exit 1; }
expect 400 "a channel the source has not" "${url}api/view.bytes?mode=source&channel=purple&x=0&y=0&w=1&h=1"
grep -q "colour, red, green, blue, alpha, luminance" "$work/body" || { echo "no channels named: $(cat "$work/body")"; kill "$pid"; exit 1; }
expect 200 "the host's words for the page" "${url}words.js"
grep -q '^export const VIEW_MODES = Object.freeze(\[{"name":"grey"' "$work/body" ||
  { echo "words.js lacks the view modes: $(cat "$work/body")"; kill "$pid"; exit 1; }
expect 400 "a view region that is no number" "${url}api/view.bytes?x=0&y=0&w=99999999999&h=1"
# The page's socket opens only for the page, at the socket's own address;
# at most 32 are open at once, and one that never finishes opening is closed.
socket_port=$(curl -s "${url}api/socket" | sed -n 's/^{"port":\([0-9]*\)}$/\1/p')
[ -n "$socket_port" ] && [ "$socket_port" != 0 ] || { echo "no socket: $(curl -s "${url}api/socket")"; kill "$pid"; exit 1; }
sock="http://127.0.0.1:$socket_port/"
# The socket's port taken is a clear error of its own too, before anything is written.
socket_status() {  # socket_status OUT PORT: the status of a second host on that socket port
  local status=0
  "$hostsim" serve --plugin "$plugin" --project "$project" --out "$work/$1" --socket-port "$2" > /dev/null \
    2> "$work/$1.log" || status=$?
  echo "$status"
}
[ "$(socket_status socket-taken "$socket_port")" = 9 ] && grep -q "give another --socket-port" "$work/socket-taken.log" ||
  { echo "a second host on socket port $socket_port: $(cat "$work/socket-taken.log")"; kill "$pid"; exit 1; }
[ "$(socket_status socket-range 65536)" = 2 ] || { echo "--socket-port 65536 was not refused"; kill "$pid"; exit 1; }
[ ! -e "$work/socket-taken" ] || { echo "a host that could not listen wrote files"; kill "$pid"; exit 1; }
opening=(-H "Connection: Upgrade" -H "Upgrade: websocket" -H "Sec-WebSocket-Version: 13"
         -H "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==")
expect 101 "the page's socket" --max-time 1 "${opening[@]}" -H "Origin: $origin" "$sock"
expect 403 "a socket for another page" --max-time 2 "${opening[@]}" -H "Origin: http://127.0.0.1:1" "$sock"
expect 403 "a socket for no page" --max-time 2 "${opening[@]}" "$sock"
expect 403 "a socket asked for by a name rebound here" --max-time 2 "${opening[@]}" -H "Origin: $origin" \
  -H "Host: rebound.example:$socket_port" "$sock"
expect 426 "a plain request at the socket" --max-time 2 "$sock"
start_silent=$(date +%s%N)
(exec 3<>"/dev/tcp/127.0.0.1/$socket_port"; cat <&3 >/dev/null)
silent_ms=$(( ($(date +%s%N) - start_silent) / 1000000 ))
[ "$silent_ms" -lt 5000 ] || { echo "a socket that never opened was held $silent_ms ms"; kill "$pid"; exit 1; }
held=()
hold_socket() {
  exec 3<>"/dev/tcp/127.0.0.1/$socket_port"
  printf 'GET / HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nOrigin: %s\r\n\r\n' \
    "$socket_port" "$origin" >&3
  sleep 10
}
for _ in $(seq 1 32); do hold_socket & held+=($!); done
sleep 0.5
expect 000 "a 33rd socket" --max-time 2 "${opening[@]}" -H "Origin: $origin" "$sock"
expect 200 "the state while 32 sockets are open" --max-time 5 "${url}api/state"
kill "${held[@]}" 2>/dev/null || true
# The low clip to 60 and the view inverted, then the host ended as a shell ends it.
expect 200 "the user's steps" -X POST "${page[@]}" --data $'slide start 60\nclick invert' "${url}api/steps"
# A second host on the same settings file says what it waits for.
first=$pid
start second
second=$pid pid=$first
for _ in $(seq 1 100); do grep -q "waiting for it to store the settings file" "$work/second.log" && break; sleep 0.05; done
grep -q "another run holds $work/settings.ini.lock" "$work/second.log" ||
  { echo "the second host waits without a word:"; cat "$work/second.log"; kill "$first" "$second"; exit 1; }
kill -TERM "$first"
wait "$first" || { echo "the host ended badly:"; tail -5 "$work/first.log"; kill "$second"; exit 1; }
grep -q ' 0 violations' "$work/first.log" || { echo "a refused request was taken for a violation:"; cat "$work/first.log"; kill "$second"; exit 1; }
grep -qx 'start = 60' "$work/settings.ini" && grep -qx 'invert = 1' "$work/settings.ini" ||
  { echo "the settings set in the page were lost:"; cat "$work/settings.ini"; kill "$second"; exit 1; }
# The second host, which then got the file, ends as the first did.
for _ in $(seq 1 100); do [ -s "$work/second.url" ] && break; sleep 0.05; done
kill -TERM "$second"
wait "$second" || { echo "the second host ended badly:"; tail -5 "$work/second.log"; exit 1; }
echo "the live host refuses what is not its page's, and keeps the user's settings"
