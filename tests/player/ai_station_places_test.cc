// The station tool in a computer player's name refuses and accepts the same places as for a human player, and
// the computer players find the numbered tools only in their places of the registry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "player/ai_fixture.h"
#include "player/ai_passenger.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "veltool.h"
#include "velworld.h"

namespace {

constexpr sint16 W = 24, H = 14, RAMP_X = 12;
constexpr uint8 HUMAN = 0, COMPUTER = 2;

/// Level land two steps above the sea whose eastern part lies one step higher, a ramp at x = RAMP_X between them, and a
/// passenger player.
struct ramp_world_t {
	ramp_world_t()
	{
		load_pakset_once();
		settings_t sets = env_t::default_settings;
		sets.size_x = W;
		sets.size_y = H;
		sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
		sets.use_timeline = 0;
		world = std::make_unique<karte_t>();
		std::vector<sint8> grid = flat_grid(sets);
		for (sint8 &corner : grid) {
			corner++;
		}
		for (sint16 y = 0; y <= H; y++) {
			for (sint16 x = RAMP_X + 1; x <= W; x++) {
				grid[size_t(x + y * (W + 1))]++;
			}
		}
		world->init(&sets, grid.data());
		world->call_change_player_tool(1, COMPUTER, 3, false);
		world->get_player(COMPUTER)->set_active(false);
	}

	/// A straight road of the owner along row y from x0 to x1, over the ramp where it crosses it.
	void road(sint16 y, sint16 x0, sint16 x1, player_t *owner) const
	{
		way_builder_t builder(owner);
		builder.init_builder(way_builder_t::strasse, way_builder_t::get_desc("road"));
		builder.calc_straight_route(
		    world->lookup_kartenboden(koord(x0, y))->get_pos(), world->lookup_kartenboden(koord(x1, y))->get_pos());
		ASSERT_GE(builder.get_count(), 2u) << "row " << y;
		builder.build();
	}

	std::unique_ptr<karte_t> world;
};

enum class place_t { flat_road, ramp_road, levelled_road, foreign_road, open_land };

/// The ground of the case in its own row, the tile where the stop is asked for.
koord prepare(const ramp_world_t &f, place_t place, player_t *builder, player_t *other)
{
	const sint16 y = sint16(2 + 2 * int(place));
	switch (place) {
	case place_t::flat_road:
		f.road(y, 6, 10, builder);
		return koord(8, y);
	case place_t::ramp_road:
		f.road(y, RAMP_X - 2, RAMP_X + 2, builder);
		return koord(RAMP_X, y);
	case place_t::levelled_road: {
		// As the computer players level a stop place: the ramp tile brought down to the low land.
		const sint8 low = f.world->lookup_kartenboden(koord(RAMP_X - 1, y))->get_hoehe();
		EXPECT_TRUE(ai_t::level_tile(builder, koord(RAMP_X, y), low));
		EXPECT_FALSE(f.world->lookup_kartenboden(koord(RAMP_X, y))->is_water()) << "levelled land stays land";
		f.road(y, RAMP_X - 3, RAMP_X, builder);
		return koord(RAMP_X, y);
	}
	case place_t::foreign_road:
		f.road(y, 6, 10, other);
		return koord(8, y);
	case place_t::open_land:
		return koord(8, y);
	}
	return koord::invalid;
}

TEST(StationToolPlaces, AComputerPlayerGetsTheAnswersOfAHumanPlayer)
{
	// The place, and whether a bus stop may stand there.
	const std::vector<std::tuple<place_t, const char *, bool>> cases = {
	    {place_t::flat_road, "flat own road", true},
	    {place_t::ramp_road, "own road on a slope", false},
	    {place_t::levelled_road, "own road on levelled ground", true},
	    {place_t::foreign_road, "another company's road", false},
	    {place_t::open_land, "open land", false},
	};
	for (const bool computer : {false, true}) {
		run_isolated([&cases, computer] {
			ramp_world_t f;
			player_t *human = f.world->get_player(HUMAN);
			auto *ai = static_cast<ai_passenger_t *>(f.world->get_player(COMPUTER));
			player_t *actor = computer ? static_cast<player_t *>(ai) : human;
			player_t *other = computer ? human : static_cast<player_t *>(ai);
			for (const auto &[place, what, accepted] : cases) {
				const koord at = prepare(f, place, actor, other);
				bool built;
				if (computer) {
					built = ai->call_general_tool(19, at, "bus_stop");
				}
				else {
					// As the toolbar works it: the registry's station tool with the building as its parameter.
					tool_t *tool = tool_t::general_tool[19];
					tool->default_param = "bus_stop";
					bool suspended = false;
					built = f.world->call_work(tool, human, f.world->lookup_kartenboden(at)->get_pos(), suspended) ==
					    nullptr;
					tool->default_param = nullptr;
				}
				const halthandle_t halt = haltestelle_t::get_halt(f.world->lookup_kartenboden(at)->get_pos(), actor);
				EXPECT_EQ(built, accepted) << what << (computer ? " (computer)" : " (human)");
				EXPECT_EQ(halt.is_bound() && halt->get_owner() == actor, accepted) << what;
			}
		});
	}
}

TEST(StationToolPlaces, ARegistryWithoutTheNumberedToolsIsRefusedRatherThanWorkedWithAnotherTool)
{
	run_isolated([] {
		ramp_world_t f;
		auto *ai = static_cast<ai_passenger_t *>(f.world->get_player(COMPUTER));
		f.road(2, 6, 10, ai);
		// Loading a pak set appends its building tools; before the menu is set up, index 19 holds one of them.
		vector_tpl<tool_t *> &tools = tool_t::general_tool;
		tool_t *station = tools[19];
		tool_t *tunnel = tools[16];
		const char *tunnel_param = tunnel->default_param;
		tools[19] = tunnel;
		EXPECT_EQ(ai_t::general_tool(19), nullptr);
		EXPECT_FALSE(ai->call_general_tool(19, koord(8, 2), "bus_stop"));
		EXPECT_FALSE(ai->get_halt(koord(8, 2)).is_bound());
		EXPECT_EQ(tunnel->default_param, tunnel_param) << "the other tool keeps its parameter";
		tools[19] = station;
		EXPECT_EQ(ai_t::general_tool(19), station);
		EXPECT_TRUE(ai->call_general_tool(19, koord(8, 2), "bus_stop"));
	});
}

} // namespace
