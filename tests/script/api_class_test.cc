/*
 * Exercises the helpers that offer game classes and functions to Squirrel scripts: list iteration,
 * class creation, descriptor lookup and method registration. The fixture registers small classes
 * in the machine's root table, and scripts then use them like the game's own. The list functions
 * are also called directly on a bare machine, which allows previous indexes that a foreach loop
 * would not produce.
 */
#include <gmock/gmock.h>

#include "player/velplayer.h"
#include "script/api_class.h"
#include "script/api_function.h"
#include "script/script_fixture.h"

using namespace testing;
using namespace script_api;

namespace {

SQInteger next_of_three(HSQUIRRELVM vm)
{
	return generic_get_next(vm, 3);
}

SQInteger next_of_none(HSQUIRRELVM vm)
{
	return generic_get_next(vm, 0);
}

/// Valid elements at 1, 4 and 5 of 7.
SQInteger next_valid(SQInteger i)
{
	// The search begins behind i, so 1 gives 4 and the gap at 2 gives 4 as well. After 5 nothing
	// follows and the count 7 is returned, which generic_get_next_f hands to the script as null.
	for (SQInteger j = i + 1; j < 7; j++) {
		if (j == 1 || j == 4 || j == 5) {
			return j;
		}
	}
	return 7;
}

SQInteger next_with_gaps(HSQUIRRELVM vm)
{
	return generic_get_next_f(vm, 7, next_valid);
}

SQInteger index_itself(HSQUIRRELVM vm)
{
	// Stack index 1 is the instance and index 2 the requested key. Returning 1 tells Squirrel that
	// a result lies on the stack.
	sq_push(vm, 2);
	return 1;
}

// Only the address matters: has_desc compares pointers and does not read the value.
const int known_desc = 17;

const void *find_desc(const char *name)
{
	return strcmp(name, "known") == 0 ? &known_desc : nullptr;
}

SQInteger has_desc(HSQUIRRELVM vm)
{
	// Stays null if the instance holds no pointer, which makes the comparison below false.
	SQUserPointer up = nullptr;
	sq_getinstanceup(vm, 1, &up, nullptr);
	sq_pushbool(vm, up == &known_desc);
	return 1;
}

sint32 twice_the_first(player_t *player, sint32 factor)
{
	return player ? player->get_player_nr() * factor : -1;
}

class ScriptClassTest : public script_world_test_t {
protected:
	void SetUp() override
	{
		script_world_test_t::SetUp();
		vm = host->host->get_vm();
		// The classes become slots of this table, so it has to be on the stack while they are
		// registered and is popped at the end.
		sq_pushroottable(vm);
		for (const auto &[name, next] : std::vector<std::pair<const char *, SQFUNCTION>>{
		         {"three_x", next_of_three}, {"none_x", next_of_none}, {"gaps_x", next_with_gaps}}) {
			create_class(vm, name);
			// The type mask asks for an instance followed by null or an integer, because foreach
			// passes null on its first step.
			register_function(vm, next, "_nexti", 2, "xo|i");
			register_function(vm, index_itself, "_get", 2, "xi");
			end_class(vm);
		}
		begin_desc_class(vm, "test_desc_x", nullptr, find_desc);
		register_function(vm, has_desc, "has_desc", 1, "x");
		end_class(vm);
		begin_class(vm, "player_x");
		// The last argument makes the player_x instance the function's first parameter, so a
		// script passes only the factor.
		register_method(vm, &twice_the_first, "times", true);
		end_class(vm);
		sq_poptop(vm);
	}

	HSQUIRRELVM vm = nullptr;
};

TEST_F(ScriptClassTest, ListsIterateThroughTheirNextIndex)
{
	const std::string loop = "(function(list) { local s = \"\"; foreach (i, v in list) { s += i + \"=\" + v + \" \" } "
	                         "return s })";
	for (const auto &[list, expected] : std::vector<std::pair<std::string, std::string>>{
	         {"three_x()", "0=0 1=1 2=2 "}, {"none_x()", ""}, {"gaps_x()", "1=1 4=4 5=5 "}}) {
		EXPECT_EQ(evaluate(loop + "(" + list + ")"), expected) << list;
	}
}

/// The step after a previous index, read from a machine's stack top as the engine's loop hands it over.
std::string step(SQInteger (*next)(HSQUIRRELVM), const char *previous)
{
	HSQUIRRELVM vm = sq_open(64);
	if (previous) {
		sq_pushinteger(vm, atoi(previous));
	}
	else {
		sq_pushnull(vm);
	}
	// The function returns 1 at the end of a list too, since the end is a pushed null and not a
	// missing result.
	EXPECT_EQ(next(vm), 1);
	SQInteger i = 0;
	// The comma operator lets sq_getinteger fill i before to_string reads it.
	const std::string result = sq_gettype(vm, -1) == OT_NULL ? "null" : (sq_getinteger(vm, -1, &i), std::to_string(i));
	sq_close(vm);
	return result;
}

TEST(ScriptListStepTest, StepsFromEveryPreviousIndex)
{
	// A previous index outside the list ends the iteration. For -3 the function next_valid alone
	// would find 1, so the null comes from generic_get_next_f.
	for (const auto &[next, previous, expected] :
	    std::vector<std::tuple<SQInteger (*)(HSQUIRRELVM), const char *, const char *>>{{next_of_three, nullptr, "0"},
	        {next_of_three, "1", "2"}, {next_of_three, "2", "null"}, {next_of_three, "-1", "null"},
	        {next_of_three, "7", "null"}, {next_of_none, nullptr, "null"}, {next_of_none, "0", "null"},
	        {next_with_gaps, nullptr, "1"}, {next_with_gaps, "1", "4"}, {next_with_gaps, "2", "4"},
	        {next_with_gaps, "5", "null"}, {next_with_gaps, "-3", "null"}}) {
		EXPECT_EQ(step(next, previous), expected) << (previous ? previous : "null");
	}
}

TEST_F(ScriptClassTest, DescriptorClassesLookTheirNameUp)
{
	EXPECT_EQ(evaluate("test_desc_x(\"known\").has_desc()"), "true");
	EXPECT_EQ(evaluate("test_desc_x(\"unknown\").has_desc()"), "false") << "an instance without descriptor";
	EXPECT_THAT(evaluate("test_desc_x(3)"), HasSubstr("parameter 1 has an invalid type"));
}

TEST_F(ScriptClassTest, AnInstanceFirstFunctionIsAMethodOfItsClass)
{
	EXPECT_EQ(evaluate("player_x(0).times(7)"), "0");
	EXPECT_EQ(evaluate("player_x(1).times(7)"), "7");
	EXPECT_THAT(evaluate("player_x(1).times()"), HasSubstr("wrong number of parameters"));
}

TEST_F(ScriptClassTest, MissingClassesAreErrorsButRegistrationGoesOn)
{
	log_capture_t log;
	sq_pushroottable(vm);
	// Registration and end_class are still called after this failure and have to leave the stack
	// in order, as the calls below build on it.
	EXPECT_EQ(begin_class(vm, "undeclared_x"), -1);
	register_function(vm, index_itself, "_get", 2, "xi");
	end_class(vm);
	// A missing base class is only logged; the class is made without it and can be instantiated.
	EXPECT_EQ(create_class(vm, "derived_x", "no_base_x"), 0);
	end_class(vm);
	EXPECT_EQ(push_class(vm, "undeclared_x"), SQ_ERROR);
	sq_poptop(vm);
	EXPECT_THAT(log.text(), HasSubstr("base class 'no_base_x' to derive derived_x from it not found"));
	EXPECT_EQ(evaluate("derived_x() != null"), "true");
	EXPECT_EQ(evaluate("\"undeclared_x\" in getroottable()"), "false");
}

TEST_F(ScriptClassTest, TheMachineActsForItsOwnPlayerOnly)
{
	EXPECT_EQ(get_my_player(vm), nullptr) << "a scenario acts for nobody";
	// The second argument false gives a computer player's machine, which acts for player 0.
	test_host_t ai(dir, false);
	EXPECT_EQ(get_my_player(ai.host->get_vm()), world->get_player(0));
}

} // namespace
