#!/usr/bin/env bash
# Takes the README's picture again: the release program's -snapshot of a small generated world that four computer
# players have played for a year, written to docs/velmardon.png. Run after "make release" whenever the look changes.
set -euo pipefail
cd "$(dirname "$0")/.."
program=build/release/velmardon/velu
[[ -x $program ]] || { echo "$0: no $program: run make release first" >&2; exit 1; }
user=$(mktemp -d)
trap 'rm -rf "$user"' EXIT
mkdir -p "$user/velmardon/save"
cp tests/saves/four-computer-players.sve "$user/velmardon/save/"
XDG_DATA_HOME=$user SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 \
	"$program" -load four-computer-players -snapshot 82,163,1,3 -debug 1 > "$user/log.txt" 2>&1 ||
	{ cat "$user/log.txt" >&2; exit 1; }
shot=$(ls "$user"/velmardon/screenshot/velscr*.bmp 2>/dev/null | head -n 1)
[[ -n $shot ]] || { echo "$0: the program took no screenshot" >&2; cat "$user/log.txt" >&2; exit 1; }
mkdir -p docs
python3 tools/bmp-to-png.py "$shot" docs/velmardon.png
echo "docs/velmardon.png"
