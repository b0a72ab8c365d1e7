# The console's card.
#   make gp2x-dist   dist/kestrin-gp2x-VERSION.zip, made twice and checked
# The zip holds the folder kestrin/ with the console build kestrin.gpe (the
# register-window home), the data beside it, the icon kestrin.png and
# README.txt. The program is searched for FPU instructions, the zip is made
# twice to show it comes out the same, and its layout is checked against what
# went in.
#   GP2X_CROSS   compiler prefix; a real console wants a toolchain that
#                matches its older C library and kernel (and SDL built with it,
#                ARM_SYSROOT), Debian's armel one is the default
GP2X_CROSS ?= arm-linux-gnueabi-
GP2X_BUILD ?= build-gp2x
GP2X_VERSION := $(shell sed -n 's/^project.kestrin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
GP2X_ZIP = dist/kestrin-gp2x-$(GP2X_VERSION).zip
GP2X_ICON = $(BUILD)/icons/kestrin-32.png

.PHONY: gp2x-dist

# The icon comes from the host build with the rest of the data.
gp2x-dist: arm-sysroot arm-host-data
	$(call cmake_build,$(GP2X_BUILD),$(ARM_CMAKE) -DKESTRIN_CROSS_PREFIX=$(GP2X_CROSS) \
		-DKESTRIN_TARGET=gp2x -DKESTRIN_TESTS=OFF,kestrin)
	@bash scripts/arm-fpu-scan.sh $(GP2X_CROSS) $(GP2X_BUILD)/kestrin
	$(GP2X_CROSS)strip -o $(GP2X_BUILD)/kestrin.gpe $(GP2X_BUILD)/kestrin
	python3 packaging/gp2x/mkzip.py $(GP2X_ZIP) $(GP2X_VERSION) $(GP2X_BUILD)/kestrin.gpe \
		$(BUILD)/data $(GP2X_ICON) packaging/gp2x/README.txt
	python3 packaging/gp2x/mkzip.py $(GP2X_BUILD)/again.zip $(GP2X_VERSION) $(GP2X_BUILD)/kestrin.gpe \
		$(BUILD)/data $(GP2X_ICON) packaging/gp2x/README.txt
	cmp $(GP2X_ZIP) $(GP2X_BUILD)/again.zip
	python3 packaging/gp2x/check_zip.py --self-test $(GP2X_ZIP) $(GP2X_VERSION) $(BUILD)/data $(GP2X_ICON)
