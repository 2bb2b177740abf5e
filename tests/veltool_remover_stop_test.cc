// The removal tool on stop tiles: a company's own stop goes tile by tile, another company's stays.
#include <gmock/gmock.h>

#include <memory>
#include <vector>

#include "player/finance.h"
#include "player/velplayer.h"
#include "support/station_fixture.h"
#include "veldepot.h"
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

	/// A road depot of the owner on a road at (x, y).
	depot_t *place_depot(sint16 x, sint16 y)
	{
		auto desc = std::make_unique<building_desc_t>();
		desc->type = building_desc_t::depot;
		desc->extra_data = road_wt;
		desc->size = koord(1, 1);
		desc->layouts = 1;
		auto tile = std::make_unique<building_tile_desc_t>();
		tile->building = desc.get();
		desc->children = {nullptr, nullptr, tile.get()};
		grund_t *gr = surface(x, y);
		weg_t *w = weg_t::alloc(road_wt);
		w->set_desc(road);
		gr->neuen_weg_bauen(w, ribi_t::east, owner);
		auto *d = new strassendepot_t(gr->get_pos(), owner, tile.get());
		gr->obj_add(d);
		depot_descs.push_back(std::move(desc));
		depot_tiles.push_back(std::move(tile));
		return d;
	}

	player_t *rival = nullptr;
	std::vector<std::unique_ptr<building_desc_t>> depot_descs;
	std::vector<std::unique_ptr<building_tile_desc_t>> depot_tiles;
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

TEST_F(RemoverOnStops, ADepotGoesBeforeItsRoadAndTheWayRemoverRefusesItsTile)
{
	place_depot(8, 8);
	bool suspended = false;
	tool_t *remover = create_tool(0x1011);
	remover->default_param = "1";
	remover->init(owner);
	EXPECT_STREQ(world->call_work(remover, owner, surface(8, 8)->get_pos(), suspended), "No suitable ground!");
	delete remover;
	ASSERT_NE(surface(8, 8)->get_depot(), nullptr);
	for (const auto &[param, gone] :
	    {std::pair<const char *, bool>("25", false), std::pair<const char *, bool>("12", true)}) {
		SCOPED_TRACE(param);
		tool_remover_t tool;
		tool.default_param = param;
		tool.init(owner);
		world->call_work(&tool, owner, surface(8, 8)->get_pos(), suspended);
		EXPECT_EQ(surface(8, 8)->get_depot() == nullptr, gone);
	}
	EXPECT_TRUE(surface(8, 8)->hat_weg(road_wt)) << "the depot went, its road stays";
}

} // namespace
