#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR, under another prefix than the configured one, and checks that it
# is a complete desktop installation: exactly the expected files, a valid desktop entry and metainfo that name
# each other, the icon and the window class, and every icon size a PNG of that size.
#   bash app/desktop/tests/install_test.sh BUILD_DIR
set -u
build=$1
id=com.tolvane.kestova
prefix=/opt/kestova-install-test
sizes=(16 24 32 48 64 128 256 512)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
stage=$scratch/stage
root=$stage$prefix
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if ! DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log"
  echo "0 passed, 1 failed"
  exit 1
fi

expected=(bin/kestova "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml"
          "share/icons/hicolor/scalable/apps/$id.svg")
for size in "${sizes[@]}"; do expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png"); done
installed=$(cd "$stage" && find . ! -type d | sed "s|^\./${prefix#/}/||" | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[ "$installed" = "$wanted" ] || fail "installed files differ from the expected ones:
$(diff <(echo "$wanted") <(echo "$installed"))"
[ -x "$root/bin/kestova" ] || fail "the program is not executable"

entry=$root/share/applications/$id.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate refuses the entry"
appstreamcli validate --no-net "$root/share/metainfo/$id.metainfo.xml" >"$scratch/validate.log" 2>&1 ||
  fail "appstreamcli refuses the metainfo: $(cat "$scratch/validate.log")"
# The tree check also finds the desktop entry that the metainfo's launchable names.
appstreamcli validate-tree --no-net "$root" >"$scratch/validate.log" 2>&1 ||
  fail "appstreamcli refuses the installed tree: $(cat "$scratch/validate.log")"

key() { sed -n "s/^$1=//p" "$entry"; }
[ "$(key Exec)" = "$prefix/bin/kestova" ] || fail "Exec names $(key Exec), not the installed program"
[ "$(key Icon)" = "$id" ] || fail "Icon is $(key Icon)"
[ "$(key StartupWMClass)" = "$id" ] || fail "StartupWMClass is $(key StartupWMClass)"

# A PNG's width and height are the two big-endian 32-bit numbers after the signature and the IHDR header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", (($1*256+$2)*256+$3)*256+$4, (($5*256+$6)*256+$7)*256+$8 }'; }
for size in "${sizes[@]}"; do
  icon=$root/share/icons/hicolor/${size}x${size}/apps/$id.png
  [ -f "$icon" ] || continue
  [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' ')" = "89504e470d0a1a0a" ] || fail "the $size-pixel icon is not a PNG"
  [ "$(png_size "$icon")" = "${size}x${size}" ] || fail "the $size-pixel icon is $(png_size "$icon")"
done
cmp -s "$root/share/icons/hicolor/scalable/apps/$id.svg" "$(dirname "$0")/../../../web/brand/kestova-mark.svg" ||
  fail "the scalable icon is not the brand mark"

version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/bin/kestova" --version)
[ "$version" = "Kestova 0.2.0" ] || fail "the installed program answers --version with: $version"

if [ "$failures" -eq 0 ]; then
  echo "1 passed, 0 failed"
  exit 0
fi
echo "0 passed, 1 failed"
exit 1
