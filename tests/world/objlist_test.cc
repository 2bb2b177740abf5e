/*
 * Drives objlist_t with small test objects and checks its order, storage, searches, removal and
 * drawing. Adding sorts an object in by its kind, and then by way type, place on the tile or lane,
 * depending on the kind. Small lists can do without an array, so several tests repeat their steps
 * for different sizes. An object that was refused or taken out with remove belongs to the test
 * again, which then has to dispose of it.
 */
#include <gmock/gmock.h>

#include "dataobj/objlist.h"
#include "world/world_support.h"

using namespace testing;

namespace {

/// The types in list order.
std::vector<int> types_of(const objlist_t &list)
{
	std::vector<int> types;
	for (uint8 i = 0; i < list.get_top(); i++) {
		types.push_back(list.bei(i)->get_typ());
	}
	return types;
}

// Pairs of vertical and horizontal offset, in that order, because trees are sorted by the vertical
// one first.
std::vector<std::pair<int, int>> tree_offsets(const objlist_t &list)
{
	std::vector<std::pair<int, int>> offsets;
	for (uint8 i = 0; i < list.get_top(); i++) {
		offsets.emplace_back(list.bei(i)->get_yoff(), list.bei(i)->get_xoff());
	}
	return offsets;
}

TEST(ObjectList, WaysComeFirstLowerWayTypeFirst)
{
	for (const bool road_first : {true, false}) {
		objlist_t list;
		auto *road = new test_obj_t(obj_t::weg, 0, 0, road_wt);
		auto *rail = new test_obj_t(obj_t::weg, 0, 0, track_wt);
		// The tree is there first, so both ways have to be inserted in front of it.
		list.add(new test_obj_t(obj_t::baum));
		ASSERT_TRUE(list.add(road_first ? road : rail));
		ASSERT_TRUE(list.add(road_first ? rail : road));
		EXPECT_EQ(list.bei(0), road);
		EXPECT_EQ(list.bei(1), rail);
		EXPECT_EQ(list.bei(2)->get_typ(), obj_t::baum);
	}
}

TEST(ObjectList, NewObjectGoesInFrontOfItsPriority)
{
	objlist_t list;
	list.add(new test_obj_t(obj_t::weg, 0, 0, road_wt));
	auto *old_building = new test_obj_t(obj_t::gebaeude);
	list.add(old_building);
	list.add(new test_obj_t(obj_t::baum));
	auto *new_building = new test_obj_t(obj_t::gebaeude);
	list.add(new_building);
	EXPECT_THAT(types_of(list), ElementsAre(obj_t::weg, obj_t::gebaeude, obj_t::gebaeude, obj_t::baum));
	// The newer building takes place 1, right behind the way, and pushes the older one to place 2.
	EXPECT_EQ(list.bei(1), new_building);
	EXPECT_EQ(list.bei(2), old_building);
}

TEST(ObjectList, ObjectsAddedInTheSavedOrderKeepItAmongTheirPriority)
{
	// A list of one to six: inline, packed and in an array.
	const obj_t::typ kinds[] = {obj_t::movingobj, obj_t::gebaeude, obj_t::field};
	for (const obj_t::typ kind : kinds) {
		for (size_t count = 2; count <= 6; count++) {
			objlist_t list;
			std::vector<const obj_t *> saved;
			for (size_t i = 0; i < count; i++) {
				// For fields this alternates field, building, field and so on. The order can
				// survive only if both kinds share one priority; otherwise they would be grouped
				// by kind.
				auto *obj = new test_obj_t(i % 2 && kind != obj_t::movingobj ? obj_t::gebaeude : kind);
				saved.push_back(obj);
				// With true an object goes behind the others of its priority instead of in front
				// of them, so adding in saved order rebuilds the saved list.
				ASSERT_TRUE(list.add(obj, true));
			}
			std::vector<const obj_t *> loaded;
			for (uint8 i = 0; i < list.get_top(); i++) {
				loaded.push_back(list.bei(i));
			}
			EXPECT_EQ(loaded, saved) << kind << " " << count;
		}
	}
}

TEST(ObjectList, PrioritiesOrderTheFixedObjects)
{
	// This is exactly the expected order backwards, so each object must end up in front of all
	// those added before it.
	const obj_t::typ added[] = {obj_t::zeiger, obj_t::wolke, obj_t::leitung, obj_t::baum, obj_t::label,
	    obj_t::wayobj, obj_t::pillar, obj_t::roadsign, obj_t::pumpe, obj_t::gebaeude, obj_t::bruecke,
	    obj_t::crossing, obj_t::weg};
	objlist_t list;
	for (const obj_t::typ type : added) {
		list.add(new test_obj_t(type));
	}
	EXPECT_THAT(types_of(list),
	    ElementsAre(obj_t::weg, obj_t::crossing, obj_t::bruecke, obj_t::gebaeude, obj_t::pumpe, obj_t::roadsign,
	        obj_t::pillar, obj_t::wayobj, obj_t::label, obj_t::baum, obj_t::leitung, obj_t::wolke, obj_t::zeiger));
}

TEST(ObjectList, TreesSortByTheirPlaceOnTheTile)
{
	const std::pair<sint8, sint8> trees[] = {{4, 2}, {4, 6}, {1, 0}};
	// Starts in ascending order, which next_permutation needs to run through all six orders.
	int order[] = {0, 1, 2};
	do {
		objlist_t list;
		for (const int i : order) {
			list.add(new test_obj_t(obj_t::baum, trees[i].second, trees[i].first));
		}
		// The smaller vertical offset comes first. At the same 4, the larger horizontal offset
		// wins, so (4, 6) stands before (4, 2).
		EXPECT_THAT(tree_offsets(list), ElementsAre(Pair(1, 0), Pair(4, 6), Pair(4, 2)));
	} while (std::next_permutation(std::begin(order), std::end(order)));
}

TEST(ObjectList, SortTreesRestoresTreeOrder)
{
	objlist_t list;
	for (const sint8 y : {1, 2, 3, 4}) {
		list.add(new test_obj_t(obj_t::baum, 0, y));
	}
	for (uint8 i = 0; i < 4; i++) {
		// Changing an offset does not move the tree in the list. The offsets now read 10, 9, 8, 7,
		// the reverse of tree order, until sort_trees is called.
		list.bei(i)->set_yoff(static_cast<sint8>(10 - i));
	}
	list.sort_trees(0, 4);
	EXPECT_THAT(tree_offsets(list), ElementsAre(Pair(7, 0), Pair(8, 0), Pair(9, 0), Pair(10, 0)));
	// Sorting a part of a list that is already in order must change nothing.
	list.sort_trees(2, 3);
	EXPECT_THAT(tree_offsets(list), ElementsAre(Pair(7, 0), Pair(8, 0), Pair(9, 0), Pair(10, 0)));
}

TEST(ObjectList, PillarsAndWayObjects)
{
	objlist_t list;
	list.add(new test_obj_t(obj_t::pillar, 0, 2));
	list.add(new test_obj_t(obj_t::pillar, 0, 5));
	list.add(new test_obj_t(obj_t::pillar, 0, 3));
	// Pillars go the other way round from trees: the larger vertical offset comes first.
	EXPECT_THAT(tree_offsets(list), ElementsAre(Pair(5, 0), Pair(3, 0), Pair(2, 0)));

	objlist_t ways;
	auto *rail_obj = new test_obj_t(obj_t::wayobj, 0, 0, track_wt);
	auto *road_obj = new test_obj_t(obj_t::wayobj, 0, 0, road_wt);
	ways.add(road_obj);
	ways.add(rail_obj);
	// The rail object is added last and still goes behind, so the way type decides here and not
	// the newest-first rule.
	EXPECT_EQ(ways.bei(0), road_obj);
	EXPECT_EQ(ways.bei(1), rail_obj);
}

TEST(ObjectList, VehiclesSortByLaneAndDirection)
{
	struct vehicle_case {
		uint8 lane;
		ribi_t::ribi direction;
	};
	objlist_t list;
	list.add(new test_obj_t(obj_t::weg, 0, 0, road_wt));
	auto *east1 = new test_vehicle_t(obj_t::road_vehicle, 1, ribi_t::east);
	auto *west1 = new test_vehicle_t(obj_t::road_vehicle, 1, ribi_t::west);
	auto *lane3 = new test_vehicle_t(obj_t::road_vehicle, 3, ribi_t::north);
	auto *lane0 = new test_vehicle_t(obj_t::pedestrian, 0, ribi_t::south);
	auto *north1 = new test_vehicle_t(obj_t::road_vehicle, 1, ribi_t::northeast);
	for (obj_t *o : std::initializer_list<obj_t *>{east1, west1, lane3, lane0, north1}) {
		ASSERT_TRUE(list.add(o));
	}
	list.add(new test_obj_t(obj_t::leitung));
	// Lane 1 going east or south first, the others after them; a north-east vehicle counts as going east.
	EXPECT_EQ(list.bei(1), lane0);
	// north1 and east1 both count as going east in lane 1, and north1 was added later, so it
	// stands in front.
	EXPECT_EQ(list.bei(2), north1);
	EXPECT_EQ(list.bei(3), east1);
	EXPECT_EQ(list.bei(4), west1);
	EXPECT_EQ(list.bei(5), lane3);
	EXPECT_EQ(list.bei(6)->get_typ(), obj_t::leitung);

	objlist_t high;
	high.add(new test_vehicle_t(obj_t::road_vehicle, 3, ribi_t::south));
	auto *north3 = new test_vehicle_t(obj_t::road_vehicle, 3, ribi_t::northeast);
	auto *south3 = new test_vehicle_t(obj_t::road_vehicle, 3, ribi_t::south);
	high.add(north3);
	high.add(south3);
	// In lane 3 the vehicles going south come before the north-east one. The newest of them is at
	// 0, the one added first at 1, and north3 moves to 2.
	EXPECT_EQ(high.bei(0), south3);
	EXPECT_EQ(high.bei(2), north3);
	auto *bad_lane = new test_vehicle_t(obj_t::road_vehicle, 5, ribi_t::south);
	// A vehicle in lane 5 is refused and the list stays at three. The list has not taken it over,
	// so the test deletes it.
	EXPECT_FALSE(high.add(bad_lane));
	EXPECT_EQ(high.get_top(), 3);
	delete bad_lane;
}

TEST(ObjectList, HoldsAtMost254Objects)
{
	objlist_t list;
	for (int i = 0; i < objlist_t::MAX_OBJECTS; i++) {
		// The remainder keeps the offsets between 0 and 63, within the range of sint8.
		ASSERT_TRUE(list.add(new test_obj_t(obj_t::baum, 0, static_cast<sint8>(i % 64))));
	}
	test_obj_t extra(obj_t::baum);
	EXPECT_FALSE(list.add(&extra));
	EXPECT_EQ(list.get_top(), 254);
	EXPECT_EQ(list.get_capacity(), 254);
	// The list refused this object, so it is still a local one that was never on a map. The flag
	// is set before its destructor runs.
	extra.set_flag(obj_t::not_on_map);
}

TEST(ObjectList, GrowsByOnePlaceUpToFourThenByFour)
{
	// Most grounds of a map hold two or three trees: an array of four places for them wastes a quarter of a
	// generated map's object arrays.
	objlist_t list;
	// Entry i is the capacity with i + 1 objects: the fifth object raises it from 4 to 8, the
	// ninth from 8 to 12.
	const uint8 expected[] = {1, 2, 3, 4, 8, 8, 8, 8, 12};
	for (const uint8 capacity : expected) {
		ASSERT_TRUE(list.add(new test_obj_t(obj_t::baum)));
		EXPECT_EQ(list.get_capacity(), capacity) << int(list.get_top()) << " objects";
	}
}

TEST(ObjectList, TwoOrThreeObjectsNearTheFirstNeedNoArray)
{
	// Trees placed at chosen distances in list order (by their vertical offset); inline only while each lies
	// less than a kilobyte, in steps of 4 bytes, before or after the first.
	struct case_t {
		std::vector<int> at;
		bool kept_inline;
	};
	// Counted in steps of 4 bytes, the distance may run from -256 to 255. So 1020 (255) and -1024
	// (-256) still fit, while 1024 (256) and -1028 (-257) do not. Four objects need an array
	// however close they lie.
	const case_t cases[] = {{{0, 32}, true}, {{0, 32, 64}, true}, {{64, 32, 0}, true}, {{0, 1020, -1024}, true},
	    {{0, 1024}, false}, {{0, -1028, 32}, false}, {{0, 32, 1024}, false}, {{0, 32, 64, 96}, false}};
	// The first position sits well inside the buffer, so that negative distances such as -1028
	// still fall within it.
	constexpr int MIDDLE = 1536;
	alignas(16) static unsigned char memory[2 * MIDDLE + 64];
	for (const auto &[at, kept_inline] : cases) {
		SCOPED_TRACE(::testing::PrintToString(at));
		std::vector<test_obj_t *> trees;
		for (size_t i = 0; i < at.size(); i++) {
			// The vertical offset is the index, so the expected order follows the order of
			// creation and not the addresses in memory.
			trees.push_back(new (memory + MIDDLE + at[i]) test_obj_t(obj_t::baum, 0, sint8(i)));
			trees.back()->set_flag(obj_t::not_on_map);
		}
		const auto expect_trees = [&](const objlist_t &list, const std::vector<test_obj_t *> &in_order) {
			ASSERT_EQ(list.get_top(), in_order.size());
			for (uint8 i = 0; i < list.get_top(); i++) {
				EXPECT_EQ(list.bei(i), in_order[i]) << int(i);
			}
			// Asking for the place just behind the last object gives null.
			EXPECT_EQ(list.bei(list.get_top()), nullptr);
		};
		objlist_t list;
		// Added last first, so that every place of the list is taken by insertion.
		for (size_t i = trees.size(); i-- > 0;) {
			ASSERT_TRUE(list.add(trees[i]));
		}
		expect_trees(list, trees);
		EXPECT_EQ(list.is_inline(), kept_inline);
		// Holds for both forms, as an array for two, three or four objects has no spare places
		// either.
		EXPECT_EQ(list.get_capacity(), trees.size());
		EXPECT_TRUE(list.ist_da(trees.back()));
		EXPECT_EQ(list.suche(obj_t::baum, 1), trees[1]);

		// Each object out and back in: the others keep their order, and the list its form.
		for (size_t gone = 0; gone < trees.size(); gone++) {
			std::vector<test_obj_t *> rest = trees;
			rest.erase(rest.begin() + gone);
			ASSERT_TRUE(list.remove(trees[gone]));
			EXPECT_FALSE(list.remove(trees[gone]));
			expect_trees(list, rest);
			// Its offset is unchanged, so the object returns to its old place. For {0, 1020,
			// -1024} the two left without the first lie 2044 bytes apart, too far for the inline
			// form, which is why the form is compared only once the object is back.
			ASSERT_TRUE(list.add(trees[gone]));
			expect_trees(list, trees);
			EXPECT_EQ(list.is_inline(), kept_inline);
		}
		// Sorted anew after the offsets changed: the first two swap their places.
		trees[0]->set_yoff(sint8(trees.size()));
		list.sort_trees(0, list.get_top());
		// The first tree now has the largest offset. With three trees the offsets are 3, 1, 2,
		// which gives the order 1, 2, 0.
		std::vector<test_obj_t *> resorted(trees.begin() + 1, trees.end());
		resorted.push_back(trees[0]);
		expect_trees(list, resorted);
		while (list.get_top() > 0) {
			const uint8 before = list.get_top();
			EXPECT_EQ(list.remove_last(), resorted[before - 1]);
			resorted.pop_back();
			expect_trees(list, resorted);
		}
		for (test_obj_t *tree : trees) {
			// The objects lie in a static buffer, so they are ended by hand and not with delete.
			// The loop above has emptied the list, which therefore holds no pointer to them any
			// more.
			tree->~test_obj_t();
		}
	}
}

TEST(ObjectList, CapacityAfterRemoval)
{
	objlist_t cleared, removed;
	std::vector<obj_t *> removed_objects;
	for (int i = 0; i < 20; i++) {
		cleared.add(new test_obj_t(obj_t::gebaeude));
		removed_objects.push_back(new test_obj_t(obj_t::gebaeude));
		removed.add(removed_objects.back());
	}
	EXPECT_EQ(cleared.get_capacity(), 20);
	// The second argument is how many objects stay at the front. The array shrinks to these three,
	// whereas taking objects out one by one, as below, leaves the capacity at 20.
	EXPECT_TRUE(cleared.loesche_alle(nullptr, 3));
	EXPECT_EQ(cleared.get_top(), 3);
	EXPECT_EQ(cleared.get_capacity(), 3);
	// False, since nothing is left to delete behind the first three.
	EXPECT_FALSE(cleared.loesche_alle(nullptr, 3));

	for (int i = 3; i < 20; i++) {
		ASSERT_TRUE(removed.remove(removed_objects[i]));
		removed_objects[i]->set_flag(obj_t::not_on_map);
		delete removed_objects[i];
	}
	EXPECT_EQ(removed.get_capacity(), 20);
	EXPECT_FALSE(removed.remove(removed_objects[5]));

	objlist_t single;
	auto *only = new test_obj_t(obj_t::baum);
	single.add(only);
	EXPECT_EQ(single.get_capacity(), 1);
	EXPECT_EQ(single.remove_last(), only);
	// A list with a single object has no spare place, so its capacity falls back to 0, and a
	// further remove_last gives null.
	EXPECT_EQ(single.get_capacity(), 0);
	EXPECT_EQ(single.remove_last(), nullptr);
	delete only;
}

TEST(ObjectList, RemovalKeepsOrderAndCleansUp)
{
	objlist_t list;
	auto *a = new test_obj_t(obj_t::gebaeude);
	auto *b = new test_obj_t(obj_t::baum, 0, 1);
	auto *c = new test_obj_t(obj_t::baum, 0, 2);
	list.add(a);
	list.add(b);
	list.add(c);
	ASSERT_TRUE(list.remove(b));
	EXPECT_EQ(list.bei(0), a);
	// The object behind the gap moves up, and the place it leaves at the end reads as null.
	EXPECT_EQ(list.bei(1), c);
	EXPECT_EQ(list.bei(2), nullptr);
	delete b;

	// A convoy vehicle only leaves its tile; everything else is cleaned up and deleted.
	auto vehicle = std::make_unique<test_vehicle_t>(obj_t::road_vehicle, 1, ribi_t::east);
	// The unique_ptr still owns the vehicle. If clearing the list deleted it as well, it would be
	// freed twice.
	list.add(vehicle.get());
	EXPECT_TRUE(list.loesche_alle(nullptr, 0));
	EXPECT_TRUE(vehicle->left_tile);
	EXPECT_TRUE(list.empty());
}

TEST(ObjectList, QueriesAndSearches)
{
	objlist_t inline_vehicle;
	auto *car = new test_vehicle_t(obj_t::road_vehicle, 1, ribi_t::east);
	inline_vehicle.add(car);
	// A road vehicle on a list without a way is not reported. The same kind of vehicle is found
	// behind a road, and a ship is found without one.
	EXPECT_EQ(inline_vehicle.get_convoi_vehicle(), nullptr);
	objlist_t with_road;
	with_road.add(new test_obj_t(obj_t::weg, 0, 0, road_wt));
	auto *car2 = new test_vehicle_t(obj_t::road_vehicle, 1, ribi_t::east);
	with_road.add(car2);
	EXPECT_EQ(with_road.get_convoi_vehicle(), car2);
	objlist_t ship;
	auto *boat = new test_vehicle_t(obj_t::water_vehicle, 2, ribi_t::east);
	ship.add(boat);
	EXPECT_EQ(ship.get_convoi_vehicle(), boat);

	with_road.add(new test_obj_t(obj_t::pumpe));
	// A pump also answers the question for a power line.
	EXPECT_NE(with_road.get_leitung(), nullptr);
	// The pump was added last but sorts between the road at 0 and the car, so it is at place 1.
	EXPECT_EQ(with_road.suche(obj_t::pumpe, 0), with_road.bei(1));
	EXPECT_EQ(with_road.suche(obj_t::weg, 1), nullptr);
	EXPECT_TRUE(with_road.ist_da(car2));
	// This car lies in the first list; the search goes by the object and not by its type.
	EXPECT_FALSE(with_road.ist_da(car));
	EXPECT_EQ(with_road.kann_alle_entfernen(nullptr, 0), nullptr);
}

TEST(ObjectList, SeasonCheckDeletesThoseThatAnswerFalse)
{
	objlist_t list;
	std::vector<test_obj_t *> trees;
	for (sint8 i = 0; i < 40; i++) {
		trees.push_back(new test_obj_t(obj_t::baum, 0, i));
		// Keeps 0, 3, 6 and so on up to 39, which makes 14 of the 40 trees.
		trees.back()->keep_in_season = i % 3 == 0;
		list.add(trees.back());
	}
	list.check_season(false);
	ASSERT_EQ(list.get_top(), 14);
	for (uint8 i = 0; i < list.get_top(); i++) {
		// The trees left must have closed up in their old order, so place i holds the one with
		// offset 3 * i.
		EXPECT_EQ(list.bei(i)->get_yoff(), 3 * i);
	}

	objlist_t single;
	auto *dying = new test_obj_t(obj_t::baum);
	dying->keep_in_season = false;
	single.add(dying);
	// The same for a list whose only object goes, which has to end up empty.
	single.check_season(true);
	EXPECT_TRUE(single.empty());
}

/// Counts how often it is drawn.
template <class base_t> class counted_t : public base_t {
public:
	using base_t::base_t;
	// Drawing is counted by the calls for the outline image, which the passes are expected to make
	// once per object. The method is const, so the counter has to be mutable.
	image_id get_outline_image() const override
	{
		drawn++;
		return IMG_EMPTY;
	}
	mutable int drawn = 0;
};

TEST(ObjectList, ATilesDrawingPassesDrawEachObjectOnce)
{
	using object = counted_t<test_obj_t>;
	using vehicle = counted_t<test_vehicle_t>;
	const struct {
		const char *name;
		std::vector<obj_t::typ> types;
		/// Where the passes start: after the ways, which the ground draws itself.
		uint8 start;
	} cases[] = {
	    {"a way alone", {obj_t::weg}, 1},
	    {"a tree alone", {obj_t::baum}, 0},
	    {"a car alone", {obj_t::road_vehicle}, 0},
	    {"a way and a sign", {obj_t::weg, obj_t::roadsign}, 1},
	    {"a way, a car and a sign", {obj_t::weg, obj_t::road_vehicle, obj_t::roadsign}, 1},
	};
	for (const auto &[name, types, start] : cases) {
		SCOPED_TRACE(name);
		objlist_t list;
		// Points into the objects themselves, so the counts must be read while the list still
		// holds them.
		std::vector<const int *> counts;
		for (const obj_t::typ t : types) {
			if (t == obj_t::road_vehicle) {
				auto *v = new vehicle(t, 1, ribi_t::east);
				counts.push_back(&v->drawn);
				ASSERT_TRUE(list.add(v));
			}
			else {
				auto *o = new object(t, 0, 0, t == obj_t::weg ? road_wt : invalid_wt);
				counts.push_back(&o->drawn);
				ASSERT_TRUE(list.add(o));
			}
		}
		// The passes hand on their position: the background pass returns where the vehicles start,
		// and the vehicle pass where the foreground goes on. A wrong position would draw an object
		// twice or leave it out.
		const uint8 vehicles = list.display_obj_bg(0, 0, start, 0);
		list.display_obj_fg(0, 0, list.display_obj_vh(0, 0, vehicles, ribi_t::eastwest, true, 0), 0);
		for (size_t i = 0; i < counts.size(); i++) {
			// The counts are in the order of adding. Where start is 1, the way is both added first
			// and sorted first, so index 0 is the way in both orders.
			EXPECT_EQ(*counts[i], i < start ? 0 : 1) << "object " << i;
		}
	}
}

} // namespace
