/*
 * Drives a player's construction undo on small test worlds. A test announces a construction with
 * init_undo, builds, records each tile with add_undo and then calls undo. The number that undo
 * returns is the summed price of what was taken away. A refusal returns 0 just like an empty list
 * does, so the tests also look at the ways left on the map and at the recorded list.
 */
#include <gtest/gtest.h>

#include "bauer/wegbauer.h"
#include "boden/wege/weg.h"
#include "obj/leitung.h"
#include "player/velplayer.h"
#include "ways/way_support.h"

namespace {

class UndoTest : public way_world_test_t {
protected:
	UndoTest()
	{
		// At 1000 a tile, the three tiles of build_road come to the 3000 that a successful undo
		// returns.
		road->price = 1000;
		player = world->get_player(0);
	}

	/// Road east-west over the tiles (1, 1) to (3, 1), recorded for undo.
	void build_road()
	{
		player->init_undo(road_wt, 3);
		for (sint16 x = 1; x <= 3; x++) {
			// A failed assertion leaves only this helper, and the calling test goes on.
			ASSERT_NE(build(x, 1, road, ribi_t::eastwest, player), nullptr);
			player->add_undo(surface(x, 1)->get_pos());
		}
	}

	/// Vehicles of types 64 and above, the others plain objects.
	void put(sint16 x, sint16 y, obj_t::typ type, bool flying = false)
	{
		// flyer_t may be used ahead of its definition, because member function bodies are compiled
		// with the whole class known.
		obj_t *obj = type >= obj_t::pedestrian ? static_cast<obj_t *>(new flyer_t(type, flying)) : new test_obj_t(type);
		obj->set_pos(surface(x, y)->get_pos());
		surface(x, y)->obj_add(obj);
	}

	class flyer_t : public test_vehicle_t {
	public:
		flyer_t(typ type, bool flying) : test_vehicle_t(type, 0, ribi_t::east), flying(flying) {}
		bool is_flying() const override { return flying; }
		bool flying;
	};

	int roads_left() const
	{
		int count = 0;
		for (sint16 x = 1; x <= 3; x++) {
			count += surface(x, 1)->get_weg(road_wt) != nullptr;
		}
		return count;
	}

	player_t *player;
};

TEST_F(UndoTest, ObjectsThatMayStayUnderTheWayAllowUndoOthersRefuseIt)
{
	struct {
		obj_t::typ type;
		bool undone;
		bool flying;
	} const cases[] = {{obj_t::private_car, true, false}, {obj_t::pedestrian, true, false}, {obj_t::label, true, false},
	    {obj_t::leitung, true, false}, {obj_t::movingobj, true, false}, {obj_t::baum, false, false},
	    {obj_t::gebaeude, false, false}, {obj_t::roadsign, false, false}, {obj_t::road_vehicle, false, false},
	    {obj_t::air_vehicle, false, true}};
	for (auto [type, undone, flying] : cases) {
		SCOPED_TRACE(int(type));
		// Each case gets a new world, so the player must be fetched again: the earlier pointer
		// belongs to the world before.
		make_world(8, 8);
		player = world->get_player(0);
		build_road();
		put(2, 1, type, flying);
		EXPECT_EQ(player->undo(), undone ? 3000 : 0);
		EXPECT_EQ(roads_left(), undone ? 0 : 3);
		EXPECT_TRUE(player->get_undo_list().empty()) << "a refusal forgets the list";
		// The list is empty after a success as well as after a refusal, so a second undo has
		// nothing to take away.
		EXPECT_EQ(player->undo(), 0);
	}
}

// An airborne aircraft blocks the undo of a road in the table above, but not that of an air way;
// one that is not flying blocks here too.
TEST_F(UndoTest, OnlyARunwayUndoLeavesAirborneAircraft)
{
	way_desc_t *runway = descs.way("runway", air_wt, 200, 0);
	runway->price = 10;
	for (const bool flying : {false, true}) {
		SCOPED_TRACE(flying);
		make_world(8, 8);
		player = world->get_player(0);
		player->init_undo(air_wt, 1);
		ASSERT_NE(build(1, 1, runway, ribi_t::eastwest, player), nullptr);
		player->add_undo(surface(1, 1)->get_pos());
		put(1, 1, obj_t::air_vehicle, flying);
		EXPECT_EQ(player->undo(), flying ? 10 : 0);
	}
}

TEST_F(UndoTest, AChangedGroundKindRefuses)
{
	build_road();
	// Three levels above the surface there is no matching ground, and this one entry refuses the
	// undo for the three good tiles as well.
	player->add_undo(koord3d(4, 1, surface(4, 1)->get_hoehe() + 3));
	EXPECT_EQ(player->undo(), 0);
	EXPECT_EQ(roads_left(), 3);
}

TEST_F(UndoTest, NothingIsRecordedBeforeTheFirstConstructionAndANewOneForgetsTheLast)
{
	player_t fresh(5);
	fresh.add_undo(koord3d(1, 1, 0));
	EXPECT_TRUE(fresh.get_undo_list().empty());
	EXPECT_EQ(fresh.undo(), 0);

	build_road();
	player->init_undo(road_wt, 1);
	EXPECT_TRUE(player->get_undo_list().empty());
	EXPECT_EQ(player->undo(), 0);
	EXPECT_EQ(roads_left(), 3);
	// The list grows beyond the announced number of tiles.
	for (int i = 0; i < 5; i++) {
		// The same tile is kept five times although one was announced: neither duplicates nor the
		// count are checked.
		player->add_undo(surface(1, 1)->get_pos());
	}
	EXPECT_EQ(player->get_undo_list().get_count(), 5u);
}

TEST_F(UndoTest, PowerLinesAreTakenAwayWithTheirPrice)
{
	way_desc_t *power = descs.way("power", powerline_wt, 0, 0);
	power->price = 250;
	// This pointer is static and outlives the test, so it is reset at the end. Two lines at 250
	// each make 500.
	way_builder_t::leitung_desc = power;
	player->init_undo(powerline_wt, 2);
	for (sint16 x = 1; x <= 2; x++) {
		surface(x, 1)->obj_add(new leitung_t(surface(x, 1)->get_pos(), player));
		player->add_undo(surface(x, 1)->get_pos());
	}
	EXPECT_EQ(player->undo(), 500);
	EXPECT_EQ(surface(1, 1)->suche_obj(obj_t::leitung), nullptr);
	EXPECT_EQ(surface(2, 1)->suche_obj(obj_t::leitung), nullptr);
	way_builder_t::leitung_desc = nullptr;
}

} // namespace
