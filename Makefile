# Entry points: `make run` starts the program as shipped, `make demo` runs it against a local
# demo application, `make test` builds and runs every test, `make fuzz` runs each fuzz target for
# FUZZ_SECONDS (default 60). Each installs what it needs.
.PHONY: build run demo test bench fuzz clean
JOBS ?= $(shell nproc)

build:
	tools/install-deps run
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DCORVEL_TESTS=OFF
	cmake --build build/release -j $(JOBS)

run: build
	build/release/src/vizuvoziv-desktop

demo:
	tools/install-deps test
	tools/demo

test:
	tools/install-deps test
	tools/test

bench:
	tools/install-deps bench
	tools/bench

fuzz:
	tools/install-deps fuzz
	tools/fuzz

clean:
	rm -rf build build-bench build-win
