/*
 * Drives the message ticker by hand to check its queue, the folding of its text and its
 * repainting, then runs a world's main loop until a queued quit event ends it. The ticker's state
 * is static, so the fixture empties it before and after each test. The repaint checks rely on
 * take_dirty_rects() also clearing what it returns.
 */
#include <gmock/gmock.h>

#include "display/font.h"
#include "gui/gui_theme.h"
#include "support/display_fixture.h"
#include "support/flat_world.h"
#include "velevent.h"
#include "velsys.h"
#include "velticker.h"
#include "world/world_support.h"

using namespace testing;

namespace {

class TickerTest : public display_test_t {
protected:
	TickerTest() { ticker::clear_messages(); }
	~TickerTest() override { ticker::clear_messages(); }
};

TEST_F(TickerTest, QueueOfAtMostFourWithoutRepeats)
{
	EXPECT_TRUE(ticker::empty());
	ticker::add_msg("one", koord(1, 1), 0);
	// This repeat is dropped, and "five" below finds the queue full.
	ticker::add_msg("one", koord(1, 1), 0);
	ticker::add_msg("two", koord(2, 2), 0);
	ticker::add_msg("three", koord(3, 3), 0);
	ticker::add_msg("four", koord(4, 4), 0);
	ticker::add_msg("five", koord(5, 5), 0);
	// Scrolling far enough shows each message once: four of them.
	std::vector<koord> seen;
	for (int i = 0; i < 5000 && !ticker::empty(); i++) {
		ticker::update();
		// Many updates pass per message, so only a change of position is noted. The update that
		// empties the queue must leave the last position standing, or a fifth entry would appear.
		if (seen.empty() || seen.back() != ticker::get_welt_pos()) {
			seen.push_back(ticker::get_welt_pos());
		}
	}
	EXPECT_THAT(seen, ElementsAre(koord(1, 1), koord(2, 2), koord(3, 3), koord(4, 4)));
	EXPECT_TRUE(ticker::empty());
}

TEST_F(TickerTest, WhiteSpaceIsFolded)
{
	ticker::add_msg("\n  Lines\n\nand  spaces", koord::invalid, 0);
	ticker::add_msg("Lines and spaces", koord::invalid, 0);
	int updates = 0;
	while (!ticker::empty() && updates < 5000) {
		ticker::update();
		updates++;
	}
	// One text of the folded width scrolled across: no second copy.
	const int width = display_calc_proportional_string_len_width("Lines and spaces");
	// The count matches two pixels per update across the display and the text's own width, plus
	// one: 640 and 100 pixels would take 371 updates.
	EXPECT_EQ(updates, (display_get_width() + width) / 2 + 1);
}

TEST_F(TickerTest, DrawsItsBandAndRepaintsOnceWhenEmpty)
{
	// The band takes the theme's colour.
	gui_theme_t::gui_color_ticker_background = color_idx_to_rgb(COL_WHITE);
	ticker::add_msg("News", koord(3, 4), color_idx_to_rgb(COL_WHITE));
	for (int i = 0; i < 100; i++) {
		ticker::update();
	}
	ticker::draw();
	// Discards the first drawing's rectangles, so that the next check sees only those of one
	// further update.
	take_dirty_rects();
	const scr_coord_val band_top = display_get_height() - ticker::TICKER_YPOS_BOTTOM + 1;
	EXPECT_EQ(pixel(display_get_width() - 1, band_top + 1), color_idx_to_rgb(COL_WHITE));
	ticker::update();
	ticker::draw();
	EXPECT_THAT(take_dirty_rects(), Not(IsEmpty()));
	ticker::clear_messages();
	ticker::draw();
	EXPECT_TRUE(ticker::empty());
	const auto dirty = take_dirty_rects();
	ASSERT_THAT(dirty, Not(IsEmpty()));
	EXPECT_EQ(dirty.back().get_bottom(), display_get_height());
	ticker::draw();
	EXPECT_THAT(take_dirty_rects(), IsEmpty()) << "once only";
}

class WorldLoopTest : public display_test_t {};

TEST_F(WorldLoopTest, AQuitRequestEndsTheLoopAndTheProgram)
{
	karte_t world;
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = 8;
	world.init(&sets, flat_grid(sets).data());
	// While paused the world's clock stands still, which the comparison of ticks below relies on.
	world.set_pause(true);
	const uint32 ticks = world.get_ticks();
	auto *quit = new event_t;
	quit->event_class = EVC_SYSTEM;
	quit->event_code = SYS_QUIT;
	queue_event(quit);
	// The flag is global: cleared here so that true proves the loop set it, and cleared again at
	// the end for later tests.
	env_t::quit_velmardon = false;
	world.interactive(UINT32_MAX);
	EXPECT_TRUE(env_t::quit_velmardon);
	EXPECT_EQ(world.get_ticks(), ticks);
	env_t::quit_velmardon = false;
}

} // namespace
