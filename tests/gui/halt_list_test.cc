// The station list opened by its dialog tool: its rows, their order and filter, the filter window and the row's clicks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/viewport.h"
#include "gui/halt_info.h"
#include "gui/halt_list_filter_frame.h"
#include "gui/halt_list_frame.h"
#include "gui/halt_list_stats.h"
#include "gui/station_window_fixture.h"
#include "player/velplayer.h"
#include "veltool.h"
#include "velworld.h"

namespace {

// Checks the station list of a player: which rows it shows, in what order, and how the filter
// window and clicks on rows act on it. The sort mode, its direction and the filter settings are
// static members of halt_list_frame_t, shared by every list, so the fixture resets them around
// each test. A test usually calls three_stops(), opens the list with open_list(), changes settings
// by clicks or directly, and compares the names from shown() with the expected order. A direct
// change of the statics needs a call of sort_list() before the rows follow.
class StationList : public station_window_test_t {
protected:
	// Reset both before and after a test, so that neither an earlier test nor this one leaves a
	// sort order or filter to the next.
	StationList() { reset_statics(); }
	~StationList() override { reset_statics(); }

	static void reset_statics()
	{
		halt_list_frame_t::sortby = 0;
		halt_list_frame_t::sortreverse = false;
		halt_list_frame_t::filter_flags = 0;
		halt_list_frame_t::name_filter_value[0] = 0;
		halt_list_frame_t::waren_filter_ab.clear();
		halt_list_frame_t::waren_filter_an.clear();
	}

	/// Opens the player's station list with the dialog tool, as the toolbar does.
	halt_list_frame_t *open_list(player_t *player)
	{
		tool_t *tool = create_tool(tool_t::DIALOGE_TOOL | 14);
		world->set_tool(tool, player);
		// The tool can go at once, since the window it opened is held by the window manager and
		// not by the tool.
		delete tool;
		// Each player's list has its own number, so two players' lists can be open together:
		// player number 1 has 262615.
		return dynamic_cast<halt_list_frame_t *>(win_get_magic(ptrdiff_t(262614 + player->get_player_nr())));
	}

	/// The names of the shown rows, top to bottom.
	static std::vector<std::string> shown(halt_list_frame_t *list)
	{
		std::vector<std::string> names;
		for (int i = 0; i < list->get_list().get_count(); i++) {
			auto *row = dynamic_cast<halt_list_stats_t *>(list->get_list().get_element(i));
			// A row may be in the list and yet be hidden, so the element count alone would give
			// too many names.
			if (row && row->is_visible()) {
				names.push_back(row->get_text());
			}
		}
		return names;
	}

	/// Three road stops: S2,2 for passengers and mail, S6,2 for all goods, S10,2 a bus and tram stop.
	void three_stops()
	{
		pax = stop({koord(2, 2)}, stop_kind(road_wt, building_desc_t::ENABLES_PAX | building_desc_t::ENABLES_MAIL, 10));
		all = stop({koord(6, 2)});
		// Made without stop() because the kind is given outright: the tile added below is a road
		// one, and the tram bit comes from this type. The name is then set by hand in the pattern
		// of the others.
		tram =
		    haltestelle_t::create(owner, haltestelle_t::stationtyp(haltestelle_t::busstop | haltestelle_t::tramstop));
		tram->add_grund(stop_tile(10, 2, stop_kind(road_wt, all_goods, 10)));
		tram->set_name("S10,2");
	}

	// Empty until three_stops() has run.
	halthandle_t pax, all, tram;
};

TEST_F(StationList, TheDialogToolOpensTheListOfThePlayersOwnStations)
{
	three_stops();
	player_t *rival = world->get_player(1);
	ASSERT_NE(rival, nullptr);
	stop({koord(12, 12)}, nullptr, rival);
	halt_list_frame_t *list = open_list(owner);
	ASSERT_NE(list, nullptr);
	display_all_win();
	// Names are compared as text, not by their numbers: S10,2 comes before S2,2 because the
	// character 1 sorts before 2. The rival's station must not appear.
	EXPECT_EQ(shown(list), (std::vector<std::string>{"S10,2", "S2,2", "S6,2"}));

	// A new station shows at the next frame, a removed one goes.
	stop({koord(4, 8)});
	display_all_win();
	EXPECT_EQ(shown(list), (std::vector<std::string>{"S10,2", "S2,2", "S4,8", "S6,2"}));
	haltestelle_t::destroy(pax);
	display_all_win();
	EXPECT_EQ(shown(list), (std::vector<std::string>{"S10,2", "S4,8", "S6,2"}));

	halt_list_frame_t *other = open_list(rival);
	ASSERT_NE(other, nullptr);
	// No frame is drawn since the list was opened, so it must have its rows from the start.
	EXPECT_EQ(shown(other), (std::vector<std::string>{"S12,12"}));
}

TEST_F(StationList, TheSortButtonsOrderByNameWaitingGoodsAndKind)
{
	three_stops();
	// Waiting goods: S6,2 and S10,2 tie, which their names decide.
	pax->book(50, haltestelle_t::HALT_STAT_WAITING);
	// Books the statistic itself, so no goods have to be created for the order by waiting amount.
	all->book(20, haltestelle_t::HALT_STAT_WAITING);
	tram->book(20, haltestelle_t::HALT_STAT_WAITING);
	halt_list_frame_t *list = open_list(owner);
	ASSERT_NE(list, nullptr);
	display_all_win();
	unfocus(list, &list->get_list());

	// The steps build on each other, each click starting from the order the last one left. From
	// names ascending, the first click gives waiting 20, 20, 50; the second turns the whole order
	// round, ties included. The third changes to kind but keeps the descending direction, the
	// fourth turns it back, and the fifth wraps from kind to name.
	const struct {
		// A pointer to the member function that returns the button, so the table can choose
		// between the sort and the order button.
		button_t &(halt_list_frame_t::*button)();
		std::vector<std::string> names;
		const char *mode_text;
	} steps[] = {
	    {&halt_list_frame_t::get_sort_button, {"S10,2", "S6,2", "S2,2"}, "hl_btn_sort_waiting"},
	    {&halt_list_frame_t::get_order_button, {"S2,2", "S6,2", "S10,2"}, "hl_btn_sort_waiting"},
	    // By kind, descending: the bus and tram stop has the larger bits; the two bus stops then by name, descending.
	    {&halt_list_frame_t::get_sort_button, {"S10,2", "S6,2", "S2,2"}, "hl_btn_sort_type"},
	    {&halt_list_frame_t::get_order_button, {"S2,2", "S6,2", "S10,2"}, "hl_btn_sort_type"},
	    {&halt_list_frame_t::get_sort_button, {"S10,2", "S2,2", "S6,2"}, "hl_btn_sort_name"},
	};
	for (const auto &[button, names, mode_text] : steps) {
		click(centre_of(list, &(list->*button)()));
		// Compared before the next frame is drawn: the click itself must put the rows in order.
		EXPECT_EQ(shown(list), names) << mode_text;
		EXPECT_STREQ(list->get_sort_button().get_text(), mode_text);
		display_all_win();
	}
}

TEST_F(StationList, TheFilterHidesWhatItsSwitchesAndSelectionsReject)
{
	three_stops();
	using f = halt_list_frame_t;
	const std::vector<std::string> everyone = {"S10,2", "S2,2", "S6,2"};
	// Without any_filter nothing is filtered, whatever else is set. With it, a switched-on group
	// rejects every station until one of its choices fits: the type filter alone shows nothing,
	// with tramstop_filter it shows S10,2. A choice whose group is off has no effect, as the last
	// case shows. The name filter looks for a part of the name, so "6," finds S6,2, and an empty
	// text rejects nothing.
	const struct {
		int flags;
		std::vector<const goods_desc_t *> delivery;
		const char *name;
		std::vector<std::string> names;
	} cases[] = {
	    {f::name_filter | f::typ_filter | f::spezial_filter | f::ware_ab_filter, {}, "x", everyone},
	    {f::any_filter, {}, "", everyone},
	    {f::any_filter | f::ware_ab_filter, {}, "", {}},
	    {f::any_filter | f::ware_an_filter, {}, "", {}},
	    {f::any_filter | f::spezial_filter, {}, "", {}},
	    {f::any_filter | f::typ_filter, {}, "", {}},
	    {f::any_filter | f::typ_filter | f::tramstop_filter, {}, "", {"S10,2"}},
	    {f::any_filter | f::typ_filter | f::bushalt_filter, {}, "", everyone},
	    {f::any_filter | f::ware_ab_filter, {passengers}, "", everyone},
	    {f::any_filter | f::ware_ab_filter, {coal}, "", {}},
	    {f::any_filter | f::name_filter, {}, "6,", {"S6,2"}},
	    {f::any_filter | f::name_filter, {}, "", everyone},
	    // Without connections anywhere every station passes "no connection"; overflow alone passes none.
	    {f::any_filter | f::spezial_filter | f::ohneverb_filter, {}, "", everyone},
	    {f::any_filter | f::spezial_filter | f::ueberfuellt_filter, {}, "", {}},
	    {f::any_filter | f::ueberfuellt_filter, {}, "", everyone},
	};
	halt_list_frame_t *list = open_list(owner);
	ASSERT_NE(list, nullptr);
	for (const auto &[flags, delivery, name, names] : cases) {
		f::filter_flags = flags;
		// The goods selection is static and would otherwise carry over from the case before.
		f::waren_filter_ab.clear();
		for (const goods_desc_t *g : delivery) {
			f::set_ware_filter_ab(g, 1);
		}
		strcpy(f::name_filter_value, name);
		// Writing the statics tells the list nothing; this call applies them to the rows.
		list->sort_list();
		EXPECT_EQ(shown(list), names) << flags << " " << name;
	}
}

TEST_F(StationList, TheSettingsButtonOpensAndClosesTheFilterWindow)
{
	three_stops();
	halt_list_frame_t *list = open_list(owner);
	ASSERT_NE(list, nullptr);
	display_all_win();
	unfocus(list, &list->get_list());
	click(centre_of(list, &list->get_settings_button()));
	// The filter window has one fixed number, unlike the lists, whose numbers depend on the
	// player.
	auto *filter = dynamic_cast<halt_list_filter_frame_t *>(win_get_magic(262612));
	ASSERT_NE(filter, nullptr);
	EXPECT_EQ(list->get_filter_frame(), filter);
	// Side by side, so that clicks meant for one do not land on the other.
	win_set_pos(list, 0, 40);
	win_set_pos(filter, 360, 40);
	display_all_win();
	EXPECT_TRUE(list->get_settings_button().pressed);

	// The filter window's boxes switch the shared settings and the list sorts again.
	click(centre_of(list, &list->get_filter_button()));
	EXPECT_TRUE(halt_list_frame_t::get_filter(halt_list_frame_t::any_filter));
	// Box 3 turns on the type filter and box 7 the tram stops within it, so only S10,2, which has
	// the tram bit, remains.
	for (const int i : {3, 7}) {
		click(centre_of(filter, &filter->get_filter_button(i)));
	}
	EXPECT_EQ(shown(list), (std::vector<std::string>{"S10,2"})) << "the type filter with trams alone";

	click(centre_of(list, &list->get_settings_button()));
	EXPECT_EQ(win_get_magic(262612), nullptr);
	// The list keeps a pointer to its filter window, which must be cleared when that window closes
	// or it would dangle.
	EXPECT_EQ(list->get_filter_frame(), nullptr);
	display_all_win();
	EXPECT_FALSE(list->get_settings_button().pressed);

	// Closed with its own gadget, the filter window releases the button; closing the list closes it too.
	click(centre_of(list, &list->get_settings_button()));
	ASSERT_NE(win_get_magic(262612), nullptr);
	destroy_win(win_get_magic(262612));
	EXPECT_EQ(list->get_filter_frame(), nullptr);
	// If the list still took the window for open, this click would try to close it instead of
	// opening a new one.
	click(centre_of(list, &list->get_settings_button()));
	ASSERT_NE(win_get_magic(262612), nullptr);
	destroy_win(list);
	EXPECT_EQ(win_get_magic(262612), nullptr);
}

TEST_F(StationList, TheGoodsButtonsOfTheFilterWindowSelectAllNoneOrTheRest)
{
	using f = halt_list_frame_t;
	// Made without a list, so the buttons must work on the shared selection alone.
	auto *filter = new halt_list_filter_frame_t(owner, nullptr);
	create_win(filter, w_info, 262612);
	// Within this test the name hides the all_goods that other tests pass to stop_kind.
	std::vector<const goods_desc_t *> all_goods;
	for (const goods_desc_t *g : goods_manager_t::goods) {
		if (g != goods_manager_t::none) {
			all_goods.push_back(g);
		}
	}
	// Copies the current selection at each call, so it can be compared with a plain vector, order
	// included.
	const auto selection = [] {
		return std::vector<const goods_desc_t *>(f::waren_filter_an.begin(), f::waren_filter_an.end());
	};
	f::set_ware_filter_an(beer, 1);
	// The first argument picks the column, here the one behind waren_filter_an; the second picks
	// the button: 0 takes all, 1 none, 2 inverts.
	filter->action_triggered(&filter->get_goods_button(false, 0), value_t());
	// Beer was chosen beforehand and must stay in front; a selection rebuilt from the registry
	// would put it in its registry place.
	std::vector<const goods_desc_t *> expected = {beer};
	for (const goods_desc_t *g : all_goods) {
		if (g != beer) {
			expected.push_back(g);
		}
	}
	EXPECT_EQ(selection(), expected) << "all adds only the missing ones, in registry order";
	filter->action_triggered(&filter->get_goods_button(false, 1), value_t());
	EXPECT_TRUE(selection().empty());
	filter->action_triggered(&filter->get_goods_button(false, 2), value_t());
	EXPECT_EQ(selection(), all_goods) << "inverting nothing selects everything but None";
	EXPECT_TRUE(f::waren_filter_ab.empty()) << "the other column's selection stays";
	EXPECT_EQ(filter->get_goods_boxes(true).get_component_count(), all_goods.size());

	// The name field takes 29 bytes.
	const std::string long_name(40, 'n');
	for (const char c : long_name) {
		event_t key;
		key.event_class = EVC_KEY;
		key.event_code = uint64(c);
		filter->get_name_input().infowin_event(&key);
	}
	// Of the 40 keys sent, the last 11 must have no effect on the stored name.
	EXPECT_EQ(strlen(f::name_filter_value), 29u);
}

TEST_F(StationList, ARowOpensItsStationAndMovesTheViewToIt)
{
	three_stops();
	halt_list_frame_t *list = open_list(owner);
	ASSERT_NE(list, nullptr);
	display_all_win();
	// Sorted by name the rows are S10,2, S2,2 and S6,2, so index 2 is the all-goods stop and index
	// 1 the one for passengers and mail.
	auto *row = dynamic_cast<halt_list_stats_t *>(list->get_list().get_element(2));
	ASSERT_NE(row, nullptr);
	ASSERT_EQ(row->get_halt(), all);
	EXPECT_TRUE(row->shows_cargo(2));
	auto *pax_row = dynamic_cast<halt_list_stats_t *>(list->get_list().get_element(1));
	ASSERT_NE(pax_row, nullptr);
	EXPECT_TRUE(pax_row->shows_cargo(0) && pax_row->shows_cargo(1));
	EXPECT_FALSE(pax_row->shows_cargo(2)) << "a stop for passengers and mail shows no goods symbol";
	EXPECT_STREQ(pax_row->get_freight_text(), "no goods waiting\n");

	const ptrdiff_t magic = ptrdiff_t(halt_info_t::MAGIC_BASE + all.get_id());
	unfocus(list, &list->get_list());

	// With the control key held a left click is taken but opens nothing. The platform reports the key.
	event_t polled;
	// The held key is set in the platform's event and polled, besides being passed with the click,
	// so that the global key state agrees with the click event.
	sys_event.modifiers = MODIFIER_CONTROL;
	display_poll_event(&polled);
	ASSERT_EQ(event_get_last_control_shift(), 2);
	click(centre_of(list, row), BUTTON_LEFT, MODIFIER_CONTROL);
	EXPECT_EQ(win_get_magic(magic), nullptr);
	// Released again, as the state is global and would turn the next plain click into one with the
	// control key.
	sys_event.modifiers = 0;
	display_poll_event(&polled);
	ASSERT_EQ(event_get_last_control_shift(), 0);

	click(centre_of(list, row));
	EXPECT_NE(win_get_magic(magic), nullptr);

	viewport_t *view = world->get_viewport();
	ASSERT_NE(view, nullptr);
	// Moves the view to the station once to learn the position it ends up with, then away again;
	// the right click must bring back that same position.
	view->change_world_position(all->get_basis_pos3d());
	const koord there = view->get_world_position();
	view->change_world_position(koord(0, 0));
	ASSERT_NE(view->get_world_position(), there);
	// The station window opened by the click before may lie over the row, so the list is raised
	// first.
	top_win(list);
	click(centre_of(list, row), BUTTON_RIGHT);
	EXPECT_EQ(view->get_world_position(), there);
}

} // namespace
