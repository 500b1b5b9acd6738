#!/usr/bin/env bash
# Checks what a SysOp installs: cmake --install (plain and stripped) and the
# Debian package each give a zantobel that passes its self-check and makes
# the sample screen, and a manual page that renders without warnings.
#   tools/check_install.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== the manual pages"
cmake --build "$build" --target manual > /dev/null
for page in zantobel.1 zantobel-check.1; do
  groff -ww -man -t -z "$build/man/$page"
  if command -v mandoc > /dev/null; then mandoc -T lint -W warning "$build/man/$page"; fi
  MANWIDTH=80 man -l "$build/man/$page" 2>&1 > /dev/null | (! grep .)
done

# Runs an installed binary on a fresh sample BBS; the screen must be the build's own.
check_binary() {
  local binary=$1 name=$2
  rm -rf "$work/bbs"
  "$build/tools/zantobel_make_sample" "$work/bbs"
  (cd "$work/bbs" && "$build/src/main/zantobel" 1 INFO.ANS EXPECTED.ANS > /dev/null)
  local console
  console=$(cd "$work/bbs" && "$binary" 1 INFO.ANS INFO1.ANS | tr -d '\033')
  case "$console" in
    *"SysOp configurable ANSI User Info display"*) ;;
    *) echo "$name: did not run: $console" >&2; exit 1 ;;
  esac
  cmp "$work/bbs/AFILES/INFO1.ANS" "$work/bbs/AFILES/EXPECTED.ANS"
  (cd "$work/bbs" && "$(dirname "$binary")/zantobel-check" INFO.ANS)
  echo "$name: runs and makes the sample screen; zantobel-check passes the sample template"
}

echo "== cmake --install"
cmake --install "$build" --prefix "$work/plain" > /dev/null
cmake --install "$build" --prefix "$work/stripped" --strip > /dev/null
for prefix in plain stripped; do
  test -f "$work/$prefix/share/man/man1/zantobel.1"
  test -f "$work/$prefix/share/man/man1/zantobel-check.1"
  check_binary "$work/$prefix/bin/zantobel" "installed ($prefix)"
done

echo "== the Debian package"
(cd "$build" && cpack -G DEB -B "$work/package" > /dev/null)
deb=$(ls "$work"/package/zantobel_*.deb)
dpkg-deb -c "$deb"
dpkg-deb -x "$deb" "$work/unpacked"
test -f "$work/unpacked/usr/share/man/man1/zantobel.1"
test -f "$work/unpacked/usr/share/man/man1/zantobel-check.1"
check_binary "$work/unpacked/usr/bin/zantobel" "$(basename "$deb")"
