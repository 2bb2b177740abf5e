/*
 * Checks level crossings: who may enter, how neighbouring crossings share a state, and which
 * descriptor suits two ways. A vehicle first asks with request_crossing(), is then counted by
 * add_to_crossing() and leaves by release_crossing(), and the state follows from these calls.
 * Crossings arise here from building a road and a track on one tile, and the logic object behind
 * them is looked up through the tile.
 */
#include <gmock/gmock.h>

#include "obj/crossing.h"
#include "vehicle/velvehicle.h"
#include "ways/way_support.h"

using namespace testing;

namespace {

/// A vehicle of a way type, as the crossing sees it.
class mover_t : public vehicle_base_t {
public:
	mover_t(typ type, waytype_t wt) : type(type), wt(wt) { set_flag(is_vehicle); }
	typ get_typ() const override { return type; }
	waytype_t get_waytype() const override { return wt; }
	image_id get_image() const override { return IMG_EMPTY; }
	typ type;
	waytype_t wt;
};

class CrossingTest : public way_world_test_t {
protected:
	CrossingTest() : way_world_test_t(10, 10) {}

	/// An east-west road across north-south tracks at x = first .. last, on row y.
	void lay_crossings(sint16 y, std::initializer_list<sint16> xs)
	{
		for (sint16 x : xs) {
			build(x, y, road, ribi_t::eastwest);
			build(x, y, track, ribi_t::northsouth);
		}
	}
	crossing_t *crossing(sint16 x, sint16 y) const
	{
		// Null without a crossing on the tile; logic() follows the pointer without asking, so it
		// needs a tile that has one.
		return static_cast<crossing_t *>(surface(x, y)->suche_obj(obj_t::crossing));
	}
	// Laying or removing a crossing can replace the logic object, so ask again afterwards instead
	// of keeping the pointer.
	crossing_logic_t *logic(sint16 x, sint16 y) const { return crossing(x, y)->get_logic(); }

	mover_t car{obj_t::road_vehicle, road_wt}, car2{obj_t::road_vehicle, road_wt};
	mover_t train{obj_t::rail_vehicle, track_wt}, train2{obj_t::rail_vehicle, track_wt};
	mover_t ship{obj_t::water_vehicle, water_wt};
	mover_t walker{obj_t::pedestrian, road_wt};
};

TEST_F(CrossingTest, ATrainClosesAnEmptyCrossingAndCarsWait)
{
	lay_crossings(5, {5});
	crossing_logic_t *l = logic(5, 5);
	// With no car on the crossing, the request itself closes it, before the train is counted.
	EXPECT_TRUE(l->request_crossing(&train));
	EXPECT_EQ(l->get_state(), crossing_logic_t::crossing_closed);
	l->add_to_crossing(&train);
	EXPECT_FALSE(l->request_crossing(&car));
	l->release_crossing(&train);
	EXPECT_EQ(l->get_state(), crossing_logic_t::crossing_open);
	EXPECT_TRUE(l->request_crossing(&car));
}

TEST_F(CrossingTest, ATrainWaitsForTheCarsOnTheCrossing)
{
	lay_crossings(5, {5});
	crossing_logic_t *l = logic(5, 5);
	ASSERT_TRUE(l->request_crossing(&car));
	l->add_to_crossing(&car);
	EXPECT_FALSE(l->request_crossing(&train));
	EXPECT_EQ(l->get_state(), crossing_logic_t::crossing_closing_vehicle);
	EXPECT_FALSE(l->request_crossing(&car2)) << "no new car while closing";
	EXPECT_TRUE(l->request_crossing(&car)) << "a car already on it may go on";
	// The last car's leaving turns closing into closed at once; the train need not ask in between.
	l->release_crossing(&car);
	EXPECT_EQ(l->get_state(), crossing_logic_t::crossing_closed);
	EXPECT_TRUE(l->request_crossing(&train));
}

TEST_F(CrossingTest, OpensOnlyAfterTheLastTrain)
{
	lay_crossings(5, {5});
	crossing_logic_t *l = logic(5, 5);
	// A second train may enter a closed crossing. Two are then counted, so the first release
	// leaves one and the crossing stays closed.
	for (mover_t *t : {&train, &train2}) {
		ASSERT_TRUE(l->request_crossing(t));
		l->add_to_crossing(t);
	}
	l->release_crossing(&train);
	EXPECT_EQ(l->get_state(), crossing_logic_t::crossing_closed);
	l->release_crossing(&train2);
	EXPECT_EQ(l->get_state(), crossing_logic_t::crossing_open);
}

TEST_F(CrossingTest, OtherVehiclesAndPedestriansChangeNothing)
{
	lay_crossings(5, {5});
	crossing_logic_t *l = logic(5, 5);
	EXPECT_TRUE(l->request_crossing(&ship));
	l->add_to_crossing(&ship);
	// The walker has the road's way type, so it is the object type that keeps it out of the count.
	l->add_to_crossing(&walker);
	EXPECT_EQ(l->get_count_way1(), 0);
	EXPECT_EQ(l->get_count_way2(), 0);
	EXPECT_EQ(l->get_state(), crossing_logic_t::crossing_open);
}

TEST_F(CrossingTest, TheStateShowsInTheImages)
{
	lay_crossings(5, {5});
	crossing_t *cr = crossing(5, 5);
	// Open: children 2 + 1 (background) and 4 + 1 (front) by the descriptor's order, entry 0 without snow.
	const image_id open_image = cr->get_image();
	ASSERT_TRUE(logic(5, 5)->request_crossing(&train));
	EXPECT_NE(cr->get_image(), open_image);
	EXPECT_EQ(cr->get_image(), level_crossing->get_images(1, false, false).get_image_id(0));
	EXPECT_EQ(cr->get_front_image(), level_crossing->get_images(1, false, true).get_image_id(0));
	cr->rotate90();
	EXPECT_EQ(cr->get_north_south(), 0);
}

TEST_F(CrossingTest, NeighbouringCrossingsFormOneGroup)
{
	lay_crossings(5, {3, 4, 5});
	EXPECT_EQ(logic(3, 5), logic(4, 5));
	EXPECT_EQ(logic(4, 5), logic(5, 5));
	EXPECT_EQ(logic(3, 5)->get_crossings_of_group().get_count(), 3);
	// A train on one closes all.
	ASSERT_TRUE(logic(3, 5)->request_crossing(&train));
	EXPECT_EQ(logic(5, 5)->get_state(), crossing_logic_t::crossing_closed);
}

TEST_F(CrossingTest, ACrossingBetweenTwoGroupsMergesThem)
{
	lay_crossings(5, {2, 3, 5, 6});
	ASSERT_NE(logic(3, 5), logic(5, 5));
	// The tile between the groups touches both: 2 + 2 + 1 = 5 crossings under one logic.
	lay_crossings(5, {4});
	EXPECT_EQ(logic(2, 5), logic(6, 5));
	EXPECT_EQ(logic(4, 5), logic(2, 5));
	EXPECT_EQ(logic(4, 5)->get_crossings_of_group().get_count(), 5);
}

TEST_F(CrossingTest, RemovingTheMiddleSplitsTheGroup)
{
	lay_crossings(5, {3, 4, 5});
	// The train asks but is not counted, so it leaves nothing behind when the two halves are
	// counted anew. Taking the track away below also takes the crossing from (4, 5).
	ASSERT_TRUE(logic(3, 5)->request_crossing(&train));
	surface(4, 5)->weg_entfernen(track_wt, false);
	ASSERT_NE(logic(3, 5), nullptr);
	ASSERT_NE(logic(5, 5), nullptr);
	EXPECT_NE(logic(3, 5), logic(5, 5));
	EXPECT_EQ(logic(3, 5)->get_crossings_of_group().get_count(), 1);
	EXPECT_EQ(logic(5, 5)->get_crossings_of_group().get_count(), 1);
	// Freshly counted: nothing stands on them, so both are open.
	EXPECT_EQ(logic(3, 5)->get_state(), crossing_logic_t::crossing_open);
	EXPECT_EQ(logic(5, 5)->get_state(), crossing_logic_t::crossing_open);
}

TEST_F(CrossingTest, VehiclesOnTheTilesCountAfterARecount)
{
	lay_crossings(5, {5});
	auto *standing = new mover_t(obj_t::rail_vehicle, track_wt);
	standing->set_pos(surface(5, 5)->get_pos());
	surface(5, 5)->obj_add(standing);
	crossing_logic_t *l = logic(5, 5);
	// add_to_crossing() was not called for this vehicle; the recount finds it among the objects on
	// the tile and counts it for the second way, the track.
	l->recalc_state();
	EXPECT_EQ(l->get_count_way2(), 1);
	delete standing;
}

TEST_F(CrossingTest, TheBestFittingDescriptorIsChosen)
{
	// Empties the list, so that the three descriptors below compete with no other.
	crossing_logic_t::reset();
	crossing_desc_t *slow = descs.crossing("slow", road_wt, track_wt, 50, 100);
	crossing_desc_t *middle = descs.crossing("middle", road_wt, track_wt, 80, 160);
	crossing_desc_t *fast = descs.crossing("fast", road_wt, track_wt, 120, 200);
	for (crossing_desc_t *d : {slow, middle, fast}) {
		crossing_logic_t::register_desc(d);
	}
	// The choice is the slowest descriptor that is fast enough for both ways, else the fastest.
	// For 60 and 90, slow fails with 50 on the road and middle serves with 80 and 160; 150 and 250
	// are beyond all three, so fast is taken. A speed equal to the limit still fits.
	const struct {
		sint32 road_speed, track_speed;
		const crossing_desc_t *expected;
	} cases[] = {{60, 90, middle}, {150, 250, fast}, {40, 90, slow}, {80, 160, middle}};
	for (const auto &[road_speed, track_speed, expected] : cases) {
		EXPECT_EQ(crossing_logic_t::get_crossing(road_wt, track_wt, road_speed, track_speed, 0), expected)
		    << road_speed << "/" << track_speed;
		EXPECT_EQ(crossing_logic_t::get_crossing(track_wt, road_wt, track_speed, road_speed, 0), expected)
		    << "either order";
	}
	EXPECT_EQ(crossing_logic_t::get_crossing(road_wt, road_wt, 50, 50, 0), nullptr);
	EXPECT_EQ(crossing_logic_t::get_crossing(road_wt, air_wt, 50, 50, 0), nullptr);
	EXPECT_EQ(crossing_logic_t::get_crossing(road_wt, water_wt, 50, 50, 0), nullptr);

	// The same name again replaces the first.
	crossing_desc_t *again = descs.crossing("fast", road_wt, track_wt, 10, 10);
	crossing_logic_t::register_desc(again);
	// The list runs from faster to slower: 80/160, 50/100, then the new 10/10 in place of the old
	// 120/200.
	EXPECT_THAT(*crossing_logic_t::get_crossings(road_wt, track_wt), ElementsAre(middle, slow, again));
}

} // namespace
