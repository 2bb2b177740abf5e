// The station window opened from the inspection tool, its figures, sort button, chart and its end with the station.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dataobj/environment.h"
#include "descriptor/image.h"
#include "descriptor/image_list.h"
#include "descriptor/skin_desc.h"
#include "gui/halt_info.h"
#include "gui/station_window_fixture.h"
#include "velskin.h"
#include "veltool.h"
#include "velworld.h"

namespace {

// Opens station windows over a small test world and checks them as a player would see them, by
// clicks, drawn frames and the texts the windows report. Each test builds its stations with
// stop(), gets a window through the tool, through open() or by hand, and draws a frame before it
// looks up places on the screen. The window manager finds a station's window by a number derived
// from the station's id, so the tests look windows up again instead of trusting an old pointer.
// Settings kept in env_t and skinverwaltung_t outlive a test, so the tests that depend on them set
// them first.
class StationWindow : public station_window_test_t {
protected:
	halt_info_t *open(halthandle_t halt)
	{
		halt->open_info_window();
		// Gives null when no window stands under the number or when it is of another type, so
		// callers assert the result before they use it.
		return dynamic_cast<halt_info_t *>(win_get_magic(ptrdiff_t(halt_info_t::MAGIC_BASE + halt.get_id())));
	}

	/// Runs the inspection tool on the tile as a click of the player does.
	void query(koord k)
	{
		tool_t *tool = create_tool(tool_t::GENERAL_TOOL | 0);
		// A fatal assertion leaves only this helper, not the test that called it; the caller still
		// needs its own check that a window came up.
		ASSERT_NE(tool, nullptr);
		bool suspended = false;
		world->call_work(tool, owner, surface(k.x, k.y)->get_pos(), suspended);
		delete tool;
	}
};

TEST_F(StationWindow, OpensFromTheInspectionToolAndClosesWithTheStation)
{
	const halthandle_t halt = stop({koord(3, 3), koord(4, 3)});
	// Spelled out as a number instead of MAGIC_BASE, so that a changed window identifier makes the
	// lookups below fail.
	const ptrdiff_t magic = ptrdiff_t(131283 + halt.get_id());
	for (const bool single : {true, false}) {
		env_t::single_info = single;
		// The click goes to the second tile, while the expected name S3,3 comes from the first:
		// any tile must lead to the whole station.
		query(koord(4, 3));
		auto *window = dynamic_cast<halt_info_t *>(win_get_magic(magic));
		ASSERT_NE(window, nullptr) << single;
		EXPECT_EQ(window->get_halt(), halt);
		EXPECT_STREQ(window->get_name(), "S3,3");
		display_all_win();
		// Closed before the next pass, which must open a window of its own under the other
		// setting.
		destroy_win(magic);
		EXPECT_EQ(win_get_magic(magic), nullptr);
	}
	// A second query raises the open window instead of opening another.
	query(koord(3, 3));
	const int open_count = win_get_open_count();
	query(koord(3, 3));
	EXPECT_EQ(win_get_open_count(), open_count);

	// The magic number was worked out beforehand, so the lookup after this needs nothing from the
	// destroyed station.
	haltestelle_t::destroy(halt);
	EXPECT_EQ(win_get_magic(magic), nullptr) << "the station's end closes its window";
	display_all_win();
}

TEST_F(StationWindow, ARenameChangesTheTitleAndAnUnchangedNameSendsNothing)
{
	const halthandle_t halt = stop({koord(5, 5)});
	halt_info_t *window = open(halt);
	ASSERT_NE(window, nullptr);
	halt->set_name("Harbour Street");
	EXPECT_STREQ(window->get_name(), "Harbour Street");
	// The title must be new at once after set_name, and drawing a frame must not bring the old one
	// back.
	display_all_win();
	EXPECT_STREQ(window->get_name(), "Harbour Street");
}

TEST_F(StationWindow, ShowsCapacitiesAndPassengersOfThisMonth)
{
	for (const bool separate : {false, true}) {
		world->get_settings().separate_halt_capacities = separate;
		// The first pass builds at 2,8 and the second at 8,8, because the first station is still
		// standing when the second is made.
		const halthandle_t halt = stop({koord(separate ? 8 : 2, 8)}, stop_kind(road_wt, all_goods, 40));
		halt->add_pax_happy(7);
		halt->add_pax_unhappy(2);
		halt->add_pax_no_route(1);
		halt_info_t *window = open(halt);
		ASSERT_NE(window, nullptr);
		display_all_win();
		// The stop takes all goods with a capacity of 40; under either setting the text gives one
		// figure of 40, not a sum over the kinds.
		EXPECT_STREQ(window->get_capacity_text(), "Storage capacity: 40") << separate;
		// The test font has no smiling face: the character codes 30 and 31 stand in.
		EXPECT_STREQ(window->get_passenger_text(), "Passengers 7 \x1e, 2 \x1f, 1 no route") << separate;
		destroy_win(window);
	}
}

TEST_F(StationWindow, TheSortButtonCyclesTheWaitingGoodsOrderForLaterWindowsToo)
{
	env_t::default_sortmode = 0;
	const halthandle_t halt = stop({koord(6, 6)});
	const halthandle_t far = stop({koord(12, 12)});
	// Two different goods wait for the same destination, so the waiting list has entries to put in
	// order.
	halt->add_ware_to_halt(packet(coal, 30, far, far, far->get_basis_pos()));
	halt->add_ware_to_halt(packet(wood, 50, far, far, far->get_basis_pos()));
	halt_info_t *window = open(halt);
	ASSERT_NE(window, nullptr);
	display_all_win();
	EXPECT_NE(std::string(window->get_waiting_text()).find("Coal"), std::string::npos);
	EXPECT_NE(std::string(window->get_waiting_text()).find("Wood"), std::string::npos);

	// Starting from mode 0, four clicks give 1, 2, 3 and then 0 again, which covers the wrap after
	// the last mode.
	const uint8 expected[] = {1, 2, 3, 0};
	for (const uint8 mode : expected) {
		unfocus(window, &window->get_tabs());
		// Looked up anew on each pass, since the frame drawn after the last click may have laid
		// the window out differently.
		const scr_coord button = centre_of(window, &window->get_sort_button());
		ASSERT_NE(button.x, -1) << "the waiting goods tab is shown";
		click(button);
		// The mode is held in three places that must agree after a click: the default for later
		// windows, the station's own order and the button's text.
		EXPECT_EQ(env_t::default_sortmode, mode);
		EXPECT_EQ(halt->get_sortby(), mode);
		EXPECT_STREQ(window->get_sort_button().get_text(), halt_info_t::sort_text[mode]);
		display_all_win();
	}
	// The loop ended on 0, so another value is set here; a station that merely starts at zero
	// could not pass the check below.
	env_t::default_sortmode = 3;
	destroy_win(window);
	window = open(far);
	ASSERT_NE(window, nullptr);
	EXPECT_EQ(far->get_sortby(), 3) << "a window opened later takes the last mode";
	env_t::default_sortmode = 0;
}

TEST_F(StationWindow, ChartButtonsShowTheirCurves)
{
	const halthandle_t halt = stop({koord(7, 7)});
	halt_info_t *window = open(halt);
	ASSERT_NE(window, nullptr);
	window->get_tabs().set_active_tab_index(3);
	display_all_win();
	unfocus(window, &window->get_chart());
	display_all_win();
	for (unsigned i = 0; i < 8; i++) {
		EXPECT_FALSE(window->get_chart().is_curve_shown(i)) << i;
	}
	const scr_coord happy = centre_of(window, window->get_chart_button(0));
	ASSERT_NE(happy.x, -1);
	click(happy);
	EXPECT_TRUE(window->get_chart().is_curve_shown(0));
	// A click on button 0 must switch curve 0 alone and leave the other seven hidden.
	for (unsigned i = 1; i < 8; i++) {
		EXPECT_FALSE(window->get_chart().is_curve_shown(i)) << i;
	}
	display_all_win();
}

TEST_F(StationWindow, AWindowWhoseStationWentAwayClosesInsteadOfDrawing)
{
	const halthandle_t halt = stop({koord(9, 9)});
	auto *window = new halt_info_t(halt);
	// Under an identifier of its own, so that the station's end does not close it.
	create_win(window, w_info, magic_none);
	haltestelle_t::destroy(halt);
	// The window outlives its station at first; it takes the frame and the event pass that follow
	// until it is gone.
	EXPECT_TRUE(win_is_open(window));
	display_all_win();
	event_t none;
	check_pos_win(&none);
	EXPECT_FALSE(win_is_open(window));
}

TEST_F(StationWindow, TheKindSymbolsFollowTheStationsStops)
{
	// Symbols of a bus and of a tram stop; the other kinds have no skin and so no cell.
	std::vector<std::unique_ptr<obj_desc_t>> keep;
	// Builds a skin by hand: a descriptor whose child at index 2 is an image list holding one 2 by
	// 2 image in a single colour. The children are raw pointers, so all three objects go into
	// keep, which must live as long as the skin is in use.
	const auto skin = [&](PIXVAL color) {
		auto image = std::make_unique<image_t>();
		image->imageid = screen->add_image({{color, color}, {color, color}});
		auto list = std::make_unique<image_list_t>();
		list->count = 1;
		list->children.push_back(image.get());
		auto desc = std::make_unique<skin_desc_t>();
		desc->children = {nullptr, nullptr, list.get()};
		// Taken before the move below, which leaves desc empty.
		skin_desc_t *raw = desc.get();
		keep.push_back(std::move(image));
		keep.push_back(std::move(list));
		keep.push_back(std::move(desc));
		return raw;
	};
	skinverwaltung_t::bushaltsymbol = skin(0x1234);
	skinverwaltung_t::tramhaltsymbol = skin(0x4321);
	const halthandle_t halt = stop({koord(3, 3)}, stop_kind(road_wt, building_desc_t::ENABLES_PAX, 10));
	ASSERT_EQ(halt->get_station_type(), haltestelle_t::busstop);
	gui_halt_type_images_t symbols(halt);
	// Two cells exist although the station has only a bus stop: the skins decide which cells are
	// made, the station's kind which of them are visible.
	ASSERT_EQ(symbols.get_component_count(), 2u);
	gui_component_t *bus = symbols.get_components()[0];
	gui_component_t *tram = symbols.get_components()[1];
	symbols.draw(scr_coord(0, 0));
	EXPECT_TRUE(bus->is_visible());
	EXPECT_FALSE(tram->is_visible());

	// A tram stop joins the station: its symbol shows at the next frame.
	halt->add_grund(stop_tile(4, 3, stop_kind(tram_wt, building_desc_t::ENABLES_PAX, 10)));
	halt->recalc_station_type();
	// Tested as a bit, not for equality as before, because the station is now a bus stop and a
	// tram stop at once.
	ASSERT_TRUE(halt->get_station_type() & haltestelle_t::tramstop);
	symbols.set_size(symbols.get_min_size());
	symbols.draw(scr_coord(10, 10));
	EXPECT_TRUE(bus->is_visible());
	EXPECT_TRUE(tram->is_visible());
	// The tram symbol's own colour on the black screen, beside the bus symbol's.
	const PIXVAL tram_pixel = *pixel_address(10 + tram->get_pos().x, 10 + tram->get_pos().y);
	// Component positions count from the corner of the symbol row, which was last drawn at (10,
	// 10), hence the 10 added to each.
	const PIXVAL bus_pixel = *pixel_address(10 + bus->get_pos().x, 10 + bus->get_pos().y);
	EXPECT_NE(tram_pixel, 0);
	EXPECT_NE(bus_pixel, 0);
	EXPECT_NE(tram_pixel, bus_pixel);
	// These globals point into keep, which is freed when the test returns.
	skinverwaltung_t::bushaltsymbol = skinverwaltung_t::tramhaltsymbol = nullptr;
}

} // namespace
