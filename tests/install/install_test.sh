#!/usr/bin/env bash
# install_test.sh BUILD_DIR: installs the build into a temporary DESTDIR and checks what a
# desktop needs of it: the file list, a valid menu entry, a MIME package that the MIME
# database compiles with every file kind, manual pages that format without a warning, the
# completion of tolvane-cli in bash, and the licence.
set -euo pipefail
build=${1:?build folder}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

DESTDIR="$stage/root" cmake --install "$build" --prefix /usr >/dev/null
root="$stage/root/usr"

expected="bin/tolvane
bin/tolvane-cli
share/applications/tolvane.desktop
share/bash-completion/completions/tolvane-cli
share/doc/tolvane/changelog.gz
share/doc/tolvane/copyright
share/icons/hicolor/128x128/apps/tolvane.png
share/icons/hicolor/16x16/apps/tolvane.png
share/icons/hicolor/22x22/apps/tolvane.png
share/icons/hicolor/24x24/apps/tolvane.png
share/icons/hicolor/256x256/apps/tolvane.png
share/icons/hicolor/32x32/apps/tolvane.png
share/icons/hicolor/48x48/apps/tolvane.png
share/icons/hicolor/64x64/apps/tolvane.png
share/man/man1/tolvane-cli.1.gz
share/man/man1/tolvane.1.gz
share/mime/packages/tolvane.xml"
actual=$(cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$(echo "$expected" | LC_ALL=C sort)" ]; then
  echo "installed files differ from the expected list:"
  diff <(echo "$expected" | LC_ALL=C sort) <(echo "$actual") || true
  exit 1
fi

for side in 16 22 24 32 48 64 128 256; do
  size=$(file -b "$root/share/icons/hicolor/${side}x${side}/apps/tolvane.png")
  case "$size" in
    *"PNG image data, $side x $side, 8-bit/color RGBA"*) ;;
    *) echo "icon ${side}x${side}: $size"; exit 1 ;;
  esac
done

# Free software under the licence of the libgettextpo it links, stated the machine-readable way.
copyright="$root/share/doc/tolvane/copyright"
grep -qx 'License: GPL-3.0-or-later' "$copyright" || { echo "the copyright file does not name GPL-3.0-or-later"; exit 1; }
if grep -qi 'all rights reserved' "$copyright"; then echo "the copyright file still reserves all rights"; exit 1; fi

desktop-file-validate "$root/share/applications/tolvane.desktop"
grep -qx 'Exec=tolvane %F' "$root/share/applications/tolvane.desktop"

xmllint --noout "$root/share/mime/packages/tolvane.xml"
mkdir -p "$stage/mime/packages"
cp "$root/share/mime/packages/tolvane.xml" "$stage/mime/packages/"
update-mime-database "$stage/mime" 2>/dev/null
for kind in container rbm rsrc2 rsr; do
  test -f "$stage/mime/application/x-tolvane-$kind.xml" || { echo "no MIME type for $kind"; exit 1; }
  grep -q "x-tolvane-$kind" "$root/share/applications/tolvane.desktop" || { echo "the menu entry does not open $kind"; exit 1; }
done
grep -q '^50:application/x-tolvane-rbm:\*\.rbm$' "$stage/mime/globs2"
grep -q '^10:application/x-tolvane-container:\*\.bin$' "$stage/mime/globs2"
grep -q 'application/x-tolvane-rsrc2' "$stage/mime/magic"

version=$("$build/src/main/tolvane" --version)
for page in tolvane tolvane-cli; do
  file="$root/share/man/man1/$page.1.gz"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "$page(1) formats with warnings:"; echo "$warnings"; exit 1; }
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$file" 2>/dev/null)
  grep -q "^NAME" <<<"$text" || { echo "$page(1) does not format"; exit 1; }
  width=$(LC_ALL=C.UTF-8 wc -L <<<"$text")
  [ "$width" -le 80 ] || { echo "$page(1) has lines of $width columns in 80"; exit 1; }
  grep -q -- "--help" <<<"$text" || { echo "$page(1) lacks its options"; exit 1; }
  grep -q "^SEE ALSO" <<<"$text" || { echo "$page(1) lacks SEE ALSO"; exit 1; }
  grep -q "Tolvane ${version#tolvane }  " <<<"$text" || { echo "$page(1) does not name version ${version#tolvane }"; exit 1; }
done
cli_page=$(MANWIDTH=80 man -l "$root/share/man/man1/tolvane-cli.1.gz" 2>/dev/null)
for section in "EXIT STATUS" "JSON OUTPUT" "FILES" "RSRC2 COMMANDS"; do
  grep -q "^$section" <<<"$cli_page" || { echo "tolvane-cli(1) lacks $section"; exit 1; }
done
grep -A12 "^EXIT STATUS" <<<"$cli_page" | grep -q "usage error" || { echo "tolvane-cli(1): exit status 2 missing"; exit 1; }
window_page=$(MANWIDTH=80 man -l "$root/share/man/man1/tolvane.1.gz" 2>/dev/null)
for section in "WHICH PAGE OPENS A FILE" "DROPPING FILES" "KEYBOARD"; do
  grep -q "^$section" <<<"$window_page" || { echo "tolvane(1) lacks $section"; exit 1; }
done
registered=$(bash -c 'source "$1" && complete -p tolvane-cli' _ "$root/share/bash-completion/completions/tolvane-cli")
[ "$registered" = "complete -F _tolvane_cli tolvane-cli" ] || { echo "the installed completion registers: $registered"; exit 1; }
# The window answers --help and --version without a display, as scripts need.
for option in --help --version; do
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$build/src/main/tolvane" "$option" >"$stage/out"
  grep -q "tolvane" "$stage/out" || { echo "tolvane $option printed nothing useful"; exit 1; }
done
echo "install layout ok"
