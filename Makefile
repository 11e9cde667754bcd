# The set-up commands: `make run` and `make test`; `make` alone builds.
# `make asan` and `make tsan` build and test the tree under AddressSanitizer
# with UBSan, and under ThreadSanitizer, each in a build folder of its own.
BUILD ?= build
JOBS  ?= $(shell nproc)
CMAKE_FLAGS ?=
# Paths below the tree count relative to it, so another clone reuses the compiler cache.
export CCACHE_BASEDIR := $(CURDIR)
# The folder a compile ran in is left out of the cache's key too: only the debug
# information names it, and a hit from another clone is worth a stale folder there.
export CCACHE_NOHASHDIR := 1

# Sanitizer reports fail the run; the programs the tests start report too.
SAN_ENV = ASAN_OPTIONS=abort_on_error=0:detect_leaks=1:exitcode=66:strict_string_checks=1 \
          LSAN_OPTIONS=suppressions=$(CURDIR)/cmake/lsan.supp \
          UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=66 \
          TSAN_OPTIONS=halt_on_error=0:exitcode=66:second_deadlock_stack=1:suppressions=$(CURDIR)/cmake/tsan.supp

.PHONY: all setup configure build run test bench models asan tsan clean

all: build

setup:
	@bash scripts/setup

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/vantrel serve

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

asan: setup
	@cmake -S . -B build-asan -G Ninja -DVANTREL_SANITIZE=address $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && $(SAN_ENV) ctest --output-on-failure -j $(JOBS) -LE no-sanitizer

tsan: setup
	@cmake -S . -B build-tsan -G Ninja -DVANTREL_SANITIZE=thread $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-tsan -j $(JOBS)
	@cd build-tsan && $(SAN_ENV) ctest --output-on-failure -j $(JOBS) -LE no-sanitizer

# Teaches the two small networks afresh and writes the built-in model files
# into assets/models/ (about half an hour on 8 cores). Run by hand; the build
# and the tests only read the committed files. The same seed and thread count
# give the same files on one machine.
models: configure
	@cmake --build $(BUILD) -j $(JOBS) --target vantrel_trainer
	@$(BUILD)/vantrel_trainer --seed 1 --threads 8 assets/models

bench: build
	@for b in $(BUILD)/*_bench; do [ -x "$$b" ] && "$$b"; done

clean:
	@rm -rf $(BUILD) build-asan build-tsan
