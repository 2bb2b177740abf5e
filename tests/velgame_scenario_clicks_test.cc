// The game in its window with a scenario whose answers remove what the player's click is about: the remover's click
// on the map whose check removes the player's company, and a depot's start button whose check destroys the convoy.
// The change is made once the check has returned, and the game runs on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "display/viewport.h"
#include "fuzz/fuzz_pakset.h"
#include "support/game_window.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "velversion.h"
#include "velworld.h"

namespace {

constexpr scr_size SCREEN = {704, 560};
// The views saved. The ground lies below the view's height: the tile of the view stands half a tile below the
// screen's middle, and the middle shows the tile north-west of it.
/// The player's road depot, with its line's bus route beside it.
const koord3d ROAD_DEPOT_VIEW = {1, 1, -1};
/// Grass with nothing on it, at (18,5) and around.
const koord3d GRASS_VIEW = {19, 6, -1};

// Places in the road depot's window.
constexpr scr_coord BUS = {20, 275};
constexpr scr_coord SERVES_LINE = {290, 54};
constexpr scr_coord FIRST_LINE = {120, 126};
constexpr scr_coord START = {66, 210};

class ScenarioClicks : public game_window_test_t {
protected:
	ScenarioClicks() : game_window_test_t(SCREEN, VELU_PROGRAM_DIR "../test/scenario_clicks/") {}

	/// The world of every kind of convoy with `script` as its scenario, saved as "clicks" with the view on `shown`.
	void save_world(const std::string &script, koord3d shown) const
	{
		run_isolated([&] {
			karte_t *const world = &fuzz_pakset_world();
			std::filesystem::create_directories(user_folder + "save");
			std::filesystem::create_directories(dir.path("velpak64/scenario/scenario"));
			write_file(dir.path("velpak64/scenario/scenario/scenario.nut"),
			    "function get_map_file() { return \"<attach>\" }\n"
			    "function get_api_version() { return \"*\" }\n"
			    "function start() {}\n"
			    "function resume_game() {}\n" +
			        script);
			world->get_viewport()->change_world_position(shown);
			ASSERT_TRUE(world->save((user_folder + "save/clicks.sve").c_str(), false, SAVEGAME_VERSION, true));
		});
	}

	/// Starts the game on the saved world and closes the load's message and the scenario's window.
	std::unique_ptr<game_process_t> start() const
	{
		auto game = start_game("clicks", {SCREEN.w / 2, SCREEN.h / 2});
		for (const char *title : {"Message", "Scenario"}) {
			const scr_rect window = opened(*game, title);
			EXPECT_GT(window.w, 0) << title;
			if (window.w > 0) {
				click(close_button(window));
			}
		}
		xdotool("mousemove 690 548 sleep 1");
		return game;
	}

	/// The world steps on, asking the scenario as every step does, and the game ends as a player quits it.
	static void runs_on(game_process_t &game)
	{
		const char *const step = "function=is_scenario_completed";
		EXPECT_TRUE(game.wait_for(step, 60, game.count(step) + 20)) << game.output();
		EXPECT_EQ(game.quit(60), 0) << game.output();
	}
};

TEST_F(ScenarioClicks, ARemoverClickWhoseCheckRemovesThePlayersCompanyLiquidatesItAndTheGameRunsOn)
{
	ASSERT_FALSE(server.get_display().empty()) << "no Xvfb";
	save_world("function is_work_allowed_here(pl, tool, pos) { if (pl == 0) world.remove_player(player_x(pl)); "
	           "return null }\n",
	    GRASS_VIEW);
	ASSERT_FALSE(HasFailure());
	const auto game = start();
	ASSERT_FALSE(HasFailure()) << game->output();
	key("r");
	click({SCREEN.w / 2, SCREEN.h / 2});
	EXPECT_TRUE(game->wait_for("function=is_work_allowed_here", 60)) << game->output();
	EXPECT_TRUE(game->wait_for("was liquidated", 60)) << game->output();
	xdotool("mousemove 690 548 sleep 1");
	shot("company_removed");
	runs_on(*game);
}

TEST_F(ScenarioClicks, ADepotsStartWhoseCheckDestroysTheConvoyLeavesTheDepotEmptyAndTheGameRunsOn)
{
	ASSERT_FALSE(server.get_display().empty()) << "no Xvfb";
	save_world("function is_convoy_allowed(pl, cnv, depot) { cnv.destroy(player_x(pl)); return null }\n", ROAD_DEPOT_VIEW);
	ASSERT_FALSE(HasFailure());
	const auto game = start();
	ASSERT_FALSE(HasFailure()) << game->output();
	click({SCREEN.w / 2, SCREEN.h / 2 + 16});
	const scr_rect depot = opened(*game, "Road depot");
	ASSERT_GT(depot.w, 0) << game->output();
	// A new bus on the player's first road line.
	click(depot + BUS);
	click(depot + SERVES_LINE);
	click(depot + FIRST_LINE);
	shot("bus_on_line");
	const int destroyed = game->count("convoi_t::~convoi_t():\tdestroying");
	click(depot + START);
	EXPECT_TRUE(game->wait_for("function=is_convoy_allowed", 60)) << game->output();
	EXPECT_TRUE(game->wait_for("convoi_t::~convoi_t():\tdestroying", 60, destroyed + 1)) << game->output();
	xdotool("mousemove 690 548 sleep 1");
	shot("convoy_destroyed");
	runs_on(*game);
}

} // namespace
