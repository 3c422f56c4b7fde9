#!/usr/bin/env bash
# docs/commands.md is what the program says of itself: written again from the
# built hostsim, it must be the committed page byte for byte.
set -euo pipefail
hostsim=$1 root=$2 work=$3
mkdir -p "$work"
"$root/tools/write_commands_doc.sh" "$hostsim" > "$work/commands.md"
if ! cmp -s "$work/commands.md" "$root/docs/commands.md"; then
  echo "docs/commands.md differs from what hostsim says of itself; write it again with:"
  echo "  tools/write_commands_doc.sh build/dev/hostsim/app/hostsim > docs/commands.md"
  diff "$root/docs/commands.md" "$work/commands.md" | head -20
  exit 1
fi
echo "docs/commands.md matches the program ($(grep -c '^## ' "$work/commands.md") commands)"
