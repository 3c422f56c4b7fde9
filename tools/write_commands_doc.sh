#!/usr/bin/env bash
# Writes docs/commands.md from the program itself: every subcommand's help,
# its options and, for run, the session steps from the table the parser and
# the runner use. tests/docs/check_commands_doc.sh holds the document to it.
#
#   write_commands_doc.sh HOSTSIM > docs/commands.md
set -euo pipefail
hostsim=$1
# The help tells the cores the program would use here: on the first CPU this
# shell may use, outside any Slurm job, it tells the same on every machine.
cpu=$(taskset -cp $$ | sed 's/.*: //; s/[,-].*//')
pinned() { env -u SLURM_JOB_ID -u SLURM_CPUS_PER_TASK taskset -c "$cpu" "$@"; }
echo "# hostsim's commands"
echo
echo "Written by \`tools/write_commands_doc.sh\` from \`hostsim --help\` and each command's help; a test fails when"
echo "this page and the program disagree. [hostsim.md](hostsim.md) explains what the commands do."
for command in "" run matte compare "report merge" serve; do
  echo
  if [ -z "$command" ]; then echo "## hostsim"; else echo "## hostsim $command"; fi
  echo
  echo '```text'
  # The program's own path stands as plain "hostsim".
  pinned "$hostsim" $command --help | sed "s#$hostsim#hostsim#g; s/[[:space:]]*\$//"
  echo '```'
done
