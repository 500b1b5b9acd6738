#!/usr/bin/env bash
# Renders ANSI screens as PNG pictures (80 columns, the PC font and colours)
# with ansilove, so a screen can be looked at before it goes on the board.
#
#   tools/render_pictures.sh BUILD_DIR
#       the README's pictures: the sample template and caller 1's screen, and
#       caller 3's screens of the habits that break alignment and of them mended
#   tools/render_pictures.sh BUILD_DIR --check
#       fails when the committed pictures no longer match a fresh rendering
#   tools/render_pictures.sh BUILD_DIR TEMPLATE CALLER OUTPUT_DIR
#       your own template, filled in for sample caller CALLER (1 to 3):
#       OUTPUT_DIR/template.png and OUTPUT_DIR/screen.png
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
shift
command -v ansilove > /dev/null || { echo "render_pictures: needs ansilove (Debian package ansilove)" >&2; exit 2; }
cmake --build "$build" --target zantobel zantobel_make_sample > /dev/null

# A fresh copy of the sample BBS, so no earlier screen is involved.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tools/zantobel_make_sample" "$work/bbs"

# Renders template (a file in the BBS) for caller into two pictures; an
# empty template_png leaves the template's own picture out.
render() {
  local template=$1 caller=$2 template_png=$3 screen_png=$4
  (cd "$work/bbs" && "$build/src/main/zantobel" "$caller" "$template" SCREEN.ANS > /dev/null)
  if [ -n "$template_png" ]; then ansilove -q -o "$template_png" "$work/bbs/$template"; fi
  ansilove -q -o "$screen_png" "$work/bbs/AFILES/SCREEN.ANS"
}

# The README's pictures into directory.
render_readme() {
  local directory=$1
  render INFO.ANS 1 "$directory/sample-template.png" "$directory/sample-screen.png"
  render HABITS.ANS 3 "" "$directory/habits-screen.png"
  render MENDED.ANS 3 "" "$directory/mended-screen.png"
}
readme_pictures=(sample-template.png sample-screen.png habits-screen.png mended-screen.png)

pictures="$here/docs/pictures"
case "${1:-}" in
  "")
    render_readme "$pictures"
    echo "wrote ${readme_pictures[*]} in $pictures"
    ;;
  --check)
    mkdir "$work/fresh"
    render_readme "$work/fresh"
    for picture in "${readme_pictures[@]}"; do
      if ! cmp -s "$work/fresh/$picture" "$pictures/$picture"; then
        echo "docs/pictures are stale ($picture): run tools/render_pictures.sh $build and commit them" >&2
        exit 1
      fi
    done
    echo "docs/pictures match a fresh rendering"
    ;;
  *)
    [ $# -eq 3 ] || { echo "usage: $0 BUILD_DIR TEMPLATE CALLER OUTPUT_DIR" >&2; exit 2; }
    output=${3%/}
    mkdir -p "$output"
    cp "$1" "$work/bbs/YOURS.ANS"
    render YOURS.ANS "$2" "$output/template.png" "$output/screen.png"
    echo "wrote $output/template.png and $output/screen.png"
    ;;
esac
