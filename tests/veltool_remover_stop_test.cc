// The removal tool on stop tiles: a company's own stop goes tile by tile, another company's stays.
#include <gmock/gmock.h>

#include <memory>

#include "player/finance.h"
#include "player/velplayer.h"
#include "support/station_fixture.h"
#include "veltool_remover.h"

using namespace testing;

namespace {

class RemoverOnStops : public station_world_test_t {
protected:
	RemoverOnStops()
	{
		if (!world->get_player(2)) {
			world->init_new_player(2, 1);
		}
		rival = world->get_player(2);
	}

	const char *click(koord k, player_t *by)
	{
		tool_remover_t tool;
		tool.flags = tool_t::WFL_LOCAL;
		tool.init(by);
		bool suspended = false;
		return world->call_work(&tool, by, surface(k.x, k.y)->get_pos(), suspended);
	}

	player_t *rival = nullptr;
};

TEST_F(RemoverOnStops, AStopTileGoesWithItsBuildingAndTheLastTakesTheStation)
{
	const halthandle_t halt = stop({koord(4, 4), koord(5, 4)});
	ASSERT_TRUE(halt.is_bound());
	EXPECT_EQ(click(koord(4, 4), owner), nullptr);
	EXPECT_FALSE(surface(4, 4)->is_halt());
	EXPECT_EQ(surface(4, 4)->suche_obj(obj_t::gebaeude), nullptr);
	EXPECT_TRUE(surface(4, 4)->hat_weg(road_wt)) << "one step: the stop, not its road";
	ASSERT_TRUE(halt.is_bound()) << "the other tile keeps the station";
	EXPECT_EQ(click(koord(5, 4), owner), nullptr);
	EXPECT_FALSE(halt.is_bound());
}

TEST_F(RemoverOnStops, AnotherCompanysStopIsRefusedWithItsBuildingsText)
{
	const halthandle_t halt = stop({koord(6, 6)});
	obj_t *building = surface(6, 6)->suche_obj(obj_t::gebaeude);
	ASSERT_NE(building, nullptr);
	const char *refusal = building->is_deletable(rival);
	ASSERT_NE(refusal, nullptr);
	const sint64 before = rival->get_finance()->get_account_balance();
	EXPECT_STREQ(click(koord(6, 6), rival), refusal);
	EXPECT_TRUE(halt.is_bound());
	EXPECT_TRUE(surface(6, 6)->is_halt());
	EXPECT_EQ(rival->get_finance()->get_account_balance(), before);
}

} // namespace
