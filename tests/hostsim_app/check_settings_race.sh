#!/usr/bin/env bash
# Two hostsim processes write one settings file, many times each, at once.
# After every run the file must be whole: all ten keys, nothing set aside as
# damaged, no temporary left beside it.
set -euo pipefail
hostsim=$1 plugin=$2 root=$3 work=$4 runs=${5:-30}
rm -rf "$work" && mkdir -p "$work"
settings="$work/shared.ini"

whole() {  # the ten keys of the plug-in's section, once each
  [ "$(grep -cE '^(path|name|start|window|end|xpos|ypos|invert|selectionstart|selectionend) = ' "$settings")" = 10 ] &&
    [ "$(grep -c '^\[mattelens\]$' "$settings")" = 1 ]
}

writer() {  # writer ID: runs that each move the panel somewhere of their own
  local id=$1 i
  for i in $(seq "$runs"); do
    printf 'open\nparameters 0\nevent opened\nslide start %d\nmove %d %d\nevent closed\n' "$i" "$id" "$i" \
      > "$work/$id.session"
    "$hostsim" run --plugin "$plugin" --project "$root/examples/project" --session "$work/$id.session" \
      --out "$work/out-$id" --settings "$settings" 2> "$work/$id.log" || { echo "writer $id run $i failed:"; cat "$work/$id.log"; return 1; }
    whole || { echo "after writer $id run $i the file is not whole:"; cat "$settings"; return 1; }
    if [ -e "$settings.bad" ]; then echo "a run found the file damaged"; return 1; fi
  done
}

writer 1 & first=$!
writer 2 & second=$!
status=0
wait $first || status=1
wait $second || status=1
[ $status = 0 ] || exit 1
leftovers=$(find "$work" -maxdepth 1 -name '.hostsim-*')
[ -z "$leftovers" ] || { echo "temporary files left: $leftovers"; exit 1; }
grep -qE "^ypos = $runs$" "$settings" || { echo "the last write is not the last run's:"; cat "$settings"; exit 1; }
echo "$((2 * runs)) runs wrote one settings file; it was whole after every one"
