/*
 * Checks which tiles and lanes of a station a convoy may use, and how it holds and releases them.
 * A road stop and a rail stop are tried with reservations, with vehicles merely standing there,
 * and with tiles that leave the station or change their place in it. A reservation belongs to a
 * convoy, so the same question gets different answers for the holder and for others. The lane
 * answers are bits: 1 for the first lane, 2 for the second, 0 for none.
 */
#include <gmock/gmock.h>

#include "support/station_fixture.h"
#include "vehicle/velroadtraffic.h"
#include "vehicle/velvehicle_rail.h"

using namespace testing;

namespace {

class HaltStopsTest : public station_world_test_t {
protected:
	HaltStopsTest()
	{
		halt = stop({{2, 2}, {3, 2}});
		first = surface(2, 2), second = surface(3, 2);
		one = convoy({{halt}}, coal), two = convoy({{halt}}, coal);
	}
	// A car must be off its ground before it is deleted, or the ground would keep a dangling
	// pointer. Only the two tiles of the station are used, so its position tells which one it is
	// on.
	~HaltStopsTest() override
	{
		for (test_vehicle_t *o : standing) {
			o->get_pos() == first->get_pos() ? first->obj_remove(o) : second->obj_remove(o);
			delete o;
		}
	}

	void set_mode(grund_t *gr, strasse_t::overtaking_mode_t mode)
	{
		static_cast<strasse_t *>(gr->get_weg(road_wt))->set_overtaking_mode(mode);
	}

	/// A city car standing on the ground, which is never overtaking.
	void park_city_car(grund_t *gr)
	{
		standing.push_back(new test_vehicle_t(obj_t::private_car, 1, ribi_t::east));
		standing.back()->set_pos(gr->get_pos());
		gr->obj_add(standing.back());
	}

	halthandle_t halt;
	grund_t *first, *second;
	convoihandle_t one, two;
	std::vector<test_vehicle_t *> standing;
};

TEST_F(HaltStopsTest, ARoadStopOffersItsSecondLaneOnlyInHaltMode)
{
	enum car_t { no_car, parked_car, passing_car };
	const struct {
		strasse_t::overtaking_mode_t mode;
		car_t car;
		uint8 lanes;
	} cases[] = {
	    {strasse_t::overtaking_twoway, no_car, 1},
	    {strasse_t::overtaking_twoway, parked_car, 0},
	    {strasse_t::overtaking_twoway, passing_car, 1},
	    {strasse_t::overtaking_halt, no_car, 3},
	    {strasse_t::overtaking_halt, parked_car, 2},
	    {strasse_t::overtaking_halt, passing_car, 1},
	};
	for (const auto &[mode, car, lanes] : cases) {
		set_mode(first, mode);
		private_car_t *passing = nullptr;
		if (car == parked_car) {
			park_city_car(first);
		}
		else if (car == passing_car) {
			// A city car on its passing lane.
			passing = new private_car_t(first, koord::invalid);
			passing->start_passing(3);
			first->obj_add(passing);
		}
		EXPECT_EQ(halt->get_empty_lane(first, one), lanes) << mode << " " << car;
		for (test_vehicle_t *o : standing) {
			first->obj_remove(o);
			delete o;
		}
		// Emptied here so that the next case starts with a clear road and the destructor does not
		// delete these cars again.
		standing.clear();
		if (passing) {
			first->obj_remove(passing);
			delete passing;
		}
	}
	EXPECT_EQ(halt->get_empty_lane(surface(9, 9), one), 0) << "not a tile";
}

TEST_F(HaltStopsTest, ReservationsHoldTheFirstFreeTileOrLane)
{
	set_mode(first, strasse_t::overtaking_halt);
	EXPECT_TRUE(halt->reserve_position(first, one));
	// A convoy's own reservation does not block it: it is told the lane it holds, not the one
	// still free.
	EXPECT_EQ(halt->get_empty_lane(first, one), 1) << "its own lane";
	EXPECT_TRUE(halt->reserve_position(first, two)) << "the second lane";
	EXPECT_EQ(halt->get_empty_lane(first, two), 2);
	EXPECT_TRUE(halt->reserve_position(first, two)) << "asked again";
	EXPECT_FALSE(halt->is_reservable(first, two)) << "knows nothing of lanes";
	EXPECT_TRUE(halt->is_reservable(first, one));
	EXPECT_TRUE(halt->find_free_position(road_wt, two, obj_t::road_vehicle)) << "the next tile is free";

	const convoihandle_t three = convoy({{halt}}, coal);
	// Both lanes of the first tile are taken. The second tile is not in halt mode, so after this
	// convoy has it, a fourth finds no place in the station.
	EXPECT_FALSE(halt->reserve_position(first, three));
	EXPECT_TRUE(halt->reserve_position(second, three));
	EXPECT_FALSE(halt->find_free_position(road_wt, convoy({{halt}}, coal), obj_t::road_vehicle));

	EXPECT_TRUE(halt->unreserve_position(first, one));
	EXPECT_FALSE(halt->unreserve_position(first, one)) << "holds nothing any more";
	// The second convoy still holds its lane, yet the answer is yes, because this question looks
	// at the first lane only.
	EXPECT_TRUE(halt->is_reservable(first, three));
	EXPECT_FALSE(halt->reserve_position(surface(9, 9), one));

	// A convoy that is gone leaves its slot free.
	const_cast<convoi_t *>(two.get_rep())->destroy();
	// Masked with 2, since only the lane of the destroyed convoy is in question here.
	EXPECT_EQ(halt->get_empty_lane(first, one) & 2, 2);
}

// A vehicle that stands on a stop without holding it keeps the other convoys off, on a road stop and on a rail stop
// alike: it stands behind the way and the stop building in the ground's objects.
TEST_F(HaltStopsTest, AVehicleStandingOnAStopKeepsOtherConvoysOffWithoutAReservation)
{
	grund_t *rail = surface(5, 2);
	weg_t *track = weg_t::alloc(track_wt);
	track->set_desc(descs.way("track", track_wt, 100));
	rail->neuen_weg_bauen(track, ribi_t::all, nullptr);
	rail->obj_add(new gebaeude_t(rail->get_pos(), owner, stop_kind(track_wt, all_goods, 100)));
	const halthandle_t station = haltestelle_t::create(koord(5, 2), owner);
	ASSERT_TRUE(station->add_grund(rail));
	vehicle_desc_t wagon;
	wagon.children = {nullptr, nullptr, const_cast<goods_desc_t *>(coal)};
	wagon.wtype = track_wt;
	const auto train = [&] {
		auto *cnv = new convoi_t(owner);
		cnv->add_vehikel(new rail_vehicle_t(koord3d::invalid, &wagon, owner, nullptr));
		return cnv->self_handle();
	};
	const convoihandle_t east = train(), west = train();

	enum standing_t { nobody, another, its_own };
	// Each case gives the answer expected of all four questions: a stranger's vehicle blocks the
	// stop, the convoy's own does not.
	for (const auto &[standing, free] : {std::pair{nobody, true}, {another, false}, {its_own, true}}) {
		SCOPED_TRACE(standing);
		std::vector<std::pair<grund_t *, vehicle_t *>> placed;
		if (standing != nobody) {
			placed = {{first, (standing == another ? two : one)->front()},
			    {rail, (standing == another ? west : east)->front()}};
		}
		for (const auto &[gr, v] : placed) {
			// The position is set before the vehicle is added, and cleared once it is taken off
			// again, so it agrees with where the vehicle is.
			v->set_pos(gr->get_pos());
			ASSERT_TRUE(gr->obj_add(v));
		}
		EXPECT_EQ(halt->is_reservable(first, one), free) << "road stop";
		EXPECT_EQ(station->is_reservable(rail, east), free) << "rail stop";
		EXPECT_EQ(station->find_free_position(track_wt, east, obj_t::rail_vehicle), free);
		EXPECT_EQ(station->reserve_position(rail, east), free);
		if (free) {
			// Released at once, otherwise the next case would meet a reservation as well as a
			// vehicle.
			EXPECT_TRUE(station->unreserve_position(rail, east));
		}
		for (const auto &[gr, v] : placed) {
			gr->obj_remove(v);
			v->set_pos(koord3d::invalid);
		}
	}
	// Before their kind goes.
	east->destroy();
	west->destroy();
}

TEST_F(HaltStopsTest, TheFirstMatchingTileWinsAndRemovedTilesForgetTheirHolders)
{
	EXPECT_EQ(halt->find_matching_position(road_wt), first);
	// Track matches neither road tile, so there is no result; any_wt accepts the first tile
	// whatever its way.
	EXPECT_EQ(halt->find_matching_position(track_wt), nullptr);
	EXPECT_EQ(halt->find_matching_position(any_wt), first);
	ASSERT_TRUE(halt->reserve_position(first, one));
	halt->rem_grund(first);
	halt->add_grund(first);
	// Lane 1 is free for the other convoy, although the first had reserved it and never released
	// it: the holder went with the removed tile.
	EXPECT_EQ(halt->get_empty_lane(first, two), 1) << "back as a fresh tile";
}

TEST_F(HaltStopsTest, TheTileThatTakesTheStationsNameKeepsItsHolders)
{
	// The reservation is on the second tile, the one that is to become the station's centre.
	ASSERT_TRUE(halt->reserve_position(second, one));
	// A large building beside it moves the station's centre onto the second tile.
	ASSERT_TRUE(halt->add_grund(stop_tile(4, 2, stop_kind(road_wt, all_goods, 10, 6))));
	halt->recalc_basis_pos();
	ASSERT_EQ(halt->get_basis_pos(), koord(3, 2));
	// The holder has to move with its tile when the centre changes. If it were lost, another
	// convoy could be let onto a stop that is already taken.
	EXPECT_FALSE(halt->is_reservable(second, two)) << "still held by the first convoy";
	EXPECT_TRUE(halt->is_reservable(second, one));
}

} // namespace
