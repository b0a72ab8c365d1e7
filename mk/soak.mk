# A simulated hour of saturated battle under the sanitizers.
SOAK_SECONDS ?= 3600
.PHONY: soak
soak: bootstrap
	cmake -S . -B $(ASAN_BUILD) -DKESTRIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j$(JOBS) --target kestrin_soak
	cd $(ASAN_BUILD) && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./kestrin_soak $(SOAK_SECONDS)
