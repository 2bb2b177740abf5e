/*
 * Builds a small coast and checks which climate each tile gets from its height, how climates blend
 * at the corners of neighbouring tiles, and when a scenario forbids changing the land. Every test
 * starts from the same height grid. Climates are computed first and transitions after them,
 * because a tile's transition depends on the climates around it. The scenario tests put rules
 * straight into a scenario object and then ask either the world's terraforming or the scenario
 * itself.
 */
#include <gmock/gmock.h>

#include <functional>

#include "boden/grund.h"
#include "dataobj/scenario.h"
#include "descriptor/ground_desc.h"
#include "player/velplayer.h"
#include "velplan.h"
#include "world/world_support.h"

using namespace testing;

namespace {

/// A map of 8 x 8 tiles at groundwater + 1 whose two western columns are sea, so the third is a sloped shore at
/// the groundwater height.
class TerraformClimateTest : public world_test_t {
protected:
	TerraformClimateTest() : world_test_t(8, 8) { make_coast(); }
	// The setting belongs to all worlds, and make_coast switches it off, so it is switched on
	// again for other tests.
	~TerraformClimateTest() override { ground_desc_t::double_grounds = true; }

	// Replaces the fixture's world, so pointers into the former one are no longer valid. The
	// change is applied before the world is initialised from the settings.
	void make_coast(const std::function<void(settings_t &)> &change = {})
	{
		ground_desc_t::double_grounds = false;
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 8;
		if (change) {
			change(sets);
		}
		// Heights belong to corners, so 8 tiles need 9 values a row. Tile column 2 lies between
		// corner columns 2 and 3, at groundwater and one above it, which makes it the slope.
		std::vector<sint8> heights(9 * 9);
		for (int y = 0; y <= 8; y++) {
			for (int x = 0; x <= 8; x++) {
				heights[x + y * 9] = sint8(x <= 2 ? sets.groundwater : sets.groundwater + 1);
			}
		}
		world = std::make_unique<karte_t>();
		world->init(&sets, heights.data());
	}

	// Transitions wait until every tile has its climate; computed along the way they would compare
	// with neighbours not yet done.
	void calc_all_climates()
	{
		for (sint16 y = 0; y < 8; y++) {
			for (sint16 x = 0; x < 8; x++) {
				world->calc_climate(koord(x, y), false);
			}
		}
		world->world_xy_loop(&karte_t::recalc_transitions_loop, 0);
	}

	// The low three bits hold the climate, 8 marks a transition, and the upper four bits name the
	// corners it touches: 0x10 south-west, 0x20 south-east, 0x40 north-east and 0x80 north-west.
	uint8 data(sint16 x, sint16 y) const { return world->access(koord(x, y))->get_climate_data(); }
	climate climate_of(sint16 x, sint16 y) const { return world->access(koord(x, y))->get_climate(); }
};

TEST_F(TerraformClimateTest, HeightsGiveTheClimateOfTheirBand)
{
	// Borders desert -3, tropic -2, mediterran 3, temperate 6, tundra 8, rocky 10, arctic 10; groundwater -2.
	ASSERT_EQ(world->get_groundwater(), -2);
	// Sets the height of this one ground without adapting its neighbours, so the tests put it back
	// to -1 afterwards. The tile is looked up anew each time and thus works after make_coast has
	// replaced the world.
	const auto at_height = [&](sint8 h) {
		surface(5, 5)->set_hoehe(h);
		world->calc_climate(koord(5, 5), false);
		return climate_of(5, 5);
	};
	// A border is the last height of its climate: 3 is still mediterran and 4 is temperate. Above
	// the arctic border everything is arctic.
	const std::vector<std::pair<sint8, climate>> bands = {{-1, mediterran_climate}, {3, mediterran_climate},
	    {4, temperate_climate}, {6, temperate_climate}, {7, tundra_climate}, {8, tundra_climate}, {9, rocky_climate},
	    {10, rocky_climate}, {11, arctic_climate}, {125, arctic_climate}, {126, arctic_climate}};
	for (const auto &[h, cl] : bands) {
		EXPECT_EQ(at_height(h), cl) << int(h);
	}
	surface(5, 5)->set_hoehe(-1);

	// A border above the arctic one takes its climate out.
	make_coast([](settings_t &s) { s.climate_borders[tundra_climate] = 12; });
	// Tundra's border of 12 lies above the arctic 10, so height 7 falls to the next band, rocky.
	// Height 11 stays arctic although it is below 12.
	EXPECT_EQ(at_height(7), rocky_climate);
	EXPECT_EQ(at_height(11), arctic_climate);
	surface(5, 5)->set_hoehe(-1);
}

TEST_F(TerraformClimateTest, ShoresAreBeachesAndClimatesMeetAtMatchingCorners)
{
	calc_all_climates();
	EXPECT_EQ(climate_of(1, 4), water_climate);
	EXPECT_EQ(data(1, 4), 0);
	EXPECT_EQ(climate_of(2, 4), desert_climate) << "land at the groundwater height by the sea";
	EXPECT_EQ(climate_of(3, 4), mediterran_climate) << "table entry 1";
	// The shore: water at its western corners, the higher climate at its eastern ones.
	EXPECT_EQ(data(2, 4), 0xF0 | 8 | desert_climate);
	// Inland every neighbour has the same or a lower climate: no transition.
	EXPECT_EQ(data(3, 4), mediterran_climate);
	EXPECT_EQ(data(6, 6), mediterran_climate);
}

TEST_F(TerraformClimateTest, SettingAClimateRecomputesTheNeighboursTransitionsOnlyWhenAsked)
{
	calc_all_climates();
	// Without the recomputation the neighbours' data stay as they were, even though the tile next
	// to them has changed.
	world->set_climate(koord(4, 4), tundra_climate, false);
	EXPECT_EQ(data(3, 4), mediterran_climate) << "transitions kept";
	world->set_climate(koord(4, 4), tundra_climate, true);
	// The western neighbour meets the higher climate at its eastern corners, the north-western one at its south-east.
	EXPECT_EQ(data(3, 4), 0x60 | 8 | mediterran_climate);
	EXPECT_EQ(data(3, 3), 0x20 | 8 | mediterran_climate);
	EXPECT_EQ(data(4, 4), tundra_climate) << "no higher climate around it";
}

TEST_F(TerraformClimateTest, RaisedAndLoweredLandTakesTheClimateOfItsHeight)
{
	player_t *player = world->get_player(0);
	ASSERT_TRUE(world->flatten_tile(player, koord(5, 5), 4));
	EXPECT_EQ(surface(5, 5)->get_hoehe(), 4);
	EXPECT_EQ(climate_of(5, 5), temperate_climate);
	EXPECT_EQ(climate_of(5, 4), mediterran_climate) << "its height is 3";
	EXPECT_EQ(data(5, 4) & 0xF0, 0x30) << "the higher climate reaches over its southern corners";
	ASSERT_TRUE(world->flatten_tile(player, koord(5, 5), -1));
	// The tile is back at the height of the plain, so the corner bits that the hill gave its
	// neighbours must vanish too.
	EXPECT_EQ(climate_of(5, 5), mediterran_climate);
	// Lowering recomputes the eight neighbours too, and their transitions.
	for (const koord d : koord::neighbours) {
		const koord k = koord(5, 5) + d;
		EXPECT_EQ(world->access(k)->get_climate_data(), mediterran_climate) << k.x << "," << k.y;
	}
}

/// A scripted scenario whose answers come from its rules alone.
class scripted_rules_scenario_t : public scenario_t {
public:
	explicit scripted_rules_scenario_t(karte_t *world, uint16 kind = SCRIPTED) : scenario_t(world) { what_scenario = kind; }

	// A rule is taken away by the same call with forbid false. The text plays no part in finding
	// it, so it may be null then.
	void forbid_area(uint8 player_nr, uint16 tool, koord nw, koord se, const char *text, bool forbid = true)
	{
		forbidden_t rule;
		rule.type = forbidden_t::AREA_RULE;
		rule.player_nr = player_nr;
		rule.toolnr = tool;
		rule.pos_nw = nw;
		rule.pos_se = se;
		rule.error = text ? text : "";
		intern_forbid(rule, forbid);
	}
};

TEST_F(TerraformClimateTest, TheScenarioDecidesWhereLandMayBeRaisedOrLowered)
{
	constexpr uint16 RAISE = 4098, LOWER = 4099;
	player_t *player = world->get_player(0);
	auto *scenario = new scripted_rules_scenario_t(world.get());
	world->set_scenario(scenario);
	// Player number 15 stands for every company, while the next rule names a company other than
	// the one that digs.
	scenario->forbid_area(15, RAISE, koord(5, 5), koord(5, 5), "No digging in the park");
	scenario->forbid_area(player->get_player_nr() + 1, RAISE, koord(0, 0), koord(7, 7), "Not yours");
	scenario->forbid_area(15, LOWER, koord(0, 0), koord(7, 7), "");

	const sint8 h = world->get_grid_hgt(koord(5, 5));
	const char *err = nullptr;
	EXPECT_EQ(world->grid_raise(player, koord(5, 5), err), 0);
	EXPECT_STREQ(err, "No digging in the park");
	EXPECT_EQ(world->get_grid_hgt(koord(5, 5)), h) << "nothing changed";
	// The refusal before left its text in err, so this also shows that a successful call resets it
	// to null.
	EXPECT_EQ(world->grid_raise(player, koord(7, 3), err), 1) << "outside the park, and the other rule is another's";
	EXPECT_EQ(err, nullptr);
	EXPECT_EQ(world->grid_lower(player, koord(4, 6), err), 0);
	// A refusal without a message gives an empty text, not null, so the result of 0 tells that
	// nothing was done.
	EXPECT_STREQ(err, "") << "a rule without text refuses silently";
	// Flattening to 3 would raise the corner at 5,5, which the first rule forbids.
	EXPECT_FALSE(world->can_flatten_tile(player, koord(5, 5), 3));

	// Allowing takes the rule away; a free game has no rules to ask.
	scenario->forbid_area(15, RAISE, koord(5, 5), koord(5, 5), nullptr, false);
	EXPECT_EQ(world->grid_raise(player, koord(5, 5), err), 1);
	auto *free_game = new scripted_rules_scenario_t(world.get(), 0);
	world->set_scenario(free_game);
	free_game->forbid_area(15, LOWER, koord(0, 0), koord(7, 7), "");
	EXPECT_GE(world->grid_lower(player, koord(4, 6), err), 1);
}

// A rule without a way type holds for all of them. Forbidding it twice must not need allowing
// twice.
TEST_F(TerraformClimateTest, ScenarioRulesAreKeptOncePerKeyAndArea)
{
	scripted_rules_scenario_t scenario(world.get());
	scenario_t::forbidden_t tool;
	tool.player_nr = 15;
	tool.toolnr = 4098;
	EXPECT_TRUE(scenario.is_tool_allowed(nullptr, 4098, 0));
	scenario.intern_forbid(tool, true);
	scenario.intern_forbid(tool, true);
	EXPECT_FALSE(scenario.is_tool_allowed(nullptr, 4098, 0));
	EXPECT_FALSE(scenario.is_tool_allowed(world->get_player(0), 4098, 2)) << "every company, every way type";
	EXPECT_TRUE(scenario.is_tool_allowed(nullptr, 4099, 0));
	scenario.intern_forbid(tool, false);
	EXPECT_TRUE(scenario.is_tool_allowed(nullptr, 4098, 0)) << "forbidding twice kept one rule";

	tool.player_nr = 0;
	tool.waytype = 2;
	scenario.intern_forbid(tool, true);
	EXPECT_FALSE(scenario.is_tool_allowed(world->get_player(0), 4098, 2));
	EXPECT_TRUE(scenario.is_tool_allowed(world->get_player(0), 4098, 1));
	EXPECT_TRUE(scenario.is_tool_allowed(nullptr, 4098, 2)) << "no company checks only every company's rules";

	// Two areas of one key both stay; allowing one by its exact cube leaves the other.
	scenario.forbid_area(15, 4099, koord(5, 8), koord(10, 20), "a");
	scenario.forbid_area(15, 4099, koord(0, 0), koord(1, 1), "b");
	// The corners of an area belong to it, as 1,1 shows, and a rule without heights of its own
	// holds at -3 as well as at 3. A null answer means that the work is allowed.
	EXPECT_STREQ(scenario.is_work_allowed_here(nullptr, 4099, 0, koord3d(7, 9, 3)), "a");
	EXPECT_STREQ(scenario.is_work_allowed_here(nullptr, 4099, 0, koord3d(1, 1, -3)), "b");
	scenario.forbid_area(15, 4099, koord(5, 8), koord(10, 20), nullptr, false);
	EXPECT_EQ(scenario.is_work_allowed_here(nullptr, 4099, 0, koord3d(7, 9, 3)), nullptr);
	EXPECT_STREQ(scenario.is_work_allowed_here(nullptr, 4099, 0, koord3d(0, 1, 0)), "b");
}

} // namespace
