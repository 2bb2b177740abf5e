// An open display without a screen, and images to draw on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "descriptor/image.h"
#include "display/velgraph16_internal.h"
#include "support/test_support.h"

class image_list_t;
class karte_t;
class settings_t;
class koord;
class map_picture_t;
class vehicle_desc_t;

using pixels_t = std::vector<PIXVAL>;

/// In the rows given to add_image(): a transparent pixel.
constexpr PIXVAL NONE = 0xFFFF;

/// Opens the display on SDL's dummy driver, with a font of one glyph. It starts black, with no tile marked.
class display_test_t : public ::testing::Test {
	friend class map_picture_t;

protected:
	explicit display_test_t(scr_size size = {640, 480});
	~display_test_t() override;

	/// Registers an image made of run-length words; the fixture keeps it alive.
	image_id add_raw_image(scr_rect box, const pixels_t &words, bool zoomable = true);
	/// The same for rows of pixel codes. Alpha codes get special runs.
	image_id add_image(const std::vector<pixels_t> &rows, scr_coord offset = {}, bool zoomable = true);

	static PIXVAL pixel(scr_coord_val x, scr_coord_val y) { return *pixel_address(x, y); }
	/// The pixels of an area, row after row.
	static pixels_t pixels(scr_rect area);
	/// Without marking anything.
	static void fill_screen(PIXVAL color);
	/// The merged rectangles of the tiles marked since the last call.
	static std::vector<scr_rect> take_dirty_rects();
	/// Writes the screen's top left w x h pixels as a picture into test/world_view/NAME/screenshot/ of the build.
	static void world_view_screenshot(const std::string &name, scr_coord_val w, scr_coord_val h);
	/// Loads the default pak set and sets up the view as the world view tests draw it: small icons, a black
	/// background, one thread, no money texts and no earth border. The settings of a square map of `size` tiles
	/// without towns, factories or attractions, its ground water at -2.
	static settings_t default_pakset_view(sint16 size);
	/// Draws the world's main view on a black screen; the top left w x h pixels.
	static pixels_t world_frame(karte_t *world, scr_coord_val w, scr_coord_val h);
	/// How many pixels differ between two frames of world_frame(w, h) in the 48 x 48 box around centre.
	static int differing_around(const pixels_t &a, const pixels_t &b, scr_coord centre, scr_coord_val w, scr_coord_val h);
	/// Where the view draws the ground image of the surface at k.
	static scr_rect ground_image_box(const karte_t *world, koord k);

	/// Eight images, one a direction, of a block of the code drawn at offset; the fixture keeps them.
	image_list_t *block_images(PIXVAL code, scr_size size, scr_coord offset);
	/// The colour the display makes of an image's code: the image drawn alone on a cleared screen.
	static PIXVAL shown_colour(image_id image);
	/// Gives a vehicle kind block_images() for its eight directions; the colour the display draws them in.
	PIXVAL give_vehicle_block(vehicle_desc_t *kind, PIXVAL code, scr_size size = {16, 8}, scr_coord offset = {24, 28});
	/// How many pixels of a frame w pixels wide show the colour, and their mean position.
	static std::pair<size_t, scr_coord> colour_pixels(const pixels_t &frame, PIXVAL colour, scr_coord_val w);

	temp_dir_t folder;

private:
	scoped_env_t video_driver{"SDL_VIDEODRIVER", "dummy"};
	std::string previous_font;
	std::vector<std::unique_ptr<image_t>> images;
	std::vector<std::unique_ptr<image_list_t>> image_lists;
};

void PrintTo(const scr_rect &rect, std::ostream *out);
