#!/usr/bin/env bash
# The library exports exactly the eight entry points, undecorated.
set -euo pipefail
lib=$1
want="PI_About PI_Close PI_Finish PI_Msg PI_Open PI_Parameters PI_Start PI_Work"
got=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TDBRW]$/ {print $3}' | sort | tr '\n' ' ' | sed 's/ $//')
if [ "$got" != "$want" ]; then
  echo "exports of $lib:"
  echo "  want: $want"
  echo "  got:  $got"
  exit 1
fi
