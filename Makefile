# Two commands do everything on a fresh Debian 12 machine:
#   make run    install what is missing, build, start Zentavo
#   make test   install what is missing, build, run every test
# For developers:
#   make sanitize        every test under ASan, LSan and UBSan (build-sanitize/)
#   make fuzz            each fuzz target for FUZZ_SECONDS seconds (build-fuzz/),
#                        FUZZ_JOBS targets at a time
#   make fuzz-regression each fuzz target over its seed corpus once
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
FUZZ_JOBS ?= $(JOBS)

.PHONY: all setup configure build run test sanitize fuzz fuzz-regression fuzz-build clean

all: build

setup:
	@bash scripts/setup.sh

$(BUILD)/build.ninja: | setup
	cmake -S . -B $(BUILD) -G Ninja

configure: setup $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/bin && ./zentavo

test: build
	@bash scripts/setup.sh scripts/test-packages.txt
	cd $(BUILD) && QT_QPA_PLATFORM=$${QT_QPA_PLATFORM:-offscreen} ctest --output-on-failure -j $(JOBS)

# intercept_tls_get_addr=0: with this glibc the leak checker's tracer reads
# bogus dynamic TLS ranges of libraries loaded at run time (image plugins)
# and crashes after the tests have passed.
sanitize: setup
	@bash scripts/setup.sh scripts/test-packages.txt
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DZT_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && QT_QPA_PLATFORM=$${QT_QPA_PLATFORM:-offscreen} \
	  ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan-suppressions.txt:print_suppressions=0 \
	  ctest --output-on-failure -j $(JOBS)

fuzz-build: setup
	@bash scripts/setup.sh scripts/fuzz-packages.txt
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DZT_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target zt_fuzzers

fuzz: fuzz-build
	FUZZ_JOBS=$(FUZZ_JOBS) bash scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz-regression: fuzz-build
	FUZZ_JOBS=$(FUZZ_JOBS) bash scripts/fuzz.sh $(FUZZ_BUILD) 0

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
