# The browser build: build-web/ holds our page index.html with kestrin.js,
# kestrin.wasm and kestrin.data, for any static server. Classic SDL 1.2 and
# SDL_mixer 1.2 for it are built once into a cache outside the clone
# (scripts/web-sdl.sh); the data comes from the host build.
#   make web          the page
#   make web-serve    serves it on http://127.0.0.1:$(WEB_PORT)/
#   make check-web    the suites in node, then the page in headless Chromium
#   make bench-web    sizes, start-up and the saturated frame's cost in Chromium
WEB_BUILD ?= build-web
WEB_PORT ?= 8000
WEB_SDL = $(shell bash scripts/web-sdl.sh --where)
WEB_CMAKE = -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchains/web.cmake -DKESTRIN_TARGET=web \
	-DKESTRIN_WEB_SDL=$(WEB_SDL) -DKESTRIN_HOST_DATA_DIR=$(abspath $(BUILD))/data -DCMAKE_BUILD_TYPE=Release
# The node suites' cases that need threads skip themselves there
# (tests/support.h); the window's end-to-end run is the host's.
WEB_CTEST_EXCLUDE ?= -LE e2e

.PHONY: bootstrap-web web-sdl web-host-data configure-web web web-serve check-web web-smoke-deps bench-web

bootstrap-web: bootstrap
	@bash scripts/bootstrap.sh web

web-sdl: bootstrap-web
	@bash scripts/web-sdl.sh

# The data tools run on the host; the web build packs what they made.
web-host-data: bootstrap
	$(call cmake_build,$(BUILD),,gamedata reference_battles)

configure-web: web-sdl web-host-data
	$(call cmake_configure,$(WEB_BUILD),$(WEB_CMAKE))

web: configure-web
	$(call cmake_compile,$(WEB_BUILD),kestrin)

web-serve: web
	@echo "web-serve: http://127.0.0.1:$(WEB_PORT)/ (Ctrl-C stops)"
	cd $(WEB_BUILD) && python3 -m http.server --bind 127.0.0.1 $(WEB_PORT)

# ctest's timeout stands in for the shell tests' watchdog, a thread.
check-web: web web-smoke-deps
	$(call cmake_compile,$(WEB_BUILD),web_suites)
	cd $(WEB_BUILD) && ctest --output-on-failure --timeout 600 -j$(JOBS) $(WEB_CTEST_EXCLUDE)
	KESTRIN_WEB_BUILD=$(WEB_BUILD) KESTRIN_DATA=$(BUILD)/data node --test tests/web/smoke.mjs

# playwright-core as tests/web/package-lock.json pins it, into
# tests/web/node_modules (not committed).
web-smoke-deps: bootstrap-web
	@command -v npm > /dev/null || bash scripts/bootstrap.sh web-npm
	cd tests/web && npm ci --no-audit --no-fund --loglevel=error

bench-web: web web-smoke-deps
	$(call cmake_compile,$(WEB_BUILD),kestrin_web_bench)
	node tests/web/bench.mjs $(WEB_BUILD)
