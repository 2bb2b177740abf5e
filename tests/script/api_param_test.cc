/*
 * Checks how values cross between scripts and the game in both directions. Small functions, many
 * of which just hand back their argument, are registered in a host's root table, so an expression
 * run through evaluate shows as text what the conversion made of it. Further cases cover lookups
 * that find nothing, results read back from the script stack, and positions, directions and slopes
 * on a turned map. The turn is kept in the static coordinate_transform_t::rotation, so a change to
 * it affects the conversions that follow.
 */
#include <gmock/gmock.h>

#include "boden/grund.h"
#include "dataobj/schedule.h"
#include "player/velplayer.h"
#include "script/api_function.h"
#include "script/script_fixture.h"

using namespace testing;
using namespace script_api;

namespace {

plainstring koord_text(koord k)
{
	return k.get_str();
}
plainstring koord3d_text(koord3d k)
{
	return k.get_str();
}
uint32 as_u32(uint32 v)
{
	return v;
}
uint8 as_u8(uint8 v)
{
	return v;
}
sint32 as_s32(sint32 v)
{
	return v;
}
sint8 as_s8(sint8 v)
{
	return v;
}
plainstring as_text(plainstring v)
{
	return v;
}
bool as_bool(bool v)
{
	return v;
}
// The three probes return a constant because what matters is whether the call gets through: the
// object is looked up first, and a failed lookup stops the call before the body runs.
sint32 convoy_probe(convoi_t *)
{
	return 1;
}
sint32 halt_probe(const haltestelle_t *)
{
	return 1;
}
sint32 factory_probe(fabrik_t *)
{
	return 1;
}
// Turns a null player into -1, so that a lookup that found nobody can be told from slot 0.
sint32 player_slot(player_t *player)
{
	return player ? player->get_player_nr() : -1;
}
plainstring ground_text(grund_t *gr)
{
	return gr ? gr->get_pos().get_str() : "none";
}
mytime_t as_time(mytime_t t)
{
	return t;
}
koord invalid_koord()
{
	return koord::invalid;
}
my_ribi_t as_dir(my_ribi_t r)
{
	return r;
}
my_slope_t as_slope(my_slope_t s)
{
	return s;
}

/// A road vehicle's schedule with its entries set as a loaded one has them.
class filled_schedule_t : public truck_schedule_t {
public:
	filled_schedule_t()
	{
		// The tuples hold plain ints, hence the casts to the narrower fields of an entry. The
		// shift of -2 is there to show that the sign survives the way into the script.
		for (const auto &[pos, load, shift] :
		    {std::tuple{koord3d(3, 4, 1), 50, -2}, std::tuple{koord3d(5, 6, 0), 0, 3}}) {
			schedule_entry_t e;
			e.pos = pos;
			e.minimum_loading = uint8(load);
			e.waiting_time_shift = sint8(shift);
			entries.append(e);
		}
	}
};

schedule_t *a_schedule()
{
	// Static, because the caller receives a bare pointer that has to stay valid after this
	// function returns. Repeated calls hand out the same object.
	static filled_schedule_t schedule;
	return &schedule;
}

schedule_t *no_schedule()
{
	return nullptr;
}

class ScriptParamTest : public script_world_test_t {
protected:
	void SetUp() override
	{
		script_world_test_t::SetUp();
		HSQUIRRELVM vm = host->host->get_vm();
		// The functions go into the table on top of the stack. With the root table there, scripts
		// can call them by their bare names; the pop at the end leaves the stack as it was found.
		sq_pushroottable(vm);
		register_method(vm, &koord_text, "koord_text");
		register_method(vm, &koord3d_text, "koord3d_text");
		register_method(vm, &as_u32, "as_u32");
		register_method(vm, &as_u8, "as_u8");
		register_method(vm, &as_s32, "as_s32");
		register_method(vm, &as_s8, "as_s8");
		register_method(vm, &as_text, "as_text");
		register_method(vm, &as_bool, "as_bool");
		register_method(vm, &player_slot, "player_slot");
		register_method(vm, &ground_text, "ground_text");
		register_method(vm, &as_time, "as_time");
		register_method(vm, &invalid_koord, "invalid_koord");
		register_method(vm, &as_dir, "as_dir");
		register_method(vm, &as_slope, "as_slope");
		register_method(vm, &a_schedule, "a_schedule");
		register_method(vm, &no_schedule, "no_schedule");
		sq_poptop(vm);
	}
};

TEST_F(ScriptParamTest, SchedulesArriveWithTheirEntries)
{
	// The class is the schedule interface's own; here a stand-in with the same constructor.
	ASSERT_TRUE(host->define("class schedule_x { waytype = 0; entries = null; constructor(w, e) { waytype = w; "
	                         "entries = e } }"));
	// Each expression makes a new script object from the same C++ schedule. The null pointer has
	// to become a script null, not a schedule without entries.
	for (const auto &[expression, expected] : std::vector<std::pair<std::string, std::string>>{
	         {"a_schedule().waytype", std::to_string(road_wt)},
	         {"a_schedule().entries.len()", "2"},
	         {"(function(e) { return e.x + \",\" + e.y + \",\" + e.z + \" \" + e.load + \" \" + e.wait "
	          "})(a_schedule().entries[0])",
	             "3,4,1 50 -2"},
	         {"a_schedule().entries[1].wait", "3"},
	         {"no_schedule() == null", "true"},
	     }) {
		EXPECT_EQ(evaluate(expression), expected) << expression;
	}
}

TEST_F(ScriptParamTest, ScriptValuesArriveAsGameValues)
{
	// The height is read from the world, so the expected text does not depend on how the ground
	// was built. It serves two cases: the exact height, and height 99, which has no ground there
	// and falls back to the surface tile.
	const sint8 z = surface(3, 4)->get_hoehe();
	const std::string surface_text = koord3d(3, 4, z).get_str();
	// A missing or negative coordinate makes the whole position invalid, while a text in its place
	// reads as 0. Narrow integers wrap: 257 - 256 = 1 for as_u8 and 200 - 256 = -56 for as_s8.
	// as_u32 instead raises negative numbers to 0. Times wrap at 16 bits, 70000 - 65536 = 4464,
	// and a negative or missing raw value becomes 1. Month 24037 is 2003 * 12 + 1, hence year 2003
	// and month 1. Truth follows the script language, where an empty text counts as true.
	for (const auto &[expression, expected] : std::vector<std::pair<std::string, std::string>>{
	         {"koord_text({x = 3})", "koord invalid"},
	         {"koord_text({x = -1, y = 5})", "koord invalid"},
	         {"koord_text({y = 5})", "koord invalid"},
	         {"koord_text(coord(2, 7))", "2,7"},
	         {"koord_text({x = 2, y = \"seven\"})", "2,0"},
	         {"koord3d_text({x = 2, y = 7})", "koord3d invalid"},
	         {"koord3d_text(coord3d(2, 7, -3))", "2,7,-3"},
	         {"koord3d_text(coord(2, 7))", "koord3d invalid"},
	         {"koord_text(tile_x(2, 7, 1))", "2,7"},
	         {"as_u32(-5)", "0"},
	         {"as_u32(0)", "0"},
	         {"as_u32(4000000000)", "4000000000"},
	         {"as_u8(257)", "1"},
	         {"as_s8(200)", "-56"},
	         {"as_bool(0)", "false"},
	         {"as_bool(\"\")", "true"},
	         {"as_bool(null)", "false"},
	         {"as_text(42)", "42"},
	         {"as_text(\"forty\")", "forty"},
	         {"as_text(null) == null", "true"},
	         {"player_slot({})", "0"},
	         {"player_slot(player_x(1))", "1"},
	         {"player_slot({nr = 14})", "-1"},
	         // A further argument that names nothing reaches the function as null.
	         {"player_slot({nr = 15})", "-1"},
	         {"ground_text(tile_x(16, 0, 0))", "none"},
	         {"ground_text({x = 3, y = 4})", "none"},
	         {"ground_text(tile_x(3, 4, 99))", surface_text},
	         {"ground_text(tile_x(3, 4, " + std::to_string(z) + "))", surface_text},
	         {"as_time({raw = -5}).raw", "1"},
	         {"as_time(70000).raw", "4464"},
	         {"as_time({}).raw", "1"},
	         {"as_time(24037).year + \"/\" + as_time(24037).month", "2003/1"},
	         {"invalid_koord().x + \",\" + invalid_koord().y", "-1,-1"},
	     }) {
		EXPECT_EQ(evaluate(expression), expected) << expression;
	}
	EXPECT_EQ(win_get_magic(magic_script_error), nullptr) << "a slot looked up in vain is no script error";
}

// Here the missing thing is the object a method is called on, not a further argument. player_slot
// answers -1 for an unknown player in the test above, but as the method slot() it is not reached:
// the call ends with an error naming the index.
TEST_F(ScriptParamTest, ObjectsThatDoNotExistStopTheCallWithTheirMessage)
{
	// The two factory_x.probe.call cases pass a bare table as the object, which goes round the
	// class constructor. The constructor makes its own check and has a message of its own, as
	// factory_x(3, 4) shows.
	for (const auto &[expression, message] : std::vector<std::pair<std::string, std::string>>{
	         {"player_x(15).slot()", "Invalid player index 15"},
	         {"player_x(255).slot()", "Invalid player index 255"},
	         {"tile_x(16, 0, 0).where()", "Coordinate out of range (16,0,0)"},
	         {"tile_x(3, -1, 0).where()", "Coordinate out of range (-1,-1,0)"},
	         {"square_x(0, 16).get_climate()", "Coordinate out of range (0,16)"},
	         {"convoy_x(0).probe()", "Invalid convoi id 0"},
	         {"convoy_x(65535).probe()", "Invalid convoi id 0"},
	         {"halt_x(1).probe()", "Invalid halt id 1"},
	         {"factory_x.probe.call({x = 3, y = 4})", "no factory at position (3,4)"},
	         {"factory_x.probe.call({x = 30, y = 4})", "no factory at position (30,4)"},
	         {"factory_x(3, 4)", "No factory found at (3,4)"},
	         {"as_s32(1, 2)", "wrong number of parameters"},
	         {"as_s32(1.5)", "expected: 'integer'"},
	     }) {
		// Each case on a host of its own: a host keeps its last error.
		test_host_t fresh(dir);
		HSQUIRRELVM vm = fresh.host->get_vm();
		sq_pushroottable(vm);
		register_method(vm, &as_s32, "as_s32");
		begin_class(vm, "player_x");
		// The last argument makes the object before the dot the first parameter, so player_slot
		// receives the player that player_x names.
		register_method(vm, &player_slot, "slot", true);
		end_class(vm);
		begin_class(vm, "tile_x");
		register_method(vm, &ground_text, "where", true);
		end_class(vm);
		begin_class(vm, "convoy_x");
		register_method(vm, &convoy_probe, "probe", true);
		end_class(vm);
		begin_class(vm, "halt_x");
		register_method(vm, &halt_probe, "probe", true);
		end_class(vm);
		begin_class(vm, "factory_x");
		register_method(vm, &factory_probe, "probe", true);
		end_class(vm);
		sq_poptop(vm);
		EXPECT_THAT(fresh.evaluate(expression), AllOf(StartsWith("error: Call function failed"), HasSubstr(message)))
		    << expression;
	}
}

TEST_F(ScriptParamTest, ScriptResultsArriveAsGameValues)
{
	ASSERT_TRUE(host->define("function give(v) { return v }"));
	// Fractions are cut towards zero, so -3.9 becomes -3. The unsigned 32-bit reading raises that
	// to 0, while the byte wraps it to 256 - 3 = 253. Texts and null read as 0, even the text
	// \"12\".
	for (const auto &[value, as_signed, as_unsigned, as_byte] :
	    std::vector<std::tuple<std::string, sint32, uint32, uint8>>{{"3.9", 3, 3, 3}, {"-3.9", -3, 0, 253},
	        {"true", 1, 1, 1}, {"false", 0, 0, 0}, {"\"12\"", 0, 0, 0}, {"null", 0, 0, 0}, {"-5", -5, 0, 251},
	        {"257", 257, 257, 1}}) {
		ASSERT_TRUE(host->define("value <- " + value));
		sint32 s = 99;
		uint32 u = 99;
		uint8 b = 99;
		HSQUIRRELVM vm = host->host->get_vm();
		sq_pushroottable(vm);
		sq_pushstring(vm, "value", -1);
		// sq_get replaces the key with the value found in the root table, which lies below it at
		// -2. The value is then on top at -1 for the three readings, and two items remain to be
		// popped.
		sq_get(vm, -2);
		s = param<sint32>::get(vm, -1);
		u = param<uint32>::get(vm, -1);
		b = param<uint8>::get(vm, -1);
		sq_pop(vm, 2);
		EXPECT_EQ(s, as_signed) << value;
		EXPECT_EQ(u, as_unsigned) << value;
		EXPECT_EQ(b, as_byte) << value;
		// The argument is the source text as a string, not the value it stands for. Only the
		// absence of an error is checked here, not what the result became.
		sint32 through_call = 99;
		EXPECT_EQ(
		    host->host->call_function(script_vm_t::FORCE, "give", through_call, plainstring(value.c_str())), nullptr);
	}
}

/// A world of 8 by 12 squares turned by some quarter turns: scripts see the same positions, texts, slopes and
/// directions whichever way it is turned.
class ScriptRotationTest : public script_world_test_t, public WithParamInterface<std::tuple<int, bool>> {
protected:
	// Unequal sides make a mix-up of x and y visible, since the world's own size is 12 by 8 after
	// an odd number of turns.
	ScriptRotationTest() : script_world_test_t(8, 12) {}
	// Left empty so that the test body can create the host before or after turning the world.
	void SetUp() override {}
};

TEST_P(ScriptRotationTest, ScriptsSeeTheWorldAsItWasBeforeAnyTurn)
{
	const auto [turns, host_before_turning] = GetParam();
	surface(1, 2)->set_text("A");
	surface(6, 10)->set_text("B");
	surface(3, 4)->set_grund_hang(slope_t::rising_east);
	// A host that already exists has to follow the turns as they happen; one created later has to
	// pick up the turns already made. Both must end with the same rotation and the same answers.
	if (host_before_turning) {
		script_world_test_t::SetUp();
	}
	for (int i = 0; i < turns; i++) {
		world->rotate90();
	}
	if (!host_before_turning) {
		script_world_test_t::SetUp();
	}
	ASSERT_EQ(coordinate_transform_t::rotation, turns);
	// The text A stands at (1, 2), so asking for (2, 1) would reveal swapped axes. The neighbours
	// reach the same square from two sides: north of (1, 3) and east of (0, 2).
	for (const auto &[expression, expected] : std::vector<std::pair<std::string, std::string>>{
	         {"tile_x(1, 2, 0).get_text()", "A"},
	         {"tile_x(6, 10, 0).get_text()", "B"},
	         {"tile_x(2, 1, 0).get_text() == null", "true"},
	         {"world.get_size().x + \",\" + world.get_size().y", "8,12"},
	         {"world.is_coord_valid(coord(7, 11))", "true"},
	         {"world.is_coord_valid(coord(8, 0))", "false"},
	         {"world.is_coord_valid(coord(0, 12))", "false"},
	         {"slope.to_dir(tile_x(3, 4, 0).get_slope())", "2"},
	         {"tile_x(3, 4, 0).get_slope() == dir.to_slope(dir.east)", "true"},
	         {"square_x(6, 10).get_ground_tile().x + \",\" + square_x(6, 10).get_ground_tile().y", "6,10"},
	         {"tile_x(6, 10, 0).get_neighbour(-1, dir.north).get_text() == null", "true"},
	         {"tile_x(1, 3, 0).get_neighbour(-1, dir.north).get_text()", "A"},
	         {"tile_x(0, 2, 0).get_neighbour(-1, dir.east).get_text()", "A"},
	     }) {
		EXPECT_EQ(evaluate(expression), expected) << expression;
	}
}

// Four turn counts times two host orders give eight runs.
INSTANTIATE_TEST_SUITE_P(EveryTurn, ScriptRotationTest, Combine(Values(0, 1, 2, 3), Bool()));

class ScriptCoordinateTest : public world_test_t {
protected:
	ScriptCoordinateTest() : world_test_t(64, 128) {}
};

TEST_F(ScriptCoordinateTest, TurnsOfPositionsDirectionsAndSlopes)
{
	using ct = coordinate_transform_t;
	ct::rotation = 1;
	// With one turn the script's x is the world's y, and its y counts back from the world's width:
	// 64 - 1 - 10 = 53. The way back has to restore the start exactly.
	koord k(10, 20);
	ct::koord_w2sq(k);
	EXPECT_EQ(k, koord(20, 53));
	ct::koord_sq2w(k);
	EXPECT_EQ(k, koord(10, 20));

	// Rotation 4 behaves like 0 and leaves directions alone. A direction made of several bits
	// turns as a whole, so northeast becomes northwest and all stays all.
	for (const auto &[rotation, world_dir, script_dir] : std::vector<std::tuple<uint8, ribi_t::ribi, ribi_t::ribi>>{
	         {0, ribi_t::east, ribi_t::east}, {1, ribi_t::east, ribi_t::north}, {2, ribi_t::east, ribi_t::west},
	         {3, ribi_t::east, ribi_t::south}, {1, ribi_t::northeast, ribi_t::northwest}, {1, ribi_t::all, ribi_t::all},
	         {4, ribi_t::east, ribi_t::east}}) {
		ct::rotation = rotation;
		ribi_t::ribi r = world_dir;
		ct::ribi_w2sq(r);
		EXPECT_EQ(r, script_dir) << int(rotation);
		ct::ribi_sq2w(r);
		EXPECT_EQ(r, world_dir) << int(rotation);
	}
	// Slopes of double height turn like single ones. The values 80 and 200 have to come through
	// unchanged even when the map is turned.
	for (const auto &[rotation, world_slope, script_slope] : std::vector<std::tuple<uint8, uint8, uint8>>{
	         {1, slope_t::rising_east, slope_t::rising_north}, {2, slope_t::rising_east, slope_t::rising_west},
	         {3, slope_t::rising_east, slope_t::rising_south}, {1, slope_t::flat, slope_t::flat},
	         {1, 2 * slope_t::rising_south, 2 * slope_t::rising_east}, {2, 80, 80}, {3, 200, 200},
	         {4, slope_t::rising_east, slope_t::rising_east}, {0, slope_t::southwest, slope_t::southwest}}) {
		ct::rotation = rotation;
		slope_t::type s = world_slope;
		ct::slope_w2sq(s);
		EXPECT_EQ(s, script_slope) << int(rotation) << " " << int(world_slope);
		ct::slope_sq2w(s);
		EXPECT_EQ(s, world_slope) << int(rotation) << " " << int(world_slope);
	}
	for (const uint8 rotation : {0, 1, 2, 3, 4}) {
		ct::rotation = rotation;
		for (const koord stays : {koord::invalid}) {
			koord w = stays;
			ct::koord_w2sq(w);
			EXPECT_EQ(w, stays);
		}
		// One coordinate of -1 does not make this the invalid position, so it is turned like other
		// positions: with one turn it becomes (5, 64). It stays put only where the rotation is 0
		// or 4.
		koord odd(-1, 5);
		ct::koord_w2sq(odd);
		EXPECT_EQ(odd == koord(-1, 5), rotation == 0 || rotation == 4) << int(rotation);
		// Four quarter turns lead back to the start, and 4 has to come out as 4, not as 0.
		for (int i = 0; i < 4; i++) {
			script_api::rotate90();
		}
		EXPECT_EQ(ct::rotation, rotation);
	}
	script_api::new_world();
	EXPECT_EQ(ct::rotation, 4);
}

} // namespace
