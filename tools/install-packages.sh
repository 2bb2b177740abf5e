#!/usr/bin/env bash
# Installs those packages of the named groups of packages.txt that this machine lacks.
# Usage: tools/install-packages.sh GROUP...   (groups: game, test, bench, fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

[[ $# -gt 0 ]] || { echo "usage: $0 GROUP..." >&2; exit 2; }
wanted=()
for group in "$@"; do
	grep -qx "\[$group\]" packages.txt || { echo "$0: packages.txt has no group [$group]" >&2; exit 2; }
	wanted+=($(sed 's/#.*//' packages.txt | awk -v group="[$group]" '/^\[/ { inside = $1 == group; next } inside && NF'))
done

missing=()
for package in "${wanted[@]}"; do
	if [[ "$(dpkg-query -W -f='${db:Status-Status}\n' "$package" 2>/dev/null | sort -u)" != installed ]]; then
		missing+=("$package")
	fi
done
[[ ${#missing[@]} -gt 0 ]] || exit 0

as_root=()
if [[ $EUID -ne 0 ]]; then
	if ! command -v sudo > /dev/null; then
		echo "Missing packages: ${missing[*]}" >&2
		echo "Install them as root (apt-get install ${missing[*]}), then run this again." >&2
		exit 1
	fi
	as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
