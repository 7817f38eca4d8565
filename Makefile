# Everything a fresh Debian machine needs: `make run` and `make test` install what
# is missing, configure, build and then run the screensaver or the tests.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
WERROR ?= OFF
SANITIZE ?= OFF
CTEST_FLAGS ?=

.PHONY: all deps configure build test run bench clean

all: build

deps:
	bash scripts/install-deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DKV_WERROR=$(WERROR) -DKV_SANITIZE=$(SANITIZE) $(CMAKE_FLAGS)

configure: deps
	cmake -S . -B $(BUILD) -DKV_WERROR=$(WERROR) -DKV_SANITIZE=$(SANITIZE) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Tests against the private X and audio servers measure real timing; a machine
# under load can make one miss, so they get up to three tries.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE servers $(CTEST_FLAGS)
	cd $(BUILD) && ctest --output-on-failure -L servers --repeat until-pass:3 $(CTEST_FLAGS)

run: build
	bash scripts/run.sh $(BUILD)

# Benchmarks are read from a Release build of their own, never from the test build.
BENCH_BUILD ?= build-rel

bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DKV_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	bash scripts/bench.sh $(BENCH_BUILD)

clean:
	rm -rf $(BUILD) $(BENCH_BUILD)
