#!/usr/bin/env bash
# The packages as a user gets them. The Debian package: installed with
# apt-get, hostsim matte run from the installed path on the sample project it
# ships, removed, nothing of it left (skipped where mattelens is installed
# already: the test never touches a package it did not put there). The Windows archive: unzipped, its
# checksums hold, the DLL exports exactly the eight entry points, and the
# portable runner plays the tour under wine against it.
#
#   check_package.sh NATIVE_BUILD WIN32_BUILD MAKE_SAMPLE_PROJECT SOURCE_ROOT WORK
set -euo pipefail
native=$1 win=$2 make_project=$3 root=$4 work=$5
rm -rf "$work" && mkdir -p "$work"
source "$root/conformance/wine_env.sh"

# Both packages made twice from their builds, linked again in between (the
# time of a link, of a file): byte for byte the same, as scripts/package
# makes them with the commit's time.
export SOURCE_DATE_EPOCH=1767225600
version=$(cat "$root/VERSION")
package_twice() {  # package_twice BUILD PACKAGE LINKED...: makes it twice, fails when they differ
  local build=$1 package=$2 run
  shift 2
  for run in 1 2; do
    (cd "$build" && rm -f "$@" && sleep 1.1 && cmake --build . > "$work/relink.log" 2>&1 && cpack > "$work/cpack.log" 2>&1) ||
      { cat "$work/relink.log" "$work/cpack.log"; exit 1; }
    cp "$build/package/$package" "$work/$run-$package"
  done
  cmp -s "$work/1-$package" "$work/2-$package" || { echo "$package differs between two packagings"; exit 1; }
}

# ---- the Windows archive
require_win32 "$win/mattelens.dll" "$win/hostsim.exe"
package_twice "$win" "mattelens-$version-win32.zip" mattelens.dll hostsim.exe
zip="$win/package/mattelens-$version-win32.zip"
mkdir -p "$work/zip" && (cd "$work/zip" && unzip -q "$zip")
shipped="$work/zip/mattelens-$version-win32"
for f in mattelens.dll hostsim.exe INSTALL.txt LICENSE SHA256SUMS; do
  [ -f "$shipped/$f" ] || { echo "the archive has no $f"; exit 1; }
done
(cd "$shipped" && sha256sum --quiet -c SHA256SUMS) || { echo "the archive's checksums do not hold"; exit 1; }
[ "$(wc -l < "$shipped/SHA256SUMS")" = "$(cd "$shipped" && find . -type f ! -name SHA256SUMS | wc -l)" ] ||
  { echo "SHA256SUMS leaves a file out"; exit 1; }
exports=$(i686-w64-mingw32-objdump -p "$shipped/mattelens.dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  awk 'NR>1 && NF {print $NF}' | sort | tr '\n' ' ')
[ "$exports" = "PI_About PI_Close PI_Finish PI_Msg PI_Open PI_Parameters PI_Start PI_Work " ] ||
  { echo "the archive's DLL exports: $exports"; exit 1; }
"$make_project" "$work/tga-project" tga > /dev/null
use_wine "$work"
(cd "$shipped" && wine hostsim.exe run --plugin mattelens.dll --project "$work/tga-project" \
  --session "$root/examples/sessions/tour.session" --out "$work/tour" > "$work/tour.log" 2>&1) ||
  { echo "the archive's runner failed the tour:"; tail -5 "$work/tour.log"; exit 1; }
[ "$(find "$work/tour/saved" -name '*.tga' | wc -l)" = 3 ] || { echo "the tour under wine saved no 3 views"; exit 1; }
# INSTALL.txt's commands, as written, in the unzipped folder.
grep '^  hostsim.exe ' "$shipped/INSTALL.txt" | sed 's/^  //' > "$work/install-commands"
[ "$(wc -l < "$work/install-commands")" -ge 2 ] || { echo "INSTALL.txt shows no commands"; exit 1; }
while read -r line; do
  # shellcheck disable=SC2086  # the line's own words
  (cd "$shipped" && wine $line > "$work/install-command.log" 2>&1) ||
    { echo "INSTALL.txt's command fails: $line"; cat "$work/install-command.log"; exit 1; }
done < "$work/install-commands"
for f in fg.00001.tga fg.00004.tga report.html; do
  [ -s "$shipped/mattes/$f" ] || { echo "INSTALL.txt's matte command wrote no mattes\\$f"; exit 1; }
done
echo "win32 archive: $(du -k "$zip" | cut -f1) KiB, the same twice, checksums hold, 8 exports, the tour and INSTALL.txt's commands run under wine"

# ---- the Debian package
if [ "$(id -u)" -ne 0 ] || ! command -v apt-get > /dev/null; then
  echo "skipped the Debian package: installing it needs root and apt-get"
  exit 77
fi
package_twice "$native" "mattelens_${version}_$(dpkg --print-architecture).deb" mattelens.so hostsim/app/hostsim \
  hostsim/app/hostsim.1.gz
deb=$(ls "$native"/package/mattelens_"$version"_*.deb)
# Debian's own checks of a package, pedantic ones and all: no error, no
# warning (what is so on purpose is overridden in packaging/lintian-overrides, with its reason).
lintian -EvI --pedantic --fail-on error,warning "$deb" > "$work/lintian.log" 2>&1 ||
  { echo "lintian finds errors or warnings:"; grep -E '^(E|W):' "$work/lintian.log"; exit 1; }
export DEBIAN_FRONTEND=noninteractive
# A mattelens this machine has already (installed, or its settings kept) is
# the user's: the test installs and removes only a package it put there.
status=$(dpkg-query -W -f='${Status}' mattelens 2>/dev/null || true)
if [ -n "$status" ] && [ "${status##* }" != not-installed ]; then
  echo "skipped the Debian package: mattelens is on this machine already ($status), and the test leaves it as it is"
  exit 77
fi
apt-get install -y -q "$deb" > "$work/install.log" 2>&1 || { tail -20 "$work/install.log"; exit 1; }
dpkg -L mattelens > "$work/files"
trap 'apt-get remove --purge -y -q mattelens > /dev/null 2>&1 || true; wineserver -w 2>/dev/null || true' EXIT
/usr/bin/hostsim --version | grep -qx "hostsim (mattelens) $version" || { echo "the installed hostsim's version"; exit 1; }
/usr/bin/hostsim --version --plugin /usr/lib/mattelens/mattelens.so | grep -q "version 1.83" ||
  { echo "the installed plug-in's version"; exit 1; }
man -w hostsim > /dev/null 2>&1 && man -k hostsim | grep -q '^hostsim (1)' ||
  { echo "the installed manual page is not listed by man -k"; exit 1; }
examples=/usr/share/doc/mattelens/examples
(cd "$work" && /usr/bin/hostsim matte "$examples/project" --frames 2-3 --low 10 --high 200 --out "$work/mattes" \
  > "$work/matte.list" 2> "$work/matte.log") || { echo "the installed hostsim matte failed:"; cat "$work/matte.log"; exit 1; }
for f in fg.00002.png fg.00003.png; do
  [ -s "$work/mattes/$f" ] || { echo "the installed hostsim saved no $f"; cat "$work/matte.log"; exit 1; }
done
# Any format but PNG goes through the image module, found where the package put it.
(cd "$work" && /usr/bin/hostsim matte "$examples/project" --frames 2-2 --image-mode exr --out "$work/mattes-exr" \
  > /dev/null 2> "$work/matte-exr.log") && [ -s "$work/mattes-exr/fg.00002.exr" ] ||
  { echo "the installed hostsim wrote no EXR through its image module:"; cat "$work/matte-exr.log"; exit 1; }
apt-get remove --purge -y -q mattelens > "$work/remove.log" 2>&1 || { tail -20 "$work/remove.log"; exit 1; }
trap 'wineserver -w 2>/dev/null || true' EXIT
left=0
while read -r path; do
  [ -d "$path" ] && continue  # folders such as /usr/bin stay, as they were
  [ -e "$path" ] && { echo "left behind: $path"; left=1; }
done < "$work/files"
[ ! -d /usr/share/doc/mattelens ] && [ ! -d /usr/lib/mattelens ] || { echo "the package's folders are left"; left=1; }
[ "$left" = 0 ] || exit 1
echo "Debian package: $(du -k "$deb" | cut -f1) KiB, the same twice, lintian clean, its manual page listed, installed, matte ran from /usr/bin, removed without a trace"
