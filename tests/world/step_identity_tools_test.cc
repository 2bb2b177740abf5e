// Tools used on a running world of the default pak set, and the saved copy of it that a joining network client
// plays: both step alike afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "descriptor/way_desc.h"
#include "fuzz/fuzz_harness.h"
#include "fuzz/fuzz_pakset.h"
#include "gui/velwin.h"
#include "obj/wayobj.h"
#include "player/velplayer.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "utils/velrandom.h"
#include "vehicle/velvehicle.h"
#include "velconvoi.h"
#include "veldepot.h"
#include "veltool.h"
#include "veltool_remover.h"
#include "veltool_station.h"
#include "velworld.h"
#include "world/step_identity.h"

using namespace step_identity;

namespace {

const std::string FOLDER = VELU_PROGRAM_DIR "../step_identity_tools/";

/// The world's company in the slot, whose tools these are.
player_t *company(karte_t &world, uint8 slot)
{
	player_t *player = world.get_player(slot);
	EXPECT_NE(player, nullptr) << slot;
	return player;
}

/// Clicks the two corners with the tool and the modifier keys held, as the player drags a rectangle with Ctrl; the
/// tool's answer to the second click.
std::string area(karte_t &world, tool_t &tool, player_t *player, koord from, koord to, uint8 keys)
{
	tool.init(player);
	std::string answer;
	for (const koord k : {from, to}) {
		tool.flags = keys;
		bool suspended = false;
		const char *error = world.call_work(&tool, player, world.lookup_kartenboden(k)->get_pos(), suspended);
		answer = error ? error : "";
	}
	tool.exit(player);
	return answer;
}

/// The row of the map's tram track, which its freight company runs with an overhead line.
sint16 tram_row(const karte_t &world)
{
	for (sint16 y = 0; y < world.get_size().y; y++) {
		const grund_t *gr = world.lookup_kartenboden(koord(6, y));
		if (const weg_t *way = gr ? gr->get_weg(track_wt) : nullptr; way && way->get_desc()->get_styp() == type_tram) {
			return y;
		}
	}
	ADD_FAILURE() << "no tram track";
	return 0;
}

constexpr uint8 SHIFT_CTRL = tool_t::WFL_SHIFT | tool_t::WFL_CTRL;

/// Plays the steps from a random state of its own, then turns the map as often as asked and removes everything of
/// the first company in the rows (of the turned map) from y0 to y1.
void turn_and_clear_rows(karte_t &world, uint32 steps, int turns, sint16 y0, sint16 y1)
{
	setvelrand(3, KEEP_SEED);
	play_steps(world, steps, frames_of(world));
	const std::unique_ptr<tool_t> rotate(create_tool(tool_t::SIMPLE_TOOL | 16));
	for (int turn = 0; turn < turns; turn++) {
		world.set_tool(rotate.get(), company(world, 0));
	}
	tool_remover_t remover;
	area(world, remover, company(world, 0), koord(0, y0), koord(world.get_size_max().x, y1), SHIFT_CTRL);
}

} // namespace

// After each tool use the saved game holds what the running world holds, and the loaded copy steps on from the same
// random state as the running world does, for 400 steps.
ISOLATED_TEST(StepIdentity, AfterEachToolUseTheLoadedCopyStepsAsTheRunningWorld)
{
	const struct {
		const char *name;
		std::function<void(karte_t &)> use;
	} cases[] = {
	    {"nothing", [](karte_t &) {}},
	    {"step_year",
	        [](karte_t &world) {
		        const sint32 month = world.get_current_month();
		        const std::unique_ptr<tool_t> step_year(create_tool(tool_t::SIMPLE_TOOL | 6));
		        world.set_tool(step_year.get(), company(world, 0));
		        EXPECT_EQ(world.get_current_month(), month + 12);
	        }},
	    {"tram_area_removal",
	        [](karte_t &world) {
		        const sint16 y = tram_row(world);
		        tool_remover_t remover;
		        area(world, remover, company(world, 3), koord(1, y), koord(12, y), SHIFT_CTRL);
		        // The track stays where the tram stands and its depot is.
		        bool track_without_wire = false;
		        for (sint16 x = 1; x <= 12; x++) {
			        const grund_t *gr = world.lookup_kartenboden(koord(x, y));
			        if (const weg_t *track = gr->get_weg(track_wt); track && !gr->suche_obj(obj_t::wayobj)) {
				        track_without_wire = true;
				        EXPECT_FALSE(track->has_wayobj()) << gr->get_pos().get_str();
			        }
		        }
		        EXPECT_TRUE(track_without_wire);
	        }},
	    // The tram heads for a waypoint of its schedule, which the company's stops along the track make a stop.
	    {"tram_stop_area",
	        [](karte_t &world) {
		        const sint16 y = tram_row(world);
		        tool_build_station_t stops;
		        stops.default_param = "tram_stop";
		        area(world, stops, company(world, 3), koord(1, y), koord(12, y), SHIFT_CTRL);
	        }},
	    // The train waits to leave its depot, its wagons still inside, off the map: they turn with the map, and the
	    // depot stays while they are in it.
	    {"rotations_and_area_removal",
	        [](karte_t &world) {
		        const std::unique_ptr<tool_t> rotate(create_tool(tool_t::SIMPLE_TOOL | 16));
		        for (int turn = 0; turn < 3; turn++) {
			        world.set_tool(rotate.get(), company(world, 0));
		        }
		        tool_remover_t remover;
		        area(world, remover, company(world, 0), koord(0, 0), world.get_size_max(), SHIFT_CTRL);
		        uint32 waiting = 0;
		        for (const convoihandle_t &cnv : world.convoys()) {
			        if (cnv->get_vehicle_count() > 1 && cnv->get_vehikel(1)->get_flag(obj_t::not_on_map)) {
				        waiting++;
				        const grund_t *gr = world.lookup(cnv->front()->get_pos());
				        EXPECT_TRUE(gr && gr->get_depot()) << cnv->get_name();
			        }
		        }
		        EXPECT_GT(waiting, 0u);
	        }},
	    // The runway ahead of a taxiing aircraft goes: it keeps the square it enters next, which has no way now.
	    {"runway_ahead_removed", [](karte_t &world) { turn_and_clear_rows(world, 50, 1, 9, 11); }},
	    // A convoy without a route keeps the direction it came from, turned with the map.
	    {"turns_and_airport_removal", [](karte_t &world) { turn_and_clear_rows(world, 100, 3, 8, 15); }},
	    // The removed stations leave their convoys' freight to be checked in later steps: a check that drops no
	    // cargo leaves a driving ship's acceleration as it was.
	    {"turn_and_whole_map_removal",
	        [](karte_t &world) { turn_and_clear_rows(world, 200, 1, 0, world.get_size_max().y); }},
	};
	uint32 seed = 7;
	for (const auto &[name, use] : cases) {
		SCOPED_TRACE(name);
		std::unique_ptr<karte_t> world = fuzz_new_pakset_world();
		win_set_world(world.get());
		// Its map without the scenario, whose script a saved game does not find.
		ASSERT_TRUE(world->load((fuzz_folder() + "pakset_world.sve").c_str())) << world->get_load_error();
		use(*world);
		expect_steps_as_saved(world, FOLDER, name, 400, seed++);
		destroy_all_win(true);
		win_set_world(nullptr);
	}
}
