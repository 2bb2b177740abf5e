/*
 * Checks texts that are computed by a script function, cached under the text of the call, and
 * refreshed by update. The same cache is reached in three ways: through a text object, through
 * fetch_result and record_result by key, and through saving and loading. The fixture loads a
 * script that counts its own evaluations, which is how the tests tell a cached answer from a new
 * one. The network tests replace the request to the server by a function that notes what was
 * asked. Cache, request function and network flag are static, so the fixture sets them up and
 * resets them around each test.
 */
#include <gmock/gmock.h>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "script/dynamic_string.h"
#include "script/script_fixture.h"
#include "velversion.h"

using namespace testing;

namespace {

// Shared by all tests and therefore cleared in SetUp. It is reached through a function because the
// request hook is a plain function pointer that can carry no state.
std::vector<std::string> &requests()
{
	static std::vector<std::string> sent;
	return sent;
}

void record_request(const char *function)
{
	requests().push_back(function);
}

class DynamicStringTest : public script_world_test_t {
protected:
	void SetUp() override
	{
		// The base class creates the host, so it has to run before the host is used below.
		script_world_test_t::SetUp();
		dynamic_string::init(host->host.get());
		requests().clear();
		// The counter goes up once per evaluation of get_info_text, so an answer from the cache
		// leaves it unchanged. The function slow exists to keep the VM busy for longer than one
		// call may take.
		ASSERT_TRUE(host->define(R"(
			calls <- 0
			function get_info_text(pl) { calls++; return "info " + pl }
			function get_calls() { return calls }
			function slow(n) { local s = 0; for (local i = 0; i < n; i++) { s += i } return s }
			function answer() { return 1 }
		)"));
	}
	~DynamicStringTest() override
	{
		// Both are static and would otherwise leak into the next test.
		env_t::networkmode = false;
		dynamic_string::request_from_server = nullptr;
	}

	std::string calls() { return host->evaluate("get_calls()"); }
	script_vm_t *vm() { return host->host.get(); }
};

TEST_F(DynamicStringTest, ResultsAreReusedForTenSecondsUnlessForced)
{
	dynamic_string text("get_info_text");
	text.update(vm(), world->get_player(0));
	EXPECT_STREQ(text.get_str(), "info 0");
	EXPECT_TRUE(text.changed);
	text.changed = false;
	// Asks again within the period in which a result counts as fresh, so the counter stays at 1;
	// only the forced update after it raises it to 2.
	text.update(vm(), world->get_player(0));
	EXPECT_EQ(calls(), "1");
	EXPECT_FALSE(text.changed) << "the same text is no change";
	text.update(vm(), world->get_player(0), true);
	EXPECT_EQ(calls(), "2");

	dynamic_string nobody("get_info_text");
	// Without a player the call is made for number 15, so the cache key is "get_info_text(15)".
	// The fetch below uses that same key and finds the entry, which leaves the counter at 2 + 1 =
	// 3.
	nobody.update(vm(), nullptr);
	EXPECT_STREQ(nobody.get_str(), "info 15");
	EXPECT_STREQ(dynamic_string::fetch_result("get_info_text(15)", vm()), "info 15");
	EXPECT_EQ(calls(), "3") << "a fresh entry is answered from the cache";
}

TEST_F(DynamicStringTest, ALateResultReachesTheTextThroughItsCallback)
{
	sint32 sum = 0;
	// The long call is suspended and occupies the VM, so the text's own call has to wait in the
	// queue and its first update has no result.
	ASSERT_STREQ(vm()->call_function(script_vm_t::QUEUED, "slow", sum, 20000), "suspended");
	dynamic_string text("get_info_text");
	text.update(vm(), world->get_player(0));
	EXPECT_EQ(text.get_str(), nullptr);
	// Cleared so that the check at the end can only be met by the late result.
	text.changed = false;
	// Every further call gives the VM another turn to finish the long function and then the queued
	// one. The limit of 1000 turns a result that never arrives into a failure instead of an
	// endless loop.
	for (int i = 0; i < 1000 && !text.get_str(); i++) {
		sint32 one = 0;
		vm()->call_function(script_vm_t::QUEUED, "answer", one);
	}
	EXPECT_STREQ(text.get_str(), "info 0");
	EXPECT_TRUE(text.changed);
}

TEST_F(DynamicStringTest, AResultForADestroyedTextNotifiesNobody)
{
	sint32 sum = 0;
	ASSERT_STREQ(vm()->call_function(script_vm_t::QUEUED, "slow", sum, 20000), "suspended");
	{
		// The text lives only in this block, so it is gone while its call is still waiting in the
		// queue.
		dynamic_string text("get_info_text");
		text.update(vm(), world->get_player(0));
		EXPECT_EQ(text.get_str(), nullptr);
	}
	// No text is left to watch, so the loop waits for the evaluation counter instead.
	for (int i = 0; i < 1000 && calls() == "0"; i++) {
		sint32 one = 0;
		vm()->call_function(script_vm_t::QUEUED, "answer", one);
	}
	EXPECT_EQ(calls(), "1");
	// The result was stored in the cache even though nobody was waiting for it any more.
	EXPECT_STREQ(dynamic_string::fetch_result("get_info_text(0)", vm()), "info 0");
}

TEST_F(DynamicStringTest, AClientAsksTheServerOncePerFreshPeriodUntilTheAnswerComes)
{
	env_t::networkmode = true;
	dynamic_string::request_from_server = record_request;
	dynamic_string text("get_goal_text");
	// A client passes no VM, so the text can only come from the server. The request is made for
	// number 15 although the player is number 2.
	text.update(nullptr, world->get_player(2));
	EXPECT_STREQ(text.get_str(), "Waiting for server response...");
	// The request is pending: redrawing does not ask again, forcing does.
	text.update(nullptr, world->get_player(2));
	EXPECT_THAT(requests(), ElementsAre("get_goal_text(15)"));
	text.update(nullptr, world->get_player(2), true);
	EXPECT_THAT(requests(), ElementsAre("get_goal_text(15)", "get_goal_text(15)"));
	text.changed = false;
	EXPECT_TRUE(dynamic_string::record_result("get_goal_text(15)", "Reach 50 citizens"));
	EXPECT_STREQ(text.get_str(), "Reach 50 citizens");
	EXPECT_TRUE(text.changed);
}

TEST_F(DynamicStringTest, OnlyTheServersFunctionsAreComputedForClients)
{
	ASSERT_TRUE(host->define("function get_goal_text(pl) { return \"goal \" + pl }"));
	// Only a complete call with a number in brackets is computed, and only for certain functions:
	// slow is defined in the script and still refused. A refused call leaves the result null.
	for (const auto &[call, computed, expected] : std::vector<std::tuple<const char *, bool, const char *>>{
	         {"get_goal_text(3)", true, "goal 3"},
	         {"get_goal_text(-2)", true, "goal -2"},
	         {"get_goal_text(", false, nullptr},
	         {"get_goal_text", false, nullptr},
	         {"get_info(3)", false, nullptr},
	         {"slow(100)", false, nullptr},
	         {"is_scenario_completed(1)", false, nullptr},
	     }) {
		plainstring result;
		EXPECT_EQ(dynamic_string::call_script(call, vm(), result), computed) << call;
		EXPECT_EQ(result ? std::string(result) : "null", expected ? expected : "null") << call;
	}
}

TEST_F(DynamicStringTest, TheCacheIsSavedWithItsResults)
{
	dynamic_string text("get_info_text");
	text.update(vm(), world->get_player(0));
	// Stores an entry without a text, to see that such an entry survives saving as well.
	dynamic_string::record_result("get_rule_text(15)", nullptr);
	const std::string path = dir.path("cache.sve");
	{
		loadsave_t file;
		ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::binary, 1, "pak/", SAVEGAME_VERSION));
		dynamic_string::rdwr_cache(&file);
		ASSERT_STREQ(file.close(), nullptr);
	}
	// Starting again empties the cache. The fetch below confirms it, as without a VM nothing can
	// be computed anew.
	dynamic_string::init(vm());
	EXPECT_EQ(dynamic_string::fetch_result("get_info_text(0)", nullptr), nullptr);
	{
		loadsave_t file;
		ASSERT_TRUE(file.rd_open(path.c_str()));
		dynamic_string::rdwr_cache(&file);
		// Loading has to consume exactly what saving wrote; anything left over would shift
		// whatever follows in a real saved game.
		EXPECT_TRUE(file.is_eof());
		ASSERT_STREQ(file.close(), nullptr);
	}
	EXPECT_STREQ(dynamic_string::fetch_result("get_info_text(0)", nullptr), "info 0");
	EXPECT_TRUE(dynamic_string::record_result("get_rule_text(15)", "rules")) << "the empty result was saved too";
}

} // namespace
