// The game settings window: who may open it, every tab's fields edited with clicks and keys and read back into the
// record and the preferences when the window closes, the conversions of prices and money, the Climate Control
// tab's write-back at once, the two reload buttons and a picture of each tab.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "display/velcolor.h"
#include "gui/settings_frame.h"
#include "gui/settings_windows_fixture.h"
#include "gui/welt.h"
#include "network/network.h"
#include "support/pak_support.h"
#include "vehicle/velvehicle.h"
#include "veltool.h"
#include "velversion.h"

namespace {

using tab_t = settings_frame_t::tab_index_t;

// Drives the settings window with mouse and key events and compares what reaches the settings
// record and the env_t preferences. A test body runs inside run_isolated and calls set_up first,
// because the world, the font and the theme must exist before a window can open. A row is found by
// its label, scrolled into view and clicked or typed into, and closing the window is what stores
// the edits, so the stored values are read after close. The Climate Control tab is the exception
// and is also checked while the window is open. Expected numbers follow from the starting values
// that a test puts into the record before it opens the window.
class settings_frame_window : public settings_windows_test_t {
protected:
	/// In a network game the tool's command comes back to every machine, marked local on the one that sent it.
	settings_frame_t *open_window(bool local = true)
	{
		// The tool is freed when this function returns, while the window lives on in the window
		// system and is looked up there by its magic number.
		const std::unique_ptr<tool_t> tool(create_tool(tool_t::DIALOGE_TOOL | 27));
		tool->flags = local ? tool_t::WFL_LOCAL : 0;
		EXPECT_FALSE(tool->init(world->get_active_player())) << "the tool stays unselected";
		// A cast of a null window gives null again, so a refused window comes back as nullptr
		// instead of failing here. The network test relies on that.
		auto *frame = dynamic_cast<settings_frame_t *>(win_get_magic(magic_settings_frame_t));
		if (frame) {
			fit(frame);
		}
		return frame;
	}

	/// The window as the screen holds it, so that every row can be reached by scrolling its tab.
	static void fit(settings_frame_t *frame)
	{
		win_set_pos(frame, 0, env_t::iconsize.h);
		// The width is capped at the display's width and the height leaves 80 pixels free, so the
		// rows that do not fit have to be scrolled to.
		frame->set_windowsize(scr_size(
		    std::min<scr_coord_val>(frame->get_windowsize().w, display_get_width()), display_get_height() - 80));
		display_all_win();
	}

	// Takes the page from the frame's own getters rather than from the tab panel, so a tab that is
	// not showing can be inspected as well. The default branch serves CLIMATES_TAB; a tab added to
	// the enum needs its own case or it would silently yield the climates page.
	static gui_aligned_container_t &page(settings_frame_t *frame, tab_t tab)
	{
		switch (tab) {
		case settings_frame_t::GENERAL_TAB:
			return frame->get_general();
		case settings_frame_t::DISPLAY_TAB:
			return frame->get_display();
		case settings_frame_t::ECONOMY_TAB:
			return frame->get_economy();
		case settings_frame_t::ROUTING_TAB:
			return frame->get_routing();
		case settings_frame_t::COSTS_TAB:
			return frame->get_costs();
		default:
			return frame->get_climates();
		}
	}

	// Compares the button's text with the key as it stands, whereas field() translates its key
	// first. The first match wins. A missing box gives nullptr without a failure, because tests
	// also use this to prove that a box is absent.
	static button_t *check_box(gui_aligned_container_t &tab, const char *key)
	{
		std::vector<button_t *> boxes;
		collect(&tab, boxes);
		for (button_t *b : boxes) {
			if (b->get_text() && std::strcmp(b->get_text(), key) == 0) {
				return b;
			}
		}
		return nullptr;
	}

	/// Shows the tab and scrolls the component into its pane's view.
	static void reveal(settings_frame_t *frame, tab_t tab, const gui_component_t *c)
	{
		// The tab has to be active before anything is clicked: screen_pos() finds a component only
		// inside the active tab of a panel, and the pane fetched next is that tab's.
		frame->get_tabs().set_active_tab_index(tab);
		auto *pane = dynamic_cast<gui_scrollpane_t *>(frame->get_tabs().get_active_tab());
		ASSERT_NE(pane, nullptr);
		pane->set_scroll_position(0, 0);
		display_all_win();
		scr_coord inside(0, 0);
		// The search starts at the page itself with (0, 0), so the result is the component's place
		// within the page, which serves directly as a scroll offset.
		ASSERT_TRUE(locate(&page(frame, tab), c, scr_coord(0, 0), inside));
		// Leaves 30 pixels above the component where there is room: a row at y 400 scrolls to 370,
		// and a row at y 12 stays at 0 instead of going to -18.
		pane->set_scroll_position(0, std::max(0, inside.y - 30));
		display_all_win();
	}

	// UP and DOWN click the arrows at the ends of a number field; TYPE replaces its text through
	// the keyboard. The typed string is ignored for the arrows.
	enum edit_t { UP, DOWN, TYPE };

	// Brings the field into view and then works it as a player would, without calling its setters,
	// so steps, wrapping and limits are the field's own. A failed ASSERT leaves only this helper:
	// the calling test goes on and reports its later checks too.
	static void edit(settings_frame_t *frame, tab_t tab, gui_numberinput_t *number, edit_t how, const char *typed)
	{
		ASSERT_NE(number, nullptr);
		reveal(frame, tab, number);
		const scr_coord p = screen_pos(frame, number);
		const scr_size size = number->get_size();
		if (how == UP || how == DOWN) {
			// The arrows are hit 3 pixels inside the edges: in a field 80 wide, UP clicks at x 77
			// and DOWN at x 3.
			click_at(p + scr_coord(how == UP ? size.w - 3 : 3, size.h / 2));
			return;
		}
		click_at(p + scr_coord(size.w / 2, size.h / 2));
		ASSERT_EQ(win_get_focus(), number) << "a click in the text gives the field the keyboard";
		// Ctrl+A, sent as control character 1, selects the old text so that the typed characters
		// replace it. Without it "18" would be added to the digits already there.
		route(key_event(1, MODIFIER_CONTROL));
		// No Enter follows, so a typed value may still be pending in the field when the window
		// closes. The strings must stay plain ASCII, since a char above 127 could be sign-extended
		// by the cast.
		for (const char *k = typed; *k; k++) {
			route(key_event(uint64(*k)));
		}
	}

	// Destroys the window and then routes an empty event, so that the window system gets a pass
	// before the caller reads the stored values. The frame pointer is finished after this; a test
	// that goes on opens a new window.
	static void close(settings_frame_t *frame)
	{
		destroy_win(frame);
		route(event_t());
	}
};

/// The passing lane's side as the vehicles see it.
struct lane_probe_t : vehicle_base_t {
	// Deriving from vehicle_base_t lets the test read the offset table through a static function,
	// without creating a vehicle.
	static sint8 first_offset() { return overtaking_base_offsets[0][0]; }
};

/// Reads one stored value, of the running world's record or a preference.
using stored_t = sint64 (*)(const settings_t &);

} // namespace

// Four combinations of network mode, server port and origin. Off the network the window opens; in
// a network game it needs both a port other than 0 and a command marked local, so a machine with
// port 0 is refused even for its own command.
TEST_F(settings_frame_window, the_tool_opens_the_window_only_off_the_network_or_for_the_servers_own_player)
{
	run_isolated([this] {
		set_up();
		const struct {
			bool network;
			uint16 port;
			bool local;
			bool opens;
		} cases[] = {
		    {false, 0, true, true}, {true, 0, true, false}, {true, 13353, true, true}, {true, 13353, false, false}};
		for (auto [network, port, local, opens] : cases) {
			SCOPED_TRACE(testing::Message() << port << (local ? " from this machine" : " from a client"));
			// Both globals are set before open_window, because the decision falls while the tool
			// is initialised.
			env_t::networkmode = network;
			network_server_port = port;
			settings_frame_t *frame = open_window(local);
			// A mismatch does not end the loop, so the remaining combinations are still tried;
			// only a window that did open is inspected and closed.
			EXPECT_EQ(frame != nullptr, opens);
			if (frame) {
				EXPECT_EQ(frame->get_tabs().get_count(), settings_frame_t::TAB_COUNT);
				close(frame);
			}
		}
		env_t::networkmode = false;
		network_server_port = 0;
	});
}

// Makes all the edits in one window and closes it once, so a single write-back has to store every
// row correctly. The table mixes arrow clicks with typed numbers, several of them beyond the
// limits on purpose.
TEST_F(settings_frame_window, every_tab_edits_its_fields_and_closing_writes_them_back_within_their_limits)
{
	run_isolated([this] {
		set_up();
		settings_t &s = world->get_settings();
		// The starting values sit where one click on the up arrow tells something. Autosave at 12
		// stays at its top, while show_names goes from 3 round to 0 and the height clearance from
		// 2 round to 1. The simple drawing size doubles from 4 to 8, water animation steps by 25
		// from 250 to 275, and max_hops goes from 100 to the next power of two, 128.
		env_t::autosave = 12;
		env_t::show_names = 3;
		env_t::simple_drawing_default = 4;
		env_t::water_animation = 250;
		env_t::follow_convoi_underground = 2;
		s.pay_for_total_distance = 2;
		s.way_height_clearance = 2;
		s.max_hops = 100;
		s.max_no_of_trees_on_square = 5;
		s.max_transfers = 100;
		settings_frame_t *frame = open_window();
		ASSERT_NE(frame, nullptr);
		EXPECT_FALSE(frame->get_general().is_for_new_world());

		// Typed numbers outside a field's range end at the nearest limit: 5000 for fast_forward is
		// stored as 1000, and -5 for the lowest world height as -12. Prices are typed as positive
		// whole amounts and stored as negative hundredths, so 250 for land becomes -25000, and 0
		// is first raised to 1 and becomes -100. The months for making something public are a
		// plain count and are stored unscaled.
		const struct {
			tab_t tab;
			const char *key;
			edit_t how;
			const char *typed;
			// A function reads the value instead of a pointer to the field, because the fields are
			// gone when the results are compared. The just_in_time row folds two stores into one
			// number: 22 means that the record and the preference both hold 2.
			stored_t stored;
			sint64 expected;
		} cases[] = {
		    {settings_frame_t::GENERAL_TAB, "autosave", UP, "",
		        [](const settings_t &) { return sint64(env_t::autosave); }, 12},
		    {settings_frame_t::GENERAL_TAB, "show_names", UP, "",
		        [](const settings_t &) { return sint64(env_t::show_names); }, 0},
		    {settings_frame_t::GENERAL_TAB, "fast_forward", TYPE, "5000",
		        [](const settings_t &) { return sint64(env_t::max_acceleration); }, 1000},
		    {settings_frame_t::GENERAL_TAB, "bits_per_month", TYPE, "18",
		        [](const settings_t &r) { return sint64(r.bits_per_month); }, 18},
		    {settings_frame_t::GENERAL_TAB, "spacing_shift_divisor", TYPE, "720",
		        [](const settings_t &r) { return sint64(r.spacing_shift_divisor); }, 720},
		    {settings_frame_t::GENERAL_TAB, "world_minimum_height", TYPE, "-5",
		        [](const settings_t &r) { return sint64(r.world_minimum_height); }, -12},
		    {settings_frame_t::DISPLAY_TAB, "frames_per_second", TYPE, "100",
		        [](const settings_t &) { return sint64(env_t::fps); }, 60},
		    {settings_frame_t::DISPLAY_TAB, "simple_drawing_tile_size", UP, "",
		        [](const settings_t &) { return sint64(env_t::simple_drawing_default); }, 8},
		    {settings_frame_t::DISPLAY_TAB, "water_animation_ms", UP, "",
		        [](const settings_t &) { return sint64(env_t::water_animation); }, 275},
		    {settings_frame_t::DISPLAY_TAB, "follow_convoi_underground", UP, "",
		        [](const settings_t &) { return sint64(env_t::follow_convoi_underground); }, 0},
		    {settings_frame_t::DISPLAY_TAB, "tooltip_delay", TYPE, "20000",
		        [](const settings_t &) { return sint64(env_t::tooltip_delay); }, 10000},
		    {settings_frame_t::ECONOMY_TAB, "pay_for_total_distance", UP, "",
		        [](const settings_t &r) { return sint64(r.pay_for_total_distance); }, 0},
		    {settings_frame_t::ECONOMY_TAB, "way_height_clearance", UP, "",
		        [](const settings_t &r) { return sint64(r.way_height_clearance); }, 1},
		    {settings_frame_t::ECONOMY_TAB, "ai_construction_speed", TYPE, "5000",
		        [](const settings_t &) { return sint64(env_t::default_ai_construction_speed); }, 5000},
		    {settings_frame_t::ECONOMY_TAB, "just_in_time", TYPE, "2",
		        [](const settings_t &r) { return sint64(r.just_in_time * 10 + env_t::just_in_time); }, 22},
		    {settings_frame_t::ECONOMY_TAB, "locality_factor[1].year", TYPE, "1950",
		        [](const settings_t &r) { return sint64(r.locality_factor_table[1].year); }, 1950},
		    {settings_frame_t::ECONOMY_TAB, "citycar_level", TYPE, "99",
		        [](const settings_t &r) { return sint64(r.citycar_level); }, 16},
		    {settings_frame_t::ECONOMY_TAB, "default_citycar_life", TYPE, "0",
		        [](const settings_t &r) { return sint64(r.default_citycar_life); }, 1},
		    {settings_frame_t::ROUTING_TAB, "max_hops", UP, "", [](const settings_t &r) { return sint64(r.max_hops); },
		        128},
		    {settings_frame_t::ROUTING_TAB, "max_transfers", UP, "",
		        [](const settings_t &r) { return sint64(r.max_transfers); }, 100},
		    {settings_frame_t::ROUTING_TAB, "citycar_route_weight_speed", TYPE, "-100",
		        [](const settings_t &r) { return sint64(r.citycar_route_weight_speed); }, -100},
		    {settings_frame_t::ROUTING_TAB, "station_coverage", TYPE, "9",
		        [](const settings_t &r) { return sint64(r.station_coverage); }, 8},
		    {settings_frame_t::ROUTING_TAB, "way_leaving_road", TYPE, "40",
		        [](const settings_t &r) { return sint64(r.way_leaving_road); }, 40},
		    {settings_frame_t::COSTS_TAB, "maintenance_building", TYPE, "777",
		        [](const settings_t &r) { return sint64(r.maintenance_building); }, 777},
		    {settings_frame_t::COSTS_TAB, "cost_buy_land", TYPE, "250",
		        [](const settings_t &r) { return r.cost_buy_land; }, -25000},
		    {settings_frame_t::COSTS_TAB, "cost_maintain_transformer", TYPE, "0",
		        [](const settings_t &r) { return r.cost_maintain_transformer; }, -100},
		    {settings_frame_t::COSTS_TAB, "cost_make_public_months", TYPE, "40000",
		        [](const settings_t &r) { return r.cost_make_public_months; }, 36000},
		    {settings_frame_t::CLIMATES_TAB, "max_no_of_trees_on_square", UP, "",
		        [](const settings_t &r) { return sint64(r.max_no_of_trees_on_square); }, 1},
		};
		// The rows are edited in table order without closing in between, so switching tabs must
		// not lose the pending edits of the tabs left behind.
		for (const auto &[tab, key, how, typed, stored, expected] : cases) {
			SCOPED_TRACE(key);
			edit(frame, tab, field(page(frame, tab), key), how, typed);
		}
		// Nothing but the Climate Control tab reaches the record before the window closes.
		EXPECT_EQ(s.max_hops, 100);
		close(frame);
		// Goes through the same table again, now comparing what the one write-back has stored.
		for (const auto &[tab, key, how, typed, stored, expected] : cases) {
			SCOPED_TRACE(key);
			EXPECT_EQ(stored(s), expected);
		}
	});
}

// Checks the window of a running world: how many fields and boxes each tab has, which rows are
// missing, and that a clicked box lands in its own setting. The three boxes clicked lie on
// different tabs and start in different states, so a box read back in the wrong order would show.
TEST_F(settings_frame_window, the_running_world_has_no_new_world_rows_and_the_check_boxes_read_back_in_order)
{
	run_isolated([this] {
		set_up();
		settings_t &s = world->get_settings();
		s.drive_left = false;
		// A number above 1 behind a check box: the box can only show it as pressed, and closing
		// stores it as 1.
		s.stop_pedestrians = 5;
		s.factory_enforce_demand = true;
		s.advance_to_end = true;
		settings_frame_t *frame = open_window();
		ASSERT_NE(frame, nullptr);
		// The exact numbers of fields and boxes per tab. A row added to or taken from a tab has to
		// be reflected here.
		const struct {
			tab_t tab;
			uint32 numbers, checks;
		} counts[] = {{settings_frame_t::GENERAL_TAB, 13, 8}, {settings_frame_t::DISPLAY_TAB, 13, 6},
		    {settings_frame_t::ECONOMY_TAB, 60, 8}, {settings_frame_t::ROUTING_TAB, 20, 4},
		    {settings_frame_t::COSTS_TAB, 23, 0}, {settings_frame_t::CLIMATES_TAB, 8, 2}};
		// Indexed by tab_t below, so the order must follow the enum's.
		const settings_stats_t *stats[] = {&frame->get_general(), &frame->get_display(), &frame->get_economy(),
		    &frame->get_routing(), &frame->get_costs(), &frame->get_climates()};
		for (auto [tab, numbers, checks] : counts) {
			SCOPED_TRACE(tab);
			EXPECT_EQ(stats[tab]->get_number_fields().get_count(), numbers);
			EXPECT_EQ(stats[tab]->get_check_boxes().get_count(), checks);
		}
		// Both lookups return nullptr for a missing row; these three rows belong to the dialog for
		// a new world.
		EXPECT_EQ(field(frame->get_general(), "starting_year"), nullptr);
		EXPECT_EQ(check_box(frame->get_economy(), "first_beginner"), nullptr);
		EXPECT_EQ(field(frame->get_climates(), "Water level"), nullptr);

		const struct {
			tab_t tab;
			const char *key;
			bool pressed_before;
		} boxes[] = {{settings_frame_t::GENERAL_TAB, "drive_left", false},
		    {settings_frame_t::ECONOMY_TAB, "factory_enforce_demand", true},
		    {settings_frame_t::ROUTING_TAB, "advance_to_end", true}};
		for (auto [tab, key, pressed_before] : boxes) {
			SCOPED_TRACE(key);
			button_t *box = check_box(page(frame, tab), key);
			ASSERT_NE(box, nullptr);
			EXPECT_EQ(box->pressed, pressed_before);
			reveal(frame, tab, box);
			click(frame, box);
			EXPECT_NE(box->pressed, pressed_before);
		}
		EXPECT_TRUE(check_box(frame->get_economy(), "stop_pedestrians")->pressed) << "any number but 0";
		// Puts the lanes to a known side first. By now the drive_left box has been clicked, so an
		// offset of still 12 shows that the click alone moves nothing; closing turns it to -12.
		vehicle_base_t::set_overtaking_offsets(false);
		EXPECT_EQ(lane_probe_t::first_offset(), 12) << "the lanes change only when the window closes";
		close(frame);
		EXPECT_EQ(lane_probe_t::first_offset(), -12);
		EXPECT_TRUE(s.drive_left);
		EXPECT_FALSE(s.factory_enforce_demand);
		EXPECT_FALSE(s.advance_to_end);
		EXPECT_EQ(s.stop_pedestrians, 1);
	});
}

// A value outside its field's limits is shown clamped, yet must survive as it was unless the
// player edits that very field. Writing back whatever is shown would turn 70000 hops into 65000
// merely because the window was opened.
TEST_F(settings_frame_window, closing_without_edits_leaves_values_that_the_fields_cannot_show)
{
	run_isolated([this] {
		set_up();
		settings_t &s = world->get_settings();
		// Each of these lies just outside what its field can show, such as 0 where the minimum is
		// 1, or a desert height of -3 that shows as -2.
		s.used_vehicle_reduction = 0;
		s.climate_borders[desert_climate] = -3;
		s.groundwater = -2;
		s.locality_factor_table[3].factor = 0;
		s.max_hops = 70000;
		// A copy taken before the window opens, so that the rocky height can be compared with its
		// old value plus one step.
		const settings_t before = s;
		settings_frame_t *frame = open_window();
		ASSERT_NE(frame, nullptr);
		const struct {
			tab_t tab;
			const char *key;
			sint32 shown;
		} cases[] = {{settings_frame_t::ECONOMY_TAB, "used_vehicle_reduction", 1},
		    {settings_frame_t::CLIMATES_TAB, "desert", -2},
		    {settings_frame_t::ECONOMY_TAB, "locality_factor[3].factor", 1},
		    {settings_frame_t::ROUTING_TAB, "max_hops", 65000}};
		for (auto [tab, key, shown] : cases) {
			SCOPED_TRACE(key);
			ASSERT_NE(field(page(frame, tab), key), nullptr);
			EXPECT_EQ(field(page(frame, tab), key)->get_value(), shown);
		}
		// A change of another climate height writes the Climate Control tab, but not the untouched desert.
		edit(frame, settings_frame_t::CLIMATES_TAB, field(frame->get_climates(), "rocky"), UP, "");
		// Read while the window is still open, as the Climate Control tab stores a change straight
		// away.
		EXPECT_EQ(s.climate_borders[rocky_climate], before.climate_borders[rocky_climate] + 1);
		close(frame);
		// The desert height matters most here: its tab has been written because of the rocky edit,
		// and the height still keeps its -3.
		EXPECT_EQ(s.used_vehicle_reduction, 0);
		EXPECT_EQ(s.climate_borders[desert_climate], -3);
		EXPECT_EQ(s.locality_factor_table[3].factor, 0u);
		EXPECT_EQ(s.max_hops, 70000);
	});
}

// The fields show whole units while the record holds hundredths, with prices negative. A plain
// conversion there and back would lose the remainder: -150 shows as 1 and would return as -100. An
// amount is therefore stored only if the field's number has changed.
TEST_F(settings_frame_window, prices_and_starting_money_change_only_when_their_amount_is_edited)
{
	run_isolated([this] {
		set_up();
		settings_t &s = world->get_settings();
		// Buying land and removing a tree both start at -150 and both show 1. Only the tree is
		// edited later, so the two results show the difference between an edited and an untouched
		// price.
		s.cost_buy_land = -150;
		s.cost_alter_land = -1'000'000;
		s.cost_set_slope = 0;
		s.cost_remove_tree = -150;
		// The year selects the row of the money table used in the second half of the test; the
		// table's 1900 entry still applies in 1950.
		s.starting_year = 1950;
		s.starting_money = 12345;
		settings_frame_t *frame = open_window();
		ASSERT_NE(frame, nullptr);
		const struct {
			const char *key;
			sint32 shown;
		} shown[] = {{"cost_buy_land", 1}, {"cost_alter_land", 10000}, {"cost_set_slope", 1}, {"cost_remove_tree", 1}};
		for (auto [key, value] : shown) {
			SCOPED_TRACE(key);
			ASSERT_NE(field(frame->get_costs(), key), nullptr);
			EXPECT_EQ(field(frame->get_costs(), key)->get_value(), value);
		}
		// 12345 hundredths show as 123, and the 45 left over must still be there after closing.
		EXPECT_EQ(field(frame->get_economy(), "starting_money")->get_value(), 123);
		edit(frame, settings_frame_t::COSTS_TAB, field(frame->get_costs(), "cost_remove_tree"), UP, "");
		close(frame);
		// Untouched amounts keep their hundredths; a price of 0 is not made the field's minimum.
		EXPECT_EQ(s.cost_buy_land, -150);
		EXPECT_EQ(s.cost_alter_land, -1'000'000);
		EXPECT_EQ(s.cost_set_slope, 0);
		EXPECT_EQ(s.cost_remove_tree, -1000) << "raised by its step of 10 to 10";
		EXPECT_EQ(s.starting_money, 12345);

		// From the year table: an unchanged amount keeps the table in force, another becomes the fixed amount.
		s.starting_money = 0;
		// With starting_money at 0 the table supplies the amount: 50'000'000 hundredths show as
		// 500000.
		s.starting_money_table[0] = {1900, 50'000'000, false};
		// The order of the two passes matters. The first types nothing and must leave
		// starting_money at 0. The second stores 600000 as a fixed 60'000'000, after which the
		// table is no longer in force and the field would not show 500000 again.
		for (auto [typed, fixed] : {std::pair{"", sint64(0)}, std::pair{"600000", sint64(60'000'000)}}) {
			SCOPED_TRACE(typed);
			frame = open_window();
			ASSERT_NE(frame, nullptr);
			EXPECT_EQ(field(frame->get_economy(), "starting_money")->get_value(), 500000);
			if (*typed) {
				edit(frame, settings_frame_t::ECONOMY_TAB, field(frame->get_economy(), "starting_money"), TYPE, typed);
			}
			close(frame);
			EXPECT_EQ(s.starting_money, fixed);
		}
	});
}

// The chooser lists 20 older versions at positions 0 to 19. A current version that is not among
// them is added at position 20, so closing without a choice can store it again unchanged.
TEST_F(settings_frame_window, the_version_chooser_keeps_an_unlisted_version_and_stores_a_chosen_one)
{
	run_isolated([this] {
		set_up();
		env_t::savegame_version_str = SAVEGAME_VERSION;
		settings_frame_t *frame = open_window();
		ASSERT_NE(frame, nullptr);
		gui_combobox_t &chooser = frame->get_general().get_savegame();
		// The program's own version is shown after the older ones instead of an empty box.
		EXPECT_EQ(chooser.count_elements(), 21);
		EXPECT_EQ(chooser.get_selection(), 20);
		EXPECT_STREQ(chooser.get_element(0)->get_text(), "99.17");
		// Skips the first two characters of the version, since the entries leave out the "0." with
		// which a stored version such as "0.120.5" begins.
		EXPECT_STREQ(chooser.get_element(20)->get_text(), SAVEGAME_VERSION + 2);
		EXPECT_STREQ(chooser.get_edit_text(), SAVEGAME_VERSION + 2);
		close(frame);
		EXPECT_STREQ(env_t::savegame_version_str, SAVEGAME_VERSION);

		// A chooser that reports no choice takes its first entry.
		frame = open_window();
		ASSERT_NE(frame, nullptr);
		frame->get_general().action_triggered(&frame->get_general().get_savegame(), value_t(sint64(-1)));
		EXPECT_EQ(frame->get_general().get_savegame().get_selection(), 0);
		// Picks the last of the listed versions, which closing stores in its full form with the
		// leading "0.".
		frame->get_general().get_savegame().set_selection(19);
		close(frame);
		EXPECT_STREQ(env_t::savegame_version_str, "0.120.5");

		// Filled again, it neither doubles its entries nor forgets the choice.
		frame = open_window();
		ASSERT_NE(frame, nullptr);
		// The tabs are filled a second time whenever the record is reloaded, so init has to start
		// the list afresh. The stored version is a listed one now, which is why 20 entries are
		// expected and not 21.
		frame->get_general().init(&world->get_settings());
		EXPECT_EQ(frame->get_general().get_savegame().count_elements(), 20);
		EXPECT_EQ(frame->get_general().get_savegame().get_selection(), 19);
		close(frame);
	});
}

// Follows single key presses into the record. The table separates what is stored while typing from
// what is stored on closing, because a half-typed number may be valid where the complete one is
// not.
TEST_F(settings_frame_window, the_climate_tab_writes_the_record_at_once_and_shows_the_summer_snowline)
{
	run_isolated([this] {
		set_up();
		settings_t &s = world->get_settings();
		s.groundwater = -2;
		// The largest height is 10, which the snowline label shows at first; raising the rocky
		// height to 15 lifts the label to 15.
		s.climate_borders = {0, -3, -2, 3, 6, 8, 10, 10};
		s.winter_snowline = 7;
		settings_frame_t *frame = open_window();
		ASSERT_NE(frame, nullptr);
		settings_climates_stats_t &climates = frame->get_climates();
		// Built from the translated text, so the comparison holds in whichever language is active.
		const std::string prefix = std::string(translator::translate("Summer snowline")) + " ";
		EXPECT_EQ(climates.get_summer_snowline_label()->get_text_pointer(), prefix + "10");

		// Each key that leaves a value within the limits stores it at once; the closing write-back clamps the rest.
		const struct {
			const char *key;
			const char *typed;
			stored_t stored;
			// For the winter snowline "30", the key 3 is stored at once, the full 30 is beyond the
			// limit and leaves the 3 standing, and closing clamps it to 24. For the tundra "-9",
			// the lone minus counts as 0 and is stored, the 9 makes it too low, and closing brings
			// it to -2.
			sint64 at_once, closed;
			const char *snowline;
		} cases[] = {
		    {"rocky", "15", [](const settings_t &r) { return sint64(r.climate_borders[rocky_climate]); }, 15, 15, "15"},
		    {"Winter snowline", "30", [](const settings_t &r) { return sint64(r.winter_snowline); }, 3, 24, "15"},
		    {"tundra", "-9", [](const settings_t &r) { return sint64(r.climate_borders[tundra_climate]); }, 0, -2,
		        "15"},
		};
		for (const auto &[key, typed, stored, at_once, closed, snowline] : cases) {
			SCOPED_TRACE(key);
			edit(frame, settings_frame_t::CLIMATES_TAB, field(climates, key), TYPE, typed);
			EXPECT_EQ(stored(s), at_once);
			// The window is drawn once more before the label is read, so the text checked is the
			// one a player would see.
			display_all_win();
			EXPECT_EQ(climates.get_summer_snowline_label()->get_text_pointer(), prefix + snowline);
		}
		close(frame);
		for (const auto &[key, typed, stored, at_once, closed, snowline] : cases) {
			SCOPED_TRACE(key);
			EXPECT_EQ(stored(s), closed);
		}

		// With every height below the sea the snowline shows 0.
		s.climate_borders = {0, -3, -3, -3, -3, -3, -3, -3};
		// Opening the window anew has to work out the label from the replaced heights; no field is
		// touched this time.
		frame = open_window();
		ASSERT_NE(frame, nullptr);
		EXPECT_EQ(frame->get_climates().get_summer_snowline_label()->get_text_pointer(), prefix + "0");
		close(frame);
	});
}

// Here the window edits env_t::default_settings instead of the running world's record, because the
// dialog for a new world is open and its button opens the window. The rows for shaping the
// landscape exist only in this form, and the limits of some depend on the values of others.
TEST_F(settings_frame_window, with_the_new_world_dialog_the_landscape_rows_appear_with_limits_from_each_other)
{
	run_isolated([this] {
		set_up();
		settings_t &sets = env_t::default_settings;
		// Roughness 0.6 shows as 4 and 0.4 shows as 0. The mountain limit depends on it: 700 at
		// 0.6, but 1000 at 0.4.
		sets.map_roughness = 0.6;
		sets.max_mountain_height = 250;
		// With a greatest length of 10 the field for the minimum river length has no room above 0.
		sets.river_max_length = 10;
		sets.size_x = sets.size_y = 64;
		auto *dialog = new welt_gui_t(&sets);
		create_win(10, 10, dialog, w_info, magic_welt_gui_t);
		display_all_win();
		click(dialog, "Setting");
		auto *frame = dynamic_cast<settings_frame_t *>(win_get_magic(magic_settings_frame_t));
		ASSERT_NE(frame, nullptr);
		EXPECT_TRUE(button(dialog, "Setting")->pressed);
		EXPECT_TRUE(frame->get_general().is_for_new_world());
		// The running world's window has 8 number fields on this tab and 13 on the General tab, so
		// 13 and 2 rows come on top here.
		EXPECT_EQ(frame->get_climates().get_number_fields().get_count(), 21u);
		EXPECT_EQ(frame->get_general().get_number_fields().get_count(), 15u);
		EXPECT_NE(check_box(frame->get_economy(), "first_beginner"), nullptr);

		settings_climates_stats_t &climates = frame->get_climates();
		const struct {
			const char *key;
			sint32 value, max;
		} limits[] = {{"Map roughness", 4, 8}, {"Mountain height", 250, 700}, {"minimum length of rivers", 0, 0}};
		for (auto [key, value, max] : limits) {
			SCOPED_TRACE(key);
			gui_numberinput_t *f = field(climates, key);
			ASSERT_NE(f, nullptr);
			EXPECT_EQ(f->get_value(), value);
			// One above the limit must be cut to the limit. The old value is put back afterwards
			// so that later steps start from the state set up above.
			f->set_value(max + 1);
			EXPECT_EQ(f->get_value(), max);
			f->set_value(value);
		}

		// The water level redraws the dialog's preview at once.
		fit(frame);
		// A copy, not a reference: the edit redraws the dialog's map, and a reference would only
		// compare the new picture with itself.
		const array2d_tpl<PIXVAL> before = *dialog->get_map();
		edit(frame, settings_frame_t::CLIMATES_TAB, field(climates, "Water level"), TYPE, "0");
		EXPECT_EQ(sets.groundwater, 0);
		const array2d_tpl<PIXVAL> &after = *dialog->get_map();
		// A different size already counts as a change and keeps the loops from running, so at() is
		// never asked for a place outside either map. Otherwise the first differing pixel ends the
		// search.
		bool changed = after.get_width() != before.get_width() || after.get_height() != before.get_height();
		for (uint32 y = 0; !changed && y < before.get_height(); y++) {
			for (uint32 x = 0; !changed && x < before.get_width(); x++) {
				changed = after.at(x, y) != before.at(x, y);
			}
		}
		EXPECT_TRUE(changed) << "more land under water";

		// Roughness 0.4 allows the highest mountains.
		sets.map_roughness = 0.4;
		// The record was changed behind the window's back, so the tab is filled again; the
		// mountain field then takes its limit from the new roughness.
		climates.init(&sets);
		EXPECT_EQ(field(climates, "Map roughness")->get_value(), 0);
		field(climates, "Mountain height")->set_value(1001);
		EXPECT_EQ(field(climates, "Mountain height")->get_value(), 1000);

		// The General tab is written first, so the starting money is compared with the table of the new year.
		sets.starting_money = 0;
		sets.starting_money_table = {};
		// The two rows give 500000 for 1900 and 800000 for 1950 as shown in the field. Starting in
		// 1900, the economy tab has to show the first.
		sets.starting_money_table[0] = {1900, 50'000'000, false};
		sets.starting_money_table[1] = {1950, 80'000'000, false};
		sets.starting_year = 1900;
		frame->get_general().init(&sets);
		frame->get_economy().init(&sets);
		EXPECT_EQ(field(frame->get_economy(), "starting_money")->get_value(), 500000);
		edit(frame, settings_frame_t::GENERAL_TAB, field(frame->get_general(), "starting_year"), TYPE, "1950");
		// 800000 is exactly what the table gives for 1950, so no fixed amount may be stored. Were
		// the economy tab written before the year, the amount would be compared with the 500000 of
		// 1900 and saved as 80'000'000.
		edit(frame, settings_frame_t::ECONOMY_TAB, field(frame->get_economy(), "starting_money"), TYPE, "800000");
		// Raises the dialog so that the settings window cannot take the click meant for its
		// button. The click closes the settings window and thereby writes the tabs back; close()
		// is not used in this test.
		top_win(dialog);
		click(dialog, "Setting");
		EXPECT_EQ(sets.starting_year, 1950);
		EXPECT_EQ(sets.starting_money, 0) << "the amount of 1950 keeps the table in force";
		EXPECT_EQ(win_get_magic(magic_settings_frame_t), nullptr) << "the second click closes it";
	});
}

// Runs both buttons through their outcomes: no file, a good file, a damaged file, and the
// configuration files. A reload replaces the record at the click, without waiting for the window
// to close, and the tabs are filled again from the result.
TEST_F(settings_frame_window, the_reload_buttons_replace_the_record_and_keep_the_running_map)
{
	run_isolated([this] {
		set_up();
		settings_t &s = world->get_settings();
		// The size of the map already built, remembered because neither reload may change it.
		const sint32 size_x = s.size_x;
		s.max_hops = 3000;
		settings_frame_t *frame = open_window();
		ASSERT_NE(frame, nullptr);

		// No "default.sve": the record stays, and the unsaved edits are gone with the refilled tabs.
		edit(frame, settings_frame_t::ROUTING_TAB, field(frame->get_routing(), "max_hops"), TYPE, "5000");
		click(frame, &frame->get_reload_default_button());
		// The field is back at the record's 3000 and the typed 5000 is gone, so the closing that
		// follows has nothing to store.
		EXPECT_EQ(field(frame->get_routing(), "max_hops")->get_value(), 3000);
		close(frame);
		EXPECT_EQ(s.max_hops, 3000);

		// A saved record comes in whole, except for the map that is built already.
		settings_t saved = s;
		saved.max_hops = 4096;
		// Differs from the built map on purpose: taking over this size would leave the record at
		// odds with the running world.
		saved.size_x = 512;
		saved.bits_per_month = 19;
		{
			loadsave_t file;
			// The relative name works because set_up has made the user folder the current
			// directory.
			ASSERT_TRUE(file.wr_open("default.sve", loadsave_t::binary, 0, "settings only", SAVEGAME_VERSION));
			saved.rdwr(&file);
			// The file is closed before the window reads it back under the same name.
			file.close();
		}
		frame = open_window();
		ASSERT_NE(frame, nullptr);
		click(frame, &frame->get_reload_default_button());
		EXPECT_EQ(s.max_hops, 4096);
		EXPECT_EQ(s.bits_per_month, 19);
		// All else came from the file, but the size is still that of the running map and not the
		// saved 512.
		EXPECT_EQ(s.size_x, size_x);
		EXPECT_EQ(field(frame->get_routing(), "max_hops")->get_value(), 4096);
		close(frame);

		// A damaged file leaves the record alone.
		write_file(user_dir + "default.sve", "not a saved record");
		frame = open_window();
		ASSERT_NE(frame, nullptr);
		click(frame, &frame->get_reload_default_button());
		// Still the 4096 of the previous reload: a failed read must not leave a half-filled
		// record.
		EXPECT_EQ(s.max_hops, 4096);
		close(frame);

		// The configuration files start from the built-in defaults, also for the preferences; the user's file
		// comes last. City rules that cannot be read leave the game running.
		env_t::autosave = 7;
		// Marks the record and, with the autosave of 7, the preferences with values that the
		// reload has to replace.
		s.way_slope = 99;
		const settings_t built_in;
		// Sets one value in the user's own file. The 777 must win over the built-in default and
		// any other configuration file, while way_slope returns to its default.
		write_file(user_dir + "veluconf.tab", "max_hops = 777\n");
		frame = open_window();
		ASSERT_NE(frame, nullptr);
		click(frame, &frame->get_reload_config_button());
		EXPECT_NE(env_t::autosave, 7);
		EXPECT_EQ(s.way_slope, built_in.way_slope);
		EXPECT_EQ(s.max_hops, 777);
		EXPECT_EQ(field(frame->get_routing(), "max_hops")->get_value(), 777);
		EXPECT_EQ(s.size_x, size_x);
		// The tabs show the reloaded preferences as well, otherwise closing would compare the
		// fields with outdated numbers.
		EXPECT_EQ(field(frame->get_general(), "autosave")->get_value(), env_t::autosave);
		close(frame);
	});
}

// The colour field takes a decimal number: 16711680 is 255 * 65536, or 0xFF0000, pure red. Closing
// must store that number and also renew the colour converted for the display, or tooltips would
// keep the old one.
TEST_F(settings_frame_window, a_colour_typed_as_a_number_shows_in_the_display_after_closing)
{
	run_isolated([this] {
		set_up();
		settings_frame_t *frame = open_window();
		ASSERT_NE(frame, nullptr);
		edit(frame, settings_frame_t::DISPLAY_TAB, field(frame->get_display(), "tooltip_background_color"), TYPE,
		    "16711680");
		close(frame);
		EXPECT_EQ(env_t::tooltip_color_rgb, 0xFF0000u);
		EXPECT_EQ(env_t::tooltip_color, rgb_to_system_color(0xFF0000));
	});
}

// Saves a picture of each tab for people to look at and compares the pixels, so a tab that stays
// blank or shows another tab's rows fails without a stored reference picture.
TEST_F(settings_frame_window, each_tab_leaves_a_picture_of_its_own)
{
	run_isolated([this] {
		set_up();
		settings_frame_t *frame = open_window();
		ASSERT_NE(frame, nullptr);
		// In the order of the tab enum, one name for each index below TAB_COUNT.
		const char *names[] = {"general", "display", "economy", "routing", "costs", "climates"};
		std::vector<std::vector<PIXVAL>> pictures;
		for (int tab = 0; tab < settings_frame_t::TAB_COUNT; tab++) {
			SCOPED_TRACE(names[tab]);
			frame->get_tabs().set_active_tab_index(tab);
			// The helper draws all windows before it takes the picture, so the pixels read next
			// already show the newly chosen tab.
			screenshot(std::string("settings_") + names[tab]);
			const scr_coord at = win_get_pos(frame);
			const scr_size size = frame->get_windowsize();
			std::vector<PIXVAL> pixels;
			// The part of the window beyond the screen's edge is left out, since pixel_address
			// must only be asked for places on the screen.
			for (scr_coord_val y = at.y; y < at.y + size.h && y < display_get_height(); y++) {
				for (scr_coord_val x = at.x; x < at.x + size.w && x < display_get_width(); x++) {
					pixels.push_back(*pixel_address(x, y));
				}
			}
			// The labels of the rows are written in the theme's text colour.
			EXPECT_NE(std::count(pixels.begin(), pixels.end(), gui_theme_t::gui_color_text), 0);
			// Compared with all earlier tabs and not just the previous one.
			for (const std::vector<PIXVAL> &other : pictures) {
				EXPECT_NE(pixels, other) << "each tab shows its own rows";
			}
			pictures.push_back(pixels);
		}
	});
}
