# Front door: `make run` starts the game, `make test` runs every test.
# Both install the Debian packages that are missing, configure and build first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test bench fuzz clean

all: build

deps:
	@sh tools/install-deps

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

run: build
	cd $(BUILD)/bin && ./quorvath

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

bench: build
	@sh tools/install-deps tools/bench-packages.txt
	sh bench/run.sh $(BUILD)/bin/sq

fuzz:
	@sh tools/install-deps tools/fuzz-packages.txt
	sh tools/fuzz.sh

clean:
	rm -rf $(BUILD)
