# The game played in a real window under Xvfb, with xdotool.
#   make e2e               the end-to-end run of `make check` alone (ctest -L e2e)
#   make readme-pictures   the README's pictures of the title and of a battle in
#                          its second minute, taken by the end-to-end run from the
#                          game itself after a minute of firing (some two minutes)
#   make e2e-whole-game    a whole 180-second game in a real window, to the result,
#                          the name entry and the saved chart (some three and a half minutes)
.PHONY: e2e e2e-whole-game readme-pictures

e2e: build
	cd $(BUILD) && ctest --output-on-failure -L e2e

e2e-whole-game: build
	xvfb-run -a -s "-screen 0 640x480x24" python3 tests/e2e/play_through.py \
		$(BUILD)/kestrin $(BUILD)/data $(BUILD)/e2e-whole-game --whole-game

readme-pictures: build
	xvfb-run -a -s "-screen 0 640x480x24" python3 tests/e2e/play_through.py \
		$(BUILD)/kestrin $(BUILD)/data $(BUILD)/readme-pictures --readme
	mkdir -p docs
	for p in title battle; do \
		convert $(BUILD)/readme-pictures/$$p.png -strip -define png:compression-level=9 docs/$$p.png || exit 1; \
	done
