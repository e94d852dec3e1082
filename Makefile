# The two commands: `make run` and `make test`. Each installs what is missing first.
SHELL := /bin/bash
# CI (CI=true) builds with warnings as errors, the main build in a directory of its own.
CI_BUILD := $(filter true 1 yes,$(CI))
PRESET ?= $(if $(CI_BUILD),ci,default)
BUILD_DIR := $(if $(filter ci,$(PRESET)),build-ci,build)
WERROR := $(if $(CI_BUILD),-DHARNVIK_WERROR=ON)
FUZZ_SECONDS ?= 30
# ccache (CMake uses it when installed) in the user's own cache directory: paths below this clone are
# hashed relative to it, so another clone of the same sources, anywhere, finds what this one compiled.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true

.PHONY: all deps configure configure-asan build build-asan run test unit-test suite sanitize fuzz lint portable package bench format clean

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

# Only the program, then runs it with ARGS: make run ARGS='--meter DEVICE'. The tests, benchmarks and
# tools are built by make test and make bench.
run: configure
	@cmake --build --preset $(PRESET) --parallel --target harnvik
	@$(BUILD_DIR)/window/harnvik $(ARGS)

# Every test: the suite (gcc's optimised build of the program and its tests), the suite again under
# the sanitizers (clang's unity build of everything, tools, benchmarks and fuzzers included), the
# fuzzers for a while, clang-tidy over that unity build, and the code without Qt built for Windows.
# The sanitizers' build comes first, with both cores, since its suite is the longest step; the rest
# overlaps, gcc's build included, since the suites spend much of their time waiting on windows,
# timers and sigrok-cli. Each step's output is shown whole when it ends; one that fails does not
# keep the others from running.
test:
	@$(MAKE) --no-print-directory build-asan
	@$(MAKE) --no-print-directory -j5 -k --output-sync=target unit-test sanitize fuzz lint portable

unit-test: build
	@$(MAKE) --no-print-directory suite

# The suite of a build already made.
suite:
	@ctest --preset $(PRESET)

configure-asan: deps
	$(call fresh-configure,build-asan)
	@cmake --preset asan $(WERROR) >/dev/null

build-asan: configure-asan
	@cmake --build --preset asan --parallel

sanitize: build-asan
	@ctest --preset asan

fuzz: build-asan
	@scripts/fuzz build-asan reading_fuzzer tests/fuzz/corpus $$(( $(FUZZ_SECONDS) / 2 ))
	@scripts/fuzz build-asan kind_reading_fuzzer tests/fuzz/kind-corpus $$(( $(FUZZ_SECONDS) / 4 ))
	@scripts/fuzz build-asan meter_fuzzer tests/fuzz/meter-corpus $$(( $(FUZZ_SECONDS) / 4 ))
	@scripts/fuzz build-asan recovery_fuzzer tests/fuzz/recovery-corpus $$(( $(FUZZ_SECONDS) / 4 ))
	@scripts/fuzz build-asan report_fuzzer tests/fuzz/report-corpus $$(( $(FUZZ_SECONDS) / 4 ))

lint: build-asan
	@scripts/lint build-asan

# The code without Qt compiled for Windows: it stays portable, though the window is built on Linux only.
portable: deps
	$(call fresh-configure,build-mingw)
	@cmake --preset mingw $(WERROR) >/dev/null
	@cmake --build --preset mingw --parallel
	@echo "portable: the libraries without Qt compile for Windows with MinGW-w64"

# The Debian package, harnvik_1.00_<arch>.deb, in the build directory.
package: build
	@cd $(BUILD_DIR) && cpack -G DEB

# The benchmarks measure the default build, optimised with debug information, whatever CI says.
bench: deps
	$(call fresh-configure,build)
	@cmake --preset default >/dev/null
	@cmake --build --preset default --parallel
	@build/bench/guide_bench
	@QT_QPA_PLATFORM=offscreen build/bench/window_bench
	@QT_QPA_PLATFORM=offscreen build/bench/recovery_bench
	@QT_QPA_PLATFORM=offscreen build/bench/known_good_start_bench
	@bench/compare-startup build/bench/startup_probe
	@build/bench/meter_bench
	@QT_QPA_PLATFORM=offscreen build/bench/meter_flood 10000
	@build/bench/meter_reconnect_bench
	@build/bench/meter_stop_bench
	@QT_QPA_PLATFORM=offscreen build/bench/capture_bench
	@build/bench/tone_bench
	@build/bench/sound_tick_bench

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	@rm -rf build build-ci build-asan build-mingw
