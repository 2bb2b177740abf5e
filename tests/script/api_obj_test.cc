// Map objects as script instances, and the path-finding classes.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "bauer/brueckenbauer.h"
#include "obj/label.h"
#include "obj/roadsign.h"
#include "obj/signal.h"
#include "script/script_desc_support.h"

using namespace testing;

namespace {

/// A road from (2, 2) to (4, 2) of the first company; a plain object at (6, 6).
class ScriptMapObjectTest : public script_builder_test_t {
protected:
	// The base SetUp() has to run first, because the road, the company and the ground used below
	// come from the base fixture. The directions join up: each end of the road points inwards and
	// the middle square points both ways.
	void SetUp() override
	{
		script_builder_test_t::SetUp();
		first = lay(2, 2, road, ribi_t::east, company);
		lay(3, 2, road, ribi_t::east | ribi_t::west, company);
		lay(4, 2, road, ribi_t::west, company);
		plain = new test_obj_t(obj_t::groundobj);
		plain->set_pos(at(6, 6));
		surface(6, 6)->obj_add(plain);
	}

	weg_t *first = nullptr;
	test_obj_t *plain = nullptr;
};

TEST_F(ScriptMapObjectTest, InstancesAnswerFromTheirObject)
{
	// The class of an instance depends on how it was obtained. Constructing map_object_x on a way
	// keeps the general class, while find_object() returns a way_x. is_removable() answers null
	// when removal is allowed and something else when it is not, as for company 2 on company 0's
	// road. Calling is_valid() on a foreign table or coordinate gives false, not an error.
	for (const auto &[expression, expected] : std::vector<std::pair<std::string, std::string>>{
	         {"way_x(3, 2, 0).is_valid()", "true"},
	         {"way_x(3, 2, 0).get_dirs()", std::to_string(ribi_t::east | ribi_t::west)},
	         {"way_x(2, 2, 0).get_dirs_masked()", std::to_string(ribi_t::east)},
	         {"way_x(3, 2, 0).get_owner().nr", "0"},
	         {"way_x(3, 2, 0).get_waytype() == wt_road", "true"},
	         {"way_x(3, 2, 0).get_type() == mo_way", "true"},
	         {"way_x(3, 2, 0).get_pos().tostring()", "3,2,0"},
	         {"way_x(3, 2, 0).has_sidewalk()", "false"},
	         {"way_x(3, 2, 0) instanceof map_object_x", "true"},
	         {"map_object_x(6, 6, 0, mo_groundobj).get_type()", std::to_string(obj_t::groundobj)},
	         {"map_object_x(6, 6, 0, mo_groundobj).get_owner().nr", "16"},
	         {"map_object_x(3, 2, 0, mo_way) instanceof way_x", "false"},
	         {"tile_x(3, 2, 0).find_object(mo_way) instanceof way_x", "true"},
	         {"tile_x(6, 6, 0).find_object(mo_groundobj).is_valid()", "true"},
	         {"way_x(3, 2, 0).is_removable(player_x(2)) != null", "true"},
	         {"way_x(3, 2, 0).is_removable(player_x(0))", "null"},
	         {"(function() { local w = way_x(3, 2, 0); w.mark(); return w.is_marked() })()", "true"},
	         {"map_object_x.is_valid.call({x = 3, y = 2, z = 0})", "false"},
	         {"way_x.is_valid.call(coord3d(3, 2, 0))", "false"},
	     }) {
		EXPECT_EQ(evaluate(expression), expected) << expression;
	}
	// The script's mark was set on the way itself, so it is still there after the instance that
	// set it has gone. A new instance for the same square can clear it.
	EXPECT_TRUE(surface(3, 2)->get_weg(road_wt)->get_flag(obj_t::highlight));
	EXPECT_EQ(evaluate("way_x(3, 2, 0).unmark()"), "null");
	EXPECT_FALSE(surface(3, 2)->get_weg(road_wt)->get_flag(obj_t::highlight));
}

TEST_F(ScriptMapObjectTest, ConstructorsFindOnlyObjectsOfTheirType)
{
	const char *none = "No object of requested type on tile (or no tile at this position)";
	// A wrong type, an empty square, a wrong height and a position off the map such as x = -1 all
	// end in the same error, so scripts cannot tell these cases apart by the message.
	for (const char *expression : {"tree_x(3, 2, 0)", "way_x(5, 2, 0)", "way_x(3, 2, 1)", "way_x(40, 2, 0)",
	         "building_x(3, 2, 0)", "depot_x(3, 2, 0)", "map_object_x(3, 2, 0, mo_label)", "sign_x(-1, 0, 0)"}) {
		EXPECT_THAT(evaluate(expression), AllOf(StartsWith("error: "), HasSubstr(none))) << expression;
	}
	// A member of another class refuses the instance.
	EXPECT_THAT(evaluate("way_x.has_sidewalk.call(map_object_x(6, 6, 0, mo_groundobj))"), StartsWith("error: "));
}

TEST_F(ScriptMapObjectTest, ARemovedObjectLeavesItsInstanceUnboundForGood)
{
	// The instances are kept in global slots, so later evaluate() calls use the very same ones.
	// Constructing them afresh would look the way up again and hide the loss of the binding.
	ASSERT_TRUE(host->define("kept <- way_x(2, 2, 0)\nmoved <- way_x(3, 2, 0)"));
	EXPECT_EQ(evaluate("kept.is_valid()"), "true");
	surface(2, 2)->weg_entfernen(road_wt, true);
	ASSERT_EQ(surface(2, 2)->get_weg(road_wt), nullptr);
	// On an unbound instance the members differ: get_dirs() answers 0 and is_valid() false,
	// whereas get_owner() raises an error.
	EXPECT_EQ(evaluate("kept.get_dirs()"), "0");
	EXPECT_EQ(evaluate("kept.is_valid()"), "false");
	EXPECT_THAT(evaluate("kept.get_owner()"), StartsWith("error: "));
	// An equal way on the same square does not revive the old instance, which was bound to the
	// removed object and not to its position. Only a newly constructed way_x finds the new way.
	lay(2, 2, road, ribi_t::east, company);
	EXPECT_EQ(evaluate("kept.is_valid()"), "false");
	EXPECT_EQ(evaluate("way_x(2, 2, 0).is_valid()"), "true");
	// Another position in the slots unbinds as well.
	EXPECT_EQ(evaluate("(function() { moved.x = 4; return moved.is_valid() })()"), "false");
	// Putting back the old coordinate does not help: the is_valid() call made with x = 4 has
	// already dropped the binding. This line therefore depends on the one before it.
	EXPECT_EQ(evaluate("(function() { moved.x = 3; return moved.is_valid() })()"), "false");
}

TEST_F(ScriptMapObjectTest, InstancesKeepTheirObjectWhenTheMapTurns)
{
	ASSERT_TRUE(host->define("kept <- way_x(2, 2, 0)"));
	// From here on the script's coordinates and directions differ from those of the map. The
	// instance must still report the position and direction it had before the turn.
	world->rotate90();
	EXPECT_EQ(evaluate("kept.is_valid()"), "true");
	EXPECT_EQ(evaluate("kept.get_pos().tostring()"), "2,2,0");
	EXPECT_EQ(evaluate("kept.get_dirs()"), std::to_string(ribi_t::east)) << "directions in the scripts' orientation";
	EXPECT_EQ(evaluate("way_x(2, 2, 0).get_dirs_masked()"), std::to_string(ribi_t::east));
	// A slope set through the tool reads back the same in the scripts' orientation, turned on the map.
	EXPECT_EQ(evaluate("command_x.set_slope(player_x(0), coord3d(6, 4, 0), slope.south)"), "null");
	EXPECT_EQ(evaluate("tile_x(6, 4, 0).get_slope()"), "4");
	// The script's (6, 4) is now another square on the map, so it is converted before the ground
	// is looked up. The same slope reads 4 in the script and 28 on the turned map.
	koord k(6, 4);
	script_api::coordinate_transform_t::koord_sq2w(k);
	EXPECT_EQ(world->lookup_kartenboden(k)->get_grund_hang(), 28);
}

TEST_F(ScriptMapObjectTest, SignsComeBeforeSignalsAndPassingFollowsThePrivateMask)
{
	const roadsign_desc_t *private_way = descs.sign("private road", road_wt, roadsign_desc_t::PRIVATE_WAY, 4);
	const roadsign_desc_t *block = descs.sign("block signal", road_wt, roadsign_desc_t::SIGNAL, 4);
	// The signal is placed before the sign on purpose. sign_x() and map_object_x() with
	// `mo_signal` must return the sign all the same, so the order of placing does not decide.
	// find_object() on the tile looks for the exact type and returns the signal.
	auto *signal = new signal_t(company, at(3, 2), ribi_t::east, block);
	surface(3, 2)->obj_add(signal);
	auto *sign = new roadsign_t(company, at(3, 2), ribi_t::east, private_way);
	surface(3, 2)->obj_add(sign);
	// The mask is 2 | 4 = 6, which admits companies 1 and 2 and stops company 0. Number 9 has no
	// bit in the mask either, yet can_pass() is expected to answer true for it.
	sign->set_private_mask(uint16((1 << 1) | (1 << 2)));
	for (const auto &[expression, expected] : std::vector<std::pair<std::string, std::string>>{
	         {"sign_x(3, 2, 0).get_type() == mo_roadsign", "true"},
	         {"map_object_x(3, 2, 0, mo_signal).get_type() == mo_roadsign", "true"},
	         {"tile_x(3, 2, 0).find_object(mo_signal).get_type() == mo_signal", "true"},
	         {"tile_x(3, 2, 0).find_object(mo_signal) instanceof sign_x", "true"},
	         {"tile_x(3, 2, 0).find_object(mo_signal).can_pass(player_x(0))", "true"},
	         {"sign_x(3, 2, 0).can_pass(player_x(0))", "false"},
	         {"sign_x(3, 2, 0).can_pass(player_x(1))", "true"},
	         {"sign_x(3, 2, 0).can_pass(player_x(2))", "true"},
	         {"sign_x(3, 2, 0).can_pass(player_x(9))", "true"},
	     }) {
		EXPECT_EQ(evaluate(expression), expected) << expression;
	}
}

TEST_F(ScriptMapObjectTest, MarkersArePlacedAndRenamedThroughTools)
{
	// "null" means that the tool reported no error. The result is then checked on the ground
	// itself, before the script reads it back.
	EXPECT_EQ(evaluate("label_x.create(coord(5, 4), player_x(0), \"Depot here\")"), "null");
	const grund_t *gr = surface(5, 4);
	ASSERT_NE(gr->suche_obj(obj_t::label), nullptr);
	EXPECT_STREQ(gr->get_text(), "Depot here");
	EXPECT_EQ(evaluate("label_x(5, 4, 0).get_text()"), "Depot here");
	EXPECT_EQ(evaluate("label_x(5, 4, 0).set_text(\"Station\")"), "true");
	EXPECT_STREQ(gr->get_text(), "Station");
	EXPECT_EQ(evaluate("label_x(5, 4, 0).get_owner().nr"), "0");
	// A second marker on the same square is refused with the tool's message as an ordinary return
	// value: neither null nor a script error.
	EXPECT_THAT(
	    evaluate("label_x.create(coord(5, 4), player_x(0), \"Twice\")"), Not(AnyOf("null", StartsWith("error"))));
	EXPECT_THAT(evaluate("label_x.create(coord(6, 4), player_x(0), 12)"),
	    AllOf(StartsWith("error: "), HasSubstr("Cannot create label with text == null")));
	// A number is not accepted as text and counts as null. The call raises an error, and the check
	// after it shows that the old text stayed.
	EXPECT_THAT(evaluate("label_x(5, 4, 0).set_text(12)"), AllOf(StartsWith("error: "), HasSubstr("Called null tool")));
	EXPECT_STREQ(gr->get_text(), "Station");
}

using ScriptPathfindingTest = script_builder_test_t;

TEST_F(ScriptPathfindingTest, TheHeapPopsByWeightNewestFirstAmongEquals)
{
	// `drain` empties the heap it is given and writes each pair as "weight:value " with a trailing
	// space, which is why the expected strings end in one.
	ASSERT_TRUE(host->define("function drain(h) { local s = \"\"; while (!h.is_empty()) { local n = h.pop(); "
	                         "s += n.weight + \":\" + n.value + \" \" } return s }\n"
	                         "function heap_of(pairs) { local h = simple_heap_x(); foreach (p in pairs) "
	                         "h.insert(p[0], p[1]); return h }"));
	// These rows fix the exact order among equal weights, which is neither first in, first out nor
	// its reverse: three pairs of weight 1 inserted as 1, 2, 3 come out as 3, 1, 2. A heap that
	// sorts the weights correctly but moves equal ones differently fails here.
	for (const auto &[pairs, order] : std::vector<std::pair<std::string, std::string>>{
	         {"[[5, 1], [3, 2], [5, 3], [3, 4]]", "3:4 3:2 5:1 5:3 "},
	         {"[[1, 1], [1, 2], [1, 3]]", "1:3 1:1 1:2 "},
	         {"[[0, 1], [-4, 2], [2, 3], [-1, 4]]", "-4:2 -1:4 0:1 2:3 "},
	     }) {
		EXPECT_EQ(evaluate("drain(heap_of(" + pairs + "))"), order) << pairs;
	}
	// 4096 pairs in reverse order come out sorted, past the first growth.
	EXPECT_EQ(evaluate("(function() { local h = simple_heap_x(); for (local i = 4096; i > 0; i--) h.insert(i, -i); "
	                   "local last = -1; local n = h.len(); while (!h.is_empty()) { local w = h.pop().weight; "
	                   "if (w < last) return \"unsorted\"; last = w } return n })()"),
	    "4096");
	EXPECT_THAT(evaluate("(function() { local h = heap_of([[1, 2]]); h.clear(); return h.pop() })()"),
	    HasSubstr("Called pop() on empty heap"));
	EXPECT_THAT(evaluate("simple_heap_x.pop.call(coord(1, 1))"), HasSubstr("Not a heap instance"));
}

TEST_F(ScriptPathfindingTest, WayPlannerAndBridgeEndAnswerAsTheBuilders)
{
	lay(4, 4, road, ribi_t::east, company);
	ASSERT_TRUE(host->define("planner <- way_planner_x(player_x(0))\nplanner.set_build_types(way_desc_x(\"road\"))"));
	// A builder set up in C++ with the same company and road gives the expected answers, so the
	// test holds the planner to the game's own rule and not to fixed results. `cost` is needed for
	// the call but is not compared.
	way_builder_t builder(company);
	builder.set_keep_existing_faster_ways(true);
	builder.init_builder(way_builder_t::strasse, road);
	sint32 cost = 0;
	for (const auto &[from, to] : std::vector<std::pair<koord, koord>>{{{4, 4}, {5, 4}}, {{1, 1}, {1, 2}}}) {
		const bool expected = builder.is_allowed_step(surface(from.x, from.y), surface(to.x, to.y), &cost);
		EXPECT_EQ(evaluate("planner.is_allowed_step(tile_x(" + std::to_string(from.x) + ", " + std::to_string(from.y) +
		              ", 0), tile_x(" + std::to_string(to.x) + ", " + std::to_string(to.y) + ", 0))"),
		    expected ? "true" : "false");
	}
	// There is no ground at height 3 on the second square, so the step is refused instead of
	// raising an error.
	EXPECT_EQ(evaluate("planner.is_allowed_step(tile_x(4, 4, 0), tile_x(5, 4, 3))"), "false");
	// A search without a result answers the coordinate -1,-1,-1. The three calls reach it by a
	// start off the map, a missing bridge type, and 3 = 1 | 2, which sets two direction bits where
	// one is needed.
	EXPECT_EQ(evaluate("bridge_planner_x.find_end(player_x(0), coord3d(40, 2, 0), dir.east, "
	                   "bridge_desc_x(\"road bridge\"), 0).tostring()"),
	    "-1,-1,-1");
	EXPECT_EQ(evaluate("bridge_planner_x.find_end(player_x(0), coord3d(4, 4, 0), dir.east, null, 0).x"), "-1");
	EXPECT_EQ(evaluate("bridge_planner_x.find_end(player_x(0), coord3d(4, 4, 0), 3, "
	                   "bridge_desc_x(\"road bridge\"), 0).x"),
	    "-1");
}

TEST_F(ScriptPathfindingTest, AStepFromAGroundRemovedWhileTheOtherTileIsReadIsNotAllowed)
{
	// A road bridge from (3, 5) to (6, 5): its middle grounds go with it.
	bridge_builder_t::build_bridge(company, at(3, 5), at(6, 5), koord(1, 0), 1, bridge, road, 1, 0);
	// Under the bridge this square holds two grounds: index 0 is the surface and index 1 the deck.
	// The deck's position names the first tile of the step, the one that will vanish.
	const planquadrat_t *square = world->access(koord(4, 5));
	ASSERT_EQ(square->get_boden_count(), 2u);
	const koord3d deck = square->get_boden_bei(1)->get_pos();
	ASSERT_TRUE(host->define("planner <- way_planner_x(player_x(0))\nplanner.set_build_types(way_desc_x(\"road\"))"));
	// The second tile is a bare table whose coordinates come from `_get`: 4 for x and y, and this
	// height for z. It describes the ground at (4, 4), next to the deck's square.
	const std::string z = std::to_string(at(4, 4).z);
	// The second tile removes the bridge when its first coordinate is read.
	const std::string remover = "{}.setdelegate({ _get = function(key) { ::command_x(tool_remover).work(::player_x(0), "
	                            "::coord3d(3, 5, " +
	    std::to_string(at(3, 5).z) + "), \"\"); return key == \"z\" ? " + z + " : 4 } })";
	// The first tile still exists when the call begins and is gone once the second has been read.
	// A ground pointer taken for the first tile too early would then dangle; the expected answer
	// is a plain "false".
	EXPECT_EQ(
	    evaluate("planner.is_allowed_step(tile_x(4, 5, " + std::to_string(deck.z) + "), " + remover + ")"), "false");
	// With the deck gone only the surface remains, which proves that the bridge was removed during
	// the call and that "false" was not given for some other reason.
	EXPECT_EQ(world->access(koord(4, 5))->get_boden_count(), 1u);
}

} // namespace
