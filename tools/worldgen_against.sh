#!/usr/bin/env bash
# Compares the world creation of this tree with that of an earlier commit on this machine, in the same run: builds
# this tree's bench/worldgen_bench.cc against COMMIT (in build/against-COMMIT) and against this tree (build/bench),
# then runs the two in turn, ROUNDS times, on one thread. Each line gives the processor seconds (the best of three
# for create_world, the mean for create_numbered_maps), the citizens of the towns made and the world's fingerprint,
# so that a faster build can be told from one that made less.
# Usage: tools/worldgen_against.sh COMMIT [ROUNDS] [FILTER]
set -euo pipefail
cd "$(dirname "$0")/.."

[[ $# -ge 1 ]] || { echo "usage: $0 COMMIT [ROUNDS] [FILTER]" >&2; exit 2; }
commit=$(git rev-parse --short "$1^{commit}")
rounds=${2:-3}
filter=${3:-'create_world/size:[0-9]+/threads:1/|create_numbered_maps'}
here=$PWD
there=$here/build/against-$commit

if [[ ! -d $there/src ]]; then
	git worktree add --detach "$there/src" "$commit" > /dev/null
fi
cp bench/worldgen_bench.cc bench/worldgen_support.h "$there/src/bench/"

build() {
	cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELU_BENCHMARKS=ON > /dev/null
	cmake --build "$2" -j "$(nproc)" --target worldgen_bench velu_pakset program_data > /dev/null
}
build "$there/src" "$there/build"
build "$here" "$here/build/bench"

run() {
	"$2/bench/worldgen_bench" --benchmark_filter="$filter" 2>/dev/null | awk -v who="$1" '
		/^create_/ {
			name = $1; sub(/\/iterations:.*/, "", name)
			cpu = ""; citizens = ""; fingerprint = ""
			for (i = 2; i <= NF; i++) {
				if ($i ~ /^(cpu_s|mean_cpu_s)=/ && cpu == "") { cpu = $i }
				if ($i ~ /^citizens=/) { citizens = $i }
				if ($i == "fingerprint") { fingerprint = $(i + 1) }
			}
			printf "%-10s %-44s %-22s %-20s %s\n", who, name, cpu, citizens, fingerprint
		}'
}
for ((round = 1; round <= rounds; round++)); do
	echo "round $round, load average $(cut -d' ' -f1-3 /proc/loadavg)"
	run "$commit" "$there/build"
	run "this tree" "$here/build/bench"
done
