#!/usr/bin/env bash
# The Debian package as a user gets it: built from the existing build tree,
# its file list and control fields, the launcher entry and AppStream data
# validated, lintian, and the unpacked program run as an installed copy (a
# scratch root and HOME; nothing is installed on this machine) on the
# test's own X server and session bus (with-xvfb --wm --tray --bus).
#   package-test.sh BUILD_DIR VERSION
set -uo pipefail
build=$1
version=$2
src=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
tray_pid=
cleanup() {
  [ -n "$tray_pid" ] && kill "$tray_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
failed=0
passed=0
check() { # check WHAT COMMAND...: one named check, its output shown when it fails
  local what=$1
  shift
  if out=$("$@" 2>&1); then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL: %s\n%s\n' "$what" "$out" >&2
  fi
}
has_line() { grep -qxF -- "$2" "$1" || { echo "missing: $2"; return 1; }; }
same() { [ "$1" = "$2" ] || { echo "got '$1', expected '$2'"; return 1; }; }
lands_in() { # lands_in FOLDER EXT PATH: a non-empty capture file in that folder
  [[ $3 == "$1"/*."$2" ]] && [ -s "$3" ] || { echo "wrote '$3', expected a .$2 file in $1"; return 1; }
}

# --- The package ---------------------------------------------------------
arch=$(dpkg --print-architecture)
deb=$build/tarnwick_${version}_${arch}.deb
rm -f "$deb"
if ! cmake --build "$build" --target package >"$scratch/package.log" 2>&1 || [ ! -f "$deb" ]; then
  cat "$scratch/package.log" >&2
  echo "FAIL: cmake --build $build --target package made no $deb" >&2
  exit 1
fi

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$scratch/files"
expected=(/usr/bin/tarnwick /usr/bin/tarnwick-tray
  /usr/share/applications/org.tarnwick.Tarnwick.desktop
  /usr/share/metainfo/org.tarnwick.Tarnwick.metainfo.xml
  /usr/share/icons/hicolor/scalable/apps/org.tarnwick.Tarnwick.svg
  /usr/share/man/man1/tarnwick.1.gz /usr/share/man/man1/tarnwick-tray.1.gz
  /usr/share/doc/tarnwick/copyright /usr/share/doc/tarnwick/changelog.gz
  /usr/share/tarnwick/receiver/README.md /usr/share/tarnwick/receiver/index.php
  /usr/share/tarnwick/receiver/serve.sh /usr/share/tarnwick/receiver/run.sh)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/org.tarnwick.Tarnwick.png")
done
for f in "${expected[@]}"; do check "package holds $f" has_line "$scratch/files" "$f"; done
outside_usr() { ! grep -v -e '^/usr\(/\|$\)' -e '^/$' "$scratch/files"; }
check "everything under /usr" outside_usr

field() { dpkg-deb -f "$deb" "$1"; }
check "Package field" same "$(field Package)" tarnwick
check "Version field" same "$(field Version)" "$version"
check "Architecture field" same "$(field Architecture)" "$arch"
check "Maintainer field" grep -q '<.*@.*>' <<<"$(field Maintainer)"
check "Description has a summary and a body" test "$(field Description | wc -l)" -ge 2
# Computed from the executables: the tray's Qt, the launcher's JPEG and XCB.
for lib in libqt6widgets6 libqt6svg6 libqt6dbus6 libjpeg62-turbo libxcb1 libc6; do
  check "Depends names $lib" grep -q "\b$lib\b" <<<"$(field Depends)"
done
# Declared by hand: Qt's Wayland plugin and libpng are loaded at run time.
check "Depends names qt6-wayland" grep -q '\bqt6-wayland\b' <<<"$(field Depends)"
check "Depends names libpng16-16" grep -q '\blibpng16-16\b' <<<"$(field Depends)"
check "Recommends field" same "$(field Recommends)" "grim, wl-clipboard, xdg-desktop-portal, ca-certificates"
check "dpkg-deb -I reads the control file" dpkg-deb -I "$deb"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
share=$root/usr/share
check "desktop-file-validate" desktop-file-validate "$share/applications/org.tarnwick.Tarnwick.desktop"
check "appstreamcli validate" appstreamcli validate --no-net "$share/metainfo/org.tarnwick.Tarnwick.metainfo.xml"
check "AppStream release is this version" grep -q "<release version=\"$version\" date=\"" \
  "$share/metainfo/org.tarnwick.Tarnwick.metainfo.xml"
man_version() { zcat "$share/man/man1/tarnwick.1.gz" | grep "^\.TH TARNWICK 1 .*\"tarnwick $version\""; }
check "manual page is this version" man_version
for size in 16 48 256; do
  check "${size}px icon is ${size} x ${size}" grep -q "PNG image data, $size x $size," \
    <<<"$(file "$share/icons/hicolor/${size}x${size}/apps/org.tarnwick.Tarnwick.png")"
done
lintian_passes() { "$src/tools/lint-deb" "$deb" >"$scratch/lintian" 2>&1 || { cat "$scratch/lintian"; return 1; }; }
check "lintian has no errors" lintian_passes
# Built with Debian's hardening flags: fortify, stack protector, RELRO, bind-now.
no_hardening_tags() { ! grep hardening "$scratch/lintian"; }
check "lintian has no hardening tags" no_hardening_tags

# --- The unpacked program as an installed copy ----------------------------
bin=$root/usr/bin
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/config XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
touch "$scratch/before-run"
(cd "$root" && find . | sort) >"$scratch/root-before"

check "--version prints the version" same "$("$bin/tarnwick" --version)" "tarnwick $version"
# One-shot captures (no program running) land in the pictures folder.
shot=$("$bin/tarnwick" capture screen --jpeg 2>&1)
check "one-shot capture lands in ~/Pictures/Tarnwick" lands_in "$HOME/Pictures/Tarnwick" jpg "$shot"
mkdir -p "$XDG_CONFIG_HOME"
echo 'XDG_PICTURES_DIR="$HOME/Bilder"' >"$XDG_CONFIG_HOME/user-dirs.dirs"
shot=$("$bin/tarnwick" capture screen --bmp 2>&1)
check "one-shot capture follows XDG_PICTURES_DIR" lands_in "$HOME/Bilder/Tarnwick" bmp "$shot"

# The running program: reached over the bus, Exit writes its options.
"$bin/tarnwick" >"$scratch/tray.log" 2>&1 &
tray_pid=$!
name=org.tarnwick.Tarnwick.x11_$(sed 's/^://; s/[^A-Za-z0-9]/_/g' <<<"$DISPLAY")
for _ in $(seq 1 200); do
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$name" 2>/dev/null | grep -q true && break
  sleep 0.05
done
shot=$("$bin/tarnwick" capture screen --jpeg 2>&1)
check "capture through the running program lands in the pictures folder" lands_in "$HOME/Bilder/Tarnwick" jpg "$shot"
check "quit ends the running program" "$bin/tarnwick" quit
for _ in $(seq 1 100); do
  kill -0 "$tray_pid" 2>/dev/null || break
  sleep 0.05
done
check "the program has ended" bash -c "! kill -0 $tray_pid 2>/dev/null"
tray_pid=
ini=$XDG_CONFIG_HOME/tarnwick/config.ini
check "Exit wrote config.ini under XDG_CONFIG_HOME" grep -qxF "screendir=$HOME/Bilder/Tarnwick/" "$ini"
check "the autostart entry runs the installed tarnwick" grep -qxF "Exec=\"$bin/tarnwick\"" \
  "$XDG_CONFIG_HOME/autostart/Tarnwick.desktop"
check "the autostart entry is skipped once the program is gone" grep -qxF "TryExec=$bin/tarnwick" \
  "$XDG_CONFIG_HOME/autostart/Tarnwick.desktop"
check "the autostart entry names the installed icon" grep -qxF "Icon=org.tarnwick.Tarnwick" \
  "$XDG_CONFIG_HOME/autostart/Tarnwick.desktop"
(cd "$root" && find . | sort) >"$scratch/root-after"
check "nothing written beside the program" diff "$scratch/root-before" "$scratch/root-after"
changed_in_root() { ! find "$root" -newer "$scratch/before-run" | grep .; }
check "nothing changed beside the program" changed_in_root

[ "$failed" -eq 0 ] || cat "$scratch/tray.log" >&2
echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
