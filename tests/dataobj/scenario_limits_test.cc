// The limits a scenario's script meets in the world's steps and in its rule checks: the cache of its text files,
// the memory limit and the nesting of calls; what ordinary scripts do beside them runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "dataobj/scenario_fixture.h"
#include "script/script.h"
#include "squirrel/squirrel.h"
#include "veltool.h"

using ::testing::HasSubstr;

namespace {

class ScenarioLimitsTest : public scenario_test_t {
protected:
	std::string error_text() const
	{
		const char *err = scenario()->get_script() ? scenario()->get_script()->get_error() : nullptr;
		return err ? err : "";
	}
};

/// The script memory limit of the game's settings while it lives, in MiB.
class scoped_memory_limit_t {
public:
	explicit scoped_memory_limit_t(sint32 mib) : old(env_t::script_memory_limit) { env_t::script_memory_limit = mib; }
	~scoped_memory_limit_t() { env_t::script_memory_limit = old; }
	scoped_memory_limit_t(const scoped_memory_limit_t &) = delete;

private:
	sint32 old;
};

} // namespace

// A script that asks in every step for texts of new names, most of them missing, keeps the cache within its
// bounds; a text asked for again soon comes from the cache, one dropped long ago from the file.
TEST_F(ScenarioLimitsTest, TheCacheOfTextFilesStaysWithinItsBounds)
{
	const std::string goal = folder.write("pak/scenario/texts/en/goal.txt", "first");
	ASSERT_EQ(start("texts", R"(
persistent.asked <- 0
function is_scenario_completed(pl)
{
	if (pl == 0) {
		for (local i = 0; i < 100; i++) {
			load_language_file("missing" + persistent.asked++ + ".txt")
		}
	}
	return 0
}
function goal() { return load_language_file("goal.txt") }
function asked() { return persistent.asked }
)"),
	    nullptr);
	EXPECT_EQ(std::string(call<plainstring>("goal").c_str()), "first");
	write_file(goal, "second");
	EXPECT_EQ(std::string(call<plainstring>("goal").c_str()), "first") << "read once";
	for (int i = 0; i < 30; i++) {
		world->step();
		EXPECT_LE(scenario_t::get_cached_text_count(), scenario_t::MAX_CACHED_TEXT_FILES);
	}
	ASSERT_GE(call<sint32>("asked"), 3000);
	EXPECT_EQ(scenario_t::get_cached_text_count(), scenario_t::MAX_CACHED_TEXT_FILES);
	EXPECT_EQ(std::string(call<plainstring>("goal").c_str()), "second") << "dropped long ago";

	// Large texts meet the bound of bytes: each is read whole, the oldest go.
	const std::string big(size_t(900) << 10, 'x');
	for (int i = 0; i < 8; i++) {
		const std::string name = "big" + std::to_string(i) + ".txt";
		folder.write("pak/scenario/texts/en/" + name, big);
		EXPECT_EQ(strlen(scenario()->load_language_file(name.c_str())), big.size());
		EXPECT_LE(scenario_t::get_cached_text_bytes(), scenario_t::MAX_CACHED_TEXT_BYTES);
	}
	EXPECT_GE(scenario_t::get_cached_text_bytes(), 4 * big.size());
}

// Recursion without end in the step's completion check stops at the bound of nested calls, gives its stack back,
// and the scenario answers on; recursion and tables of ordinary size before it worked.
TEST_F(ScenarioLimitsTest, ADeepRecursionStopsAtTheBoundOfNestedCallsAndTheScenarioGoesOn)
{
	const scoped_memory_limit_t limit(16);
	ASSERT_EQ(start("deep", R"(
persistent.depth <- -1
persistent.size <- -1
function deep(n) { return n == 0 ? 0 : 1 + deep(n - 1) }
function down(n) { return 1 + down(n + 1) }
function is_scenario_completed(pl)
{
	if (pl != 0) {
		return 0
	}
	if (persistent.depth < 0) {
		persistent.depth = deep(5000)
		local t = {}
		for (local i = 0; i < 20000; i++) {
			t[i] <- [i]
		}
		persistent.size = t.len()
		return 0
	}
	return down(0)
}
function depth() { return persistent.depth }
function size() { return persistent.size }
)"),
	    nullptr);
	HSQUIRRELVM vm = scenario()->get_script()->get_vm();
	int steps = 0;
	while (steps < 400 && error_text().empty()) {
		world->step();
		steps++;
	}
	EXPECT_THAT(error_text(), HasSubstr("stack overflow: more than 32768 nested calls"));
	EXPECT_EQ(call<sint32>("depth"), 5000);
	EXPECT_EQ(call<sint32>("size"), 20000);
	EXPECT_LT(sq_getmemoryinuse(vm), SQInteger(4) << 20) << "the stack of the recursion is given back";
	for (int i = 0; i < 3; i++) {
		world->step();
	}
	EXPECT_EQ(call<sint32>("depth"), 5000);
}

// A rule check builds a chain of small arrays past the memory limit within its budget: it fails with the script's
// error at the limit instead of taking more, and the check allows as a failed check does.
TEST_F(ScenarioLimitsTest, ARuleCheckMeetsTheMemoryLimitWithinItsBudget)
{
	ASSERT_EQ(start("chain", R"(
persistent.links <- 0
function is_work_allowed_here(pl, tool, pos)
{
	local a = null
	persistent.links = 0
	for (local i = 0; i < 1000; i++) {
		a = [a]
		persistent.links++
	}
	return null
}
function links() { return persistent.links }
)"),
	    nullptr);
	HSQUIRRELVM vm = scenario()->get_script()->get_vm();
	const SQInteger limit = sq_getmemoryinuse(vm) + (SQInteger(64) << 10);
	sq_setmemorylimit(vm, limit);
	std::unique_ptr<tool_t> raise(create_tool(0x1002));
	ASSERT_TRUE(raise);
	bool suspended = false;
	world->call_work(raise.get(), world->get_player(0), surface(3, 3)->get_pos(), suspended);
	EXPECT_THAT(error_text(), HasSubstr("out of memory"));
	const sint32 links = call<sint32>("links");
	EXPECT_GT(links, 100);
	EXPECT_LT(links, 1000);
	EXPECT_LE(sq_getmemoryinuse(vm), limit);
}
