// A water ground keeps its three sets of directions in one byte: every state that a direction can take comes
// back from the ground's image pass, through four turns of the map.
#include <gmock/gmock.h>

#include "boden/wasser.h"
#include "vehicle/shipair_support.h"

namespace {

class WaterLayoutTest : public shipair_world_test_t {};

ribi_t::ribi turned(ribi_t::ribi r)
{
	return ribi_t::ribi(((r >> 3) | (r << 1)) & 15);
}

TEST_F(WaterLayoutTest, EveryStateOfADirectionSurvivesTheImagePassAndFourTurns)
{
	// Around the water at (8, 8): water to the north (open and drawn), water with a building to the east (open,
	// not drawn), a canal running across to the south (open and drawn) and a canal ending to the west (a canal
	// end, drawn). Nothing else on the map is water, so nothing else closes a direction.
	// The water stands at the height of the land, as water beside a canal does.
	for (const koord k : {koord(8, 8), koord(8, 7), koord(9, 8)}) {
		const sint8 z = surface(k.x, k.y)->get_hoehe();
		world->set_water_hgt(k, z);
		world->access(k)->kartenboden_setzen(new wasser_t(koord3d(k, z)), true);
	}
	surface(9, 8)->obj_add(new test_obj_t(obj_t::gebaeude));
	track_tile(8, 9, ribi_t::north | ribi_t::east | ribi_t::west, canal);
	track_tile(7, 8, ribi_t::east | ribi_t::west, canal);
	auto *water = static_cast<wasser_t *>(surface(8, 8));
	water->calc_image();

	ribi_t::ribi open = ribi_t::all, drawn = ribi_t::north | ribi_t::south | ribi_t::west, canal_end = ribi_t::west;
	for (int turn = 0; turn <= 4; turn++) {
		SCOPED_TRACE(turn);
		EXPECT_EQ(water->get_weg_ribi(water_wt), open);
		EXPECT_EQ(water->get_water_ribi(), open);
		EXPECT_EQ(water->get_display_ribi(), drawn);
		EXPECT_EQ(water->get_canal_ribi(), canal_end);
		EXPECT_EQ(water->get_weg_ribi(road_wt), ribi_t::none);
		if (turn < 4) {
			world->rotate90();
			open = turned(open);
			drawn = turned(drawn);
			canal_end = turned(canal_end);
		}
	}
	// The image of its depth beside the directions.
	EXPECT_NE(water->get_image(), IMG_EMPTY);
}

} // namespace
