# The console's card, dist/kestrin-gp2x-VERSION.zip: the folder kestrin/ with
# the console build kestrin.gpe (the register-window home), the data beside
# it, the icon kestrin.png and README.txt.
#   make gp2x-toolchain   the card toolchain, built once into a cache folder
#                         outside the clone (scripts/gp2x-toolchain.sh)
#   make gp2x-dist        the zip; kestrin.gpe is static, ARMv4T, Linux 2.4's
#                         old system calls. It carries what the LGPL asks of
#                         a static link: the licence, where the sources are,
#                         and the game's objects to link again (relink/).
#                         The unstripped twin stays in $(GP2X_BUILD)/kestrin.
#   make check-gp2x-run   the card build under qemu's ARMv4T core (ti925t):
#                         the framework-free check (replays, chart, data) and
#                         the game's own start-up with SDL's dummy drivers
#   GP2X_CROSS   a period toolchain a porter may have, by compiler prefix
#                (with SDL built for it in ARM_SYSROOT); it is used as it is,
#                and the card toolchain is not built
# The program is searched for FPU instructions, the zip is made twice to
# show it comes out the same, and its layout is checked against what went in.
GP2X_CROSS ?=
GP2X_BUILD ?= build-gp2x
GP2X_VERSION := $(shell sed -n 's/^project.kestrin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
GP2X_ZIP = dist/kestrin-gp2x-$(GP2X_VERSION).zip
GP2X_ICON = $(BUILD)/icons/kestrin-32.png
GP2X_TOOLCHAIN_FILE = $(GP2X_BUILD)/toolchain-dir
GP2X_RELINK = $(GP2X_BUILD)/relink

.PHONY: bootstrap-gp2x gp2x-toolchain gp2x-build gp2x-dist check-gp2x-run

bootstrap-gp2x: bootstrap
	@bash scripts/bootstrap.sh gp2x

gp2x-toolchain: bootstrap-gp2x
	@bash scripts/gp2x-toolchain.sh --write-dir $(GP2X_TOOLCHAIN_FILE)

# A build folder configured for another toolchain (another card toolchain's
# stamp, or a porter's) would go on with the compilers in its cache: it is
# configured afresh.
GP2X_FRESH = echo "$(1)" >$(GP2X_BUILD)/toolchain-wanted; \
	if ! cmp -s $(GP2X_BUILD)/toolchain-wanted $(GP2X_BUILD)/toolchain-used; then \
		rm -f $(GP2X_BUILD)/CMakeCache.txt; mv $(GP2X_BUILD)/toolchain-wanted $(GP2X_BUILD)/toolchain-used; fi

ifeq ($(GP2X_CROSS),)
# The card toolchain; its folder is known once the script has run.
gp2x-build: gp2x-toolchain arm-host-data
	@$(call GP2X_FRESH,card $$(cat $(GP2X_TOOLCHAIN_FILE)))
	cmake -S . -B $(GP2X_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchains/gp2x-card.cmake \
		-DKESTRIN_GP2X_TOOLCHAIN=$$(cat $(GP2X_TOOLCHAIN_FILE)) \
		-DKESTRIN_HOST_DATA_DIR=$(abspath $(BUILD))/data \
		-DKESTRIN_TARGET=gp2x -DKESTRIN_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(GP2X_BUILD) -j$(JOBS) --target kestrin kestrin_card_check
GP2X_STRIP = $$(cat $(GP2X_TOOLCHAIN_FILE))/bin/gp2x-card-strip
GP2X_SCAN_CROSS = arm-linux-gnueabi-
else
gp2x-build: arm-sysroot arm-host-data
	@mkdir -p $(GP2X_BUILD); $(call GP2X_FRESH,cross $(GP2X_CROSS))
	cmake -S . -B $(GP2X_BUILD) $(ARM_CMAKE) -DKESTRIN_CROSS_PREFIX=$(GP2X_CROSS) \
		-DKESTRIN_TARGET=gp2x -DKESTRIN_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(GP2X_BUILD) -j$(JOBS) --target kestrin
GP2X_STRIP = $(GP2X_CROSS)strip
GP2X_SCAN_CROSS = $(GP2X_CROSS)
endif

# The icon comes from the host build with the rest of the data. A static
# program gets its relink kit; one a porter's toolchain links against shared
# libraries needs none.
gp2x-dist: gp2x-build
	@bash scripts/arm-fpu-scan.sh $(GP2X_SCAN_CROSS) $(GP2X_BUILD)/kestrin
	$(GP2X_STRIP) -o $(GP2X_BUILD)/kestrin.gpe $(GP2X_BUILD)/kestrin
	rm -rf $(GP2X_RELINK)
ifeq ($(GP2X_CROSS),)
	bash scripts/gp2x-relink-kit.sh $(GP2X_BUILD) $$(cat $(GP2X_TOOLCHAIN_FILE)) $(GP2X_RELINK)
endif
	python3 packaging/gp2x/mkzip.py $(GP2X_ZIP) $(GP2X_VERSION) $(GP2X_BUILD)/kestrin.gpe \
		$(BUILD)/data $(GP2X_ICON) packaging/gp2x/README.txt $(GP2X_RELINK)
	python3 packaging/gp2x/mkzip.py $(GP2X_BUILD)/again.zip $(GP2X_VERSION) $(GP2X_BUILD)/kestrin.gpe \
		$(BUILD)/data $(GP2X_ICON) packaging/gp2x/README.txt $(GP2X_RELINK)
	cmp $(GP2X_ZIP) $(GP2X_BUILD)/again.zip
	python3 packaging/gp2x/check_zip.py --self-test $(GP2X_ZIP) $(GP2X_VERSION) $(BUILD)/data $(GP2X_ICON) \
		$(GP2X_RELINK)

# Only the card toolchain's programs run under the ARMv4T core; a porter's
# toolchain is his to test.
check-gp2x-run: gp2x-build
ifneq ($(GP2X_CROSS),)
	@echo "check-gp2x-run: tests the card toolchain's build; unset GP2X_CROSS"; exit 1
endif
	@bash scripts/gp2x-card-run.sh $(GP2X_BUILD)
