#!/usr/bin/env bash
# The manual page of hostsim, made by help2man from the program's own help
# and each command's, so that the page and --help never disagree.
#   write_man_page.sh HOSTSIM VERSION OUT
set -euo pipefail
hostsim=$1 version=$2 out=$3
# Called by its name, as the page shows it: the help's usage lines name the program as it was called.
PATH="$(cd "$(dirname "$hostsim")" && pwd):$PATH"
hostsim=$(basename "$hostsim")
include=$(mktemp)
trap 'rm -f "$include"' EXIT
{
  echo "[COMMANDS]"
  for command in run matte compare "report merge" serve; do
    echo ".SS hostsim $command"
    echo ".nf"
    # shellcheck disable=SC2086  # "report merge" is two words
    "$hostsim" $command --help | sed 's/\\/\\e/g; s/^\([.'"'"']\)/\\\&\1/'
    echo ".fi"
  done
} >"$include"
help2man --no-info --name="a substitute host for the mattelens filter plug-in" --version-string="$version" \
  --include="$include" --output="$out" "$hostsim"
