# Pricelume: `make run` builds and starts the program, `make test` builds and runs every test (then
# again under AddressSanitizer and UndefinedBehaviorSanitizer, then every fuzzer briefly, then checks the
# Debian package). Both install missing Debian packages first. `make fuzz` runs every fuzzer for
# FUZZ_SECONDS (default 60) each. `make package` builds a Release tree of its own and makes the Debian
# package in it; `make package-check` checks that package (lintian, then its programs run unpacked).

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
PACKAGE_BUILD ?= build-package
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc)
# ccache, when the machine has it, shares compiled objects between build trees.
LAUNCHER   := $(shell command -v ccache >/dev/null 2>&1 && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Line tables are enough for backtraces and sanitizer reports and compile a fifth faster than full
# debug information (`make CMAKE_DEBUG_INFO=-g build` for a tree to step through in a debugger).
CMAKE_DEBUG_INFO ?= -g1
RELWITHDEBINFO = -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 $(CMAKE_DEBUG_INFO) -DNDEBUG"
CMAKE_FLAGS = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRICELUME_BENCH=OFF $(LAUNCHER) $(RELWITHDEBINFO)

# The package's tree: Release, with Debian's compiler and linker flags (hardening included).
PACKAGE_FLAGS = -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DPRICELUME_BENCH=OFF $(LAUNCHER) \
    -DCMAKE_CXX_FLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS) $$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)"

.PHONY: deps build run test test-asan fuzz demo bench format clean package package-check

deps:
	@sh scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/app/pricelume

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) test-asan
	$(MAKE) fuzz FUZZ_SECONDS=20
	$(MAKE) package-check PACKAGE_BUILD=$(BUILD)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPRICELUME_SANITIZE=ON -DPRICELUME_BENCH=OFF $(LAUNCHER) \
	    -DCMAKE_CXX_FLAGS_DEBUG="$(CMAKE_DEBUG_INFO)"
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
	    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# libFuzzer harnesses (clang, with AddressSanitizer and UBSan), each run for FUZZ_SECONDS.
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	    -DPRICELUME_FUZZ=ON -DBUILD_TESTING=OFF -DPRICELUME_BENCH=OFF $(LAUNCHER) $(RELWITHDEBINFO)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	sh scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(JOBS)

# PACKAGE_BUILD may name a tree that is already configured (`make test` packages its own build tree, so
# that CI compiles once); a new one is configured as the package's Release tree.
package: deps
	[ -f $(PACKAGE_BUILD)/build.ninja ] || cmake -S . -B $(PACKAGE_BUILD) $(PACKAGE_FLAGS)
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	rm -f $(PACKAGE_BUILD)/pricelume_*.deb
	cd $(PACKAGE_BUILD) && cpack -G DEB
	@ls $(PACKAGE_BUILD)/pricelume_*.deb

package-check: package
	sh scripts/package-check.sh $(PACKAGE_BUILD)/pricelume_*.deb

demo: build
	sh scripts/demo.sh $(BUILD)

bench: deps
	@sh scripts/install-deps.sh bench
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPRICELUME_BENCH=ON -DBUILD_TESTING=OFF
	cmake --build build-bench -j $(JOBS)
	sh scripts/bench.sh build-bench

format:
	find src tests bench tools packaging -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD) build-bench
