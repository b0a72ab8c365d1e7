# libFuzzer runs of the readers of outside input.
#   make fuzz      each target for at least a million executions
#   make fuzz-ci   each target for about a minute (CI)
FUZZ_BUILD ?= build-fuzz
FUZZ_TARGETS ?= fuzz_chart fuzz_font fuzz_editor fuzz_headers
FUZZ_RUNS ?= 1000000
FUZZ_SECONDS ?= 60

.PHONY: fuzz fuzz-ci fuzz-build

fuzz-build: bootstrap
	@bash scripts/bootstrap.sh fuzz
	$(call cmake_configure,$(FUZZ_BUILD),-DKESTRIN_FUZZ=ON -DKESTRIN_TESTS=OFF \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo,CC=clang CXX=clang++)
	$(call cmake_compile,$(FUZZ_BUILD),$(FUZZ_TARGETS))

fuzz: fuzz-build
	@bash scripts/fuzz.sh $(FUZZ_BUILD) "-runs=$(FUZZ_RUNS)" $(FUZZ_TARGETS)

fuzz-ci: fuzz-build
	@bash scripts/fuzz.sh $(FUZZ_BUILD) "-max_total_time=$(FUZZ_SECONDS)" $(FUZZ_TARGETS)
