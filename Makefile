# Thin wrapper around CMake.  build/ holds the program and the plain test run,
# build-san/ the same tests built with AddressSanitizer and UBSan, build-fuzz/
# the fuzz targets built with clang's libFuzzer.
JOBS ?= $(shell nproc)
# Many tests wait on a terminal or an archiver, so tests run two per core.
TEST_JOBS ?= $(shell echo $$(( $$(nproc) * 2 )))
PREFIX ?= /usr/local
DESTDIR ?=
FUZZ_SECONDS ?= 60

.PHONY: all configure build test demo bench install package fuzz clean

all: build

PROGRAMS = morvanti morvanti-help morvanti-demo helpfile manpage

configure:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# The program, its tools and MORVANTI.HLP; the tests are built by `make test`.
build: configure
	cmake --build build -j $(JOBS) --target $(PROGRAMS)

# The plain build and its tests, then the sanitizer build and its tests;
# each step says how long it took (tests/run-all).
test:
	tests/run-all $(JOBS) $(TEST_JOBS)

demo: build
	rm -rf build/demo
	./build/morvanti-demo build/demo
	cd build/demo && ../morvanti

bench: build
	cmake --build build -j $(JOBS) --target morvanti-bench
	./build/morvanti-bench

# Installs into $(DESTDIR)$(PREFIX): bin/, share/morvanti/, share/man/man1/.
install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# A Debian package in build/ (morvanticelle_VERSION_ARCH.deb).
package: build
	cd build && cpack -G DEB

# Builds every fuzz/*_fuzz.cpp with libFuzzer and runs each for FUZZ_SECONDS,
# starting from its seed corpus (fuzz/corpus/NAME); new inputs go to
# build-fuzz/corpus/NAME, crashes to build-fuzz/crashes/. Fails when a target
# crashed.
fuzz:
	CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANTI_FUZZ=ON >/dev/null
	cmake --build build-fuzz -j $(JOBS) --target fuzz-targets
	fuzz/run-all build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build build-san build-fuzz
