# The two commands: `make run` and `make test`. Each installs what is missing first.
# CI (CI=true) builds with warnings as errors in a build directory of its own.
PRESET ?= $(if $(filter true 1 yes,$(CI)),ci,default)
BUILD_DIR := $(if $(filter ci,$(PRESET)),build-ci,build)

.PHONY: all deps configure build run test bench format clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) --parallel

test: build
	@ctest --preset $(PRESET)

run: build
	@$(BUILD_DIR)/window/harnvik

bench: build
	@$(BUILD_DIR)/bench/guide_bench
	@QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/bench/window_bench
	@bench/compare-startup $(BUILD_DIR)/bench/startup_probe

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	@rm -rf build build-ci
