// The parts of the window layer that need a world: the status bar, the ticker line and the input method.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/font.h"
#include "display/text_observer.h"
#include "support/flat_world.h"
#include "support/screen_picture.h"
#include "support/test_fonts.h"
#include "gui/gui_window_fixture.h"
#include "gui/velwin_internal.h"
#include "obj/zeiger.h"
#include "velticker.h"
#include "velhalt.h"
#include "velworld.h"

namespace {

// Runs the window layer against a world of its own: the fixture hands the world over before a test
// body starts and withdraws it afterwards. The tests route events or flush the display, then judge
// the result by pixels, the world's dirty flags, the text a focused field received or whether
// route() reports an event as taken. The status bar's wording is read through
// display_text_observer, which passes drawn strings to a plain function that stores them in a
// shared list. Pixel positions count on a screen of 800 x 600.
class velwin_world : public window_test_t {
protected:
	velwin_world() { win_set_world(&world); }
	// A destructor's body runs before the members are destroyed, so the window layer lets go of
	// the world while it still exists.
	~velwin_world() override { win_set_world(nullptr); }

	karte_t world;
};

/// A focusable field that takes the input method's text.
class composing_field_t : public gui_component_t, public composition_handler_t {
public:
	composing_field_t() { set_focusable(true); }
	void draw(scr_coord) override {}
	void set_composition_status(const char *t, int s, int l) override
	{
		// Assigning a null pointer to a std::string is undefined, so null is stored as the empty
		// text, for which has_composition() returns false.
		text = t ? t : "";
		start = s;
		length = l;
	}
	bool has_composition() const override { return !text.empty(); }
	std::string text;
	int start = -1, length = -1;
};

} // namespace

TEST_F(velwin_world, status_bar_is_drawn_below_the_windows)
{
	win_display_flush(0);
	const int sb_h = win_get_statusbar_height();
	// The bar fills the lowest sb_h rows, so its top row is 600 - sb_h and the divider is the row
	// just above it.
	EXPECT_EQ(pixel(400, 600 - sb_h - 1), gui_theme_t::gui_color_statusbar_divider);
	EXPECT_EQ(pixel(5, 600 - 1), gui_theme_t::gui_color_statusbar_background);
	EXPECT_EQ(pixel(400, 300), 0) << "nothing drawn over the map";
}

TEST_F(velwin_world, windows_mark_the_world_for_repainting)
{
	auto *f = new test_frame_t("f");
	create_win(100, 100, f, w_info, magic_none);
	// Opening the window may already have marked the background, so the flag is cleared to let
	// only the next event set it.
	world.unset_background_dirty();
	// The window's top is at 100, so a right press at y = 105 lands in its title bar.
	route(click_event(EVC_PRESS, {250, 105}, BUTTON_RIGHT)); // rolled up
	EXPECT_TRUE(world.is_background_dirty());
	world.unset_background_dirty();
	destroy_win(f);
	EXPECT_TRUE(world.is_background_dirty());
	world.unset_dirty();
	win_redraw_world();
	EXPECT_TRUE(world.is_dirty());
}

TEST_F(velwin_world, input_method_reaches_the_focused_field_of_the_top_window)
{
	auto *f = new test_frame_t("f");
	composing_field_t field;
	field.set_size(scr_size(50, 10));
	f->add_component(&field);
	f->set_focus(&field);
	create_win(100, 100, f, w_info, magic_none);
	composition_handler_t *handler = win_composition_handler();
	handler->set_composition_status("ka", 0, 2);
	EXPECT_EQ(field.text, "ka");
	EXPECT_TRUE(handler->has_composition());
	f->set_focus(nullptr);
	handler->set_composition_status("x", 0, 1);
	EXPECT_EQ(field.text, "ka") << "only the focused field";
	EXPECT_FALSE(handler->has_composition());
	// The field lives on the stack while the frame stays open past the end of this body, so the
	// frame must drop its pointer to the field first.
	f->remove_all();
}

TEST_F(velwin_world, ticker_line_swallows_clicks_while_it_shows)
{
	// Two rows above the status bar's top, which lies within the ticker line once a message runs.
	const int y = 600 - win_get_statusbar_height() - 2;
	EXPECT_FALSE(route(click_event(EVC_PRESS, {300, y}))) << "no ticker: the map gets it";
	ticker::add_msg("News of the day", koord::invalid, 0);
	win_display_flush(0);
	EXPECT_TRUE(route(click_event(EVC_PRESS, {300, y})));
	// The ticker's messages do not belong to the fixture, so they would carry over into later
	// tests.
	ticker::clear_messages();
}

namespace {

// The observer is a plain function pointer and can capture nothing, so the lines it collects need
// static storage.
std::vector<std::string> &status_lines()
{
	static std::vector<std::string> lines;
	return lines;
}

void remember_status_line(const char *text, size_t len)
{
	status_lines().emplace_back(text, len);
}

} // namespace

TEST_F(velwin_world, status_bar_shows_the_cursors_tile_and_a_drags_extent)
{
	env_t::fontsize = 11;
	ASSERT_NE(display_load_font(TRUETYPE_FONT), 0);
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = 16;
	sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
	world.init(&sets, flat_grid(sets).data());
	ASSERT_NE(world.get_zeiger(), nullptr);
	// The extent is the start minus the cursor: (7,2) - (3,4) gives (4,-2). No extent is expected
	// without a start, nor when the start is the cursor's own tile.
	const struct {
		koord3d cursor, start;
		const char *tile, *extent;
	} cases[] = {
	    {koord3d(3, 4, 0), koord3d::invalid, "(3,4,0)", nullptr},
	    {koord3d(3, 4, 0), koord3d(7, 2, 0), "(3,4,0)", "-(4,-2)"},
	    {koord3d(7, 2, 0), koord3d(7, 2, 0), "(7,2,0)", nullptr},
	};
	for (const auto &[cursor, start, tile, extent] : cases) {
		SCOPED_TRACE(tile);
		// As the pointer's move puts the cursor there and a two-click tool's first click keeps its start.
		world.get_zeiger()->change_pos(cursor);
		world.set_tool_start(start);
		// Emptied for each case, and the observer is set around the flush alone, so the list holds
		// just what this flush drew.
		status_lines().clear();
		display_text_observer = remember_status_line;
		win_display_flush(0);
		display_text_observer = nullptr;
		const std::string *info = nullptr;
		for (const std::string &line : status_lines()) {
			// Keeps the last line that begins with the tile; info points into the list and is
			// valid until the list is next cleared.
			info = line.starts_with(tile) ? &line : info;
		}
		ASSERT_NE(info, nullptr) << "the status bar does not show the tile " << tile;
		if (extent) {
			EXPECT_NE(info->find(extent), std::string::npos) << *info;
			std::filesystem::create_directories(VELU_PROGRAM_DIR "../status_bar/");
			EXPECT_TRUE(save_screen_picture(VELU_PROGRAM_DIR "../status_bar/drag_extent.bmp", 800, 600));
			int text = 0;
			for (scr_coord_val x = 400; x < 800; x++) {
				// Adds one for each pixel in the text's colour along the middle row of the bar,
				// from x = 400 to 799.
				text += pixel(x, 600 - win_get_statusbar_height() / 2) == gui_theme_t::gui_color_statusbar_text;
			}
			EXPECT_GT(text, 0) << "the right half of the status bar shows its text";
		}
		else {
			EXPECT_EQ(info->find("-("), std::string::npos) << *info;
		}
	}
	world.set_tool_start(koord3d::invalid);

	// With debugging, where the stops' search for connections stands.
	const uint8 saved_debug = env_t::verbose_debug;
	env_t::verbose_debug = 4;
	// The first pair spells out its type because the element type cannot be deduced from the bare
	// braces that follow. The cursor still stands on (7,2,0) from the last case above, which is
	// how the line is recognised.
	for (const auto &[step, mark] : {std::pair<uint8, const char *>(0, ""), {1, " +"}, {2, " *"}}) {
		haltestelle_t::status_step = step;
		status_lines().clear();
		display_text_observer = remember_status_line;
		win_display_flush(0);
		display_text_observer = nullptr;
		bool shown = false;
		for (const std::string &line : status_lines()) {
			if (line.starts_with("(7,2,0)")) {
				shown = true;
				// The || binds tighter than the ?:, so a line with either mark yields its last two
				// characters and any other line yields an empty string, as step 0 expects.
				EXPECT_EQ(line.ends_with(" +") || line.ends_with(" *") ? line.substr(line.size() - 2) : "", mark)
				    << line;
			}
		}
		EXPECT_TRUE(shown) << int(step);
	}
	// Both values are global and would otherwise change what later tests see.
	haltestelle_t::status_step = 0;
	env_t::verbose_debug = saved_debug;
}
