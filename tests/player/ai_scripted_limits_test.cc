// The limits a scripted computer player meets in the world's steps: regular expressions paid from its budget,
// the memory limit, the nesting of calls and the cap of its log; what ordinary scripts do beside them runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "dataobj/environment.h"
#include "gui/velwin.h"
#include "player/ai_scripted_fixture.h"
#include "squirrel/squirrel.h"
#include "world/world_support.h"

using ::testing::HasSubstr;

namespace {

constexpr uint8 SLOT = 3;

class AiScriptedLimitsTest : public scripted_world_test_t {
protected:
	AiScriptedLimitsTest() : scripted_world_test_t(SLOT) {}

	/// World steps until the player's script has counted `done` calls or met a new error; the steps taken.
	int steps_until(ai_scripted_t *ai, sint32 done, int most)
	{
		const std::string old_error = error_of(ai);
		for (int i = 1; i <= most; i++) {
			world->step();
			if (error_of(ai) != old_error || call_ai<sint32>(ai, "done") >= done) {
				return i;
			}
		}
		return most + 1;
	}

	std::string error_of(const ai_scripted_t *ai) const
	{
		const char *err = ai->get_script() ? ai->get_script()->get_error() : nullptr;
		return err ? err : "";
	}
};

} // namespace

// A search over a text of 8,001 bytes takes more matcher steps than one step's budget has operations: it runs
// whole, and the player pays for it in the steps after.
TEST_F(AiScriptedLimitsTest, ALongSearchEndsInItsStepAndIsPaidInTheStepsAfter)
{
	ai_scripted_t *ai = start("searcher", R"(
local text = "a"
while (text.len() < 8000) text += text
text = text.slice(0, 8000) + "b"
persistent.done <- 0
persistent.found <- -1
persistent.matched <- false
function step()
{
	local pattern = regexp("b")
	for (local i = 0; i < 4; i++) {
		persistent.found = pattern.search(text).begin
	}
	persistent.matched = regexp("a*b").match(text)
	persistent.done++
}
function done() { return persistent.done }
function found() { return persistent.found }
function matched() { return persistent.matched }
)");
	ASSERT_NE(ai, nullptr);
	const int steps = steps_until(ai, 3, 200);
	EXPECT_EQ(error_of(ai), "");
	EXPECT_EQ(call_ai<sint32>(ai, "found"), 8000);
	EXPECT_TRUE(call_ai<bool>(ai, "matched"));
	// Each step's searches cost several budgets, so three of them take more world steps than three.
	EXPECT_GT(steps, 3);
	EXPECT_LE(steps, 200);
}

// A pattern whose repetition matches nothing would loop for ever: it stops with an error, and the steps after it
// are called as before.
TEST_F(AiScriptedLimitsTest, ARunawayPatternStopsWithAnErrorAndTheGameGoesOn)
{
	ai_scripted_t *ai = start("runaway", R"(
persistent.done <- 0
function step()
{
	persistent.done++
	if (persistent.done == 2) {
		regexp("((a*)*)*$").search("ab")
	}
}
function done() { return persistent.done }
)");
	ASSERT_NE(ai, nullptr);
	for (int i = 0; i < 2; i++) {
		world->step();
	}
	EXPECT_THAT(error_of(ai), HasSubstr("regular expression took too long"));
	EXPECT_EQ(call_ai<sint32>(ai, "done"), 2);
	// The matcher's steps are paid for in the world steps after; then the script is stepped again.
	EXPECT_LE(steps_until(ai, 3, 1000), 1000);
	EXPECT_GE(call_ai<sint32>(ai, "done"), 3);
	EXPECT_NE(win_get_magic(magic_script_error), nullptr);
}

// Recursion without end stops at the bound of nested calls, which its steps reach long before the memory limit,
// and gives its stack back; recursion and a table of ordinary size in the steps before it worked.
TEST_F(AiScriptedLimitsTest, ADeepRecursionStopsAtTheBoundOfNestedCalls)
{
	const sint32 old_limit = env_t::script_memory_limit;
	env_t::script_memory_limit = 16;
	ai_scripted_t *ai = start("deep", R"(
persistent.done <- 0
persistent.depth <- -1
persistent.table <- {}
function deep(n) { return n == 0 ? 0 : 1 + deep(n - 1) }
function down(n) { return 1 + down(n + 1) }
function step()
{
	if (persistent.done == 0) {
		persistent.depth = deep(5000)
		for (local i = 0; i < 20000; i++) {
			persistent.table[i] <- [i]
		}
		persistent.done = 1
	}
	else {
		down(0)
	}
}
function done() { return persistent.done }
function depth() { return persistent.depth }
function size() { return persistent.table.len() }
)");
	env_t::script_memory_limit = old_limit;
	ASSERT_NE(ai, nullptr);
	EXPECT_LE(steps_until(ai, 2, 400), 400);
	EXPECT_THAT(error_of(ai), HasSubstr("stack overflow: more than 32768 nested calls"));
	EXPECT_EQ(call_ai<sint32>(ai, "depth"), 5000);
	EXPECT_EQ(call_ai<sint32>(ai, "size"), 20000);
	EXPECT_LT(sq_getmemoryinuse(ai->get_script()->get_vm()), SQInteger(8) << 20) << "the stack is given back";
	world->step();
}

// A step builds a chain of small arrays past the memory limit within its budget: it fails at the limit with the
// script's error instead of taking more; the next step runs into it again.
TEST_F(AiScriptedLimitsTest, AStepMeetsTheMemoryLimitWithinItsBudget)
{
	ai_scripted_t *ai = start("chain", R"(
persistent.done <- 0
persistent.links <- 0
function step()
{
	local a = null
	for (local i = 0; i < 1000; i++) {
		a = [a]
		persistent.links++
	}
	persistent.done++
}
function done() { return persistent.done }
function links() { return persistent.links }
)");
	ASSERT_NE(ai, nullptr);
	HSQUIRRELVM vm = ai->get_script()->get_vm();
	const SQInteger limit = sq_getmemoryinuse(vm) + (SQInteger(64) << 10);
	sq_setmemorylimit(vm, limit);
	world->step();
	EXPECT_THAT(error_of(ai), HasSubstr("out of memory"));
	EXPECT_EQ(call_ai<sint32>(ai, "done"), 0);
	const sint32 links = call_ai<sint32>(ai, "links");
	EXPECT_GT(links, 100);
	EXPECT_LE(sq_getmemoryinuse(vm), limit);
	world->step();
	EXPECT_GT(call_ai<sint32>(ai, "links"), links) << "the next step was called";
	EXPECT_LE(sq_getmemoryinuse(vm), limit);
}

// A script that prints a whole month's share every month fills its log up to the cap for all its output, and the
// log says where it stopped; a game goes on for years after.
TEST_F(AiScriptedLimitsTest, TheLogOfAChattyScriptStopsAtItsCapForAllOutput)
{
	const uint8 old_level = env_t::verbose_debug;
	env_t::verbose_debug = 3;
	ai_scripted_t *ai = start("chatty", R"(
local line = "z"
while (line.len() < 4000) line += line
persistent.done <- 0
function new_month()
{
	for (local i = 0; i < 300; i++) {
		print(line)
	}
	persistent.done++
}
function done() { return persistent.done }
)");
	ASSERT_NE(ai, nullptr);
	const std::string log_file = programs.folder.path("script-ai-3.log");
	const size_t months = script_vm_t::LOG_BYTES_IN_ALL / script_vm_t::LOG_BYTES_PER_MONTH + 4;
	for (size_t i = 0; i < months; i++) {
		world->step_month();
	}
	env_t::verbose_debug = old_level;
	EXPECT_EQ(call_ai<sint32>(ai, "done"), sint32(months));
	const std::string text = read_file(log_file);
	EXPECT_GT(text.size(), script_vm_t::LOG_BYTES_IN_ALL - script_vm_t::LOG_BYTES_PER_MONTH);
	EXPECT_LT(text.size(), script_vm_t::LOG_BYTES_IN_ALL + (size_t(256) << 10));
	const std::string stop = "script output dropped from now on: at most 16777216 bytes in all";
	EXPECT_NE(text.find(stop), std::string::npos);
	EXPECT_EQ(text.find(stop), text.rfind(stop));
	EXPECT_EQ(text.find("zzzz", text.find(stop)), std::string::npos) << "nothing after it";
	EXPECT_NE(text.find("script output dropped until next month"), std::string::npos);
}
