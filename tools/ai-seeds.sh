#!/usr/bin/env bash
# Runs the computer players' benchmark (bench/ai_players_bench.cc, ten game years of two passenger and two freight
# companies) on the worlds of seeds FIRST to LAST, JOBS of them at a time, without the world that has no players,
# and prints one line a seed: each company's starting and end money in thousands and its years without building,
# with the benchmark's own verdict. Exits non-zero when a seed failed. Each seed's output is kept in
# build/bench/ai-seeds/SEED.log; a seed whose log holds a finished run is not run again (remove the folder to
# run all anew).
# Usage: tools/ai-seeds.sh [FIRST [LAST [JOBS]]]   (default 1 20 4; build with "make bench" or
#        cmake --build build/bench --target ai_players_bench first)
set -euo pipefail
cd "$(dirname "$0")/.."

first=${1:-1}
last=${2:-20}
jobs=${3:-4}
program=build/bench/bench/ai_players_bench
out=build/bench/ai-seeds
[[ -x $program ]] || { echo "$0: $program is missing: build it with make bench" >&2; exit 2; }
mkdir -p "$out"

one() {
	local seed=$1
	if grep -qs 'four_computer_players' "$out/$seed.log"; then
		return
	fi
	if VELU_AI_SEED=$seed VELU_AI_PLAYERS_ONLY=1 "$program" > "$out/$seed.log" 2>&1; then
		:
	fi
}
export -f one
export program out
seq "$first" "$last" | xargs -P "$jobs" -I{} bash -c 'one {}'

failed=0
for seed in $(seq "$first" "$last"); do
	summary=$(grep -m1 '^seed ' "$out/$seed.log" || echo "seed $seed | no summary")
	if grep -q 'ERROR OCCURRED' "$out/$seed.log"; then
		verdict="FAILED: $(grep -o "ERROR OCCURRED: '[^']*'" "$out/$seed.log" | head -1 | cut -d"'" -f2)"
		failed=$((failed + 1))
	elif grep -q 'four_computer_players' "$out/$seed.log"; then
		verdict=passed
	else
		verdict="FAILED: did not finish"
		failed=$((failed + 1))
	fi
	echo "$summary | $verdict"
done
echo "$((last - first + 1 - failed)) passed, $failed failed"
[[ $failed -eq 0 ]]
