# Frame-cost benchmarks, headless, in their own build (not part of make check).
#   make bench [BENCH_ARGS=...]   the whole table, or with
#                                 BENCH_ARGS=--benchmark_filter=Particles the loads named
BENCH_BUILD ?= build-bench
BENCH_ARGS ?=

.PHONY: bench

bench: bootstrap
	$(call cmake_build,$(BENCH_BUILD),-DKESTRIN_BENCH=ON -DKESTRIN_TESTS=OFF,kestrin_bench)
	cd $(BENCH_BUILD) && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./kestrin_bench $(BENCH_ARGS)
