// The world view: draws the map of the world into the screen.
#pragma once

#include "dataobj/koord.h"
#include "veltypes.h"

class karte_t;
class viewport_t;

/// Draws the grounds, objects, overlays, cursor and money texts of the visible map once per frame, the grounds
/// and objects in vertical strips on env_t::num_threads threads.
class main_view_t {
public:
	/// The world and its viewport must exist.
	explicit main_view_t(karte_t *world);

	/// Draws the map; with `dirty` everything, else what changed.
	void display(bool dirty);
	/// While the jump dialog has it on: counts down, and at the end of each interval moves the view to a random
	/// station or makes it follow a random convoy on its way.
	void autojump();
	/// Grounds, then objects, of the tile rows y_min to y_max - 1 inside the screen area lt, wh.
	void display_region(koord lt, koord wh, sint16 y_min, sint16 y_max, bool force_dirty, bool threaded, sint8 clip_num);
	/// Fills the rectangle with the background colour, unless earth borders and outside tiles fill it.
	void display_background(sint16 x, sint16 y, sint16 w, sint16 h, bool dirty);
	/// Makes every view prepare its tiles again.
	static void clear_prepared();
	/// Whether starting a drawing thread failed, so that every frame is drawn on the main thread.
	static bool is_single_threaded();

private:
	/// One tile of the object pass, with trees and buildings hidden near the cursor.
	void display_tile_objects(koord pos, sint16 xpos, sint16 yypos, sint16 img, bool hide, bool threaded, sint8 clip_num);

	karte_t *welt;
	viewport_t *viewport;
	bool outside_shown = true;
};
