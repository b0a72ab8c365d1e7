# Frame-cost benchmarks, headless, in their own build (not part of make check).
#   make bench                       the whole table
#   make bench BENCH_ARGS=--benchmark_filter=Particles
BENCH_BUILD ?= build-bench
BENCH_ARGS ?=

.PHONY: bench

bench: bootstrap
	cmake -S . -B $(BENCH_BUILD) -DKESTRIN_BENCH=ON -DKESTRIN_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j$(JOBS) --target kestrin_bench
	cd $(BENCH_BUILD) && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./kestrin_bench $(BENCH_ARGS)
