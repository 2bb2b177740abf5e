/*
 * Checks who may hold a piece of way, and what is booked or shown on it. Streets are reserved by
 * vehicles in quarters of a tile, which depend on where the vehicle comes from and goes to; tracks
 * are held whole by one convoy, and runways also keep a list of waiting convoys. Convoys are stood
 * in for by handles on dummy addresses, which works as long as nothing looks into them. One-way
 * masks and the prior direction derived from booked convoys are covered as well.
 */
#include <gmock/gmock.h>

#include "boden/wege/runway.h"
#include "vehicle/velvehicle.h"
#include "ways/way_support.h"

using namespace testing;

namespace {

class road_mover_t : public vehicle_base_t {
public:
	typ get_typ() const override { return road_vehicle; }
	image_id get_image() const override { return IMG_EMPTY; }
};

/// A convoy handle for the track's bookkeeping; the track never looks into the convoy.
class fake_convoys_t {
public:
	convoihandle_t make()
	{
		// The byte only provides an address that differs for each convoy. The bytes are allocated
		// one by one, so the addresses stay valid when the vector grows.
		storage.push_back(std::make_unique<char>());
		return convoihandle_t(reinterpret_cast<convoi_t *>(storage.back().get()));
	}
	// The handles are detached while the bytes still exist; the members are destroyed only after
	// this body.
	~fake_convoys_t()
	{
		for (convoihandle_t &h : handles) {
			h.detach();
		}
	}
	convoihandle_t keep(convoihandle_t h)
	{
		handles.push_back(h);
		return h;
	}

private:
	std::vector<std::unique_ptr<char>> storage;
	std::vector<convoihandle_t> handles;
};

class ReservationTest : public way_world_test_t {
protected:
	strasse_t *street(sint16 x, sint16 y, ribi_t::ribi r) { return static_cast<strasse_t *>(build(x, y, road, r)); }
	koord3d at(sint16 x, sint16 y) const { return surface(x, y)->get_pos(); }
	convoihandle_t convoy() { return convoys.keep(convoys.make()); }

	// Destroyed before the world, which belongs to the base class: when the ways are deleted, the
	// handles they kept are already detached.
	fake_convoys_t convoys;
	road_mover_t car, other_car;
};

// One bit stands for each quarter: 1 north-west, 2 north-east, 4 south-west, 8 south-east. Driving
// on the right from north to south takes the west side, 1 + 4 = 5; turning from north to east
// crosses the tile, 1 + 4 + 8 = 13. Equal, missing or double directions give 0.
TEST_F(ReservationTest, QuartersByFromAndTo)
{
	using r = ribi_t;
	const struct {
		ribi_t::ribi from, to;
		uint8 quarters;
	} cases[] = {{r::north, r::south, 5}, {r::north, r::east, 13}, {r::north, r::west, 1}, {r::east, r::north, 2},
	    {r::east, r::south, 7}, {r::east, r::west, 3}, {r::south, r::north, 10}, {r::south, r::east, 8},
	    {r::south, r::west, 11}, {r::west, r::north, 14}, {r::west, r::east, 12}, {r::west, r::south, 4},
	    {r::north, r::north, 0}, {r::none, r::south, 0}, {r::northeast, r::south, 0}};
	for (const auto &[from, to, quarters] : cases) {
		EXPECT_EQ(strasse_t::calc_reservation_flag(from, to), quarters) << int(from) << "->" << int(to);
	}
}

TEST_F(ReservationTest, StraightThroughTakesTheRightHandQuarters)
{
	strasse_t *s = street(3, 3, ribi_t::northsouth);
	ASSERT_TRUE(s->reserve(&car, false, at(3, 2), at(3, 4)));
	EXPECT_EQ(s->get_reserved_by(0), &car) << "north-west";
	EXPECT_EQ(s->get_reserved_by(2), &car) << "south-west";
	EXPECT_EQ(s->get_reserved_by(1), nullptr);
	// The same path collides in both west quarters. The true in the next check asks for the other
	// lane, which lies in the east quarters.
	EXPECT_TRUE(s->is_reserved_by_others(&other_car, false, at(3, 2), at(3, 4)));
	EXPECT_FALSE(s->is_reserved_by_others(&other_car, true, at(3, 2), at(3, 4))) << "the other lane is free";
	EXPECT_TRUE(s->unreserve(&car));
	// The result tells whether the vehicle held anything, so a second release is false.
	EXPECT_FALSE(s->unreserve(&car));

	world->get_settings().drive_left = true;
	ASSERT_TRUE(s->reserve(&car, false, at(3, 2), at(3, 4)));
	EXPECT_EQ(s->get_reserved_by(1), &car) << "north-east";
	EXPECT_EQ(s->get_reserved_by(3), &car) << "south-east";
	world->get_settings().drive_left = false;

	// Coming from the tile itself needs nothing and is never blocked.
	EXPECT_TRUE(s->reserve(&other_car, false, at(3, 3), at(3, 4)));
	// The first car still holds both east quarters here, so the answer does not come from an empty
	// tile.
	EXPECT_FALSE(s->is_reserved_by_others(&other_car, false, at(3, 3), at(3, 4)));
}

TEST_F(ReservationTest, AReservationTakesAllQuartersOrNone)
{
	strasse_t *s = street(3, 3, ribi_t::all);
	// From north to west needs only north-west.
	ASSERT_TRUE(s->reserve(&car, false, at(3, 2), at(2, 3)));
	s->unreserve(&car);
	ASSERT_TRUE(s->reserve(&other_car, false, at(2, 3), at(4, 3))); // west to east: 12, the south halves
	// 12 and 7 share only bit 4, and that one quarter is enough to refuse the whole request.
	EXPECT_FALSE(s->reserve(&car, false, at(4, 3), at(3, 4)));      // east to south: 7, holds south-west
	// The two north quarters were free and have to stay so: a refused request must not leave a
	// part reserved, as that would block others for a vehicle that never got through.
	EXPECT_EQ(s->get_reserved_by(0), nullptr);
	EXPECT_EQ(s->get_reserved_by(1), nullptr);
	s->unreserve_all();
	EXPECT_TRUE(s->reserve(&car, false, at(4, 3), at(3, 4)));
}

TEST_F(ReservationTest, OneWayMasks)
{
	using r = ribi_t;
	const struct {
		ribi_t::ribi mask, allow, expected;
	} cases[] = {{r::north, 0, r::north}, {0, r::north, r::south}, {0, 0, 0}, {r::north, r::south, r::north}};
	for (const auto &[mask, allow, expected] : cases) {
		strasse_t *s = street(2, 2, r::northsouth);
		// An old mask is set beforehand, so the first case also shows that its south bit is
		// cleared and not just joined by north.
		s->set_ribi_mask_oneway(r::eastwest | r::south);
		// The first argument names directions to close, the second directions to keep open:
		// allowing north closes the opposite one, south. Closing north and allowing south agree on
		// north.
		s->update_ribi_mask_oneway(mask, allow);
		EXPECT_EQ(s->get_ribi_mask_oneway() & r::northsouth, expected) << int(mask) << "," << int(allow);
		// The road is removed so that the next case builds a new one without this mask.
		surface(2, 2)->weg_entfernen(road_wt, false);
	}
	strasse_t *s = street(2, 2, r::northsouth);
	s->update_ribi_mask_oneway(r::north, 0);
	EXPECT_EQ(s->get_ribi(), r::northsouth) << "two-way roads ignore the mask";
	s->set_overtaking_mode(strasse_t::overtaking_oneway);
	EXPECT_EQ(s->get_ribi(), r::south);
	s->set_overtaking_mode(strasse_t::overtaking_halt);
	EXPECT_EQ(s->get_ribi(), r::south);
}

TEST_F(ReservationTest, PriorDirectionByConvoys)
{
	strasse_t *s = street(2, 2, ribi_t::all);
	// Opposite directions count for the same axis, so each axis gets three convoys. After the
	// month's end the tie is in last month and this month is empty, which leaves all directions.
	for (int i = 0; i < 3; i++) {
		s->book(1, way_stat_convoys, ribi_t::north);
		s->book(1, way_stat_convoys, ribi_t::west);
	}
	s->new_month();
	EXPECT_EQ(s->get_prior_direction(), ribi_t::all);
	s->book(1, way_stat_convoys, ribi_t::south);
	EXPECT_EQ(s->get_prior_direction(), ribi_t::northsouth) << "a tie last month goes to this month";
	// Last month now holds one convoy for north-south and none for east-west. That decides at
	// once, and the four booked east this month are not looked at.
	s->new_month();
	s->book(4, way_stat_convoys, ribi_t::east);
	EXPECT_EQ(s->get_prior_direction(), ribi_t::northsouth) << "last month first";
}

TEST_F(ReservationTest, TrackHeldByOneConvoy)
{
	auto *rail = static_cast<schiene_t *>(build(3, 3, track, ribi_t::northsouth));
	const convoihandle_t a = convoy(), b = convoy();
	EXPECT_TRUE(rail->reserve(a, ribi_t::south));
	EXPECT_TRUE(rail->reserve(a, ribi_t::south)) << "again by the holder";
	EXPECT_FALSE(rail->reserve(b, ribi_t::south));
	EXPECT_FALSE(rail->unreserve(b));
	EXPECT_EQ(rail->get_reserving_convoy(), a);
	// Handles are shared references: detaching this copy also unbinds the one the track keeps,
	// without a call to unreserve.
	convoihandle_t gone = a;
	gone.detach();
	EXPECT_FALSE(rail->has_reservation()) << "a deleted convoy holds nothing";
	EXPECT_TRUE(rail->reserve(b, ribi_t::south));
	EXPECT_TRUE(rail->unreserve(b));
	EXPECT_FALSE(rail->has_reservation());
}

TEST_F(ReservationTest, ABendOverAJunctionShowsItsSwitchSet)
{
	desc_factory_t::way_options_t switches;
	// The 26 flat images are 16 by direction and ten more for switches. For the directions 7 the
	// two switch sets use entries 16 and 21, five apart.
	switches.flat = 26;
	const way_desc_t *points = descs.way("points", track_wt, 100, 0, switches);
	auto *rail = static_cast<schiene_t *>(build(3, 3, points, 7)); // north, east, south
	ASSERT_EQ(rail->get_image(), desc_factory_t::image(2, 7));
	const convoihandle_t a = convoy();
	// On this junction the bend towards south picks the first set and the bend towards north the
	// second. Before any reservation the plain image for the directions is shown.
	rail->reserve(a, ribi_t::southeast);
	EXPECT_EQ(rail->get_image(), desc_factory_t::image(2, 16)) << "first set";
	rail->unreserve(a);
	rail->reserve(a, ribi_t::northeast);
	EXPECT_EQ(rail->get_image(), desc_factory_t::image(2, 21)) << "second set";
	rail->unreserve(a);
	EXPECT_EQ(rail->get_image(), desc_factory_t::image(2, 21)) << "kept after release";
	rail->reserve(a, ribi_t::northsouth);
	EXPECT_EQ(rail->get_image(), desc_factory_t::image(2, 21)) << "straight on changes nothing";
}

TEST_F(ReservationTest, RunwayWaitingListHoldsEachConvoyOnce)
{
	const way_desc_t *strip = descs.way("strip", air_wt, 300, type_runway);
	runway_t::default_runway = strip;
	auto *runway = static_cast<runway_t *>(build(4, 4, strip, ribi_t::eastwest));
	const convoihandle_t a = convoy(), b = convoy();
	runway->add_waiting(a);
	runway->add_waiting(a);
	runway->add_waiting(b);
	EXPECT_THAT(runway->get_waiting_convoys(), ElementsAre(a, b));
	// The release fails because the convoy had no reservation, yet it still takes the convoy off
	// the waiting list.
	EXPECT_FALSE(runway->unreserve(a)) << "a did not hold the tile";
	EXPECT_THAT(runway->get_waiting_convoys(), ElementsAre(b));
	// The static pointer must not outlive the kind, which comes from this test's own factory.
	runway_t::default_runway = nullptr;
}

} // namespace
