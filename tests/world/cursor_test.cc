/*
 * Checks the world's cursor: its place off the map at the start, the tiles it marks, and the
 * sounds that depend on where it stands. The marking steps share one cursor, so each starts from
 * the area and position left by the step before. The sound cases place the cursor first, as
 * hearing distance and the beach sound depend on it.
 */
#include <gmock/gmock.h>

#include "descriptor/sound_desc.h"
#include "obj/zeiger.h"
#include "world/world_support.h"

using namespace testing;

namespace {

class CursorTest : public world_test_t {
protected:
	CursorTest() : world_test_t(40, 40) {}

	bool marked(sint16 x, sint16 y) const { return surface(x, y)->get_flag(grund_t::marked); }

	// Scans the full 40 x 40 map, so a mark left behind at an old place shows as a wrong count.
	int marked_count() const
	{
		int n = 0;
		for (sint16 y = 0; y < 40; y++) {
			for (sint16 x = 0; x < 40; x++) {
				n += marked(x, y);
			}
		}
		return n;
	}
};

TEST_F(CursorTest, TheWorldHasOneOffTheMap)
{
	zeiger_t *cursor = world->get_zeiger();
	ASSERT_NE(cursor, nullptr);
	EXPECT_EQ(cursor->get_pos(), koord3d::invalid);
	EXPECT_EQ(world->get_cursor_pos(), koord3d::invalid);
	EXPECT_TRUE(cursor->has_managed_lifecycle());
	EXPECT_EQ(cursor->get_typ(), obj_t::zeiger);
	EXPECT_EQ(cursor->get_owner(), nullptr);
}

TEST_F(CursorTest, MarksItsAreaWhereItGoes)
{
	zeiger_t *cursor = world->get_zeiger();
	const sint8 z = surface(10, 10)->get_hoehe();
	cursor->set_yoff(zeiger_t::MARKS_AREA);
	cursor->change_pos(koord3d(10, 10, z));
	cursor->set_area(koord(3, 2), true);
	// Centring halves the size in whole numbers: (3, 2) gives (1, 1), so the area runs from (9, 9)
	// to (11, 10), six tiles.
	EXPECT_EQ(cursor->get_offset(), koord(1, 1));
	EXPECT_EQ(marked_count(), 6);
	EXPECT_TRUE(marked(9, 9));
	EXPECT_TRUE(marked(11, 10));
	EXPECT_FALSE(marked(12, 10));

	cursor->change_pos(koord3d(20, 5, z));
	EXPECT_EQ(marked_count(), 6);
	EXPECT_TRUE(marked(19, 4));
	EXPECT_FALSE(marked(9, 9));

	// Without the marking mode a move only unmarks.
	cursor->set_yoff(0);
	cursor->change_pos(koord3d(30, 30, z));
	EXPECT_EQ(marked_count(), 0);

	cursor->set_yoff(zeiger_t::MARKS_AREA);
	cursor->set_area(koord(2, 2), false, koord(0, 0));
	EXPECT_TRUE(marked(31, 31));
	EXPECT_FALSE(marked(29, 29));
	cursor->set_area(koord(0, 0), false);
	EXPECT_EQ(marked_count(), 0);
	// At the map edge the tiles that exist are marked.
	cursor->set_area(koord(3, 3), true);
	cursor->change_pos(koord3d(39, 39, z));
	// The area would span 38 to 40 both ways, but 40 is off the map, which leaves 2 x 2 tiles.
	EXPECT_EQ(marked_count(), 4);
}

TEST_F(CursorTest, SoundsAreClippedByDistanceFromTheCursor)
{
	world->get_zeiger()->change_pos(koord3d(0, 0, 0));
	// Distance is the sum of both axes, heard up to 24: (12, 12) just passes, (20, 5) makes 25 and
	// is silent.
	const struct {
		koord pos;
		bool heard;
	} cases[] = {{{0, 0}, true}, {{12, 12}, true}, {{24, 0}, true}, {{25, 0}, false}, {{20, 5}, false},
	    {{39, 39}, false}, {{100, 0}, false}};
	for (const auto &[pos, heard] : cases) {
		EXPECT_EQ(world->play_sound_area_clipped(pos, 0, AMBIENT_SOUND), heard) << pos.get_str();
	}
	world->set_sound(false);
	EXPECT_FALSE(world->play_sound_area_clipped(koord(0, 0), 0, AMBIENT_SOUND));
}

TEST_F(CursorTest, AmbientSoundOfTheGround)
{
	// These values are static and outlive the test, so they are put back at the end.
	const auto saved_climates = sound_desc_t::climate_sounds;
	const sint16 saved_beach = sound_desc_t::beach_sound, saved_forest = sound_desc_t::forest_sound;
	sound_desc_t::climate_sounds.fill(NO_SOUND);
	sound_desc_t::climate_sounds[temperate_climate] = 11;
	sound_desc_t::climate_sounds[arctic_climate] = 17;
	sound_desc_t::beach_sound = 21;
	sound_desc_t::forest_sound = 23;

	grund_t *land = surface(5, 5);
	world->get_zeiger()->change_pos(land->get_pos());
	EXPECT_EQ(world->get_sound_id(land), 11);
	land->set_hoehe(static_cast<sint8>(world->get_snowline()));
	EXPECT_EQ(world->get_sound_id(land), 17) << "at the snow line";
	land->set_hoehe(world->get_groundwater() + 1);
	world->access(koord(5, 5))->set_climate(desert_climate);
	EXPECT_EQ(world->get_sound_id(land), NO_SOUND_SAMPLE);
	land->obj_add(new test_obj_t(obj_t::baum));
	EXPECT_EQ(world->get_sound_id(land), 23) << "a forest";
	land->set_flag(grund_t::has_way1);
	EXPECT_EQ(world->get_sound_id(land), NO_SOUND_SAMPLE) << "not natural ground";
	land->clear_flag(grund_t::has_way1);
	// Only the cursor drops to the water level. The tree still stands, so the beach wins over the
	// forest.
	world->get_zeiger()->change_pos(koord3d(5, 5, world->get_groundwater()));
	EXPECT_EQ(world->get_sound_id(land), 21) << "the cursor at the water's edge";

	sound_desc_t::climate_sounds = saved_climates;
	sound_desc_t::beach_sound = saved_beach;
	sound_desc_t::forest_sound = saved_forest;
}

} // namespace
