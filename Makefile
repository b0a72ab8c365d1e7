# The two set-up commands: `make play` and `make check`.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: bootstrap build play check check-unit check-asan clean

bootstrap:
	@bash scripts/bootstrap.sh base

build: bootstrap
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS)

# Only the game and its data (the tests are built by `make check`); the game
# reads its data from the working directory.
play: bootstrap
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS) --target kestrin
	cd $(BUILD)/data && ../kestrin

check: check-unit check-asan

check-unit: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

check-asan: bootstrap
	cmake -S . -B $(ASAN_BUILD) -DKESTRIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j$(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

-include mk/*.mk
