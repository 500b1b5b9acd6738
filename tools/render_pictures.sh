#!/usr/bin/env bash
# Renders ANSI screens as PNG pictures (80 columns, the PC font and colours)
# with ansilove, so a screen can be looked at before it goes on the board.
#
#   tools/render_pictures.sh BUILD_DIR
#       the README's pictures: the sample template and caller 1's screen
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

# Renders template (a file in the BBS) for caller into two pictures.
render() {
  local template=$1 caller=$2 template_png=$3 screen_png=$4
  (cd "$work/bbs" && "$build/src/main/zantobel" "$caller" "$template" SCREEN.ANS > /dev/null)
  ansilove -q -o "$template_png" "$work/bbs/$template"
  ansilove -q -o "$screen_png" "$work/bbs/AFILES/SCREEN.ANS"
}

pictures="$here/docs/pictures"
case "${1:-}" in
  "")
    render INFO.ANS 1 "$pictures/sample-template.png" "$pictures/sample-screen.png"
    echo "wrote $pictures/sample-template.png and $pictures/sample-screen.png"
    ;;
  --check)
    render INFO.ANS 1 "$work/template.png" "$work/screen.png"
    if ! cmp -s "$work/template.png" "$pictures/sample-template.png" ||
       ! cmp -s "$work/screen.png" "$pictures/sample-screen.png"; then
      echo "docs/pictures are stale: run tools/render_pictures.sh $build and commit them" >&2
      exit 1
    fi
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
