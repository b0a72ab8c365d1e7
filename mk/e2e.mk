# The game played in a real window under Xvfb, with xdotool.
#   make e2e               the end-to-end run of `make check` alone (ctest -L e2e)
#   make readme-pictures   the README's pictures of the title and of a battle,
#                          taken by the end-to-end run from the game itself
#   make e2e-whole-game    a whole 180-second game in a real window, to the result,
#                          the name entry and the saved chart (some three and a half minutes)
.PHONY: e2e e2e-whole-game readme-pictures

e2e: build
	cd $(BUILD) && ctest --output-on-failure -L e2e

e2e-whole-game: build
	xvfb-run -a -s "-screen 0 640x480x24" python3 tests/e2e/play_through.py \
		$(BUILD)/kestrin $(BUILD)/data $(BUILD)/e2e-whole-game --whole-game

readme-pictures: e2e
	mkdir -p docs
	cp $(BUILD)/e2e/title.png docs/title.png
	cp $(BUILD)/e2e/battle.png docs/battle.png
