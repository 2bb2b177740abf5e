/*
 * Checks that putting a building on the map changes the ground below it and that removing it gives
 * the land back. A test registers a description with the helpers of house_test_t, builds it
 * through hausbauer_t or sets it on the ground by hand, and then looks at the tiles. Tiles are
 * asked through surface() again after such a step, since it can swap their ground for one of
 * another type. The registry behind hausbauer_t is static, so the fixture empties it before making
 * the world.
 */
#include <gtest/gtest.h>

#include "bauer/hausbauer_support.h"
#include "boden/fundament.h"
#include "boden/wasser.h"
#include "obj/gebaeude.h"
#include "obj/label.h"
#include "obj/leitung.h"
#include "velhalt.h"
#include "velplan.h"

namespace {

using enum building_desc_t::btype;

/// Flat land at 0 with a lake (grid points x < 3 at -3) in the west and a ridge (grid points x >= 10 at 1) in
/// the east, so the tiles of column 9 slope up eastwards.
class HouseBuildTest : public house_test_t {
protected:
	HouseBuildTest()
	{
		hausbauer_t::reset();
		make_world(14, 10, [](sint16 x, sint16) { return sint8(x < 3 ? -3 : x >= 10 ? 1 : 0); });
	}

	// Null when the tile holds no building, since the cast leaves a null from suche_obj() as it
	// is.
	gebaeude_t *building_at(sint16 x, sint16 y) const
	{
		return static_cast<gebaeude_t *>(surface(x, y)->suche_obj(obj_t::gebaeude));
	}
};

TEST_F(HouseBuildTest, EveryTileOfTheTurnedFootprintStandsOnAFoundationUntilRemoved)
{
	const struct {
		// The hall is 2 x 3 in layout 0 and lies turned as 3 x 2 in odd layouts. With 2 layouts,
		// layout 2 ends up as 0 and is not turned; with 4 layouts, layout 3 is used as it is.
		uint8 layouts;
		sint32 layout;
		koord footprint;
		uint8 used_layout;
	} cases[] = {
	    {2, 0, koord(2, 3), 0},
	    {2, 1, koord(3, 2), 1},
	    {2, 2, koord(2, 3), 0}, // folded onto the layouts there are
	    {4, 3, koord(3, 2), 3},
	};
	const koord origin(4, 3);
	for (const auto &[layouts, layout, footprint, used_layout] : cases) {
		hausbauer_t::reset();
		const building_desc_t *hall = building("hall", attraction_land, koord(2, 3), layouts);
		gebaeude_t *first = hausbauer_t::build(company, surface(origin.x, origin.y)->get_pos(), layout, hall);
		ASSERT_NE(first, nullptr);
		EXPECT_EQ(first, building_at(origin.x, origin.y));
		// Runs one tile past the footprint on each side, so a 2 x 3 hall is checked on 4 x 5
		// tiles: 6 must hold a building on a foundation, the 14 around them neither.
		for (sint16 y = -1; y <= footprint.y; y++) {
			for (sint16 x = -1; x <= footprint.x; x++) {
				const koord k = origin + koord(x, y);
				const bool inside = x >= 0 && y >= 0 && x < footprint.x && y < footprint.y;
				gebaeude_t *gb = building_at(k.x, k.y);
				ASSERT_EQ(gb != nullptr, inside) << layout << " at " << x << "," << y;
				EXPECT_EQ(surface(k.x, k.y)->get_typ() == grund_t::fundament, inside);
				if (inside) {
					EXPECT_EQ(gb->get_tile(), hall->get_tile(used_layout, x, y)) << layout;
					EXPECT_EQ(gb->get_owner(), company);
				}
			}
		}
		// Removal is given the tile at (1, 1) instead of the first one, and must still clear the
		// whole footprint.
		hausbauer_t::remove(company, building_at(origin.x + 1, origin.y + 1));
		for (sint16 y = 0; y < footprint.y; y++) {
			for (sint16 x = 0; x < footprint.x; x++) {
				const grund_t *gr = surface(sint16(origin.x + x), sint16(origin.y + y));
				EXPECT_EQ(gr->get_typ(), grund_t::boden) << layout;
				EXPECT_EQ(gr->suche_obj(obj_t::gebaeude), nullptr);
				EXPECT_EQ(gr->get_grund_hang(), slope_t::flat);
			}
		}
	}
}

TEST_F(HouseBuildTest, ABuildingOnASlopeStandsOnTopAndGivesTheSlopeBack)
{
	const slope_t::type slope = surface(9, 4)->get_grund_hang();
	ASSERT_NE(slope, slope_t::flat);
	ASSERT_EQ(surface(9, 4)->get_hoehe(), 0);
	const building_desc_t *hut = building("hut", residential, koord(1, 1));
	gebaeude_t *gb = hausbauer_t::build(nullptr, surface(9, 4)->get_pos(), 0, hut);
	ASSERT_NE(gb, nullptr);
	EXPECT_EQ(surface(9, 4)->get_typ(), grund_t::fundament);
	EXPECT_EQ(surface(9, 4)->get_hoehe(), 1) << "the foundation takes the height of the slope's top";
	EXPECT_EQ(gb->get_pos(), surface(9, 4)->get_pos()) << "the building moved up with it";
	hausbauer_t::remove(nullptr, gb);
	EXPECT_EQ(surface(9, 4)->get_typ(), grund_t::boden);
	EXPECT_EQ(surface(9, 4)->get_grund_hang(), slope);
	EXPECT_EQ(surface(9, 4)->get_hoehe(), 0);
}

TEST_F(HouseBuildTest, APowerLineStaysOnTheFoundationAndATreeGoes)
{
	// Both objects go onto the natural ground before the build, which turns the tile into a
	// foundation. That is why gr is not used after the build and the tile is asked again.
	grund_t *gr = surface(5, 5);
	auto *line_obj = new leitung_t(gr->get_pos(), nullptr);
	ASSERT_TRUE(gr->obj_add(line_obj));
	auto *tree = new test_obj_t(obj_t::baum);
	ASSERT_TRUE(gr->obj_add(tree));
	const building_desc_t *hut = building("hut", residential, koord(1, 1));
	gebaeude_t *gb = hausbauer_t::build(nullptr, gr->get_pos(), 0, hut);
	ASSERT_NE(gb, nullptr);
	grund_t *foundation = surface(5, 5);
	EXPECT_EQ(foundation->get_typ(), grund_t::fundament);
	EXPECT_EQ(foundation->suche_obj(obj_t::leitung), line_obj);
	EXPECT_EQ(foundation->suche_obj(obj_t::baum), nullptr);
	EXPECT_EQ(foundation->suche_obj(obj_t::gebaeude), gb);
}

TEST_F(HouseBuildTest, TheLandUnderARemovedBuildingKeepsTheFoundationsLabelAndPowerLine)
{
	const building_desc_t *hut = building("hut", residential, koord(1, 1));
	gebaeude_t *gb = hausbauer_t::build(nullptr, surface(5, 5)->get_pos(), 0, hut);
	ASSERT_NE(gb, nullptr);
	grund_t *foundation = surface(5, 5);
	auto *line_obj = new leitung_t(foundation->get_pos(), nullptr);
	ASSERT_TRUE(foundation->obj_add(line_obj));
	auto *label = new label_t(foundation->get_pos(), company, "Mill");
	ASSERT_TRUE(foundation->obj_add(label));
	hausbauer_t::remove(nullptr, gb);
	const grund_t *land = surface(5, 5);
	ASSERT_EQ(land->get_typ(), grund_t::boden);
	EXPECT_EQ(land->suche_obj(obj_t::label), label);
	EXPECT_EQ(land->suche_obj(obj_t::leitung), line_obj);
	// Finding the label object is not enough: the ground's text and the world's list of labels
	// must still know it after the ground has been swapped.
	EXPECT_STREQ(land->get_text(), "Mill");
	EXPECT_TRUE(world->get_label_list().is_contained(koord(5, 5)));
}

TEST_F(HouseBuildTest, AHarbourOnWaterNeedsNoFoundation)
{
	ASSERT_TRUE(surface(1, 4)->is_water());
	const building_desc_t *pier = building("pier", harbour, koord(1, 1));
	gebaeude_t *gb = hausbauer_t::build(company, surface(1, 4)->get_pos(), 0, pier);
	ASSERT_NE(gb, nullptr);
	EXPECT_TRUE(surface(1, 4)->is_water());
	EXPECT_EQ(gb->get_yoff(), 0);
	hausbauer_t::remove(company, gb);
	EXPECT_TRUE(surface(1, 4)->is_water());
	EXPECT_EQ(surface(1, 4)->suche_obj(obj_t::gebaeude), nullptr);
}

TEST_F(HouseBuildTest, LandOnALakeBedBecomesWaterAgain)
{
	// A foundation laid where the lake was, as a raised and built-on square would leave it.
	planquadrat_t *plan = world->access(koord(0, 5));
	// Copied before kartenboden_setzen() puts another ground on the square; the foundation and the
	// building are both made with this position.
	const koord3d bed = plan->get_kartenboden()->get_pos();
	plan->kartenboden_setzen(new fundament_t(bed, slope_t::flat));
	const building_desc_t *hut = building("hut", residential, koord(1, 1));
	auto *gb = new gebaeude_t(bed, nullptr, hut->get_tile(0, 0, 0));
	ASSERT_TRUE(plan->get_kartenboden()->obj_add(gb));
	hausbauer_t::remove(nullptr, gb);
	EXPECT_TRUE(surface(0, 5)->is_water());
}

TEST_F(HouseBuildTest, ABlankTileIsLeftOut)
{
	// Tile 0 of the 2 x 1 gate is blank, so only tile 1 at offset (1, 0) has an image. Built at
	// (5, 2), the gate stands on (6, 2) alone. building() takes no set of blank tiles, so the test
	// calls make_building() and registers the result itself.
	building_desc_t *gate = make_building("gate", attraction_city, koord(2, 1), 1, 0, {0});
	ASSERT_TRUE(hausbauer_t::register_desc(gate));
	gebaeude_t *gb = hausbauer_t::build(nullptr, surface(5, 2)->get_pos(), 0, gate);
	ASSERT_NE(gb, nullptr);
	EXPECT_EQ(gb, building_at(6, 2)) << "the first tile built is the result";
	EXPECT_EQ(building_at(5, 2), nullptr);
	EXPECT_EQ(surface(5, 2)->get_typ(), grund_t::boden);
}

TEST_F(HouseBuildTest, AMonumentIsBuiltOnceUntilItIsRemoved)
{
	const building_desc_t *obelisk = building("obelisk", monument, koord(1, 1));
	// Once loading has ended and the new world is set up, the list offers the monument. Building
	// takes it out of the list, and removal puts it back.
	hausbauer_t::successfully_loaded();
	hausbauer_t::new_world();
	ASSERT_EQ(hausbauer_t::get_list(monument)->get_count(), 1u);
	gebaeude_t *gb = hausbauer_t::build(nullptr, surface(6, 6)->get_pos(), 0, obelisk);
	EXPECT_TRUE(hausbauer_t::get_list(monument)->empty());
	hausbauer_t::remove(nullptr, gb);
	EXPECT_EQ(hausbauer_t::get_list(monument)->get_count(), 1u);
}

TEST_F(HouseBuildTest, StationTilesInARowShowOnlyTheirOuterEnds)
{
	building_desc_t *platform = make_building("platform", station, koord(1, 1), 16);
	platform->extra_data = track_wt;
	ASSERT_TRUE(hausbauer_t::register_desc(platform));
	hausbauer_t::successfully_loaded();
	halthandle_t halt = haltestelle_t::create(company, haltestelle_t::railstation);
	// Layout 0 is passed each time, so the layouts expected below come from the neighbours. An
	// earlier tile has to change when the next one joins it: y = 3 is the south end until y = 4 is
	// built, and then shows 0. The layouts are therefore checked only after the loop.
	for (sint16 y = 2; y <= 4; y++) {
		ASSERT_NE(
		    hausbauer_t::build_station_extension_depot(company, surface(6, y)->get_pos(), 0, platform, &halt), nullptr);
	}
	// North end keeps its 4 bit, south end its 2 bit, the middle neither.
	const struct {
		sint16 y;
		uint8 layout;
	} expected[] = {{2, 4}, {3, 0}, {4, 2}};
	for (const auto &[y, layout] : expected) {
		EXPECT_EQ(building_at(6, y)->get_tile()->get_layout(), layout) << y;
		EXPECT_EQ(surface(6, y)->get_halt(), halt) << y;
	}
	EXPECT_EQ(halt->get_tiles().get_count(), 3u);
	haltestelle_t::destroy(halt);
}

TEST_F(HouseBuildTest, ADepotStandsOnItsGroundAndAWayTypeWithoutDepotsEndsTheProgram)
{
	building_desc_t *shed = make_building("shed", depot, koord(1, 1));
	shed->extra_data = tram_wt;
	building_desc_t *pylon = make_building("pylon", depot, koord(1, 1));
	pylon->extra_data = powerline_wt;
	hausbauer_t::register_desc(shed);
	hausbauer_t::register_desc(pylon);
	hausbauer_t::successfully_loaded();
	gebaeude_t *gb = hausbauer_t::build_station_extension_depot(company, surface(7, 7)->get_pos(), 0, shed);
	ASSERT_NE(gb, nullptr);
	EXPECT_EQ(building_at(7, 7), gb);
	EXPECT_EQ(surface(7, 7)->get_typ(), grund_t::boden) << "no foundation under a depot";
	// The death test runs the call in a child process, so the world of this process stays as it
	// is. The text is matched against what the child writes to its error output.
	EXPECT_DEATH(
	    hausbauer_t::build_station_extension_depot(company, surface(8, 7)->get_pos(), 0, pylon), "has no depots");
}

} // namespace
