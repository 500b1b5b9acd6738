#!/usr/bin/env bash
# Checks what a SysOp installs: the manual pages render without warnings;
# cmake --install (plain and stripped) and the Debian package each give a
# zantobel that passes its self-check and makes the sample screen, and a
# zantobel-check that passes the sample template, and the sample board,
# which the commands of zantobel(1)'s EXAMPLES try as they stand; cpack
# leaves the list of files that cmake --install wrote, with which the
# README uninstalls; lintian accepts the package; and, run as root, the
# package installs with dpkg, works from /usr/bin and removes cleanly.
#   tools/check_install.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== the manual pages"
cmake --build "$build" > /dev/null
for page in zantobel.1 zantobel-check.1; do
  # Continuous, as man shows a page on a terminal, and in pages.
  for pages in 1 0; do
    groff -t -ww -man -Tutf8 -rcR=$pages "$build/man/$page" 2>&1 > /dev/null | (! grep .)
  done
  mandoc -T lint -W warning "$build/man/$page"
  MANWIDTH=80 man -l "$build/man/$page" 2>&1 > /dev/null | (! grep .)
done
echo "both render without a warning"

# Runs the installed programs in bin on a fresh sample BBS; the screen must be the build's own.
check_programs() {
  local bin=$1 name=$2
  rm -rf "$work/bbs"
  "$build/tools/zantobel_make_sample" "$work/bbs"
  (cd "$work/bbs" && "$build/src/main/zantobel" 1 INFO.ANS EXPECTED.ANS > /dev/null)
  local console
  console=$(cd "$work/bbs" && "$bin/zantobel" 1 INFO.ANS INFO1.ANS | tr -d '\033')
  case "$console" in
    *"SysOp configurable ANSI User Info display"*) ;;
    *) echo "$name: did not run: $console" >&2; exit 1 ;;
  esac
  cmp "$work/bbs/AFILES/INFO1.ANS" "$work/bbs/AFILES/EXPECTED.ANS"
  (cd "$work/bbs" && "$bin/zantobel-check" INFO.ANS)
  echo "$name: zantobel makes the sample screen; zantobel-check passes the sample template"
}

# The build makes the DOS release when it makes the DOS program or is given one.
dos_release=no
if grep -q -x -E 'ZANTOBEL_DOS:BOOL=(ON|TRUE|YES|1)|ZANTOBEL_DOS_COM:[A-Z]+=.+' "$build/CMakeCache.txt"; then
  dos_release=yes
fi

installed_files() {
  local root=$1
  for file in bin/zantobel bin/zantobel-check share/man/man1/zantobel.1.gz share/man/man1/zantobel-check.1.gz \
      share/doc/zantobel/copyright share/doc/zantobel/changelog.gz; do
    test -f "$root/$file" || { echo "missing: $root/$file" >&2; exit 1; }
  done
  for file in status.dat DATA/USER.LST INFO.ANS HABITS.ANS MENDED.ANS; do
    cmp "$build/sample/bbs/$file" "$root/share/doc/zantobel/examples/$file"
  done
  if [ "$dos_release" = yes ]; then
    cmp "$build/dos/ZANTOBEL.ZIP" "$root/share/zantobel/dos/ZANTOBEL.ZIP"
    cmp "$build/packaging/dos/ZANTOBEL.COM" "$root/share/zantobel/dos/ZANTOBEL.COM"
  fi
}

# The commands of zantobel(1)'s EXAMPLES that try the sample board, as the
# page gives them: the block after the comment that names this script.
sample_commands=$(awk '
  /check_install.sh runs these commands/ { found = 1; next }
  found && /^\.nf/ { inside = 1; next }
  inside && /^\.fi/ { exit }
  inside { sub(/^\.B /, ""); gsub(/\\-/, "-"); print }' "$build/man/zantobel.1")
case "$sample_commands" in
  "cp -r /usr/share/doc/zantobel/examples "*) ;;
  *) echo "zantobel(1)'s EXAMPLES does not copy the sample board first: $sample_commands" >&2; exit 1 ;;
esac
# The line that zantobel-check(1)'s EXAMPLES says the check of the sample template prints.
sample_check=$(grep -x 'INFO\.ANS: aligned for .*' "$build/man/zantobel-check.1")

# Runs those commands in DIR, with the programs in BIN first on PATH and
# the sample board in EXAMPLES where the page names its installed place;
# what they show goes to DIR.console.
run_sample_commands() {
  local bin=$1 examples=$2 dir=$3
  rm -rf "$dir"
  mkdir "$dir"
  (cd "$dir" && PATH="$bin:$PATH" bash -euo pipefail -c "${sample_commands//\/usr\/share\/doc\/zantobel\/examples/$examples}") \
    > "$dir.console"
}

# What they make with the build's own programs on the build's sample board.
mkdir -p "$work/reference-bin" "$work/reference-examples/DATA"
ln -s "$build/src/main/zantobel" "$build/src/check/zantobel-check" "$work/reference-bin"
cp "$build"/sample/bbs/{status.dat,INFO.ANS,HABITS.ANS,MENDED.ANS} "$work/reference-examples"
cp "$build/sample/bbs/DATA/USER.LST" "$work/reference-examples/DATA"
run_sample_commands "$work/reference-bin" "$work/reference-examples" "$work/reference"
ls "$work"/reference/bbs/AFILES/*.ANS > /dev/null
case "$(tr -d '\033' < "$work/reference.console")" in
  *"SysOp configurable ANSI User Info display"*) ;;
  *) echo "zantobel(1)'s EXAMPLES: the program did not run" >&2; exit 1 ;;
esac

# The installed sample board, tried with the installed programs: the same
# screen and console as the build's, and the check the checker's page shows.
try_sample() {
  local bin=$1 examples=$2 name=$3
  run_sample_commands "$bin" "$examples" "$work/tried"
  diff -r "$work/reference" "$work/tried"
  cmp "$work/reference.console" "$work/tried.console"
  if [ "$(cd "$work/tried/bbs" && "$bin/zantobel-check" INFO.ANS)" != "$sample_check" ]; then
    echo "$name: zantobel-check INFO.ANS does not print what zantobel-check(1)'s EXAMPLES says" >&2
    exit 1
  fi
  echo "$name: the sample board works as the EXAMPLES of both manual pages say"
}

echo "== cmake --install"
cmake --install "$build" --prefix "$work/plain" > /dev/null
cmake --install "$build" --prefix "$work/stripped" --strip > /dev/null
for prefix in plain stripped; do
  installed_files "$work/$prefix"
  check_programs "$work/$prefix/bin" "installed ($prefix)"
  try_sample "$work/$prefix/bin" "$work/$prefix/share/doc/zantobel/examples" "installed ($prefix)"
done
cp "$build/install_manifest.txt" "$work/manifest"

echo "== the Debian package"
(cd "$build" && cpack -G DEB -B "$work/package" > /dev/null)
deb=$(ls "$work"/package/zantobel_*.deb)
dpkg-deb -I "$deb"
dpkg-deb -c "$deb"
dpkg-deb -x "$deb" "$work/unpacked"
installed_files "$work/unpacked/usr"
check_programs "$work/unpacked/usr/bin" "$(basename "$deb")"
try_sample "$work/unpacked/usr/bin" "$work/unpacked/usr/share/doc/zantobel/examples" "$(basename "$deb")"

echo "== uninstalling what cmake --install installed"
# The README's way: the list in install_manifest.txt, which cpack must leave as it was.
cmp "$work/manifest" "$build/install_manifest.txt" ||
  { echo "cpack changed install_manifest.txt, with which the README uninstalls" >&2; exit 1; }
xargs rm < "$build/install_manifest.txt"
if [ -n "$(find "$work/stripped" -type f)" ]; then
  echo "left behind by the uninstall:" >&2
  find "$work/stripped" -type f >&2
  exit 1
fi
echo "the list of files cmake --install wrote removes them all"

echo "== lintian"
# Errors and warnings fail; info tags are shown (the overrides file, if any, gives each one's reason).
lintian --info --display-info --pedantic --fail-on error,warning "$deb"
echo "lintian: no error or warning"

if [ "$(id -u)" -ne 0 ]; then
  echo "== dpkg -i: skipped, it needs root"
  exit 0
fi
echo "== dpkg -i, the installed programs, dpkg --purge"
dpkg -i "$deb" > /dev/null
check_programs /usr/bin "installed by dpkg"
try_sample /usr/bin /usr/share/doc/zantobel/examples "installed by dpkg"
MANWIDTH=80 man zantobel-check > /dev/null
dpkg --purge zantobel > /dev/null
for file in /usr/bin/zantobel /usr/bin/zantobel-check /usr/share/man/man1/zantobel.1.gz /usr/share/doc/zantobel \
    /usr/share/zantobel; do
  if [ -e "$file" ]; then echo "left behind: $file" >&2; exit 1; fi
done
echo "the package installs, runs from /usr/bin and leaves nothing behind"
