#!/usr/bin/env bash
# Runs the browser tests against the built hostsim; skipped (ctest's return
# code 77) with the reason when Playwright or chromium is not installed.
#   run.sh HOSTSIM PLUGIN SOURCE_ROOT WORK [playwright arguments]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export HOSTSIM=$1 PLUGIN=$2 SOURCE_DIR=$3 WORK_DIR=$4
shift 4
if [ ! -d "$here/node_modules/@playwright/test" ]; then
  echo "skipped: Playwright is not installed; scripts/setup installs it (npm ci in tests/browser)"
  exit 77
fi
export CHROMIUM=${CHROMIUM:-$(command -v chromium || true)}
if [ -z "$CHROMIUM" ]; then
  echo "skipped: no chromium on PATH; scripts/setup installs Debian's"
  exit 77
fi
mkdir -p "$WORK_DIR"
cd "$here"
exec npx --no-install playwright test "$@"
