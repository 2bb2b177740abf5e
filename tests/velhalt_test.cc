/*
 * Builds stations from single tiles on a small world and checks what haltestelle_t keeps in step
 * as tiles come and go: kinds and capacities, name and base tile, covered squares, registered
 * convoys and lines. A test lays tiles with the inherited helpers, changes the station through
 * add_grund, rem_grund or remove, then reads both the station and the map squares, since both
 * sides hold part of the link. Handles show whether a station still exists, so they are tested
 * with is_bound once it may be gone. The station list, the list of stale convoys and the coverage
 * setting are static and outlive a single station.
 */
#include <gmock/gmock.h>

#include "boden/wasser.h"
#include "obj/label.h"
#include "obj/zeiger.h"
#include "player/velplayer.h"
#include "support/station_fixture.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "velplan.h"

using namespace testing;

namespace {

class HaltTilesTest : public station_world_test_t {
protected:
	// Asks the map square and not the station, so it shows whether squares gain and lose their
	// link as tiles change. The square must lie on the map, as the result of access is used
	// unchecked.
	bool covers(koord k, halthandle_t halt) const { return world->access(k)->is_connected(halt); }
};

TEST_F(HaltTilesTest, KindsAndCapacitiesFollowTheBuildings)
{
	using enum building_desc_t::btype;
	constexpr uint8 pax = building_desc_t::ENABLES_PAX, mail = building_desc_t::ENABLES_MAIL,
	                goods = building_desc_t::ENABLES_FREIGHT;
	// On a road, goods alone make a loading bay, while mail, or passengers together with goods,
	// make a bus stop. The two harbour types give a dock although their way type is road, so the
	// building type decides there. The last row has kind 0 but still enables passengers.
	const struct {
		waytype_t wt;
		building_desc_t::btype type;
		uint8 enables;
		uint32 kinds;
	} cases[] = {
	    {road_wt, station, goods, haltestelle_t::loadingbay},
	    {road_wt, station, mail, haltestelle_t::busstop},
	    {road_wt, station, pax | goods, haltestelle_t::busstop},
	    {track_wt, station, pax, haltestelle_t::railstation},
	    {water_wt, station, goods, haltestelle_t::dock},
	    {air_wt, station, pax, haltestelle_t::airstop},
	    {monorail_wt, station, pax, haltestelle_t::monorailstop},
	    {maglev_wt, station, pax, haltestelle_t::maglevstop},
	    {narrowgauge_wt, station, pax, haltestelle_t::narrowgaugestop},
	    {road_wt, harbour, goods, haltestelle_t::dock},
	    {road_wt, flat_harbour, goods, haltestelle_t::dock},
	    {road_wt, misc, pax, 0},
	};
	// The twelve cases take the squares (1,1) to (12,1), one each, so no station meets another's
	// tile and x in a failure names the row.
	sint16 x = 1;
	for (const auto &[wt, type, enables, kinds] : cases) {
		const halthandle_t halt = stop({{x, 1}}, stop_kind(wt, enables, 10, 0, type));
		EXPECT_EQ(halt->get_station_type(), kinds) << x;
		EXPECT_EQ(halt->get_enables(), enables) << x;
		x++;
	}
}

TEST_F(HaltTilesTest, CapacitiesAddUpSharedOrSeparate)
{
	const building_tile_desc_t *pax = stop_kind(road_wt, building_desc_t::ENABLES_PAX, 30);
	const building_tile_desc_t *goods = stop_kind(road_wt, building_desc_t::ENABLES_FREIGHT, 50);
	for (const bool separate : {false, true}) {
		// Set before the station is built and its type recalculated, because the capacities are
		// summed under this setting.
		world->get_settings().separate_halt_capacities = separate;
		const halthandle_t halt = stop({{2, 2}}, pax);
		halt->add_grund(stop_tile(3, 2, goods));
		halt->recalc_station_type();
		// The flag picks the row: false adds 30 + 50 = 80 into all three entries, true keeps 30
		// for passengers, 0 for mail and 50 for freight.
		const uint32 expected[2][3] = {{80, 80, 80}, {30, 0, 50}};
		for (uint8 c = 0; c < 3; c++) {
			EXPECT_EQ(halt->get_capacity(c), expected[separate][c]) << separate << " " << int(c);
		}
		// Compared with entry 2 and not with a number, so the check holds for 80 as well as for
		// 50.
		EXPECT_EQ(halt->get_capacity(5), halt->get_capacity(2)) << "every freight category shares entry 2";
		// The next round builds on the same two squares, so they must be free again.
		haltestelle_t::destroy(halt);
	}
}

TEST_F(HaltTilesTest, ATileIsAddedOnceAndCoversItsSurroundings)
{
	const halthandle_t halt = stop({{5, 5}});
	EXPECT_FALSE(halt->add_grund(surface(5, 5))) << "a tile already";
	EXPECT_EQ(halt->get_tiles().get_count(), 1u);
	// The window of ten by ten squares holds the whole coverage, 3 to 7 both ways, and a border
	// around it, so a reach that is too wide fails as well as one too narrow.
	for (sint16 y = 0; y < 10; y++) {
		for (sint16 x = 0; x < 10; x++) {
			const bool within = std::abs(x - 5) <= 2 && std::abs(y - 5) <= 2;
			EXPECT_EQ(covers(koord(x, y), halt), within) << x << "," << y;
		}
	}
	EXPECT_TRUE(surface(5, 5)->is_halt());
	EXPECT_EQ(surface(5, 5)->get_halt(), halt);
}

TEST_F(HaltTilesTest, RemovingTheFirstTileMovesTheNameAndTheBase)
{
	const halthandle_t halt = stop({{4, 4}, {5, 4}, {9, 4}});
	EXPECT_STREQ(halt->get_name(), "S4,4");
	// The label stands on the tile that becomes the base, where the station's name has to go.
	surface(5, 4)->obj_add(new label_t(surface(5, 4)->get_pos(), owner, "old label"));
	// The counter has eight bits and may wrap round, so it is compared for a difference and not
	// for a larger value.
	const uint8 before = world->get_schedule_counter();

	ASSERT_TRUE(halt->rem_grund(surface(4, 4)));
	EXPECT_NE(world->get_schedule_counter(), before) << "the routing pass starts again";
	EXPECT_EQ(halt->get_basis_pos(), koord(5, 4));
	EXPECT_STREQ(halt->get_name(), "S4,4");
	EXPECT_EQ(surface(5, 4)->suche_obj(obj_t::label), nullptr) << "the label gives way to the name";
	EXPECT_FALSE(surface(4, 4)->is_halt());
	// With a reach of two, the removed tile covered x from 2 to 6, the tile at 5 covers 3 to 7 and
	// the one at 9 covers 7 to 11. So (3,4) stays covered, (2,2) is lost and (11,4) was never
	// touched.
	EXPECT_TRUE(covers(koord(3, 4), halt)) << "the next tile still reaches it";
	EXPECT_FALSE(covers(koord(2, 2), halt));
	EXPECT_TRUE(covers(koord(11, 4), halt));

	EXPECT_FALSE(halt->rem_grund(surface(4, 4))) << "no longer a tile";
	EXPECT_FALSE(halt->rem_grund(nullptr));
	// Taking the tiles away with rem_grund empties the station but does not destroy it: the object
	// still answers, with invalid positions and null.
	ASSERT_TRUE(halt->rem_grund(surface(5, 4)));
	ASSERT_TRUE(halt->rem_grund(surface(9, 4)));
	EXPECT_EQ(halt->get_basis_pos(), koord::invalid);
	EXPECT_EQ(halt->get_next_pos(koord(1, 1)), koord::invalid);
	EXPECT_EQ(halt->get_ground_closest_to(koord(1, 1)), nullptr);
	EXPECT_FALSE(halt->existiert_in_welt());
	EXPECT_FALSE(covers(koord(9, 4), halt));
}

TEST_F(HaltTilesTest, TheRemovalToolTakesTheLastTileWithTheStation)
{
	const halthandle_t halt = stop({{6, 6}, {7, 6}});
	// The square exists, but at height 40 there is no ground to find.
	EXPECT_FALSE(haltestelle_t::remove(owner, koord3d(6, 6, 40))) << "no ground there";
	EXPECT_FALSE(haltestelle_t::remove(owner, surface(1, 1)->get_pos())) << "no station there";
	EXPECT_TRUE(haltestelle_t::remove(owner, surface(6, 6)->get_pos()));
	ASSERT_TRUE(halt.is_bound());
	EXPECT_EQ(halt->get_basis_pos(), koord(7, 6));
	EXPECT_TRUE(haltestelle_t::remove(owner, surface(7, 6)->get_pos()));
	// Unlike rem_grund, remove destroys the station with its last tile. From here the handle may
	// be compared but no longer followed.
	EXPECT_FALSE(halt.is_bound());
	EXPECT_THAT(haltestelle_t::alle_haltestellen, Not(Contains(halt)));
	EXPECT_FALSE(covers(koord(7, 6), halt));
}

TEST_F(HaltTilesTest, TheNameMovesToTheTileNearestTheBuildings)
{
	const halthandle_t halt = stop({{1, 8}, {2, 8}});
	// Level 6 counts as weight 7, so the centre is (1 + 2 + 6 * 7) / 9 = 5. The third tile is one
	// square away from it, the others three and four.
	halt->add_grund(stop_tile(6, 8, stop_kind(road_wt, all_goods, 10, 6)));
	halt->recalc_basis_pos();
	// Weights 1, 1 and 7 put the centre at (5, 8); the third tile is nearest.
	EXPECT_EQ(halt->get_basis_pos(), koord(6, 8));
	// The text moves with the base: the name still tells of the first tile, which has no text
	// left.
	EXPECT_STREQ(halt->get_name(), "S1,8");
	EXPECT_EQ(surface(1, 8)->get_text(), nullptr);
}

TEST_F(HaltTilesTest, MaintenanceCountsTheLevels)
{
	const halthandle_t halt = stop({{3, 3}}, stop_kind(road_wt, all_goods, 10, 2));
	halt->add_grund(stop_tile(4, 3, stop_kind(road_wt, all_goods, 10, 3)));
	// Levels 2 and 3 add up to 5 times the rate, which is read from the settings so that its value
	// does not matter.
	EXPECT_EQ(halt->calc_maintenance(), 5 * world->get_settings().maintenance_building);
}

TEST_F(HaltTilesTest, APublicStationRegistersEveryonesConvoysAPrivateOneOnlyItsOwners)
{
	const halthandle_t a = stop({{2, 2}}), b = stop({{6, 2}});
	ASSERT_EQ(world->init_new_player(3, 1), nullptr);
	player_t *other = world->get_player(3);
	ASSERT_NE(other, nullptr);
	const convoihandle_t mine = convoy({{a}, {b}}, coal);
	EXPECT_THAT(a->get_registered_convoys(), Contains(mine));

	// Tiles added afterwards find the convoys whose schedules reach them.
	const halthandle_t later = haltestelle_t::create(koord(10, 2), other);
	auto *theirs = new convoi_t(other);
	auto *schedule = new truck_schedule_t();
	schedule->append(stop_tile(10, 2, stop_kind(road_wt, all_goods, 5)));
	theirs->set_schedule(schedule);
	later->add_grund(surface(10, 2));
	EXPECT_THAT(later->get_registered_convoys(), Contains(theirs->self_handle()));

	const halthandle_t pub = haltestelle_t::create(koord(12, 2), world->get_public_player());
	auto *foreign = new convoi_t(other);
	auto *to_pub = new truck_schedule_t();
	to_pub->append(stop_tile(12, 2, stop_kind(road_wt, all_goods, 5)));
	foreign->set_schedule(to_pub);
	// The same setup as for the public station, with the private owner as the difference: both
	// visiting convoys belong to player 3, and the tiles join after both schedules are set.
	const halthandle_t priv = haltestelle_t::create(koord(12, 3), owner);
	auto *to_priv = new truck_schedule_t();
	to_priv->append(stop_tile(12, 3, stop_kind(road_wt, all_goods, 5)));
	auto *visitor = new convoi_t(other);
	visitor->set_schedule(to_priv);
	pub->add_grund(surface(12, 2));
	priv->add_grund(surface(12, 3));
	EXPECT_THAT(pub->get_registered_convoys(), Contains(foreign->self_handle()));
	EXPECT_THAT(priv->get_registered_convoys(), Not(Contains(visitor->self_handle())));
}

TEST_F(HaltTilesTest, ALoadedConvoyOnALineIsKnownAtItsStationsByItsLineOnly)
{
	const halthandle_t a = stop({{2, 2}}), b = stop({{6, 2}});
	// Both convoys have the same stops, so the line is what sets them apart below.
	const convoihandle_t on_line = convoy({{a}, {b}}, coal), alone = convoy({{a}, {b}}, coal);
	on_line->set_line(owner->get_line_management().create_line(velline_t::truckline, owner, on_line->get_schedule()));
	// Joining the line has already taken the convoy off the station's list. Without this check, a
	// hit after finish_rd would not show which step caused it.
	ASSERT_THAT(a->get_registered_convoys(), Not(Contains(on_line)));
	// The finishing pass of a load.
	on_line->finish_rd();
	alone->finish_rd();
	for (const halthandle_t &halt : {a, b}) {
		EXPECT_THAT(halt->get_registered_convoys(), Not(Contains(on_line)));
		EXPECT_THAT(halt->get_registered_convoys(), Contains(alone));
		EXPECT_THAT(halt->get_registered_lines(), Contains(on_line->get_line()));
	}
}

TEST_F(HaltTilesTest, ATileAddedLaterLeavesAConvoyOnALineToItsLine)
{
	const halthandle_t a = stop({{2, 2}}), b = stop({{6, 2}}), c = stop({{10, 2}});
	const convoihandle_t cnv = convoy({{a}, {b}}, coal);
	vellinemgmt_t &lines = owner->get_line_management();
	cnv->set_line(lines.create_line(velline_t::truckline, owner, cnv->get_schedule()));
	ASSERT_THAT(a->get_registered_convoys(), Not(Contains(cnv)));
	// The new tile makes the station search for convoys again, and that search must pass over one
	// that runs on a line.
	a->add_grund(stop_tile(3, 2, stop_kind(road_wt, all_goods, 5)));
	EXPECT_THAT(a->get_registered_convoys(), Not(Contains(cnv))) << "the station knows it by its line";

	// Moved to a line that does not call at A: the connections pass meets no schedule there that passes A by.
	auto *elsewhere = new truck_schedule_t();
	ASSERT_TRUE(elsewhere->append(world->lookup(b->get_basis_pos3d())));
	ASSERT_TRUE(elsewhere->append(world->lookup(c->get_basis_pos3d())));
	cnv->set_line(lines.create_line(velline_t::truckline, owner, elsewhere));
	delete elsewhere;
	// A changed schedule counter restarts the routing pass, so run_routing works with the convoy's
	// new line.
	world->set_schedule_counter();
	EXPECT_TRUE(run_routing());
}

TEST_F(HaltTilesTest, OnWaterTheOwnDockBeforeThePublicOne)
{
	// The water takes the height of the ground it replaces. Afterwards the ground is fetched anew
	// by surface, as the former one no longer stands there.
	world->access(koord(8, 8))->kartenboden_setzen(new wasser_t(koord3d(8, 8, surface(8, 8)->get_hoehe())), false);
	const building_tile_desc_t *dock_kind = stop_kind(water_wt, all_goods, 10);
	const halthandle_t pub = stop({{8, 10}}, dock_kind, world->get_public_player());
	EXPECT_EQ(haltestelle_t::get_halt(surface(8, 8)->get_pos(), owner), pub);
	// The water square lies within two squares of both docks. The same lookup gave the public dock
	// a moment ago, so the answer changes because the owner's dock now exists.
	const halthandle_t own = stop({{9, 9}}, dock_kind);
	EXPECT_EQ(haltestelle_t::get_halt(surface(8, 8)->get_pos(), owner), own);
	EXPECT_FALSE(haltestelle_t::get_halt(surface(1, 1)->get_pos(), owner).is_bound());
}

} // namespace

namespace {

TEST_F(HaltTilesTest, ClearingAWayTakesTheOwnersStopWithIt)
{
	// Without a remover the way goes but the station stays bound. The public player takes the
	// station along, and so does the owner further down.
	const struct {
		player_t *remover;
		bool station_goes;
	} cases[] = {
	    {nullptr, false},
	    {world->get_public_player(), true},
	};
	sint16 x = 2;
	for (const auto &[remover, station_goes] : cases) {
		const halthandle_t halt = stop({{x, 9}});
		EXPECT_TRUE(surface(x, 9)->remove_everything_from_way(remover, road_wt, ribi_t::none)) << x;
		EXPECT_EQ(halt.is_bound(), !station_goes) << x;
		EXPECT_EQ(surface(x, 9)->get_weg(road_wt), nullptr) << x;
		x += 4;
	}
	const halthandle_t own = stop({{12, 12}});
	EXPECT_TRUE(surface(12, 12)->remove_everything_from_way(owner, road_wt, ribi_t::none));
	EXPECT_FALSE(own.is_bound());
	EXPECT_EQ(surface(12, 12)->suche_obj(obj_t::gebaeude), nullptr) << "the stop building went with it";
}

} // namespace

namespace {

TEST_F(HaltTilesTest, AConvoyThatNoLongerCallsHereChecksItsFreightOnce)
{
	const halthandle_t a = stop({{2, 2}, {3, 2}}), b = stop({{8, 2}});
	const convoihandle_t cnv = convoy({{a}, {b}}, coal);
	ASSERT_THAT(a->get_registered_convoys(), Contains(cnv));
	// The list is static and may hold convoys from the setup, while ElementsAre below wants
	// exactly one entry.
	haltestelle_t::stale_convois.clear();
	a->rem_grund(surface(3, 2));
	EXPECT_THAT(a->get_registered_convoys(), Contains(cnv)) << "its stop is the remaining tile";
	EXPECT_TRUE(haltestelle_t::stale_convois.empty());
	// Now no tile of the station is left for the schedule to reach, so the convoy leaves the
	// station's list and is queued once for the freight check, which step_all works off.
	a->rem_grund(surface(2, 2));
	EXPECT_THAT(a->get_registered_convoys(), Not(Contains(cnv)));
	EXPECT_THAT(haltestelle_t::stale_convois, ElementsAre(cnv));
	haltestelle_t::step_all();
	EXPECT_TRUE(haltestelle_t::stale_convois.empty());
}

TEST_F(HaltTilesTest, TheMarkingCursorShowsTheCoverageOfTheStationUnderItWhileCoverageIsShown)
{
	stop({{5, 5}});
	zeiger_t *cursor = world->get_zeiger();
	// Counts over the whole map, so that marks left anywhere outside the coverage are noticed too.
	const auto marked = [&] {
		int n = 0;
		for (sint16 y = 0; y < world->get_size().y; y++) {
			for (sint16 x = 0; x < world->get_size().x; x++) {
				n += surface(x, y)->get_flag(grund_t::marked);
			}
		}
		return n;
	};
	const struct {
		sint8 yoff;
		uint8 show;
		int marks; ///< over the station
	} cases[] = {{zeiger_t::MARKS_AREA, 1, 25}, {zeiger_t::MARKS_AREA, 0, 0}, {0, 1, 0}};
	for (const auto &[yoff, show, marks] : cases) {
		SCOPED_TRACE(testing::Message() << "yoff " << int(yoff) << " show " << int(show));
		// Setting and offset come before the move, because change_pos is the step that sets and
		// clears the marks.
		env_t::station_coverage_show = show;
		cursor->set_yoff(yoff);
		cursor->change_pos(surface(5, 5)->get_pos());
		EXPECT_EQ(marked(), marks);
		EXPECT_EQ(surface(7, 7)->get_flag(grund_t::marked), marks > 0) << "the corner of the coverage";
		cursor->change_pos(surface(12, 12)->get_pos());
		EXPECT_EQ(marked(), 0) << "leaving takes the marks away";
	}
	// The setting is global, so it is put back for the tests that follow.
	env_t::station_coverage_show = 0;
	cursor->change_pos(koord3d::invalid);
}

} // namespace
