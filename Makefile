# Thin wrapper around CMake.  build/ holds the program and the plain test run,
# build-san/ the same tests built with AddressSanitizer and UBSan.
JOBS ?= $(shell nproc)

.PHONY: all configure build test demo bench clean

all: build

PROGRAMS = morvanti morvanti-help morvanti-demo helpfile

configure:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# The program, its tools and MORVANTI.HLP; the tests are built by `make test`.
build: configure
	cmake --build build -j $(JOBS) --target $(PROGRAMS)

test: configure
	cmake --build build -j $(JOBS)
	cd build && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B build-san -DCMAKE_BUILD_TYPE=Debug -DMORVANTI_SANITIZE=ON >/dev/null
	cmake --build build-san -j $(JOBS)
	cd build-san && ctest --output-on-failure -j $(JOBS)

demo: build
	rm -rf build/demo
	./build/morvanti-demo build/demo
	cd build/demo && ../morvanti

bench: build
	cmake --build build -j $(JOBS) --target morvanti-bench
	./build/morvanti-bench

clean:
	rm -rf build build-san
