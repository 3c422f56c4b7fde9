#!/usr/bin/env bash
# Plays every example session through hostsim and the loaded plug-in. The tour's
# transcript must equal the committed one byte for byte; the input project must
# be left as it was.
set -euo pipefail
hostsim=$1 plugin=$2 root=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
project="$root/examples/project"
before=$(cd "$project" && find . -type f -print0 | sort -z | xargs -0 sha256sum)

run() {  # run NAME [extra options]
  local name=$1; shift
  "$hostsim" run --plugin "$plugin" --project "$project" --session "$root/examples/sessions/$name.session" \
    --out "$work/$name" --transcript "$work/$name.jsonl" "$@" 2> "$work/$name.log" ||
    { echo "session $name failed:"; cat "$work/$name.log"; exit 1; }
}

run tour --settings "$work/tour.ini" --save-project "$work/tour-project"
if ! cmp -s "$work/tour.jsonl" "$root/tests/golden/tour.transcript.jsonl"; then
  echo "the tour's transcript differs from tests/golden/tour.transcript.jsonl:"
  diff "$root/tests/golden/tour.transcript.jsonl" "$work/tour.jsonl" | head -20
  exit 1
fi
# Progress with the range's size, and one summary.
grep -q "^hostsim: saving 3/3 .*/saved/c/renders/matte00004.png$" "$work/tour.log" || { echo "no progress of the save:"; cat "$work/tour.log"; exit 1; }
grep -q "^hostsim: writing 2/2 layer mid, image 2$" "$work/tour.log" || { echo "no progress of the write:"; cat "$work/tour.log"; exit 1; }
grep -q "^hostsim: done: 3 files saved in .*, 2 images written into layers, 7 snapshots, 0 warnings, 0 violations" \
  "$work/tour.log" || { echo "no summary:"; cat "$work/tour.log"; exit 1; }
# The jq lines of docs/transcript.md work on the tour's transcript, with a
# session's warning after it so that every line has something to find: each
# must succeed and print something, and all seven of them must be there.
printf 'open\nparameters 0\nanswer number 5\n' > "$work/warned.session"
"$hostsim" run --plugin "$plugin" --project "$project" --session "$work/warned.session" --out "$work/warned" \
  --transcript "$work/warned.jsonl" 2> "$work/warned.log" || { echo "the warned session failed:"; cat "$work/warned.log"; exit 1; }
cat "$work/tour.jsonl" "$work/warned.jsonl" > "$work/docs.jsonl"
ran=0
while read -r line; do
  (cd "$work" && eval "${line/transcript.jsonl/docs.jsonl}") > "$work/jq.out" 2>&1 ||
    { echo "this line of docs/transcript.md fails: $line"; cat "$work/jq.out"; exit 1; }
  [ -s "$work/jq.out" ] || { echo "this line of docs/transcript.md finds nothing: $line"; exit 1; }
  ran=$((ran + 1))
done < <(grep '^jq ' "$root/docs/transcript.md")
[ "$ran" -ge 7 ] || { echo "only $ran jq lines in docs/transcript.md, 7 expected"; exit 1; }
for n in 2 3 4; do test -s "$work/tour/saved/c/renders/matte0000$n.png" || { echo "no saved image $n"; exit 1; }; done
grep -q '^xpos = 120' "$work/tour.ini" || { echo "the move was not stored"; exit 1; }

# A second run starts from the settings the first stored.
run tour --settings "$work/tour.ini"
grep -q '"key":"xpos","default":"50","max_length":8191},"answer":"120"' "$work/tour.jsonl" ||
  { echo "the second run did not read the stored position"; exit 1; }

for s in clipping invert navigate save-relative write; do run "$s"; done
test -s "$work/save-relative/saved/d/out/relative00000.png" && test -s "$work/save-relative/saved/d/out/relative00001.png" ||
  { echo "relative numbering did not save 00000 and 00001"; exit 1; }

run french
grep -q 'Montre le canal alpha' "$work/french.jsonl" || { echo "About was not in French"; exit 1; }
# The host's language preference read from the settings file.
cp "$root/examples/settings-french.ini" "$work/french.ini"
run invert --settings "$work/french.ini"
grep -q 'Ce bouton inverse' "$work/invert.jsonl" || { echo "the settings file did not make the panel French"; exit 1; }

after=$(cd "$project" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
[ "$before" = "$after" ] || { echo "the input project was modified"; exit 1; }
echo "all example sessions ran"
