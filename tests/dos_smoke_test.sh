#!/usr/bin/env bash
# Runs ZANTOBEL.COM in headless DOSBox on the sample BBS and checks that it
# ends with ERRORLEVEL 0, writes nothing to standard output and produces
# the same screen, byte for byte, as the Linux program on the same BBS.
# Usage: dos_smoke_test.sh ZANTOBEL.COM LINUX_PROGRAM SAMPLE_BBS_DIR
set -euo pipefail
com=$1 linux=$2 sample=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for side in linux dos; do
  mkdir "$work/$side"
  cp -R "$sample"/. "$work/$side"
  rm -f "$work/$side"/AFILES/*
done
cp "$com" "$work/dos/ZANTOBEL.COM"

(cd "$work/linux" && "$linux" 1 INFO.ANS INFO1.ANS -p >/dev/null)

# Every input exists before DOSBox starts: it caches directory listings.
# DOSBox creates the file of an IF's ECHO even when the condition is false,
# so each outcome has a file of its own, judged by its content.
printf '%s\r\n' 'ZANTOBEL.COM 1 INFO.ANS INFO1.ANS -p > RUN.OUT' 'IF ERRORLEVEL 1 ECHO failed> FAILED.TXT' \
  'IF NOT ERRORLEVEL 1 ECHO passed> PASSED.TXT' > "$work/dos/RUN.BAT"
printf '%s\n' '[sdl]' 'output=surface' '[cpu]' 'core=dynamic' 'cycles=fixed 1000000' '[mixer]' 'nosound=true' \
  '[speaker]' 'pcspeaker=false' > "$work/FAST.CONF"
HOME=$work SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 \
  dosbox -conf "$work/FAST.CONF" -c "mount c $work/dos" -c "c:" -c "call RUN.BAT" -c "exit" >"$work/dosbox.log" 2>&1

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
grep -q passed "$work/dos/PASSED.TXT" 2>/dev/null || fail "ZANTOBEL.COM did not end with ERRORLEVEL 0"
[[ -f "$work/dos/RUN.OUT" && ! -s "$work/dos/RUN.OUT" ]] || fail "ZANTOBEL.COM wrote to standard output: $(cat "$work/dos/RUN.OUT" 2>/dev/null)"
cmp "$work/linux/AFILES/INFO1.ANS" "$work/dos/AFILES/INFO1.ANS" || fail "the DOS screen differs from the Linux screen"
echo "ZANTOBEL.COM and the Linux program made the same screen ($(wc -c <"$work/dos/AFILES/INFO1.ANS") bytes)"
