# Front end to the CMake builds in build/release, build/test, build/bench and build/fuzz.

JOBS ?= $(shell nproc)
# How long "make fuzz" runs each harness.
FUZZ_SECONDS ?= 60
FUZZERS = build/fuzz/tests/fuzz

.PHONY: release run test test-build bench fuzz fuzz-build clean

release:
	@tools/install-packages.sh game
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS)

run: release
	build/release/velmardon/velu $(or $(ARGS),-debug 3)

test-build:
	@tools/install-packages.sh game test
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELU_TESTS=ON -DVELU_SANITIZE=ON -DVELU_WERROR=ON
	cmake --build build/test -j $(JOBS) -- -k 0

# The players' network games run the release program, as players do.
test: release test-build
	ctest --test-dir build/test -j $(JOBS) --output-on-failure --no-tests=error --timeout 300

bench:
	@tools/install-packages.sh game bench
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELU_BENCHMARKS=ON
	cmake --build build/bench -j $(JOBS)
	set -e; for program in build/bench/bench/*_bench; do $$program $(ARGS); done

fuzz-build:
	@tools/install-packages.sh game fuzz
	cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++-19 -DVELU_FUZZ=ON
	cmake --build build/fuzz -j $(JOBS)

# Each harness starts from its seed corpus and keeps what it finds in build/fuzz/corpus/NAME; an input that fails
# is written to build/fuzz/failed/. Copy such a file to tests/fuzz/failed/NAME/ so that "make test" replays it.
# Leaks are left to the replay in "make test": a caught fatal error leaves its frames behind on purpose.
fuzz: fuzz-build
	failed=; for program in $(FUZZERS)/fuzz_*; do \
		name=$${program##*/fuzz_}; \
		mkdir -p build/fuzz/corpus/$$name build/fuzz/failed; \
		echo "== fuzz_$$name for $(FUZZ_SECONDS) s"; \
		ASAN_OPTIONS=detect_leaks=0 \
		$$program -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=4096 -close_fd_mask=3 \
			-print_final_stats=1 -artifact_prefix=$(CURDIR)/build/fuzz/failed/$$name- \
			$(CURDIR)/build/fuzz/corpus/$$name $(CURDIR)/tests/fuzz/corpus/$$name || failed="$$failed $$name"; \
	done; \
	if [ -n "$$failed" ]; then echo "Failed:$$failed (inputs in build/fuzz/failed/)"; exit 1; fi

clean:
	rm -rf build
