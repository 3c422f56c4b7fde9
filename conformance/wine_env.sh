# Sourced by the conformance checks: the win32 build's files they need, and
# wine without a display or prompts, in a 32-bit prefix of its own, made once.
#   require_win32 FILE...   reports the check skipped (ctest's 77) when one is missing
#   use_wine PREFIX_FOLDER
require_win32() {
  for f in "$@"; do
    if [ ! -f "$f" ]; then
      echo "skipped: $f is not built; build it with: cmake --preset win32 && cmake --build --preset win32 (scripts/test does)"
      exit 77
    fi
  done
}

use_wine() {
  export WINEARCH=win32 WINEPREFIX="$1/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
  if [ ! -f "$WINEPREFIX/system.reg" ]; then wineboot -i >/dev/null 2>&1 || true; fi
  trap 'wineserver -w 2>/dev/null || true' EXIT
}
