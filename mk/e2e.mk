# `make readme-pictures`: the README's pictures of the title and of a battle,
# taken by the end-to-end run from the game itself.
.PHONY: e2e readme-pictures

e2e: build
	cd $(BUILD) && ctest --output-on-failure -L e2e

readme-pictures: e2e
	mkdir -p docs
	cp $(BUILD)/e2e/title.png docs/title.png
	cp $(BUILD)/e2e/battle.png docs/battle.png
