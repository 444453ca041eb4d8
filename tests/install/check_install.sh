#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks the tree as a desktop would see it: both
# executables, the menu entry, the icons and the AppStream description, the last two passed
# through their validators. Skipped (77) when a validator is not installed.
set -euo pipefail
build_dir=$1

for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

id=org.tallyglass.Tallyglass
fail() { echo "FAIL: $*"; exit 1; }
[ -x "$prefix/bin/tallyglass" ] || fail "bin/tallyglass missing"
[ -x "$prefix/bin/tallyglass-cli" ] || fail "bin/tallyglass-cli missing"
# The program looks for its web browser module in ../lib/tallyglass beside its own folder.
[ -f "$prefix/lib/tallyglass/libtallyglass_webengine.so" ] || fail "web browser module missing"
desktop="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
grep -qx 'Categories=Office;Finance;' "$desktop" || fail "categories"
grep -qx "Icon=$id" "$desktop" || fail "icon name"
grep -q '<release version="[0-9]*\.[0-9]*\.[0-9]*\.[0-9]*"' "$metainfo" || fail "release version"

grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/$id.svg" || fail "scalable icon"
# A PNG's width and height are the big-endian words at bytes 16 and 20.
for size in 48 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$png" ] || fail "$png missing"
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$dims" = "${size}x${size}" ] || fail "$png is $dims"
done

"$prefix/bin/tallyglass-cli" --version | grep -qx 'tallyglass-cli [0-9]*\.[0-9]*\.[0-9]*\.[0-9]*' \
  || fail "installed tallyglass-cli --version"
echo "install tree OK"
