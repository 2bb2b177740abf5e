// A new player's first game, played through the real window with the mouse and keys only: a road between two
// villages, a bus stop in each, a depot, a bus bought there and sent between the stops (chosen by a click on what
// the player sees of them: a roof, a name), two months in fast forward, and the stops, the passengers and the
// income in the game saved on quitting.
#include <gmock/gmock.h>

#include <cstdio>
#include <filesystem>

#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/schedule.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "support/flat_world.h"
#include "support/game_window.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "velcity.h"
#include "velconvoi.h"
#include "velversion.h"
#include "velworld.h"

using namespace testing;

namespace {

constexpr scr_size SCREEN = {704, 560};

/// Where the test clicks, found from the saved world's own view.
struct layout_t {
	scr_coord depot, road_a, road_b;
	/// On the first stop's roof where it hangs over the tile behind, and on the second stop's name above it.
	scr_coord roof_a, name_b;
	sint16 road_dx = 0, road_dy = 0;
	koord stop_a, stop_b;
};

class NewPlayer : public game_window_test_t {
protected:
	NewPlayer() : game_window_test_t(SCREEN, VELU_PROGRAM_DIR "../new_player/") {}

	/// Two villages of a town hall and its road on level land without industry, saved where the game looks for
	/// it, and the screen points of the tiles the player will use, as the loaded view places them.
	layout_t save_world()
	{
		run_isolated([&] {
			load_default_pakset();
			ASSERT_FALSE(HasFailure());
			const way_desc_t *road = way_builder_t::get_desc("city_road");
			ASSERT_NE(road, nullptr);
			settings_t sets = env_t::default_settings;
			sets.size_x = 24;
			sets.size_y = 16;
			sets.city_count = 0;
			sets.factory_count = 0;
			sets.tourist_attractions = 0;
			sets.climate_borders[mediterran_climate] = sets.climate_borders[tropic_climate];
			koord road_a, road_b, depot;
			{
				karte_t world;
				world.init(&sets, flat_grid(sets).data());
				world.set_city_road(road);
				const auto found = [&](koord pos) {
					auto *city = new stadt_t(world.get_public_player(), pos, 1);
					world.add_city(city);
					city->finish_rd();
					return city;
				};
				const stadt_t *a = found(koord(7, 3));
				const stadt_t *b = found(koord(19, 3));
				road_a = a->get_townhall_road();
				road_b = b->get_townhall_road();
				// The depot in line with the road, so that the first village's stop stands on a straight piece: a
				// through stop refuses a curve.
				const koord step(sint16((road_b.x > road_a.x) - (road_b.x < road_a.x)),
				    sint16((road_b.y > road_a.y) - (road_b.y < road_a.y)));
				depot = road_a - step;
				// The map's north corner at the top of the screen, the villages below it: the tile in the middle of
				// a screen of 704 x 560 pixels lies 13 and 3 tiles from the corner.
				world.get_viewport()->change_world_position(koord(13, 3));
				std::filesystem::create_directories(user_folder + "save");
				ASSERT_TRUE(world.save((user_folder + "save/newplayer.sve").c_str(), false, SAVEGAME_VERSION, true));
			}
			// The view as the game has it after loading on a screen of that size.
			karte_t world;
			ASSERT_TRUE(world.load((user_folder + "save/newplayer.sve").c_str()));
			const viewport_t *view = world.get_viewport();
			const auto on_tile = [&](koord k) {
				const scr_coord top = view->get_screen_coord(world.lookup_kartenboden(k)->get_pos());
				return scr_coord(top.x + 32, top.y + 48);
			};
			const scr_coord d = on_tile(depot), ra = on_tile(road_a), rb = on_tile(road_b);
			// A stop's shelter stands on the side of its road and its roof reaches over the tile behind: the one
			// to the west beside an east-west road, to the north beside a north-south one. Its name is drawn above
			// the tile, over the tile north-west of it.
			const scr_coord top_a = view->get_screen_coord(world.lookup_kartenboden(road_a)->get_pos());
			const scr_coord top_b = view->get_screen_coord(world.lookup_kartenboden(road_b)->get_pos());
			const scr_coord roof = road_a.y == depot.y ? scr_coord(11, 29) : scr_coord(53, 29);
			const scr_coord ta(top_a.x + roof.x, top_a.y + roof.y), nb(top_b.x + 32, top_b.y + 2);
			write_file(dir.path("layout.txt"),
			    std::to_string(d.x) + " " + std::to_string(d.y) + " " + std::to_string(ra.x) + " " +
			        std::to_string(ra.y) + " " + std::to_string(rb.x) + " " + std::to_string(rb.y) + " " +
			        std::to_string(road_b.x - road_a.x) + " " + std::to_string(road_b.y - road_a.y) + " " +
			        std::to_string(ta.x) + " " + std::to_string(ta.y) + " " + std::to_string(nb.x) + " " +
			        std::to_string(nb.y) + " " + std::to_string(road_a.x) + " " + std::to_string(road_a.y) + " " +
			        std::to_string(road_b.x) + " " + std::to_string(road_b.y));
		});
		layout_t out;
		int dx = 0, dy = 0, ax = 0, ay = 0, bx = 0, by = 0;
		EXPECT_EQ(sscanf(read_file(dir.path("layout.txt")).c_str(), "%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d",
		              &out.depot.x, &out.depot.y, &out.road_a.x, &out.road_a.y, &out.road_b.x, &out.road_b.y, &dx, &dy,
		              &out.roof_a.x, &out.roof_a.y, &out.name_b.x, &out.name_b.y, &ax, &ay, &bx, &by),
		    16);
		out.road_dx = sint16(dx);
		out.road_dy = sint16(dy);
		out.stop_a = koord(sint16(ax), sint16(ay));
		out.stop_b = koord(sint16(bx), sint16(by));
		return out;
	}
};

TEST_F(NewPlayer, BuildsABusServiceBetweenTwoTownsThatCarriesPassengersAndEarns)
{
	ASSERT_FALSE(server.get_display().empty()) << "no Xvfb";
	const layout_t where = save_world();
	ASSERT_FALSE(HasFailure());
	// The main menu: six dialogs, the query and removal tools, then the road toolbar; clicked in their upper half.
	const scr_coord road_tools = {8 * 32 + 16, 16};
	const auto road_tool = [](int n) { return scr_coord{n * 32 + 16, 32 + 18 + 16}; };

	const auto game_started = start_game("newplayer", where.road_a);
	game_process_t &game = *game_started;
	ASSERT_FALSE(HasFailure());
	shot("1_start");

	// The road: from the depot's tile into the first village, then on to the second.
	const uint32 toolbar_pixel = server.get_pixel(road_tool(0));
	click(road_tools);
	EXPECT_TRUE(wait_for_change(road_tool(0), toolbar_pixel)) << "the road toolbar opens";
	shot("2_road_toolbar");
	click(road_tool(0));
	drag(where.depot, where.road_a, 2);
	drag(where.road_a, where.road_b, 12);
	xdotool("mousemove 600 500 sleep 0.5");
	shot("3_road");

	// A bus stop in each village on the town hall's road, and the depot at the road's dead end.
	// The toolbar holds the four road builders, the five road signs, a gap, then the stop, loading bay and depot.
	const uint32 behind_a = server.get_pixel(where.roof_a), above_b = server.get_pixel(where.name_b);
	click(road_tool(10));
	click(where.road_a);
	click(where.road_b);
	click(road_tool(12));
	click(where.depot);
	xdotool("mousemove 600 500 sleep 0.5");
	shot("4_stops_and_depot");

	// The query tool on the depot opens its window.
	click({6 * 32 + 16, 16});
	click(where.depot);
	xdotool("sleep 1");
	shot("5_depot_window");

	// The depot window opens under the main menu at the left: its bus, then its schedule button, the second of a
	// row of four buttons as wide as the window.
	const scr_rect depot_window = opened(game, "Road depot", 1);
	ASSERT_GT(depot_window.w, 0) << "the depot window opens";
	const auto in_depot = [](const scr_rect &w, int column) {
		return scr_coord{scr_coord_val(w.x + w.w * (2 * column + 1) / 8), scr_coord_val(w.y + 210)};
	};
	click({scr_coord_val(depot_window.x + 20), scr_coord_val(depot_window.y + 273)});
	shot("6_bus_bought");
	click(in_depot(depot_window, 1));
	xdotool("sleep 1");
	shot("7_schedule_editor");

	// Both windows cover the first village: the depot window goes, the editor moves to the top right by its
	// title bar, and the map takes the stops.
	const scr_rect editor = opened(game, "Schedule", 1);
	ASSERT_GT(editor.w, 0) << "the schedule editor opens";
	click(close_button(depot_window));
	const scr_coord_val grip_y = scr_coord_val(editor.y + 9), grip_x = scr_coord_val(editor.x + 150);
	const scr_coord_val moved = scr_coord_val(SCREEN.w - (editor.x + editor.w));
	const scr_rect there = {scr_coord_val(editor.x + moved), editor.y, editor.w, editor.h};
	const uint32 beside = server.get_pixel(close_button(there));
	move_window({grip_x, grip_y}, {scr_coord_val(grip_x + moved), grip_y},
	    [&] { return moved == 0 || server.get_pixel(close_button(there)) != beside; });
	// The player clicks what the stops look like: the first one's roof, where it covers the depot behind it, and
	// the second one's name.
	EXPECT_NE(server.get_pixel(where.roof_a), behind_a) << "the stop's roof is drawn there";
	EXPECT_NE(server.get_pixel(where.name_b), above_b) << "the stop's name is drawn there";
	click(where.roof_a);
	click(where.name_b);
	xdotool("mousemove 600 500 sleep 0.5");
	shot("8_schedule");
	click(close_button(there));

	// The depot window again, and its start button.
	click({6 * 32 + 16, 16});
	click(where.depot);
	const scr_rect again = opened(game, "Road depot", 2);
	ASSERT_GT(again.w, 0) << "the depot window opens again";
	click(in_depot(again, 0));
	xdotool("sleep 1");
	shot("9_started");
	click(close_button(again));

	// Fast forward for two months.
	const int months = game.count("karte_t::new_month()");
	xdotool("mousemove 600 500 sleep 0.3 key f sleep 0.5");
	EXPECT_TRUE(game.wait_for("karte_t::new_month()", 180, months + 2)) << "two months in fast forward";
	shot("10_two_months");

	EXPECT_EQ(game.quit(60), 0) << game.output();
	write_file(shots + "game.log", game.output());

	// What the game saved on quitting: one bus of the player that carried passengers, and their fares booked.
	ASSERT_TRUE(std::filesystem::exists(autosave()));
	run_isolated([&] {
		ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
		ASSERT_TRUE(obj_reader_t::finish_loading());
		karte_t world;
		ASSERT_TRUE(world.load(autosave().c_str()));
		const player_t *player = world.get_player(0);
		sint64 carried = 0;
		int buses = 0;
		for (const convoihandle_t cnv : world.convoys()) {
			if (cnv->get_owner() == player) {
				buses++;
				for (int month = 0; month < 3; month++) {
					carried += cnv->get_financial_history(month, CONVOI_TRANSPORTED_GOODS);
				}
			}
		}
		std::string stops;
		for (const convoihandle_t cnv : world.convoys()) {
			if (cnv->get_owner() == player) {
				for (const schedule_entry_t &entry : cnv->get_schedule()->get_entries()) {
					stops += std::to_string(entry.pos.x) + "," + std::to_string(entry.pos.y) + ";";
				}
			}
		}
		write_file(dir.path("stops.txt"), stops);
		const finance_t *finance = player->get_finance();
		sint64 income = 0;
		for (int month = 0; month < 3; month++) {
			income += finance->get_history_veh_month(TT_ROAD, month, ATV_REVENUE_PASSENGER);
		}
		write_file(dir.path("result.txt"),
		    std::to_string(buses) + " " + std::to_string(carried) + " " + std::to_string(income));
	});
	long long buses = 0, carried = 0, income = 0;
	const std::string numbers = read_file(dir.path("result.txt"));
	ASSERT_EQ(sscanf(numbers.c_str(), "%lld %lld %lld", &buses, &carried, &income), 3) << numbers;
	EXPECT_EQ(read_file(dir.path("stops.txt")),
	    std::to_string(where.stop_a.x) + "," + std::to_string(where.stop_a.y) + ";" + std::to_string(where.stop_b.x) +
	        "," + std::to_string(where.stop_b.y) + ";")
	    << "the schedule calls at the two stops";
	EXPECT_EQ(buses, 1) << numbers;
	EXPECT_GT(carried, 0) << "passengers rode the bus: " << numbers;
	EXPECT_GT(income, 0) << "their fares were booked: " << numbers;
}

} // namespace
