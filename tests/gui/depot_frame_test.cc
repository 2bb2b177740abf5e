// The depot window, the schedule editor and the convoy window on a world of the default pak set: a bus is bought,
// given a schedule by clicks on the map, started and watched. Screenshots go to windows/depot/ of the build.
#include <gmock/gmock.h>

#include <filesystem>

#include "bauer/hausbauer.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/schedule.h"
#include "dataobj/translator.h"
#include "descriptor/reader/obj_reader.h"
#include "display/font.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/convoi_detail_t.h"
#include "gui/convoi_info_t.h"
#include "gui/depot_frame.h"
#include "gui/depot_scene.h"
#include "gui/gui_window_fixture.h"
#include "gui/schedule_gui.h"
#include "gui/schedule_list.h"
#include "network/network.h"
#include "network/network_cmd.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "support/test_fonts.h"
#include "support/test_support.h"
#include "utils/cbuffer_t.h"
#include "vehicle/velvehicle.h"
#include "veldepot.h"
#include "velhalt.h"
#include "veltool_schedule.h"
#include "velversion.h"
#include "velworld.h"

using namespace testing;

namespace {

// Operates the depot window, the schedule editor and the convoy window over a small world and
// checks what depot, convoy and schedule hold afterwards. Some tests name a control and an entry,
// others click or hover at screen positions and draw the windows first so that these exist. The
// schedule editor changes a working copy which reaches the convoy when the window closes, so many
// checks stand on both sides of destroy_win. Convoys made with new belong to the test until it
// calls destroy on them, and global switches are put back at the end.
TEST_F(DepotWindow, QueryOpensItAndBuyingSellingAndStartingGoThroughTheDepotTool)
{
	run_isolated([this] {
		use_game_theme();
		depot_scene_t scene;
		// The query tool on the depot's tile opens the window under the depot's address.
		tool_t::general_tool[0]->work(scene.player, scene.depot->get_pos());
		depot_frame_t *win = scene.window();
		ASSERT_NE(win, nullptr);
		EXPECT_EQ(win->get_selected_index(), -1);
		EXPECT_TRUE(win->get_convoi_pics().empty());
		// Only road vehicles are offered, each with a picture.
		const auto [list, bus] = scene.entry(win, "city_bus");
		ASSERT_NE(list, nullptr);
		// A name that stands in none of the purchase lists comes back with a null list, which is
		// how a vehicle unfit for this depot shows.
		EXPECT_EQ(scene.entry(win, "steam_engine").first, nullptr);
		for (int l = 0; l < depot_frame_t::list_count; l++) {
			for (const auto *e : win->get_list(depot_frame_t::list_t(l))) {
				EXPECT_NE(e->image, IMG_EMPTY) << e->text;
				EXPECT_EQ(vehicle_builder_t::get_info(e->text)->get_waytype(), road_wt) << e->text;
			}
		}

		// The balance is read before the first purchase, as a bus taken from the depot's stock
		// would leave it unchanged.
		const sint64 cash = scene.player->get_finance()->get_account_balance();
		scene.click(win, list, bus);
		ASSERT_EQ(scene.depot->get_convoy_list().get_count(), 1u);
		const convoihandle_t cnv = scene.depot->get_convoy_list().front();
		EXPECT_EQ(win->get_convoy(), cnv) << "the new convoy is selected";
		EXPECT_FALSE(scene.depot->command_pending) << "the command came back";
		ASSERT_EQ(win->get_convoi_pics().get_count(), 1u);
		EXPECT_STREQ(win->get_convoi_pics()[0]->text, "city_bus");
		EXPECT_LT(scene.player->get_finance()->get_account_balance(), cash) << "bought, not taken from stock";

		// Appending twice more and removing the middle one.
		scene.click(win, list, bus);
		scene.click(win, list, bus);
		const int before = cnv->get_vehicle_count();
		// Picture 1 of the convoy is the middle one of its three buses. The count is compared with
		// the one just read, so exactly one vehicle has to go.
		scene.click(win, &win->convoi, 1);
		EXPECT_EQ(cnv->get_vehicle_count(), before - 1);
		EXPECT_GE(screenshot(win, "depot_window"), 1000) << "the theme's background";

		// Starting without a schedule is refused by the depot; the schedule editor gives it one.
		scene.click(win, &win->bt_schedule);
		// The editor is filed under the address of the convoy's own schedule, yet it edits a
		// separate copy. Looking it up by the copy's address would find nothing.
		auto *editor = dynamic_cast<schedule_gui_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(cnv->get_schedule())));
		ASSERT_NE(editor, nullptr);
		// The editor selected the add tool on the working copy; clicks on the map add the stops.
		tool_t *selected = scene.world->get_tool(scene.player->get_player_nr());
		ASSERT_NE(dynamic_cast<tool_schedule_add_t *>(selected), nullptr);
		EXPECT_EQ(dynamic_cast<tool_schedule_add_t *>(selected)->get_schedule(), editor->get_schedule());
		for (const halthandle_t &h : scene.stops) {
			// The tool answers with an error text or null, so null means that the click raised no
			// objection.
			EXPECT_EQ(selected->work(scene.player, h->get_basis_pos3d()), nullptr);
		}
		EXPECT_TRUE(cnv->get_schedule()->empty()) << "the convoy's own schedule waits for the close";
		EXPECT_GE(screenshot(editor, "schedule_editor"), 500);
		// Closing is what commits the working copy: the convoy's schedule is empty before this
		// call and has both stops after it. The editor pointer must not be used any more.
		destroy_win(editor);
		ASSERT_EQ(cnv->get_schedule()->get_count(), 2);
		EXPECT_EQ(cnv->get_schedule()->get_entry(1).pos, scene.stops[1]->get_basis_pos3d());
		EXPECT_EQ(dynamic_cast<tool_schedule_add_t *>(scene.world->get_tool(scene.player->get_player_nr())), nullptr)
		    << "the map tool is given back";

		// The handle was taken while the convoy stood in the depot. After the start the depot's
		// list no longer leads to it, but the convoy itself lives on.
		scene.click(win, &win->bt_start);
		EXPECT_TRUE(scene.depot->get_convoy_list().empty());
		EXPECT_NE(cnv->get_state(), convoi_t::INITIAL);
		EXPECT_EQ(win->get_convoy(), convoihandle_t()) << "an index past the list counts as none";

		// Selling: a new convoy, then the sell button.
		scene.click(win, list, bus);
		ASSERT_EQ(scene.depot->get_convoy_list().get_count(), 1u);
		scene.click(win, &win->bt_sell);
		EXPECT_TRUE(scene.depot->get_convoy_list().empty());
	});
}

TEST_F(DepotWindow, MouseClicksBuyAPictureAndSellTheConvoy)
{
	run_isolated([this] {
		use_game_theme();
		depot_scene_t scene;
		scene.depot->show_info();
		depot_frame_t *win = scene.window();
		ASSERT_NE(win, nullptr);
		// The clicks of this test go through screen positions, so the window has to be laid out
		// and drawn before a component can be found there.
		display_all_win();
		// The first picture of the bus tab; the list keeps a border of 4 pixels.
		const auto [list, bus] = scene.entry(win, "city_bus");
		ASSERT_NE(list, nullptr);
		// The fixed pixel position below hits the first picture, so the bus has to be entry 0 for
		// the purchase to be the expected one.
		ASSERT_EQ(bus, 0);
		// The border of 4 plus 12 pixels into the picture gives the point (16, 16) within the
		// list.
		click_on(win, list, {4 + 12, 4 + 12});
		ASSERT_EQ(scene.depot->get_convoy_list().get_count(), 1u);
		EXPECT_EQ(names_of(scene.depot->get_convoy_list().front()), std::vector<std::string>{"city_bus"});
		// The purchase changed the window, so it is drawn again before a button is clicked by its
		// position.
		display_all_win();
		click_on(win, &win->bt_sell);
		EXPECT_TRUE(scene.depot->get_convoy_list().empty());
	});
}

TEST_F(DepotWindow, EveryCommandGoesThroughTheWorldsTools)
{
	run_isolated([] {
		depot_scene_t scene;
		scene.depot->show_info();
		depot_frame_t *win = scene.window();
		ASSERT_NE(win, nullptr);
		const auto [list, bus] = scene.entry(win, "city_bus");
		scene.click(win, list, bus);
		const convoihandle_t cnv = scene.depot->get_convoy_list().front();
		// A locked company's tools are refused by the world: a window that changed the depot itself would show.
		scene.player->set_locked(true);
		const sint64 cash = scene.player->get_finance()->get_account_balance();
		for (gui_action_creator_t *control : std::initializer_list<gui_action_creator_t *>{
		         &win->bt_copy, &win->bt_seed, &win->bt_start, &win->bt_sell}) {
			scene.click(win, control);
		}
		// For an unlocked company the first click would append a second bus and the second would
		// remove the one at index 0. With the lock both the convoy and its single bus stay.
		scene.click(win, list, bus);
		scene.click(win, &win->convoi, 0);
		EXPECT_EQ(scene.depot->get_convoy_list().get_count(), 1u);
		EXPECT_EQ(cnv->get_vehicle_count(), 1);
		EXPECT_EQ(cnv->get_state(), convoi_t::INITIAL);
		EXPECT_EQ(scene.depot->get_replacement_seed(), convoihandle_t());
		EXPECT_EQ(scene.player->get_finance()->get_account_balance(), cash);
		// The schedule editor's commit is a convoy command as well.
		cnv->open_schedule_window(true);
		auto *editor = dynamic_cast<schedule_gui_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(cnv->get_schedule())));
		ASSERT_NE(editor, nullptr);
		// Adding a stop to the working copy is no command and works in spite of the lock. The
		// refusal comes when the closing editor sends the schedule, which is why the convoy's own
		// stays empty.
		EXPECT_EQ(tool_schedule_insert_aux(
		              scene.world.get(), scene.player, scene.stops[0]->get_basis_pos3d(), editor->get_schedule(), true),
		    nullptr);
		destroy_win(editor);
		EXPECT_TRUE(cnv->get_schedule()->empty());
		scene.player->set_locked(false);
	});
}

TEST_F(DepotWindow, ClickActionsCycleAndSellModeListsTheStock)
{
	run_isolated([] {
		depot_scene_t scene;
		scene.depot->show_info();
		depot_frame_t *win = scene.window();
		ASSERT_NE(win, nullptr);
		// A 64-pixel pak set: append, insert, sell and back.
		for (const uint8 expected : {1, 2, 0, 1}) {
			scene.click(win, &win->bt_action);
			EXPECT_EQ(win->get_click_action(), expected);
		}
		// The loop started from 0 and ended on 1, so one more click reaches 2, the sell action.
		scene.click(win, &win->bt_action);
		ASSERT_EQ(win->get_click_action(), depot_frame_t::va_sell);
		// Without "Show all" selling lists the stored kinds only, none here.
		scene.click(win, &win->bt_show_all);
		ASSERT_FALSE(depot_frame_t::show_all);
		int listed = 0;
		for (int l = 0; l < depot_frame_t::list_count; l++) {
			listed += int(win->get_list(depot_frame_t::list_t(l)).get_count());
		}
		EXPECT_EQ(listed, 0);
		// Even when no list has an entry one tab is kept, so the tab row is not left without a
		// page.
		EXPECT_EQ(win->get_tabs().get_count(), 1) << "one empty passenger tab";
		scene.click(win, &win->bt_show_all);
		EXPECT_TRUE(depot_frame_t::show_all);
		// With "Show all" the unstored kinds are there but marked red, and a click on them sends nothing.
		const auto [list, bus] = scene.entry(win, "city_bus");
		ASSERT_NE(list, nullptr);
		const auto *e = win->get_list(depot_frame_t::pas_list)[0];
		EXPECT_EQ(e->lcolor, 131);
		scene.click(win, list, bus);
		EXPECT_TRUE(scene.depot->get_convoy_list().empty());
	});
}

TEST_F(DepotWindow, AnotherPlayersDepotCanBeLookedAtButNotOperated)
{
	run_isolated([] {
		depot_scene_t scene;
		// The depot still belongs to scene.player; only the company looking at it changes.
		scene.world->switch_active_player(1, true);
		ASSERT_NE(scene.world->get_active_player(), scene.player);
		scene.depot->show_info();
		depot_frame_t *win = scene.window();
		ASSERT_NE(win, nullptr);
		event_t press;
		press.event_class = EVC_PRESS;
		press.event_code = BUTTON_LEFT;
		EXPECT_FALSE(win->infowin_event(&press));
		// The window is drawn once for the new viewer before its buttons are read, so the flags
		// are those that this company would see.
		win->draw(win_get_pos(win), win->get_windowsize());
		for (const button_t *b : {&win->bt_start, &win->bt_schedule, &win->bt_copy, &win->bt_sell, &win->bt_seed}) {
			EXPECT_FALSE(b->is_enabled());
		}
	});
}

TEST_F(DepotWindow, ScheduleEditorInsertsRemovesAndReordersStops)
{
	run_isolated([] {
		depot_scene_t scene;
		convoi_t *cnv = nullptr;
		// The convoy comes back through the pointer, and the test has to destroy it itself at the
		// end.
		schedule_gui_t *editor = scene.bus_in_schedule_editor(&cnv);
		ASSERT_NE(editor, nullptr);
		schedule_t *work = editor->get_schedule();
		const koord3d a = scene.stops[0]->get_basis_pos3d(), b = scene.stops[1]->get_basis_pos3d();
		const koord3d road = scene.surface(5, 8)->get_pos();
		tool_t *add = tool_t::general_tool[12];
		EXPECT_EQ(add->work(scene.player, a), nullptr);
		EXPECT_EQ(add->work(scene.player, b), nullptr);
		// Insert before the current stop, which is the first.
		editor->action_triggered(&editor->bt_insert, value_t());
		tool_t *ins = scene.world->get_tool(scene.player->get_player_nr());
		ASSERT_NE(dynamic_cast<tool_schedule_ins_t *>(ins), nullptr);
		// Moves the current stop from a to b. Inserting before it turns a, b into a, road, b, so
		// the new stop is entry 1; with the current stop left on a it would have become entry 0.
		work->set_current_stop(1);
		EXPECT_EQ(ins->work(scene.player, road), nullptr);
		ASSERT_EQ(work->get_count(), 3);
		EXPECT_EQ(work->get_entry(1).pos, road);
		// Removing mode: a click on a row removes that stop and goes back to adding.
		editor->action_triggered(&editor->bt_remove, value_t());
		EXPECT_EQ(editor->get_mode(), schedule_gui_t::removing);
		// In removing mode the value is the row to drop. Row 0 is a, so road and b remain and move
		// up to entries 0 and 1.
		editor->action_triggered(&editor->stats, value_t(sint64(0)));
		ASSERT_EQ(work->get_count(), 2);
		EXPECT_EQ(work->get_entry(0).pos, road);
		EXPECT_EQ(editor->get_mode(), schedule_gui_t::adding);
		EXPECT_TRUE(editor->bt_add.pressed);
		// Full load on the station stop, then the return ticket has nothing to add for two stops.
		editor->action_triggered(&editor->stats, value_t(sint64(1)));
		editor->action_triggered(&editor->numimp_load, value_t(sint64(50)));
		EXPECT_EQ(work->get_entry(1).minimum_loading, 50);
		editor->action_triggered(&editor->bt_return, value_t());
		EXPECT_EQ(work->get_count(), 2);
		// With the schedule shown on the map, the stops' objects are highlighted and the current one carries the
		// marker until the window closes.
		env_t::visualize_schedule = true;
		// Turning on the global switch marks nothing by itself; the stop list has to go through
		// the schedule once more.
		editor->stats.update_schedule();
		const grund_t *current = scene.world->lookup(work->get_current_entry().pos);
		// The tile's objects are asked for by index until a null ends the loop, so a tile without
		// objects has no marker.
		const auto has_marker = [](const grund_t *gr) {
			for (uint8 i = 0; const obj_t *obj = gr->obj_bei(i); i++) {
				if (obj->get_typ() == obj_t::zeiger) {
					return true;
				}
			}
			return false;
		};
		EXPECT_TRUE(has_marker(current));
		EXPECT_TRUE(scene.world->lookup(b)->get_weg(road_wt)->get_flag(obj_t::highlight));
		// The tiles belong to the world and outlive the editor, so the same pointers can show that
		// marker and highlight were taken away again.
		destroy_win(editor);
		EXPECT_FALSE(has_marker(current));
		EXPECT_FALSE(scene.world->lookup(b)->get_weg(road_wt)->get_flag(obj_t::highlight));
		// The switch is global and would otherwise mark the stops of every editor opened later.
		env_t::visualize_schedule = false;
		ASSERT_EQ(cnv->get_schedule()->get_count(), 2);
		EXPECT_EQ(cnv->get_schedule()->get_entry(1).minimum_loading, 50);
		EXPECT_TRUE(cnv->get_schedule()->is_editing_finished());
		cnv->destroy();
	});
}

TEST_F(DepotWindow, ScheduleEditorWaitsForTimeAndSpacesAllStopsAlike)
{
	run_isolated([] {
		depot_scene_t scene;
		scene.world->get_settings().spacing_shift_divisor = 100;
		// The schedule is handed to the convoy below; the pointer is kept because its address is
		// also the key of the editor window.
		auto *schedule = new truck_schedule_t();
		for (const halthandle_t &h : scene.stops) {
			schedule->append(scene.world->lookup(h->get_basis_pos3d()));
		}
		auto *cnv = new convoi_t(scene.player);
		cnv->add_vehikel(vehicle_builder_t::build(
		    scene.depot->get_pos(), scene.player, nullptr, vehicle_builder_t::get_info("city_bus")));
		cnv->set_schedule(schedule);
		cnv->open_schedule_window(true);
		auto *editor = dynamic_cast<schedule_gui_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(schedule)));
		ASSERT_NE(editor, nullptr);
		schedule_t *work = editor->get_schedule();
		// Selects row 0, so the settings changed from here on apply to the first stop.
		editor->action_triggered(&editor->stats, value_t(sint64(0)));
		EXPECT_FALSE(editor->bt_wait_for_time.is_visible()) << "advanced settings start hidden";
		editor->action_triggered(&editor->bt_extend, value_t());
		EXPECT_TRUE(editor->bt_wait_for_time.is_visible());
		EXPECT_FALSE(editor->bt_try_coupling.is_visible()) << "no coupling on roads";
		EXPECT_STREQ(editor->get_spacing_info(), "off");
		EXPECT_TRUE(editor->numimp_load.is_focusable());

		editor->action_triggered(&editor->bt_wait_for_time, value_t());
		EXPECT_TRUE(work->get_entry(0).is_flag_set(schedule_entry_t::WAIT_FOR_TIME));
		// Spacing is set on the selected stop alone as long as the stops do not share their
		// departure time: entry 0 becomes 3 and entry 1 keeps its 1.
		editor->action_triggered(&editor->numimp_spacing, value_t(sint64(3)));
		EXPECT_EQ(work->get_entry(0).spacing, 3);
		EXPECT_EQ(work->get_entry(1).spacing, 1) << "one stop only without the same departure time";
		// The shown 33 matches the divisor of 100 set above divided by the spacing of 3, with the
		// remainder dropped.
		EXPECT_STREQ(editor->get_spacing_info(), "33");
		EXPECT_FALSE(editor->numimp_load.is_focusable()) << "no full load while waiting for time";

		// From now on a change of the shift reaches every stop: the 7 entered for the selected
		// entry 0 must turn up in entry 1 as well.
		editor->action_triggered(&editor->bt_same_spacing, value_t());
		EXPECT_TRUE(work->has_flag(schedule_t::SAME_DEPARTURE_TIME));
		editor->action_triggered(&editor->numimp_spacing_shift, value_t(sint64(7)));
		EXPECT_EQ(work->get_entry(0).spacing_shift, 7);
		EXPECT_EQ(work->get_entry(1).spacing_shift, 7);
		destroy_win(editor);
		EXPECT_EQ(cnv->get_schedule()->get_entry(1).spacing_shift, 7);
		cnv->destroy();
	});
}

TEST_F(DepotWindow, TheConvoyKeepsItsWindowCurrentAndClosesItWhenItGoes)
{
	run_isolated([] {
		depot_scene_t scene;
		auto *cnv = new convoi_t(scene.player);
		cnv->add_vehikel(new road_vehicle_t(
		    scene.surface(6, 8)->get_pos(), vehicle_builder_t::get_info("city_bus"), scene.player, nullptr));
		// The bus was put straight on the road, so it is set driving by hand. That makes it a
		// convoy with a window of its own, unlike the ones in the depot further down.
		cnv->set_state(convoi_t::DRIVING);
		cnv->open_info_window();
		// The id is read while the convoy exists; once it is destroyed its handle can no longer be
		// asked for the key.
		const ptrdiff_t magic = magic_convoi_info + cnv->self_handle().get_id();
		auto *win = dynamic_cast<convoi_info_t *>(win_get_magic(magic));
		ASSERT_NE(win, nullptr);
		cnv->set_name("Express");
		EXPECT_STREQ(win->input.get_text(), "Express");
		cnv->destroy();
		EXPECT_EQ(win_get_magic(magic), nullptr);

		// A convoy standing in its depot opens the depot window with itself selected.
		scene.depot->call_depot_tool('a', convoihandle_t(), "city_bus");
		scene.depot->call_depot_tool('a', convoihandle_t(), "city_bus");
		// Two convoys make the selection a real choice: a window that ignored which convoy was
		// asked for could still show the right one if there were only one.
		ASSERT_EQ(scene.depot->get_convoy_list().get_count(), 2u);
		const convoihandle_t first = scene.depot->get_convoy_list().front();
		first->open_info_window();
		depot_frame_t *depot_win = scene.window();
		ASSERT_NE(depot_win, nullptr);
		EXPECT_EQ(depot_win->get_convoy(), first);
	});
}

TEST_F(DepotWindow, SavedWindowsComeBackWithTheirState)
{
	run_isolated([this] {
		depot_scene_t scene;
		scene.depot->call_depot_tool('a', convoihandle_t(), "city_bus");
		const convoihandle_t in_depot = scene.depot->get_convoy_list().front();
		auto *cnv = new convoi_t(scene.player);
		cnv->add_vehikel(new road_vehicle_t(
		    scene.surface(6, 8)->get_pos(), vehicle_builder_t::get_info("city_bus"), scene.player, nullptr));
		auto *s = new truck_schedule_t();
		// The convoy starts with one stop. The second is added to the editor's working copy below,
		// so a count of 2 can only come from the edit.
		s->append(scene.surface(8, 8));
		cnv->set_schedule(s);
		cnv->set_state(convoi_t::DRIVING);

		scene.depot->show_info();
		depot_frame_t *win = scene.window();
		ASSERT_NE(win, nullptr);
		// One click moves the action from append to insert, a value that differs from a new
		// window's and so shows whether it was restored.
		scene.click(win, &win->bt_action);
		win->activate_convoi(in_depot);
		cnv->open_info_window();
		cnv->open_schedule_window(true);
		auto *editor = dynamic_cast<schedule_gui_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(s)));
		ASSERT_NE(editor, nullptr);
		tool_schedule_insert_aux(
		    scene.world.get(), scene.player, scene.stops[1]->get_basis_pos3d(), editor->get_schedule(), true);

		const std::string path = folder.path("windows.xml");
		{
			// The writer lives in a block of its own and is closed and gone before the same path
			// is opened for reading. A null from close means that the file was written without an
			// error.
			loadsave_t file;
			ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::xml, 0, "test/", SAVEGAME_VERSION));
			rdwr_all_win(&file);
			ASSERT_EQ(file.close(), nullptr);
		}
		// Closing the editor sends its schedule; the restored one carries the edited copy again.
		destroy_all_win(true);
		// With no window left open, whatever is found below must have come from the file.
		ASSERT_EQ(win_get_open_count(), 0);
		{
			loadsave_t file;
			ASSERT_TRUE(file.rd_open(path.c_str()));
			rdwr_all_win(&file);
			file.close();
		}
		depot_frame_t *again = scene.window();
		ASSERT_NE(again, nullptr);
		EXPECT_EQ(again->get_click_action(), depot_frame_t::va_insert);
		EXPECT_EQ(again->get_convoy(), in_depot);
		auto *info = dynamic_cast<convoi_info_t *>(win_get_magic(magic_convoi_info + cnv->self_handle().get_id()));
		ASSERT_NE(info, nullptr);
		EXPECT_EQ(info->get_convoy(), cnv->self_handle());
		// The key is taken from the convoy again rather than from s: closing the editor sent its
		// schedule, which may have put another object in place of the one s points to.
		auto *restored =
		    dynamic_cast<schedule_gui_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(cnv->get_schedule())));
		ASSERT_NE(restored, nullptr);
		EXPECT_EQ(restored->get_schedule()->get_count(), 2);
		// The windows are closed while the convoy still exists, since the closing editor sends its
		// schedule to it.
		destroy_all_win(true);
		cnv->destroy();
	});
}

TEST_F(DepotWindow, HoveringAPictureShowsTheVehiclesData)
{
	run_isolated([this] {
		use_game_theme();
		depot_scene_t scene;
		scene.depot->show_info();
		depot_frame_t *win = scene.window();
		ASSERT_NE(win, nullptr);
		display_all_win();
		const auto [list, bus] = scene.entry(win, "city_bus");
		ASSERT_NE(list, nullptr);
		scr_coord at;
		ASSERT_TRUE(find_on_screen(win, list, win_get_pos(win) + win->get_pos(), at));
		// The same point within the list that a click uses: the border of 4 pixels and then 12
		// into the first picture.
		set_mouse(at.x + 4 + 12, at.y + 4 + 12);
		// Moving the mouse changes nothing by itself; the text about the vehicle is brought up to
		// date while the windows are drawn.
		display_all_win();
		const vehicle_desc_t *d = vehicle_builder_t::get_info("city_bus");
		const std::string text = win->get_info_text();
		EXPECT_THAT(text, HasSubstr(translator::translate(d->get_name())));
		// Speed and capacity are taken from the descriptor and not written out, so the check holds
		// when the pak set's values change.
		EXPECT_THAT(text, HasSubstr(std::to_string(d->topspeed) + " km/h"));
		EXPECT_THAT(text, HasSubstr(std::to_string(d->capacity)));
		EXPECT_GE(screenshot(win, "depot_hover"), 1000);
		// The corner of the screen lies off the pictures, and without a picture under the mouse
		// the text has to be empty instead of keeping the last vehicle.
		set_mouse(0, 0);
		display_all_win();
		EXPECT_STREQ(win->get_info_text(), "");
	});
}

TEST_F(DepotWindow, NextAndPreviousStepThroughTheOwnersDepotsAndWrap)
{
	run_isolated([] {
		depot_scene_t scene;
		const building_desc_t *kind = hausbauer_t::get_desc("road_depot");
		auto *second = new strassendepot_t(scene.surface(5, 10)->get_pos(), scene.player, kind->get_tile(0, 0, 0));
		// The depot is put on its tile as a second one of the same company, which gives stepping
		// somewhere to go.
		scene.surface(5, 10)->obj_add(second);
		scene.depot->show_info();
		// Steps as the window's own next and previous buttons do, by an event sent to the window
		// filed under the given depot. That window must be open, so each step starts from the
		// depot which the step before it opened.
		const auto step = [](depot_t *from, choose_code_t code) {
			gui_frame_t *win = win_get_magic(reinterpret_cast<ptrdiff_t>(from));
			EXPECT_NE(win, nullptr);
			event_t ev;
			ev.event_class = EVC_WINDOW_CHOOSE;
			ev.event_code = code;
			win->infowin_event(&ev);
		};
		step(scene.depot, CHOOSE_NEXT);
		EXPECT_EQ(win_get_magic(reinterpret_cast<ptrdiff_t>(scene.depot)), nullptr);
		EXPECT_NE(win_get_magic(reinterpret_cast<ptrdiff_t>(second)), nullptr);
		// Past the last depot it wraps to the first.
		step(second, CHOOSE_NEXT);
		EXPECT_NE(win_get_magic(reinterpret_cast<ptrdiff_t>(scene.depot)), nullptr);
		// Going back from the first depot wraps to the last. The window of the second had to close
		// in the step before for this to show anything.
		step(scene.depot, CHOOSE_PREVIOUS);
		EXPECT_NE(win_get_magic(reinterpret_cast<ptrdiff_t>(second)), nullptr);
	});
}

TEST_F(DepotWindow, GoingHomeFromADepotStopDropsThatStop)
{
	run_isolated([] {
		depot_scene_t scene;
		auto *cnv = new convoi_t(scene.player);
		cnv->add_vehikel(new road_vehicle_t(
		    scene.surface(6, 8)->get_pos(), vehicle_builder_t::get_info("city_bus"), scene.player, nullptr));
		auto *s = new truck_schedule_t();
		s->append(scene.world->lookup(scene.stops[0]->get_basis_pos3d()));
		s->append(scene.world->lookup(scene.depot->get_pos()));
		s->append(scene.world->lookup(scene.stops[1]->get_basis_pos3d()));
		// Entry 1 is the depot, so the convoy is already on its way there when it is told to go
		// home.
		s->set_current_stop(1);
		s->finish_editing();
		cnv->set_schedule(s);
		cnv->set_state(convoi_t::DRIVING);
		cnv->open_info_window();
		auto *win = dynamic_cast<convoi_info_t *>(win_get_magic(magic_convoi_info + cnv->self_handle().get_id()));
		ASSERT_NE(win, nullptr);
		// No route has to be searched for when the current stop is a depot. The stop is dropped,
		// so stop 0, depot, stop 1 becomes stop 0, stop 1, and the second station moves up to
		// entry 1.
		win->action_triggered(&win->bt_go_home, value_t());
		EXPECT_FALSE(convoi_info_t::route_search_in_progress) << "no depot search for a depot stop";
		ASSERT_EQ(cnv->get_schedule()->get_count(), 2);
		EXPECT_EQ(cnv->get_schedule()->get_entry(1).pos, scene.stops[1]->get_basis_pos3d());
		destroy_all_win(true);
		cnv->destroy();
	});
}

TEST_F(DepotWindow, AConvoyWindowClosedBeforeItsDepotSearchRanFreesGoingHomeInTheOthers)
{
	run_isolated([] {
		depot_scene_t scene;
		convoi_t *buses[2];
		// The loop variable is a reference to the array's pointer, so the new convoys end up in
		// the array and can be destroyed at the end.
		for (convoi_t *&cnv : buses) {
			cnv = new convoi_t(scene.player);
			cnv->add_vehikel(new road_vehicle_t(
			    scene.surface(6, 8)->get_pos(), vehicle_builder_t::get_info("city_bus"), scene.player, nullptr));
			auto *s = new truck_schedule_t();
			s->append(scene.world->lookup(scene.stops[0]->get_basis_pos3d()));
			s->append(scene.world->lookup(scene.stops[1]->get_basis_pos3d()));
			s->finish_editing();
			cnv->set_schedule(s);
			cnv->set_state(convoi_t::DRIVING);
		}
		const auto window = [](convoi_t *cnv) {
			cnv->open_info_window();
			return dynamic_cast<convoi_info_t *>(win_get_magic(magic_convoi_info + cnv->self_handle().get_id()));
		};
		// Drawing comes first because that is when the window looks at the shared search flag and
		// sets its button; without it the answer would be that of the last draw.
		const auto go_home_usable = [](convoi_info_t *win) {
			win->draw(win_get_pos(win), win->get_windowsize());
			return win->bt_go_home.is_enabled();
		};
		// On a server the command waits for its sync step, as a client's waits for the server's answer.
		env_t::networkmode = true;
		network_server_port = 13353;
		convoi_info_t *asking = window(buses[0]);
		ASSERT_NE(asking, nullptr);
		asking->action_triggered(&asking->bt_go_home, value_t());
		// Taking the command from the queue keeps it from being carried out, so the search stays
		// unanswered during the checks. The pointer owns it and frees it at the end.
		std::unique_ptr<network_command_t> waiting(network_get_received_command());
		EXPECT_NE(waiting, nullptr) << "the depot search travels as a command";
		convoi_info_t *other = window(buses[1]);
		ASSERT_NE(other, nullptr);
		EXPECT_FALSE(go_home_usable(other)) << "one search at a time";
		// The asking window goes before its search has run, so no result will come to clear the
		// flag that all convoy windows share. Closing has to do it, or no other convoy could be
		// sent home this way.
		destroy_win(asking);
		EXPECT_TRUE(go_home_usable(other)) << "the closed window's search no longer blocks";
		// Empties the queue while network mode is still on. Each command is owned by a temporary
		// and freed at once, and a null ends the loop.
		while (std::unique_ptr<network_command_t>(network_get_received_command())) {
		}
		env_t::networkmode = false;
		network_server_port = 0;
		destroy_all_win(true);
		for (convoi_t *cnv : buses) {
			cnv->destroy();
		}
	});
}

TEST(ScheduleTools, RefuseOtherCompaniesStopsAndDoNothingWithoutASchedule)
{
	run_isolated([] {
		depot_scene_t scene;
		player_t *other = scene.world->get_player(2);
		// A stop of another company and one of the public player stand beside the scene's own, as
		// the tool tells these three owners apart: the first is refused, the other two are
		// accepted.
		const halthandle_t theirs = haltestelle_t::create(other, haltestelle_t::busstop);
		theirs->add_grund(scene.surface(10, 8));
		const halthandle_t pub = haltestelle_t::create(scene.world->get_public_player(), haltestelle_t::busstop);
		pub->add_grund(scene.surface(11, 8));
		truck_schedule_t schedule;
		// One schedule passes through all cases, so the entry counts add up and the order matters:
		// the refused stop leaves 0, the public one makes 1, the company's own makes 2. The last
		// two add nothing, the fourth silently and the fifth with the schedule's own error text.
		const struct {
			koord3d pos;
			const char *result;
			int entries;
		} cases[] = {
		    {theirs->get_basis_pos3d(), "Das Feld gehoert\neinem anderen Spieler\n", 0},
		    {pub->get_basis_pos3d(), nullptr, 1},
		    {scene.stops[0]->get_basis_pos3d(), nullptr, 2},
		    {koord3d(100, 100, 0), nullptr, 2},
		    {scene.surface(2, 2)->get_pos(), schedule.get_error_msg(), 2},
		};
		for (const auto &[pos, result, entries] : cases) {
			const char *got = tool_schedule_insert_aux(scene.world.get(), scene.player, pos, &schedule, true);
			// Null and an empty text count as the same answer here.
			EXPECT_STREQ(got ? got : "", result ? result : "") << pos.get_str();
			EXPECT_EQ(schedule.get_count(), entries) << pos.get_str();
		}
		// Without a schedule to fill there is nothing to do, and even a stop the company may use
		// brings no error text.
		EXPECT_EQ(
		    tool_schedule_insert_aux(scene.world.get(), scene.player, scene.stops[1]->get_basis_pos3d(), nullptr, true),
		    nullptr);
	});
}

TEST_F(DepotWindow, ConvoyWindowShowsStateAndSmoothsTheSpeed)
{
	run_isolated([this] {
		use_game_theme();
		depot_scene_t scene;
		auto *cnv = new convoi_t(scene.player);
		cnv->add_vehikel(new road_vehicle_t(
		    scene.surface(6, 8)->get_pos(), vehicle_builder_t::get_info("city_bus"), scene.player, nullptr));
		auto *s = new truck_schedule_t();
		s->append(scene.surface(8, 8));
		s->append(scene.surface(12, 8));
		s->finish_editing();
		cnv->set_schedule(s);
		cnv->start();
		// The vehicle on the map opens its convoy's window.
		cnv->front()->show_info();
		auto *win = dynamic_cast<convoi_info_t *>(win_get_magic(magic_convoi_info + cnv->self_handle().get_id()));
		ASSERT_NE(win, nullptr);
		// 100 km/h held: the shown speed climbs by halves.
		cnv->set_akt_speed(convoi_t::kmh_to_speed(100));
		std::vector<int> shown;
		// Each update_labels call moves the mean one step, in quarters: 0 becomes (0 + 400) / 2 =
		// 200, shown as 50, then 300 as 75 and 350 as 87.5, rounded up to 88. The following steps
		// are 375, 387, 393, 396 and 398, so the last one, 99.5, already reads 100. A further call
		// between two readings would skip a value.
		for (int frame = 0; frame < 8; frame++) {
			win->update_labels();
			int kmh = 0;
			// Reads the number in front of the unit. If the text does not begin with one, the 0
			// stays and shows up in the list.
			sscanf(win->get_speed_text(), "%d", &kmh);
			shown.push_back(kmh);
		}
		// The mean in quarters of a km/h halves its distance to 400 each frame; a quarter is shown rounded up.
		EXPECT_THAT(shown, ElementsAre(50, 75, 88, 94, 97, 99, 99, 100));
		// "no load" goes out as the convoy command.
		EXPECT_FALSE(cnv->get_no_load());
		win->action_triggered(&win->bt_no_load, value_t());
		EXPECT_TRUE(cnv->get_no_load());
		// The schedule button opens the schedule editor through the convoy command.
		win->action_triggered(&win->bt_schedule, value_t());
		EXPECT_NE(win_get_magic(reinterpret_cast<ptrdiff_t>(cnv->get_schedule())), nullptr);
		// Opening the editor puts the convoy into this state, so it is waiting for its schedule
		// while the window is open.
		EXPECT_EQ(cnv->get_state(), convoi_t::EDIT_SCHEDULE);
		destroy_win(reinterpret_cast<ptrdiff_t>(cnv->get_schedule()));
		// The line button opens the company's line management.
		const ptrdiff_t lines = magic_line_management_t + scene.player->get_player_nr();
		ASSERT_EQ(win_get_magic(lines), nullptr);
		win->action_triggered(&win->bt_line, value_t());
		EXPECT_NE(dynamic_cast<schedule_list_gui_t *>(win_get_magic(lines)), nullptr);
		destroy_win(lines);
		EXPECT_GE(screenshot(win, "convoy_window"), 1000);
		// The details tab: its totals, and "withdraw" as the convoy command.
		convoi_detail_t &details = win->get_details();
		details.update_labels();
		// The blanks around the 1 keep a number such as 10 or 21 from passing as one vehicle.
		EXPECT_THAT(details.count.get_text_pointer(), HasSubstr(" 1 "));
		EXPECT_FALSE(cnv->get_withdraw());
		details.action_triggered(&details.withdraw_button, value_t());
		EXPECT_TRUE(cnv->get_withdraw());
		destroy_all_win(true);
		cnv->destroy();
	});
}

/// A bus whose load the test hands it, as a stop would.
class carrying_bus_t : public road_vehicle_t {
public:
	using road_vehicle_t::road_vehicle_t;
	// Keeps the three things in step that depend on the load: the list of goods, the total amount
	// and the picture, which differs between an empty and a loaded bus. The capacity is not
	// checked and equal goods are not merged, so every call adds an entry of its own.
	void carry(const ware_t &w)
	{
		cargo.append(w);
		total_freight = uint16(total_freight + w.get_amount());
		calc_image();
	}
};

TEST_F(DepotWindow, TheVehicleRowsShowTheLoadAndWhereItGoes)
{
	run_isolated([this] {
		use_game_theme();
		depot_scene_t scene;
		auto *cnv = new convoi_t(scene.player);
		auto *bus = new carrying_bus_t(
		    scene.surface(6, 8)->get_pos(), vehicle_builder_t::get_info("city_bus"), scene.player, nullptr);
		// The convoy takes the bus over, and destroying the convoy later removes it too; the row
		// below may therefore not be drawn after that.
		cnv->add_vehikel(bus);
		const goods_desc_t *passengers = bus->get_desc()->get_freight_type();
		ASSERT_NE(passengers, nullptr);
		gui_vehicleinfo_t row(bus, 50, scene.world.get());
		row.draw(scr_coord(0, 0));
		EXPECT_EQ(std::string(row.get_cargo_text()), std::string("  ") + translator::translate("leer") + "\n");
		EXPECT_EQ(bus->get_loaded_image(), bus->get_desc()->get_image_id(ribi_t::dir_south, nullptr));

		ware_t to_b(passengers);
		to_b.set_amount(12);
		to_b.ziel = scene.stops[1];
		bus->carry(to_b);
		// This load has no destination stop, so its line must carry the routing error in place of
		// a name.
		ware_t lost(passengers);
		lost.set_amount(3);
		bus->carry(lost);
		// The text of the row is made while drawing, so it has to be drawn again to show the new
		// load.
		row.draw(scr_coord(0, 0));
		const std::string unit = translator::translate(passengers->get_mass_unit());
		const std::string name = translator::translate(passengers->get_name());
		// One line for each load in the order they were added: 12 to the second stop and 3 without
		// a destination, each with unit and goods name.
		EXPECT_EQ(std::string(row.get_cargo_text()),
		    "   12" + unit + " " + name + " > " + scene.stops[1]->get_name() + "\n" + "   3" + unit + " " + name +
		        " > " + translator::translate("Error in Routing") + "\n");
		EXPECT_EQ(bus->get_loaded_image(), bus->get_desc()->get_image_id(ribi_t::dir_south, passengers));

		// The vehicle tells what its convoy's window says of it.
		cbuffer_t own, convoy;
		bus->info(own);
		cnv->info(convoy);
		EXPECT_STREQ(own.get_str(), convoy.get_str());
		EXPECT_NE(std::string(own.get_str()).find(translator::translate("Leistung")), std::string::npos);
		cnv->destroy();

		// A vehicle without its convoy has no window to open and says so.
		auto *alone = new road_vehicle_t(
		    scene.surface(7, 8)->get_pos(), vehicle_builder_t::get_info("city_bus"), scene.player, nullptr);
		{
			// The log is captured in a block of its own, so only the warning of this one call is
			// looked at.
			const log_capture_t log(log_t::LEVEL_WARNING);
			alone->show_info();
			EXPECT_THAT(log.text(), HasSubstr("cnv is null, can't open convoi window!"));
		}
		EXPECT_EQ(win_get_open_count(), 0);
		cbuffer_t nothing;
		alone->info(nothing);
		EXPECT_STREQ(nothing.get_str(), "");
		// No convoy took this vehicle over, so the test has to delete it.
		delete alone;
	});
}

TEST_F(DepotWindow, TheFirstScheduleEditorOfANewConvoyGivesItsStopsTheWindowsWidth)
{
	run_isolated([this] {
		use_game_theme();
		depot_scene_t scene;
		schedule_gui_t *editor = scene.bus_in_schedule_editor();
		ASSERT_NE(editor, nullptr);
		fill_screen(0);
		// Lays the window out while the list of stops is still empty, the state in which a wrong
		// width would settle.
		display_all_win();
		// The stops, added by clicks of the schedule tool on the map, come after the window was laid out.
		tool_t *add = tool_t::general_tool[12];
		for (const halthandle_t &stop : scene.stops) {
			EXPECT_EQ(add->work(scene.player, stop->get_basis_pos3d()), nullptr);
		}
		EXPECT_GT(screenshot(editor, "schedule_editor_new_convoy"), 0);
		gui_scrollpane_t &pane = editor->get_scroll();
		// Allows for the frame on both sides and 8 pixels more: a window 300 wide with a frame of
		// 10 needs a pane of at least 272.
		EXPECT_GE(pane.get_size().w, editor->get_windowsize().w - 2 * gui_theme_t::gui_frame_left - 8)
		    << "the stop list is " << pane.get_size().w << " of the window's " << editor->get_windowsize().w;
		// A pane that kept the width of the empty list would be too narrow for the names and would
		// need this bar.
		EXPECT_FALSE(pane.get_horizontal_bar().is_visible()) << "the stops' names fit";
	});
}

TEST_F(DepotWindow, TheNameFilterStandsOnTheFilterRowAndTheSortOrderInTheRightColumn)
{
	run_isolated([this] {
		use_game_theme();
		depot_scene_t scene;
		tool_t::general_tool[0]->work(scene.player, scene.depot->get_pos());
		depot_frame_t *win = scene.window();
		ASSERT_NE(win, nullptr);
		EXPECT_GT(screenshot(win, "depot_filters"), 0);
		const gui_component_t &name = win->get_name_filter();
		// Middles are compared because controls of different height can share a row: one 14 high
		// at y 103 and one 20 high at y 100 both have their middle at 110.
		const auto middle_y = [](const gui_component_t &c) { return c.get_pos().y + c.get_size().h / 2; };
		// The three rows under the purchase lists: the action, then the goods and name filters, then the order.
		EXPECT_EQ(middle_y(name), middle_y(win->goods_filter)) << "the name filter is on the goods filter's row";
		EXPECT_GT(name.get_pos().x, win->goods_filter.get_pos().x + win->goods_filter.get_size().w)
		    << "right of the goods filter";
		// Screen coordinates grow downwards, so a greater y is a lower row.
		EXPECT_GT(middle_y(win->sort_by), middle_y(name)) << "the sort order is on the row below";
		EXPECT_LT(middle_y(win->bt_action), middle_y(name)) << "the action is on the row above";
		EXPECT_EQ(win->sort_by.get_pos().x, name.get_pos().x) << "the sort order stands in the right column";
		EXPECT_EQ(win->bt_action.get_pos().x, name.get_pos().x) << "so does the action";
	});
}

} // namespace
