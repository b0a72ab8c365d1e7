# The set-up commands; the other targets are in mk/*.mk, each file listing
# its own at its top as here, which `make help` reads.
#   make play    installs what is missing, builds, starts the game (build/)
#   make check   installs what is missing, builds, runs every test: in build/
#                (check-unit) and with ASan and UBSan in build-asan/ (check-asan)
#   make build   the game, its data and the tests, in build/
#   make clean   removes build/ and build-asan/
#   make help    every target, from these lists
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

# The configure and build steps of every build directory:
#   $(call cmake_configure,DIR,OPTIONS[,ENV])      cmake -S . -B DIR OPTIONS $(CMAKE_FLAGS)
#   $(call cmake_compile,DIR[,TARGETS[,ENV]])      cmake --build DIR, all or only TARGETS
#   $(call cmake_build,DIR,OPTIONS[,TARGETS[,ENV]])  the two in turn
# ENV (VAR=value ...) goes before each command.
cmake_configure = $(if $(3),$(3) )cmake -S . -B $(1) $(2) $(CMAKE_FLAGS)
cmake_compile = $(if $(3),$(3) )cmake --build $(1) -j$(JOBS)$(if $(2), --target $(2))
define cmake_build
$(call cmake_configure,$(1),$(2),$(4))
$(call cmake_compile,$(1),$(3),$(4))
endef

.PHONY: bootstrap build play check check-unit check-asan clean help

bootstrap:
	@bash scripts/bootstrap.sh base

build: bootstrap
	$(call cmake_build,$(BUILD))

# Only the game and its data (the tests are built by `make check`); the game
# reads its data from the working directory.
play: bootstrap
	$(call cmake_build,$(BUILD),,kestrin)
	cd $(BUILD)/data && ../kestrin

check: check-unit check-asan

check-unit: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

check-asan: bootstrap
	$(call cmake_build,$(ASAN_BUILD),-DKESTRIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j$(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

help:
	@bash scripts/make-help.sh Makefile mk/*.mk

-include mk/*.mk
