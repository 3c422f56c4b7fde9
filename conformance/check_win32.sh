#!/usr/bin/env bash
# The real target against the native build: mattelens.dll's export and import
# tables, then every example session played twice, natively against
# mattelens.so and under wine against mattelens.dll, by the same
# hostsim built without OpenImageIO. Transcripts, saved images, snapshots and
# settings files must be identical.
#
#   check_win32.sh WIN32_BUILD NATIVE_HOSTSIM NATIVE_PLUGIN MAKE_SAMPLE_PROJECT SOURCE_ROOT WORK
set -euo pipefail
win=$1 hostsim=$2 plugin=$3 make_project=$4 root=$5 work=$6
dll="$win/mattelens.dll" exe="$win/hostsim.exe"
source "$(dirname "$0")/wine_env.sh"
require_win32 "$dll" "$exe"
rm -rf "$work/native" "$work/wine" "$work/project" "$work"/*.ini
mkdir -p "$work"

# Export table: exactly the eight entry points, undecorated, under the library's name.
tables=$(i686-w64-mingw32-objdump -p "$dll")
exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$tables" | awk 'NR>1 && NF {print $NF}' | sort | tr '\n' ' ')
want="PI_About PI_Close PI_Finish PI_Msg PI_Open PI_Parameters PI_Start PI_Work "
[ "$exports" = "$want" ] || { echo "exports: want '$want' got '$exports'"; exit 1; }
grep -qE '^Name[[:space:]]+[0-9a-f]+ mattelens\.dll$' <<<"$tables" || { echo "the export table does not name mattelens.dll"; exit 1; }
# Imports: Windows system DLLs only; the C++ runtime, libgcc and threads are linked in.
imports=$(awk '/DLL Name:/ {print tolower($3)}' <<<"$tables" | sort -u | tr '\n' ' ')
# A DLL imports kernel32 at least: no import read means the table was not read.
[ -n "$imports" ] || { echo "no 'DLL Name:' line in the import table of $dll"; exit 1; }
for d in $imports; do
  case "$d" in
    kernel32.dll|msvcrt.dll|user32.dll|advapi32.dll|ntdll.dll|api-ms-win-*) ;;
    *) echo "mattelens.dll imports $d, which is not a Windows system DLL"; exit 1 ;;
  esac
done
echo "mattelens.dll: $(stat -c %s "$dll") bytes, imports: $imports"

"$make_project" "$work/project" tga

use_wine "$work"

status=0
for session in "$root"/examples/sessions/*.session; do
  name=$(basename "$session" .session)
  same=1
  "$hostsim" run --plugin "$plugin" --project "$work/project" --session "$session" --out "$work/native/$name" \
    --transcript "$work/native/$name.jsonl" --settings "$work/native-$name.ini" 2> "$work/native-$name.log" ||
    { echo "$name failed natively:"; cat "$work/native-$name.log"; status=1; continue; }
  wine "$exe" run --plugin "$dll" --project "$work/project" --session "$session" --out "$work/wine/$name" \
    --transcript "$work/wine/$name.jsonl" --settings "$work/wine-$name.ini" 2> "$work/wine-$name.log" ||
    { echo "$name failed under wine:"; cat "$work/wine-$name.log"; status=1; continue; }
  if ! cmp -s "$work/native/$name.jsonl" "$work/wine/$name.jsonl"; then
    echo "$name: the transcripts differ:"
    diff "$work/native/$name.jsonl" "$work/wine/$name.jsonl" | head -10
    status=1 same=0
  fi
  if ! diff -r "$work/native/$name" "$work/wine/$name" >/dev/null; then
    echo "$name: the saved images or snapshots differ"
    diff -rq "$work/native/$name" "$work/wine/$name" | head -5
    status=1 same=0
  fi
  # SimpleIni ends lines with CR LF on Windows, as files there do.
  if ! cmp -s "$work/native-$name.ini" <(tr -d '\r' < "$work/wine-$name.ini"); then
    echo "$name: the settings files differ:"
    diff "$work/native-$name.ini" <(tr -d '\r' < "$work/wine-$name.ini") | head -10
    status=1 same=0
  fi
  if [ "$same" = 1 ]; then echo "$name: $(wc -l < "$work/native/$name.jsonl") host calls, identical"; fi
done
# matte under wine on a Unix path, as a user there gives it: a path, never
# taken for a Windows-style option; its report as its help says.
if wine "$exe" matte "$work/project" --plugin "$dll" --frames 1-2 --report --out "$work/wine/matte" \
  > "$work/wine-matte.list" 2> "$work/wine-matte.log"; then
  for f in fg.00001.tga fg.00002.tga report.html report.json report.csv; do
    [ -s "$work/wine/matte/$f" ] || { echo "matte under wine wrote no $f"; status=1; }
  done
  help=$(wine "$exe" matte --help 2>/dev/null | tr -d '\r')
  grep -q "report.junit.xml too" <<<"$help" && [ ! -e "$work/wine/matte/report.junit.xml" ] ||
    { echo "matte --help under wine does not say what --report writes"; status=1; }
  [ "$status" = 1 ] || echo "matte under wine: a Unix path taken as the frames, the report its help names"
else
  echo "matte under wine on a Unix path failed:"
  cat "$work/wine-matte.log"
  status=1
fi
exit $status
