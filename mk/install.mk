# Installing and packaging.
#   make install [PREFIX=/usr/local] [DESTDIR=]  the game, its data (gfx/, sounds/),
#                        desktop entry, AppStream metainfo, hicolor icons, man page
#   make check-install   installs into a root under the build and runs the
#                        desktop entry's and the metainfo's validators on it
#   make deb             build-deb/kestrin_<version>_<arch>.deb (Debian's games
#                        layout), lintian, then the package test on its files
PREFIX ?= /usr/local
DESTDIR ?=
DEB_BUILD ?= build-deb
INSTALL_ROOT = $(abspath $(BUILD))/install-root
DEB_FILE = $(DEB_BUILD)/kestrin_$(shell dpkg-parsechangelog -S Version 2>/dev/null)_$(shell dpkg --print-architecture 2>/dev/null).deb

.PHONY: bootstrap-packaging install check-install deb

bootstrap-packaging: bootstrap
	@bash scripts/bootstrap.sh packaging

install: bootstrap
	$(call cmake_build,$(BUILD),-DCMAKE_INSTALL_PREFIX=$(PREFIX),kestrin)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD)

check-install: bootstrap-packaging
	$(call cmake_build,$(BUILD),,kestrin)
	rm -rf $(INSTALL_ROOT)
	cmake --install $(BUILD) --prefix $(INSTALL_ROOT)/usr > /dev/null
	desktop-file-validate $(INSTALL_ROOT)/usr/share/applications/*.desktop
	appstreamcli validate --no-net $(INSTALL_ROOT)/usr/share/metainfo/*.metainfo.xml

deb: bootstrap-packaging
	@bash scripts/deb.sh $(DEB_BUILD) $(JOBS)
	$(call cmake_build,$(BUILD),,test_package)
	KESTRIN_DEB=$(abspath $(DEB_FILE)) $(BUILD)/test_package
