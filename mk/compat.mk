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
# Tests that pin classic SDL 1.2 itself, not the game, and so cannot hold on
# the layer over SDL 2:
# - the pixels of SDL's per-surface-alpha blits (classic SDL blends RGB565
#   with 5-bit alpha, SDL 2 with 8-bit): our direct drawing is checked
#   against classic SDL's pixels, and the replays pin the ground's picture (their
#   battle's state is checked on the layer too);
# - the SDL_RLEACCELOK flag, which the layer never reports (RLE is SDL 2's
#   business there);
# - a cursor from the dummy video driver, which has none in SDL 2 (the game
#   sets its cursor in a real window, which the Xvfb runs cover);
# - the fullscreen picture's place on a screen without a window manager, as
#   Xvfb's: SDL 2 leaves the fullscreen window where it first opened the
#   window (centred), a window manager puts it on the screen's corner;
# - the window icon as classic SDL hands it to X (WM_HINTS pixmap and mask):
#   SDL 2 sets the same 32 x 32 picture as _NET_WM_ICON instead;
# - a signal's quit in the queue at once: SDL 2 turns a signal into its quit
#   event at the next pump of events, where the frame loop's filter records
#   it, so a Ctrl-C during start-up still ends the game the normal way.
COMPAT_CTEST_SKIP ?= ^(BigScreen\\.TheWindowIsTwiceThePictureAndF11FillsTheScreen|DesktopWindow\\.TheWindowShowsTheGamesOwnIcon|Quit\\.AQuitDuringStartUpIsKept|DrawIdentity\\.(SelfRunningBattleFramesMatchSdl|CrowdedFieldMatchesSdl)|Particles565Test\\.(SameFieldSamePixels|OffsetsMoveBothAlike|RepaintedSheetIsDrawnAsItIsNow|OddSizedFramesAreDrawnAtTheirOwnSize)|ParticlesArt\\.BattleEffectsMatchSdlPixelForPixel|ReplayPicture\\.[A-Za-z]+|Resources\\.(ColourKeysAndAlpha|TheCursorIsInvisible))$$

.PHONY: compat-prefix check-compat

compat-prefix: bootstrap
	@bash scripts/compat-prefix.sh $(COMPAT_PREFIX) $(COMPAT_DEBS)

check-compat: compat-prefix
	$(COMPAT_ENV) cmake -S . -B $(COMPAT_BUILD) $(CMAKE_FLAGS)
	$(COMPAT_ENV) cmake --build $(COMPAT_BUILD) -j$(JOBS)
	@bash scripts/compat-report.sh $(COMPAT_BUILD)/kestrin $(COMPAT_LIBDIR)
	@echo "check-compat: leaving out the tests that hold on classic SDL only (reasons in mk/compat.mk): $(COMPAT_CTEST_SKIP)"
	cd $(COMPAT_BUILD) && $(COMPAT_ENV) ctest --output-on-failure -j$(JOBS) -E "$(COMPAT_CTEST_SKIP)"
	@bash scripts/compat-report.sh $(COMPAT_BUILD)/kestrin $(COMPAT_LIBDIR)
