#!/usr/bin/env bash
# Runs build/dos/MEASURE.COM (ZANTOBEL.COM with a heap that records its
# peak and a stack painted at start) in headless DOSBox on the sample BBS,
# for caller 3 (the longest texts) with both switches, and prints what it
# reports: the image with its data, the heap's and the stack's peaks, and
# the peak use of the 64 KB segment (PSP, image, data, heap and stack).
# Usage: tools/measure_dos_peak.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
cmake --build "$build" --target zantobel_dos_measure sample_bbs >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bbs"
cp -R "$build/sample/bbs"/. "$work/bbs"
cp "$build/dos/MEASURE.COM" "$work/bbs/"
printf '%s\r\n' 'MEASURE.COM 3 INFO.ANS INFO3.ANS -ap > PEAK.TXT' > "$work/bbs/RUN.BAT"
printf '%s\n' '[cpu]' 'core=dynamic' 'cycles=fixed 1000000' '[mixer]' 'nosound=true' > "$work/FAST.CONF"
HOME=$work SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy dosbox -conf "$work/FAST.CONF" -c "mount c $work/bbs" -c "c:" \
  -c "call RUN.BAT" -c "exit" >/dev/null 2>&1
echo "ZANTOBEL.COM: $(wc -c <"$build/dos/ZANTOBEL.COM") bytes"
tr -d '\r' <"$work/bbs/PEAK.TXT"
