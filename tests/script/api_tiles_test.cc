/*
 * Checks what scripts read from tiles, squares and object lists, and how a refused tool call
 * reaches a script. The fixture first prepares the ground through the C++ classes and then loads a
 * script host, through which the tests evaluate expressions about fixed coordinates. Marking is
 * checked from both sides, by the script's answer and by the flag on the ground. The last test
 * registers native functions that return prepared tool calls, and looks for the expected text in
 * the error that stops the script.
 */
#include <gmock/gmock.h>

#include "boden/grund.h"
#include "script/api_function.h"
#include "script/api_tool.h"
#include "script/script_fixture.h"
#include "ways/way_support.h"

using namespace testing;
using namespace script_api;

namespace {

/// A road from (2, 2) to (3, 2), two objects at (5, 5), a tree at (6, 6), a text and a lost text.
class ScriptTileTest : public way_world_test_t {
protected:
	// With 12 by 10 tiles, (11, 9) is the last valid square, while x = 12 is already outside.
	ScriptTileTest() : way_world_test_t(12, 10) {}
	~ScriptTileTest() override
	{
		// The host goes before the windows are closed; the world set up by the base class is torn
		// down after both.
		host.reset();
		destroy_all_win(true);
	}

	void SetUp() override
	{
		// The two pieces point at each other, east from (2, 2) and west from (3, 2). Scripts see
		// these directions as the bits 2 and 8.
		ASSERT_NE(build(2, 2, road, ribi_t::east), nullptr);
		ASSERT_NE(build(3, 2, road, ribi_t::west), nullptr);
		first = new test_obj_t(obj_t::baum);
		second = new test_obj_t(obj_t::baum);
		for (test_obj_t *obj : {first, second}) {
			obj->set_pos(surface(5, 5)->get_pos());
			surface(5, 5)->obj_add(obj);
		}
		// A lone tree does not stop a tile from counting as empty, whereas the road at (2, 2)
		// does.
		auto *tree = new test_obj_t(obj_t::baum);
		tree->set_pos(surface(6, 6)->get_pos());
		surface(6, 6)->obj_add(tree);
		surface(7, 7)->set_text("Hill");
		// Sets the flag without storing a text, so the ground claims a text that cannot be found.
		// Scripts get "undef" here, but null at (9, 7), where the flag is not set either.
		surface(8, 7)->set_flag(grund_t::has_text);
		surface(1, 1)->set_grund_hang(slope_t::rising_south);
		host = std::make_unique<test_host_t>(dir);
		ASSERT_TRUE(host->load_ok);
	}

	std::string evaluate(const std::string &expression) { return host->evaluate(expression); }

	temp_dir_t dir;
	std::unique_ptr<test_host_t> host;
	test_obj_t *first = nullptr, *second = nullptr;
};

TEST_F(ScriptTileTest, TilesAnswerFromTheirGround)
{
	const std::string z = std::to_string(surface(2, 2)->get_hoehe());
	// A tile is found even when the height does not match: z = 99 leads to the ground and is kept
	// as given, while get_tile_at_height(99) is exact and gives null. Way type 255 matches any
	// way, and -1 matches none. For neighbours, type 1 follows the road, so there is none to the
	// north of (2, 2), but -1 needs no way; a diagonal such as northeast has no neighbour. Reads
	// at x = 40, off the map, answer 0 instead of failing.
	for (const auto &[expression, expected] : std::vector<std::pair<std::string, std::string>>{
	         {"tile_x(2, 2, 99).is_valid()", "true"},
	         {"tile_x(12, 2, 0).is_valid()", "false"},
	         {"tile_x(2, -1, 0).is_valid()", "false"},
	         {"tile_x(2, 2, 99).is_ground()", "true"},
	         {"tile_x(2, 2, 99).z", "99"},
	         {"square_x(2, 2).get_tile_at_height(99) == null", "true"},
	         {"square_x(2, 2).get_tile_at_height(" + z + ").z", z},
	         {"square_x(2, 2).get_ground_tile().z", z},
	         {"tile_x(2, 2, 0).has_way(1)", "true"},
	         {"tile_x(2, 2, 0).has_way(255)", "true"},
	         {"tile_x(2, 2, 0).has_way(-1)", "false"},
	         {"tile_x(2, 2, 0).has_way(2)", "false"},
	         {"tile_x(4, 2, 0).has_way(255)", "false"},
	         {"tile_x(2, 2, 0).has_ways()", "true"},
	         {"tile_x(2, 2, 0).has_two_ways()", "false"},
	         {"tile_x(2, 2, 0).is_empty()", "false"},
	         {"tile_x(6, 6, 0).is_empty()", "true"},
	         {"tile_x(2, 2, 0).is_water() || tile_x(2, 2, 0).is_bridge() || tile_x(2, 2, 0).is_tunnel()", "false"},
	         {"tile_x(2, 2, 0).get_way_dirs(1)", "2"},
	         {"tile_x(3, 2, 0).get_way_dirs(1)", "8"},
	         {"tile_x(2, 2, 0).get_way_dirs(2)", "0"},
	         {"tile_x(2, 2, 0).get_way_dirs_masked(1)", "2"},
	         {"tile_x(40, 2, 0).get_way_dirs(1)", "0"},
	         {"tile_x(40, 2, 0).get_canal_ribi()", "0"},
	         {"tile_x(2, 2, 0).get_neighbour(1, dir.east).x", "3"},
	         {"tile_x(2, 2, 0).get_neighbour(1, dir.north) == null", "true"},
	         {"tile_x(4, 4, 0).get_neighbour(-1, dir.south).y", "5"},
	         {"tile_x(4, 4, 0).get_neighbour(-1, dir.northeast) == null", "true"},
	         {"tile_x(7, 7, 0).get_text()", "Hill"},
	         {"tile_x(8, 7, 0).get_text()", "undef"},
	         {"tile_x(9, 7, 0).get_text() == null", "true"},
	         {"tile_x(1, 1, 0).get_slope() == slope.south", "true"},
	         {"tile_x(1, 1, 0).get_slope() == dir.to_slope(dir.south)", "true"},
	         {"tile_x(2, 2, 0).get_halt() == null", "true"},
	         {"tile_x(5, 5, 0).find_object(" + std::to_string(obj_t::baum) + ").x", "5"},
	         {"tile_x(5, 5, 0).find_object(" + std::to_string(obj_t::gebaeude) + ") == null", "true"},
	         {"square_x(2, 2).get_climate()", std::to_string(temperate_climate)},
	         {"square_x(2, 2).get_halt_list().len()", "0"},
	         {"square_x(2, 2).get_halt() == null", "true"},
	         {"square_x(2, 2).get_player_halt(player_x(0)) == null", "true"},
	         {"square_x(12, 0).is_valid()", "false"},
	         {"square_x(11, 9).is_valid()", "true"},
	     }) {
		EXPECT_EQ(evaluate(expression), expected) << expression;
	}
}

TEST_F(ScriptTileTest, ObjectListsIndexAndIterateTheGroundsObjects)
{
	// The road itself counts as an object, hence 1 at (2, 2), and a tile off the map has an empty
	// list. The iteration adds index + 1 for each object, so two objects give 1 + 2 = 3.
	for (const auto &[expression, expected] : std::vector<std::pair<std::string, std::string>>{
	         {"tile_x(5, 5, 0).get_objects().get_count()", "2"},
	         {"tile_x(4, 4, 0).get_objects().get_count()", "0"},
	         {"tile_x(2, 2, 0).get_objects().get_count()", "1"},
	         {"tile_x(40, 4, 0).get_objects().get_count()", "0"},
	         {"tile_x(5, 5, 0).get_objects()[1] != null", "true"},
	         {"tile_x(5, 5, 0).get_objects()[2] == null", "true"},
	         // The index wraps at 8 bits: 256 is the first object, 258 the third, which is not there.
	         {"tile_x(5, 5, 0).get_objects()[256] != null", "true"},
	         {"tile_x(5, 5, 0).get_objects()[258] == null", "true"},
	         {"tile_x(5, 5, 0).get_objects()[\"key\"] != null", "true"},
	         {"(function() { local n = 0; foreach (i, o in tile_x(5, 5, 0).get_objects()) { n += i + 1 } return n })()",
	             "3"},
	         {"(function() { local n = 0; foreach (o in tile_x(4, 4, 0).get_objects()) { n++ } return n })()", "0"},
	         {"(function() { local n = 0; foreach (o in tile_x(40, 4, 0).get_objects()) { n++ } return n })()", "0"},
	     }) {
		EXPECT_EQ(evaluate(expression), expected) << expression;
	}
}

TEST_F(ScriptTileTest, MarkingSetsTheGroundsFlag)
{
	EXPECT_EQ(evaluate("tile_x(4, 4, 0).is_marked()"), "false");
	EXPECT_EQ(evaluate("tile_x(4, 4, 0).mark()"), "null");
	// Looking at the flag itself between the script calls rules out that mark and is_marked merely
	// agree with each other on some other state.
	EXPECT_TRUE(surface(4, 4)->get_flag(grund_t::marked));
	EXPECT_EQ(evaluate("tile_x(4, 4, 0).is_marked()"), "true");
	EXPECT_EQ(evaluate("tile_x(4, 4, 0).unmark()"), "null");
	EXPECT_FALSE(surface(4, 4)->get_flag(grund_t::marked));
}

struct refused_call_t {
	// The tool that the call asks for; 0 and 0x1FFF are rows for which no tool is found.
	uint16 id;
	// An error already set on the call, or null if there is none. A set error decides the outcome:
	// its text is passed on, and an empty one is replaced by a general message.
	const char *error;
	// The part of the script's error that has to appear.
	const char *message;
};

constexpr refused_call_t refused_calls[] = {
    {0x1001, "", "Strange error occured"},
    {0x1001, "Not here", "Not here"},
    {0, nullptr, "Called null tool"},
    {0x1FFF, nullptr, "Called null tool"},
};

/// A prepared tool call, as script methods that change the game return it.
template <int i>
call_tool_work prepared_call()
{
	// The row is a template argument because a function registered with the VM is called without
	// being told which row is meant; each instance has its own built in.
	call_tool_work call(refused_calls[i].id, "1", 0, karte_t::world->get_player(0), koord3d(1, 1, 0));
	call.error = refused_calls[i].error;
	return call;
}

// Expands to one registration per index, so the four rows become prepared_call_0 to
// prepared_call_3.
template <int... i>
void register_prepared_calls(HSQUIRRELVM vm, std::integer_sequence<int, i...>)
{
	(register_method(vm, &prepared_call<i>, ("prepared_call_" + std::to_string(i)).c_str()), ...);
}

TEST_F(ScriptTileTest, RefusedToolCallsStopTheScriptWithTheirText)
{
	// Has to be a compile-time constant, as it is also the template argument of the index sequence
	// below.
	constexpr int count = int(std::size(refused_calls));
	for (int i = 0; i < count; i++) {
		// A new host for each row, so a script stopped by an error cannot influence the next one.
		test_host_t fresh(dir);
		HSQUIRRELVM vm = fresh.host->get_vm();
		// The functions are registered in the table on top of the stack. With the root table there
		// they become globals that a plain expression can call; the pop afterwards leaves the
		// stack as it was.
		sq_pushroottable(vm);
		register_prepared_calls(vm, std::make_integer_sequence<int, count>{});
		sq_poptop(vm);
		EXPECT_THAT(fresh.evaluate("prepared_call_" + std::to_string(i) + "()"),
		    AllOf(StartsWith("error: Call function failed"), HasSubstr(refused_calls[i].message)))
		    << i;
	}
}

} // namespace
