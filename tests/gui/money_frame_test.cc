// The finance window: which transport types it offers, the figures and colours it shows, its warning line and the
// curve choice that outlives it.
#include <gtest/gtest.h>

#include <filesystem>

#include "gui/gui_window_fixture.h"
#include "dataobj/loadsave.h"
#include "gui/money_frame.h"
#include "player/velplayer.h"
#include "support/flat_world.h"
#include "support/test_support.h"
#include "velversion.h"
#include "velworld.h"

namespace {

// Fixture with a flat 8 by 8 world that the window system knows about. The curve choices in
// bFilterStates are static and would pass from one test to the next, so they are cleared both
// before and after each test.
class money_frame_test_t : public window_test_t {
protected:
	money_frame_test_t()
	{
		// A copy, so the smaller map size does not reach the program's default settings.
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 8;
		world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		win_set_world(world.get());
		money_frame_t::bFilterStates.clear();
	}
	~money_frame_test_t() override
	{
		// The order matters: windows go first, while the world and the players they show still
		// exist, then the window system drops its pointer, and only then is the world freed.
		destroy_all_win(true);
		money_frame_t::bFilterStates.clear();
		win_set_world(nullptr);
		world.reset();
	}

	player_t *player() const { return world->get_player(0); }

	std::unique_ptr<karte_t> world;
};

} // namespace

TEST_F(money_frame_test_t, the_chooser_offers_only_the_transport_types_in_use)
{
	finance_t *f = player()->get_finance();
	// Railway comes into use through revenue and ship through maintenance alone. Both are booked
	// before the window is built, and the chooser then lists them after TT_ALL.
	f->book(ATV_REVENUE_TRANSPORT, 12345, track_wt);
	f->add_maintenance(700, TT_SHIP);
	money_frame_t frame(player());
	EXPECT_EQ(frame.get_chooser_types(), (std::vector<uint16>{TT_ALL, TT_RAILWAY, TT_SHIP}));
	EXPECT_EQ(frame.get_chosen_type(), TT_ALL);
	// The value is an index into the chooser and not a transport type: 1 picks the second entry,
	// TT_RAILWAY.
	frame.action_triggered(&frame.get_type_chooser(), value_t(sint64(1)));
	EXPECT_EQ(frame.get_chosen_type(), TT_RAILWAY);
	frame.action_triggered(&frame.get_type_chooser(), value_t(sint64(7)));
	EXPECT_EQ(frame.get_chosen_type(), TT_RAILWAY) << "an index beyond the chooser changes nothing";
}

TEST_F(money_frame_test_t, figures_follow_the_books_with_their_colours)
{
	finance_t *f = player()->get_finance();
	f->book(ATV_TRANSPORTED_GOOD, 42, road_wt);
	f->book(ATV_RUNNING_COST, -250, road_wt);
	// This window is really opened, so it lives on the heap and is left to the fixture's
	// destroy_all_win. The tests that only call its methods keep it on the stack.
	auto *frame = new money_frame_t(player());
	create_win(20, 20, frame, w_info, frame->get_rdwr_id());
	EXPECT_EQ(frame->get_rdwr_id(), 29u);
	win_display_flush(0);

	const auto &labels = frame->get_value_labels();
	// With 22 labels on each page, label 22 is the first of the second page. The one booking of 42
	// therefore shows up under both 0 and 22.
	ASSERT_EQ(labels.size(), 44u) << "22 on each page";
	// Label 0: transported this year; label 4: running costs this year; label 5: last year.
	const struct {
		size_t label;
		const char *text;
		PIXVAL color;
	} cases[] = {{0, "42", gui_theme_t::gui_color_text_plus}, {1, "0", gui_theme_t::gui_color_text_unused},
	    {22, "42", gui_theme_t::gui_color_text_plus}};
	for (const auto &[label, text, color] : cases) {
		EXPECT_STREQ(labels[label]->get_text_pointer(), text) << label;
		EXPECT_EQ(labels[label]->get_color(), color) << label;
	}
	EXPECT_EQ(labels[4]->get_color(), gui_theme_t::gui_color_text_minus);
	// Only a digit of the 250 is looked for, which leaves the money format open.
	EXPECT_NE(std::string(labels[4]->get_text_pointer()).find("2"), std::string::npos);
	EXPECT_STREQ(frame->get_hq_button().get_text(), "build HQ");

	const std::string shots = VELU_PROGRAM_DIR "../windows/finance/";
	std::filesystem::create_directories(shots);
	// The folder names below are relative, so the working directory has to change before they are
	// emptied and made again.
	const scoped_chdir_t in_shots(shots);
	std::filesystem::remove_all("screenshot");
	std::filesystem::create_directories("screenshot");
	ASSERT_TRUE(display_snapshot(0, 0, 800, 600));
	const scr_coord p = win_get_pos(frame);
	const scr_size size = frame->get_windowsize();
	// Counts pixels of the figure's colour inside the window's rectangle only, so the rest of the
	// screen cannot satisfy the check.
	int text_pixels = 0;
	for (scr_coord_val y = p.y; y < p.y + size.h; y++) {
		for (scr_coord_val x = p.x; x < p.x + size.w; x++) {
			text_pixels += pixel(x, y) == labels[0]->get_color();
		}
	}
	EXPECT_GT(text_pixels, 0) << "the figure is drawn in its colour";
}

TEST_F(money_frame_test_t, the_warning_line_shows_bankruptcy_near_zero_and_loans)
{
	finance_t *f = player()->get_finance();
	// Months are counted from year 0, so dividing by 12 gives the year: 1930 * 12 + 3 becomes
	// 1930.
	const sint64 start = world->get_settings().get_starting_money(sint16(world->get_current_month() / 12));
	ASSERT_GT(start, 0);
	money_frame_t frame(player());
	// The cases run in order on the same books and the same window. The last one has the same
	// wealth as the loan case but no overdrawn months, so it shows that the line empties and hides
	// again.
	const struct {
		sint64 netwealth;
		sint32 overdrawn;
		const char *text;
	} cases[] = {{-1, 0, "Company bankrupt"}, {0, 0, "Net wealth near zero"}, {start, 3, "On loan since 3 month(s)"},
	    {start, 0, ""}};
	for (const auto &[netwealth, overdrawn, text] : cases) {
		// Net wealth can only be added to here, so the difference to the present figure is booked.
		// Going from -1 to 0, for example, adds 1.
		f->add_netwealth_row0(netwealth - f->get_history_com_year(0, ATC_NETWEALTH));
		f->set_account_overdrawn(overdrawn);
		frame.update_labels();
		EXPECT_STREQ(frame.get_warning_label().get_text_pointer(), text) << netwealth;
		EXPECT_EQ(frame.get_warning_label().is_visible(), *text != 0);
	}
}

TEST_F(money_frame_test_t, the_curve_choice_outlives_the_window)
{
	{
		// The inner block ends the first window's life, so only the static table can carry the
		// choice to the next one.
		money_frame_t frame(player());
		button_t *cash = frame.get_cost_button(9);
		// The handler is called directly, without a click, so the pressed state has to be set by
		// hand first.
		cash->pressed = true;
		frame.action_triggered(cash, value_t(sint64(0)));
	}
	// Each of the two pages has 13 links, so the cash link of the second page is 6 + 13 = 19.
	ASSERT_EQ(money_frame_t::bFilterStates.size(), 26u);
	// Link order: cost types 0, 1, 2, 3, 4, 5, 9, ... so cash is link 6 on each page.
	EXPECT_EQ(money_frame_t::bFilterStates[6], 1);
	EXPECT_EQ(money_frame_t::bFilterStates[19], 1);
	EXPECT_EQ(money_frame_t::bFilterStates[0], 0);
	// The second window belongs to another player, which shows that the choice is shared between
	// players.
	money_frame_t again(world->get_player(1));
	EXPECT_TRUE(again.get_cost_button(9)->pressed);
	EXPECT_TRUE(again.get_year_chart().is_curve_shown(6));
	EXPECT_TRUE(again.get_month_chart().is_curve_shown(6));
	EXPECT_FALSE(again.get_year_chart().is_curve_shown(0));
}

TEST_F(money_frame_test_t, the_record_keeps_tab_curves_and_type_and_ignores_a_foreign_type)
{
	player()->get_finance()->book(ATV_REVENUE_TRANSPORT, 500, track_wt);
	const temp_dir_t dir;
	const std::string path = dir.path("money.sve");
	// Only railway has a booking. TT_AIR is a real type that this player's chooser does not offer,
	// 4000 is no type at all, and both must fall back to TT_ALL.
	const struct {
		uint16 written;
		uint16 restored;
	} cases[] = {{TT_RAILWAY, TT_RAILWAY}, {TT_AIR, TT_ALL}, {4000, TT_ALL}};
	for (const auto &[written, restored] : cases) {
		{
			// Written as the window writes it: the 26 links (cost type 2 pressed on both pages), the tab, the type.
			loadsave_t file;
			ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::xml, 0, "test/", SAVEGAME_VERSION));
			uint32 count = 26;
			file.rdwr_long(count);
			for (sint32 i = 0; i < 26; i++) {
				// Links 2 and 15 are the same curve on the two pages, as 15 % 13 = 2.
				bool pressed = i == 2 || i == 15;
				sint32 curve = i % 13;
				file.rdwr_bool(pressed);
				file.rdwr_long(curve);
			}
			sint32 tab = 1;
			file.rdwr_long(tab);
			uint16 tt = written;
			file.rdwr_short(tt);
			// The file has to be closed before the same path is opened for reading below.
			ASSERT_EQ(file.close(), nullptr);
		}
		money_frame_t frame(player());
		loadsave_t file;
		ASSERT_TRUE(file.rd_open(path.c_str()));
		frame.rdwr(&file);
		file.close();
		EXPECT_EQ(frame.get_chosen_type(), restored) << written;
		EXPECT_EQ(frame.get_tabs().get_active_tab_index(), 1);
		EXPECT_TRUE(frame.get_cost_button(2)->pressed);
		EXPECT_TRUE(frame.get_month_chart().is_curve_shown(2));
		// Drawing once more shows that the window still works after a foreign type was read.
		frame.draw(scr_coord(0, 0), frame.get_windowsize());
	}
}
