# Thin wrapper around CMake.  build/ holds the program and the plain test run,
# build-san/ the same tests built with AddressSanitizer and UBSan.
JOBS ?= $(shell nproc)

.PHONY: all build test demo bench clean

all: build

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build -j $(JOBS)

test: build
	cd build && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B build-san -DCMAKE_BUILD_TYPE=Debug -DMORVANTI_SANITIZE=ON >/dev/null
	cmake --build build-san -j $(JOBS)
	cd build-san && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS)

demo: build
	rm -rf build/demo
	./build/morvanti-demo build/demo
	cd build/demo && ../morvanti

bench: build
	./build/morvanti-bench

clean:
	rm -rf build build-san
