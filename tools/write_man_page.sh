#!/usr/bin/env bash
# The manual page of hostsim, made by help2man from the program's own help
# and each command's, so that the page and --help never disagree.
#   write_man_page.sh HOSTSIM VERSION OUT
set -euo pipefail
hostsim=$1 version=$2 out=$3
# Called by its name, as the page shows it: the help's usage lines name the program as it was called.
PATH="$(cd "$(dirname "$hostsim")" && pwd):$PATH"
hostsim=$(basename "$hostsim")
# The help tells the cores the program would use here: on the first CPU this
# shell may use, outside any Slurm job, it tells the same on every machine.
cpu=$(taskset -cp $$ | sed 's/.*: //; s/[,-].*//')
pinned() { env -u SLURM_JOB_ID -u SLURM_CPUS_PER_TASK taskset -c "$cpu" "$@"; }
include=$(mktemp)
trap 'rm -f "$include"' EXIT
{
  echo "[COMMANDS]"
  for command in run matte compare "report merge" serve; do
    echo ".SS hostsim $command"
    echo ".nf"
    # shellcheck disable=SC2086  # "report merge" is two words
    pinned "$hostsim" $command --help | sed 's/\\/\\e/g; s/^\([.'"'"']\)/\\\&\1/'
    echo ".fi"
  done
} >"$include"
pinned help2man --no-info --name="a substitute host for the mattelens filter plug-in" --version-string="$version" \
  --include="$include" --output="$out" "$hostsim"
