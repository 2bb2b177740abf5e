# Front end to the CMake builds in build/release and build/test.

JOBS ?= $(shell nproc)

.PHONY: release run test test-build bench packages clean

release: packages
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELU_BENCHMARKS=ON
	cmake --build build/release -j $(JOBS)

run: release
	build/release/velmardon/velu $(or $(ARGS),-debug 3)

test-build: packages
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELU_TESTS=ON -DVELU_SANITIZE=ON -DVELU_WERROR=ON
	cmake --build build/test -j $(JOBS) -- -k 0

test: test-build
	ctest --test-dir build/test -j $(JOBS) --output-on-failure --no-tests=error --timeout 300

bench: release
	set -e; for program in build/release/bench/*_bench; do $$program $(ARGS); done

packages:
	@tools/install-packages.sh

clean:
	rm -rf build
