#!/usr/bin/env bash
# Runs every command that README.md shows, as written and in the order it
# shows them, in a fresh clone of this repository's committed tree, so that
# the README cannot drift from what works. A command is a line of an
# indented code block; fenced blocks hold examples of output and are not
# run. Run as root (as in CI), "sudo " is left out.
#   tools/check_readme.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone --quiet "$here" "$work/clone"
cd "$work/clone"

mapfile -t commands < <(awk '
  /^```/ { fenced = !fenced; next }
  fenced { next }
  /^    [^ ]/ && (after_blank || in_code) { sub(/^    /, ""); print; in_code = 1; after_blank = 0; next }
  { in_code = 0; after_blank = ($0 ~ /^[[:space:]]*$/) }
' README.md)
[ ${#commands[@]} -gt 0 ] || { echo "check_readme: README.md shows no commands" >&2; exit 1; }

export DEBIAN_FRONTEND=noninteractive
for command in "${commands[@]}"; do
  if [ "$(id -u)" -eq 0 ]; then command=${command//sudo /}; fi
  echo "== $command"
  if ! bash -euo pipefail -c "$command"; then
    echo "check_readme: this README command failed on a fresh clone: $command" >&2
    exit 1
  fi
done
echo "check_readme: all ${#commands[@]} commands of README.md work on a fresh clone"
