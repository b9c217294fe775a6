# The first two commands: `make run` and `make test`. See README.md.
SHELL := /bin/bash
ROOT := $(abspath .)
BUILD := $(ROOT)/build
JOBS ?= $(shell nproc)

.PHONY: all deps build build-x64 build-x86 run gallery preview test test-x64 smoke32 bench clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/x64/build.ninja:
	cmake -S . -B $(BUILD)/x64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(ROOT)/cmake/toolchain-x86_64-w64-mingw32.cmake

$(BUILD)/x86/build.ninja:
	cmake -S . -B $(BUILD)/x86 -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(ROOT)/cmake/toolchain-i686-w64-mingw32.cmake

build-x64: $(BUILD)/x64/build.ninja
	cmake --build $(BUILD)/x64 -j $(JOBS)

build-x86: $(BUILD)/x86/build.ninja
	cmake --build $(BUILD)/x86 -j $(JOBS)

build: deps build-x64 build-x86

# Starts the wizard under Wine (on a virtual X display when there is none).
run: deps build-x64
	@bash scripts/run.sh

# Starts the control gallery (every control class in its states) under Wine.
gallery: deps build-x64
	@bash scripts/run.sh Gallery.exe

# Opens a window description and rebuilds it whenever the file is saved:
# make preview FILE=gallery/sheet.xml
preview: deps build-x64
	@bash scripts/run.sh UiPreview.exe "$(abspath $(FILE))"

# Builds both targets, runs the whole suite on x64, then the 32-bit run: the
# i686 suite and the i686 wizard's first page compared with the x64 one.
test: deps build-x64 build-x86
	@bash scripts/run-tests.sh

test-x64: build-x64
	@bash scripts/run-tests.sh --x64-only

smoke32: build-x86
	@bash scripts/smoke32.sh

# Builds the x64 benchmark (with the generated benchmark client, our setup
# image and the peer installer of it) and prints its figures (scripts/bench.sh).
bench: deps $(BUILD)/x64/build.ninja
	cmake --build $(BUILD)/x64 -j $(JOBS) --target tamilo_bench tamilo_description_bench tamilo_list_bench tamilo_startup_bench TamiloSetup vavez
	@bash scripts/bench.sh

clean:
	rm -rf $(BUILD) dist
