# Entry points: `make run` starts the program as shipped, `make demo` runs it against a local
# demo application, `make test` builds and runs every test. Each installs what it needs.
.PHONY: deps build run demo test bench clean
JOBS ?= $(shell nproc)

deps:
	tools/install-deps

build: deps
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DCORVEL_TESTS=OFF
	cmake --build build/release -j $(JOBS)

run: build
	build/release/src/vizuvoziv-desktop

demo: deps
	tools/demo

test: deps
	tools/test

bench: deps
	tools/bench

clean:
	rm -rf build
