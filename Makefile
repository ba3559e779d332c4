# Thin wrapper over CMake so a fresh machine needs only `make run` or `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps build run test clean windows-build test-windows package-windows

all: build

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# The program on the built-in simulated device unless RIDODI_DEVICE says otherwise.
# Builds what the README goes on to use (rampgen, rampctl, their man pages and
# rampgen_usb_host), not the tests.
RUN_TARGETS = rampgen rampctl rampgen_man_page rampctl_man_page rampgen_usb_host
run: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS)
	RIDODI_DEVICE=$${RIDODI_DEVICE:-sim} $(BUILD)/rampgen

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)

# The whole test suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
ASAN_BUILD ?= build-asan
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DRAMPGEN_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  ctest --output-on-failure -j $(JOBS)

# The whole test suite under ThreadSanitizer, with the races inside
# uninstrumented libraries (Qt, GLib, umockdev, libusb) suppressed, but for
# what it cannot run: the Python module (an instrumented extension in an
# uninstrumented interpreter) and the tests that drop root in a forked child
# of a threaded process, which TSan's runtime does not survive.
TSAN_BUILD ?= build-tsan
TSAN_SKIPPED = ^python\.|^frontends\.|AccessDenied|DeniedAccess
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DRAMPGEN_TSAN=ON
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp" \
	  ctest --output-on-failure -j $(JOBS) -E '$(TSAN_SKIPPED)'

# The library, rampctl.exe and their tests cross-built for 64-bit Windows
# with mingw-w64, warnings as errors, and run under wine64 (scripts/test-windows).
WINDOWS_BUILD ?= build-windows
WINDOWS_CMAKE = cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
  -DRAMPGEN_STAGING_PREFIX=$(CURDIR)/$(WINDOWS_BUILD)/staging -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAMPGEN_WERROR=ON
windows-build:
	scripts/install-deps windows
	JOBS=$(JOBS) scripts/windows-staging $(CURDIR)/$(WINDOWS_BUILD)/staging $(WINDOWS_BUILD)
	$(WINDOWS_CMAKE)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

test-windows: windows-build
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target rampctl_tests
	JOBS=$(JOBS) scripts/test-windows $(WINDOWS_BUILD) $(BUILD)

# A zip for Windows users: rampctl.exe, ridodi.dll, its import library, the
# header, the licence and a README.
package-windows: windows-build
	scripts/package-windows $(WINDOWS_BUILD)

# Every C++ file as clang-format would write it.
format-check:
	git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format --dry-run --Werror

# clang-tidy, shellcheck and pyflakes over the tree (scripts/lint); clang-tidy
# reads the build's compile_commands.json. LINT_SINCE=<tag> checks only the
# C++ files changed since then.
lint: build
	scripts/install-deps lint
	JOBS=$(JOBS) scripts/lint $(BUILD)

# Each libFuzzer target for FUZZ_SECONDS, from the seed corpus kept in fuzz/corpus.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = parse_integer hex_text hex_text_differential simulator library rampctl scpi_parser \
	scpi_framer
fuzz:
	scripts/install-deps fuzz
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAMPGEN_FUZZ=ON -DBUILD_TESTING=OFF -DRAMPGEN_BUILD_UI=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t && \
	  $(FUZZ_BUILD)/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    $(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t || exit 1; \
	done

# Every fuzz target briefly, as CI runs them: a crash the seeds or ten seconds
# of mutation reach fails the run.
fuzz-smoke:
	$(MAKE) fuzz FUZZ_SECONDS=10

# Benchmarks against their baselines, then the ratios they show.
BENCH_BUILD ?= build-bench
bench:
	scripts/install-deps bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DRAMPGEN_BENCH=ON -DBUILD_TESTING=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	bench/run $(BENCH_BUILD)

# The device library called 100,000 times on the simulator and 10,000 times on
# an emulated USB device replugged every 1,000; fails when memory or open file
# descriptors grew. Without glibc's per-thread caches the heap figure is exact.
SOAK_BUILD ?= build-soak
soak: deps
	cmake -S . -B $(SOAK_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAMPGEN_SOAK=ON \
	  -DBUILD_TESTING=OFF -DRAMPGEN_BUILD_UI=OFF
	cmake --build $(SOAK_BUILD) -j $(JOBS) --target ridodi_soak_sim ridodi_soak_usb
	GLIBC_TUNABLES=glibc.malloc.tcache_count=0 $(SOAK_BUILD)/ridodi_soak_sim 100000
	GLIBC_TUNABLES=glibc.malloc.tcache_count=0 $(SOAK_BUILD)/ridodi_soak_usb 10000

# Debian packages (rampctl, rampgen, libridodi1, libridodi-dev, python3-rampgen) in build-deb/, built
# with debhelper and checked with lintian and the desktop and AppStream
# validators. RIDODI_DEFAULT_DEVICE=usb:VVVV:PPPP builds that device in and
# ships its udev rule.
PACKAGE_BUILD ?= build-deb
package:
	scripts/install-deps package
	JOBS=$(JOBS) scripts/package $(PACKAGE_BUILD)

# Those packages installed into a clean Debian root (rampctl alone first), and the installed
# programs run there. Needs root; takes minutes, so it is not part of `test`.
package-check: package
	scripts/package-check $(PACKAGE_BUILD)

.PHONY: test-asan test-tsan format-check lint fuzz fuzz-smoke bench soak package package-check
