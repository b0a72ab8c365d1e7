# The SDL 1.2 of today's distributions: the compatibility layer over SDL 2
# (sdl12-compat), unpacked from Debian's archive into a private prefix (the
# classic libsdl1.2-dev stays the system's), the build against it, and the
# whole suite on its libraries, the Xvfb runs included.
#   make check-compat   prefix, build in build-compat/, ctest, and which SDL it ran on
COMPAT_BUILD ?= build-compat
COMPAT_PREFIX ?= $(COMPAT_BUILD)/prefix
COMPAT_DEBS ?= $(COMPAT_BUILD)/debs
COMPAT_LIBDIR = $(abspath $(COMPAT_PREFIX))/usr/lib/$(shell gcc -print-multiarch)
COMPAT_ENV = PKG_CONFIG_PATH=$(COMPAT_LIBDIR)/pkgconfig LD_LIBRARY_PATH=$(COMPAT_LIBDIR)
# The tests that pin classic SDL 1.2 itself, not the game, skip themselves
# on the layer and say what they pin (SKIP_UNLESS_CLASSIC_SDL).

.PHONY: compat-prefix check-compat

compat-prefix: bootstrap
	@bash scripts/compat-prefix.sh $(COMPAT_PREFIX) $(COMPAT_DEBS)

check-compat: compat-prefix
	$(call cmake_build,$(COMPAT_BUILD),,,$(COMPAT_ENV))
	@bash scripts/compat-report.sh $(COMPAT_BUILD)/kestrin $(COMPAT_LIBDIR)
	cd $(COMPAT_BUILD) && $(COMPAT_ENV) ctest --output-on-failure -j$(JOBS)
	@bash scripts/compat-report.sh $(COMPAT_BUILD)/kestrin $(COMPAT_LIBDIR)
