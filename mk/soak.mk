# The long battle; CTest's own Soak.Short plays ten minutes of it.
#   make soak   a simulated hour of saturated battle under the sanitizers (SOAK_SECONDS)
SOAK_SECONDS ?= 3600
.PHONY: soak
soak: bootstrap
	$(call cmake_build,$(ASAN_BUILD),-DKESTRIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug,kestrin_soak)
	cd $(ASAN_BUILD) && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./kestrin_soak $(SOAK_SECONDS)
