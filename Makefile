# The two commands: `make run` and `make test`. Each installs what is missing first.
SHELL := /bin/bash
# CI (CI=true) builds with warnings as errors, the main build in a directory of its own.
CI_BUILD := $(filter true 1 yes,$(CI))
PRESET ?= $(if $(CI_BUILD),ci,default)
BUILD_DIR := $(if $(filter ci,$(PRESET)),build-ci,build)
WERROR := $(if $(CI_BUILD),-DHARNVIK_WERROR=ON)
FUZZ_SECONDS ?= 30

.PHONY: all deps configure build run test unit-test sanitize fuzz lint package bench format clean

all: build

deps:
	@scripts/install-deps

# A build directory made by another generator is configured afresh.
define fresh-configure
	@if [[ -f $(1)/CMakeCache.txt ]] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$$' $(1)/CMakeCache.txt; then \
		rm -rf $(1)/CMakeCache.txt $(1)/CMakeFiles; fi
endef

configure: deps
	$(call fresh-configure,$(BUILD_DIR))
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) --parallel

# Only the program: the tests, benchmarks and tools are built by make test and make bench.
run: configure
	@cmake --build --preset $(PRESET) --parallel --target harnvik
	@$(BUILD_DIR)/window/harnvik

# Every test: the suite, the fuzzer for a while, clang-tidy, and the suite again under the sanitizers.
test: unit-test fuzz lint sanitize

unit-test: build
	@ctest --preset $(PRESET)

sanitize: deps
	$(call fresh-configure,build-asan)
	@cmake --preset asan $(WERROR) >/dev/null
	@cmake --build --preset asan --parallel
	@ctest --preset asan

fuzz: deps
	$(call fresh-configure,build-fuzz)
	@cmake --preset fuzz $(WERROR) >/dev/null
	@cmake --build --preset fuzz --parallel
	@scripts/fuzz build-fuzz reading_fuzzer tests/fuzz/corpus $$(( $(FUZZ_SECONDS) * 2 / 3 ))
	@scripts/fuzz build-fuzz meter_fuzzer tests/fuzz/meter-corpus $$(( $(FUZZ_SECONDS) / 3 ))

lint: configure
	@scripts/lint $(BUILD_DIR)

# The Debian package, harnvik_1.00_<arch>.deb, in the build directory.
package: build
	@cd $(BUILD_DIR) && cpack -G DEB

bench: build
	@$(BUILD_DIR)/bench/guide_bench
	@QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/bench/window_bench
	@bench/compare-startup $(BUILD_DIR)/bench/startup_probe
	@$(BUILD_DIR)/bench/meter_bench
	@QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/bench/meter_flood 10000

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	@rm -rf build build-ci build-asan build-fuzz
