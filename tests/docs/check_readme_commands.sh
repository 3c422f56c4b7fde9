#!/usr/bin/env bash
# The README's first matte as a user types it, in a folder of its own and
# with hostsim on the PATH: the sample shot its script writes, hostsim matte
# on it with the report, and the verdict and files the README names. Its
# first two lines (scripts/package, apt-get install) are the package test's.
#   check_readme_commands.sh HOSTSIM SOURCE_ROOT WORK
set -euo pipefail
hostsim=$1 root=$2 work=$3
rm -rf "$work" && mkdir -p "$work/bin"
ln -s "$hostsim" "$work/bin/hostsim"
export PATH="$work/bin:$PATH"
# The first sh block under the heading, one command a line.
awk '/^## A compositor.s first matte/ {on = 1} on && /^```sh$/ {block = 1; next} block && /^```$/ {exit} block' \
  "$root/README.md" | grep -v '^scripts/package\|^apt-get ' > "$work/commands"
[ "$(wc -l < "$work/commands")" -ge 2 ] || { echo "the README's first matte shows no commands"; exit 1; }
while read -r line; do
  (cd "$work" && eval "${line/#scripts\//$root/scripts/}") >> "$work/out.log" 2>&1 ||
    { echo "the README's command fails: $line"; tail -5 "$work/out.log"; exit 1; }
done < "$work/commands"
quoted=$(grep -o '"QC: 48 frames, [^"]*"' "$root/README.md" | head -n 1 | tr -d '"')
grep -qF "hostsim: $quoted" "$work/out.log" || { echo "the README quotes \"$quoted\"; the run said:"; grep QC "$work/out.log"; exit 1; }
for f in shot.01001.png shot.01048.png report.html report.csv report.junit.xml; do
  [ -s "$work/shot-mattes/$f" ] || { echo "the README's matte wrote no shot-mattes/$f"; exit 1; }
done
echo "the README's first matte runs as written: $quoted"
