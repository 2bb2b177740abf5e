/*
 * Checks windows that set their text around a picture or a small map view in the corner. The
 * embedded component decides how much room the text area keeps free, and both together decide the
 * window's least size. The first tests fix the content at construction, while the info window test
 * changes it afterwards and follows the size. The last test builds a world, because a news item
 * tied to a place has to keep pointing at its tile while the map turns.
 */
#include <gtest/gtest.h>

#include "boden/grund.h"
#include "control_fixture.h"
#include "dataobj/environment.h"
#include "display/velgraph16.h"
#include "gui/base_info.h"
#include "gui/components/gui_image.h"
#include "gui/gui_theme.h"
#include "gui/messagebox.h"
#include "support/flat_world.h"
#include "velskin.h"
#include "velworld.h"

namespace {

class News : public control_test_t {
protected:
	// The width of 1024 is what makes the fatal news 512 wide.
	News() : control_test_t({1024, 768}) {}
	// Four buttons side by side with the three gaps between them.
	const scr_coord_val text_width = 3 * gui_theme_t::gui_hspace + 4 * gui_theme_t::gui_button_size.w;
};

TEST_F(News, TextOnlyWithoutPicture)
{
	news_img plain("AAAA AAAA", IMG_EMPTY, 0x1234);
	EXPECT_EQ(plain.get_embedded(), nullptr);
	EXPECT_EQ(plain.get_text_area().get_reserved_area(), scr_size(0, 0));
	EXPECT_EQ(plain.get_text_area().get_size().w, text_width);
	EXPECT_EQ(plain.get_titlecolor(), 0x1234u);

	skinverwaltung_t::meldungsymbol = nullptr;
	news_img without_skin("AAAA");
	EXPECT_EQ(without_skin.get_embedded(), nullptr);
}

TEST_F(News, PictureInTheCorner)
{
	// 30 rows of 40 pixels. The picture's offset of 5, 5 must not count towards the component's
	// size.
	const image_id picture = add_image(std::vector<pixels_t>(30, pixels_t(40, 0x0101)), scr_coord(5, 5));
	news_img news("AAAA AAAA AAAA", picture, 0x1234);
	gui_component_t *corner = news.get_embedded();
	ASSERT_NE(corner, nullptr);
	EXPECT_EQ(corner->get_size(), scr_size(40, 30));
	EXPECT_EQ(news.get_text_area().get_reserved_area(),
	    scr_size(40 + gui_theme_t::gui_hspace, 30 + gui_theme_t::gui_vspace));
	EXPECT_EQ(news.get_windowsize(), news.get_min_windowsize());
	EXPECT_GE(news.get_windowsize().h, gui_theme_t::gui_titlebar_height + 30);
}

TEST_F(News, FatalNewsIsHalfTheScreenWide)
{
	fatal_news fatal("AAAA");
	EXPECT_EQ(fatal.get_text_area().get_size().w, 512);
}

TEST_F(News, InfoWindowFollowsItsText)
{
	// The text buffer is not public in the base class, so a derived type hands it out.
	struct window_t : base_infowin_t {
		window_t() : base_infowin_t("info") {}
		cbuffer_t &text() { return info_text; }
	} window;
	window.text().append("AAAA");
	window.recalc_size();
	const scr_size one_line = window.get_windowsize();
	// Enlarged as a user would do it, so that the next recalc_size has a size to discard.
	window.set_windowsize(one_line + scr_size(50, 50));
	window.text().append("\nAAAA\nAAAA");
	window.recalc_size();
	EXPECT_EQ(window.get_windowsize(), window.get_min_windowsize()) << "the user's resizing is not kept";
	EXPECT_GT(window.get_windowsize().h, one_line.h);

	gui_image_t small;
	small.set_size(scr_size(10, 10));
	gui_image_t large;
	large.set_size(scr_size(60, 200));
	window.set_embedded(&small);
	// The second component replaces the first, and the layout follows at once: it sits at the
	// right edge of the text, at text width - 60.
	window.set_embedded(&large);
	EXPECT_EQ(window.get_embedded(), &large);
	EXPECT_EQ(large.get_pos().x, window.get_text_area().get_size().w - 60);
	EXPECT_GE(window.get_windowsize().h, 200 + gui_theme_t::gui_titlebar_height);
	// This also detaches the image, which is declared after the window and therefore destroyed
	// before it.
	window.set_embedded(nullptr);
	EXPECT_EQ(window.get_text_area().get_reserved_area(), scr_size(0, 0));
}

TEST_F(News, LocationViewFollowsTheTileSizeAndTheMapsTurns)
{
	settings_t sets = env_t::default_settings;
	// The sides differ, so a turn swaps width and height and a mix-up of the two would show.
	sets.size_x = 8;
	sets.size_y = 6;
	auto world = std::make_unique<karte_t>();
	world->init(&sets, flat_grid(sets).data());
	const sint16 saved_raster = base_tile_raster_width;
	// The view grows with the tiles but never falls below 64 by 56, so raster widths 32 and 64
	// give the same size.
	const struct {
		sint16 raster;
		scr_size view;
	} sizes[] = {{32, {64, 56}}, {64, {64, 56}}, {128, {128, 112}}};
	for (const auto &c : sizes) {
		SCOPED_TRACE(c.raster);
		// Set before the news is built, as the view gets its size during construction.
		base_tile_raster_width = c.raster;
		news_loc news("AAAA", koord(2, 5), 0x1234);
		ASSERT_NE(news.get_embedded(), nullptr);
		EXPECT_EQ(news.get_embedded()->get_size(), c.view);
		EXPECT_EQ(news.get_titlecolor(), 0x1234u);
	}
	base_tile_raster_width = saved_raster;

	const grund_t *ground = world->lookup_surface(koord(2, 5));
	news_loc news("AAAA", koord(2, 5), 0x1234);
	EXPECT_EQ(news.get_weltpos(true), ground->get_pos());
	for (int turn = 0; turn < 4; turn++) {
		// The world turns first, so the news is given the width of the map after the turn. Four
		// quarter turns bring the tile back to 2, 5.
		world->rotate90();
		news.map_rotate90(world->get_size_max().x);
		EXPECT_EQ(news.get_weltpos(true), ground->get_pos()) << turn;
	}
	EXPECT_EQ(news.get_weltpos(true).get_2d(), koord(2, 5));

	// Off the map there is nothing to show and nowhere to go.
	news_loc off_map("AAAA", koord(8, 1), 0x1234);
	// Columns run from 0 to 7, so x = 8 is the first one outside.
	EXPECT_EQ(off_map.get_weltpos(true), koord3d::invalid);
	// Nor after the map turned, which would make a place of nowhere (and give the window a go-to gadget).
	world->rotate90();
	off_map.map_rotate90(world->get_size_max().x);
	EXPECT_EQ(off_map.get_weltpos(true), koord3d::invalid);
	EXPECT_EQ(off_map.get_weltpos(false), koord3d::invalid);
}

} // namespace
