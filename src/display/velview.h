// The world view: draws the map of the world into the screen.
#pragma once

class karte_t;

class main_view_t {
public:
	explicit main_view_t(karte_t *world) : welt(world) {}

	/// Draws the map; with `dirty` everything, else what changed.
	void display(bool dirty);
	/// Makes every view prepare its tiles again.
	static void clear_prepared();

private:
	karte_t *welt;
};
