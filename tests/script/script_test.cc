/*
 * Drives the script host through its call kinds, its queue of suspended calls, its log output and
 * its limits on operations and memory. The main fixture loads small script functions into a
 * scenario's host and registers a recording callback, so a test can tell a result returned at once
 * from one delivered later. A QUEUED call that outlasts its budget stays in the machine, and
 * further QUEUED calls push it on until its callback fires. The callback log outlives a single
 * test, so the fixture's setup has to empty it.
 */
#include <gmock/gmock.h>

#include <vector>

#include "dataobj/environment.h"
#include "gui/help_frame.h"
#include "script/api_class.h"
#include "script/script_fixture.h"
#include "squirrel/sq_extensions.h"

using namespace testing;

namespace {

/// What the result callback received: its arguments as text.
std::vector<std::string> &callback_log()
{
	// One log for the whole process, built on first use. The native callback has no access to the
	// fixture object, so it writes here.
	static std::vector<std::string> log;
	return log;
}

SQInteger record_callback(HSQUIRRELVM vm)
{
	std::string line;
	// Slot 1 of a native call holds the script's "this", so the arguments start at 2. Arguments 3
	// and 42 give the line "3,42".
	for (SQInteger i = 2; i <= sq_gettop(vm); i++) {
		const plainstring text = script_api::param<plainstring>::get(vm, i);
		line += (i > 2 ? "," : "") + std::string(text ? text.c_str() : "null");
	}
	callback_log().push_back(line);
	return 0;
}

uint32 waiting_key = 0;

/// Makes the script wait for an answer from outside, as a tool sent to a server does.
SQInteger wait_for_answer(HSQUIRRELVM vm)
{
	waiting_key = suspended_scripts_t::get_unique_key(&waiting_key);
	// The key has to be registered before the machine suspends, because tell_return_value() finds
	// the waiting machine by this key alone.
	suspended_scripts_t::register_suspended_script(waiting_key, vm);
	return sq_suspendvm(vm);
}

// Suspends without registering a key, so no answer from outside can be addressed to it; the host
// itself has to resume it.
SQInteger suspend_here(HSQUIRRELVM vm)
{
	return sq_suspendvm(vm);
}

class ScriptHostTest : public script_world_test_t {
protected:
	void SetUp() override
	{
		// The base setup creates the host, so everything below depends on it having run first.
		script_world_test_t::SetUp();
		callback_log().clear();
		HSQUIRRELVM vm = host->host->get_vm();
		// The callback goes into the registry table, which script code cannot reach by name, while
		// the two suspending functions go into the root table, where scripts call them like their
		// own.
		sq_pushregistrytable(vm);
		script_api::register_function(vm, record_callback, "test_callback", -2, nullptr);
		sq_poptop(vm);
		sq_pushroottable(vm);
		script_api::register_function(vm, wait_for_answer, "wait_for_answer", 1, ".");
		script_api::register_function(vm, suspend_here, "suspend_here", 1, ".");
		sq_poptop(vm);
		// The counter goes up in slow() only after its loop, so it counts finished runs and not
		// started ones. The "!" in outside() shows that the answer passed through the resumed
		// script and was not just handed on.
		ASSERT_TRUE(host->define(R"(
			calls <- 0
			function answer(n) { calls++; return n * 2 }
			function slow(n) { local s = 0; for (local i = 0; i < n; i++) { s += i } calls++; return s }
			function endless() { while (true) {} }
			function outside() { return wait_for_answer() + "!" }
		)"));
	}

	script_vm_t &vm() { return *host->host; }

	/// A QUEUED call of a function with one integer argument whose late result goes to the test callback.
	const char *queued_with_callback(const char *function, sint32 arg, sint32 &ret, sint32 tag)
	{
		// The callback is announced with two arguments, which must then be pushed in order: the
		// tag, and a 0 that holds the place of the result. The 3 names the slot to be replaced,
		// counting "this" as 1, so tag 7 and result 42 would arrive as "7,42".
		EXPECT_TRUE(vm().intern_prepare_pending_callback("test_callback", 2));
		script_api::param<sint32>::push(vm().get_vm(), tag);
		script_api::param<sint32>::push(vm().get_vm(), 0);
		vm().intern_store_pending_callback(3);
		const char *err = vm().call_function(script_vm_t::QUEUED, function, ret, arg);
		// The prepared callback is meant for this one call. Clearing it also covers a call
		// answered at once, and keeps it away from a later call made without a callback.
		vm().clear_pending_callback();
		return err;
	}

	sint64 calls()
	{
		plainstring text;
		EXPECT_EQ(host->force("get_calls", text), nullptr);
		return text ? atoll(text) : -1;
	}
};

TEST_F(ScriptHostTest, CallTextsAndSuspension)
{
	// Only the exact text counts: null, which stands for success, a different case or a trailing
	// blank must not be taken for a suspension.
	for (const auto &[text, suspended] : std::vector<std::pair<const char *, bool>>{
	         {nullptr, false}, {"suspended", true}, {"Suspended", false}, {"suspended ", false}, {"", false}}) {
		EXPECT_EQ(script_vm_t::is_call_suspended(text), suspended) << (text ? text : "null");
	}
}

TEST_F(ScriptHostTest, QueuedCallOnIdleMachineAnswersAtOnceWithoutCallback)
{
	sint32 ret = -1;
	EXPECT_EQ(queued_with_callback("answer", 21, ret, 7), nullptr);
	EXPECT_EQ(ret, 42);
	// A result that is ready within the call comes back through ret alone; calling the callback
	// too would deliver it twice.
	EXPECT_THAT(callback_log(), IsEmpty());
	EXPECT_EQ(sq_gettop(vm().get_thread()), 0);
}

TEST_F(ScriptHostTest, MissingFunctionLeavesBothStacksAlone)
{
	const SQInteger main_top = sq_gettop(vm().get_vm()), thread_top = sq_gettop(vm().get_thread());
	for (const auto ct : {script_vm_t::FORCE, script_vm_t::FORCEX, script_vm_t::QUEUED, script_vm_t::ATTEMPT}) {
		// The 5 is a marker: a failed call must leave the caller's result variable as it was.
		sint32 ret = 5;
		EXPECT_STREQ(vm().call_function(ct, "no_such_function", ret), "Function not found") << ct;
		EXPECT_EQ(ret, 5);
		EXPECT_EQ(sq_gettop(vm().get_vm()), main_top);
		EXPECT_EQ(sq_gettop(vm().get_thread()), thread_top);
	}
}

TEST_F(ScriptHostTest, ExhaustedStrictBudgetFailsAndShowsTheErrorWindow)
{
	sint32 ret = 0;
	EXPECT_STREQ(vm().call_function(script_vm_t::FORCE, "endless", ret), "Call function failed");
	// The window is looked up by its magic number, and the cast also checks that it is a help
	// window, whose name can then be read.
	auto *window = dynamic_cast<help_frame_t *>(win_get_magic(magic_script_error));
	ASSERT_NE(window, nullptr);
	EXPECT_STREQ(window->get_name(), "Script error occurred");
	ASSERT_NE(vm().get_error(), nullptr);
	EXPECT_THAT(vm().get_error(), StartsWith("<st>An error occured within a script!</st><br>\n"));
	const int open = win_get_open_count();

	// The game goes on: the host still answers, and a second error reuses the window.
	EXPECT_EQ(vm().call_function(script_vm_t::FORCE, "answer", ret, 4), nullptr);
	EXPECT_EQ(ret, 8);
	EXPECT_STREQ(vm().call_function(script_vm_t::FORCEX, "endless", ret), "Call function failed");
	EXPECT_EQ(win_get_open_count(), open);
	EXPECT_EQ(win_get_magic(magic_script_error), window);
}

TEST_F(ScriptHostTest, ARegularExpressionSearchIsPaidFromTheBudgetAndEndsWithIt)
{
	// The nested stars can match empty text again and again, so the first search does not end by
	// itself. The second text has no "z", so the search must fail from one start after another and
	// uses up a measurable number of steps.
	ASSERT_TRUE(host->define(R"(
		function endless_search() { return regexp("((a*)*)*$").search("ab") }
		function search_cost() {
			local before = get_ops_total()
			regexp("(x|y)*z").search("xyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxy")
			return get_ops_total() - before
		}
	)"));
	sint32 ret = 0;
	EXPECT_STREQ(vm().call_function(script_vm_t::FORCE, "endless_search", ret), "Call function failed");
	ASSERT_NE(vm().get_error(), nullptr);
	// An endless loop gives the same "Call function failed", so only this text proves that the
	// search itself was stopped.
	EXPECT_THAT(vm().get_error(), HasSubstr("regular expression took too long"));
	// The game goes on, and a search that ends costs its steps, far more than the few instructions around it.
	EXPECT_EQ(vm().call_function(script_vm_t::FORCE, "search_cost", ret), nullptr);
	EXPECT_GT(ret, 200);
	EXPECT_EQ(vm().call_function(script_vm_t::FORCE, "answer", ret, 4), nullptr);
	EXPECT_EQ(ret, 8);
}

TEST_F(ScriptHostTest, WhatAScriptLogsIsCappedPerCallAndPerMonthAndTheLogSaysWhatWasDropped)
{
	// The level is a global setting that other tests would inherit, so it is kept here and put
	// back at the end.
	const uint8 old_level = env_t::verbose_debug;
	env_t::verbose_debug = 3;
	// Doubling one character 20 times gives 1048576 bytes, and 13 times gives 8192. The 400 prints
	// of chatter() therefore offer 3276800 bytes to the monthly cap.
	ASSERT_TRUE(host->define(R"(
		function long_text(doublings) { local s = "y"; for (local i = 0; i < doublings; i++) s += s; return s }
		function shout() { print(long_text(20)) }
		function chatter() { local s = long_text(13); for (local i = 0; i < 400; i++) print(s) }
		function fail_loudly() { local big = long_text(20); throw "x" }
	)"));
	const std::string log_file = dir.path("script-scenario.log");
	const auto log_size = [&] { return read_file(log_file).size(); };
	const size_t start = log_size();
	sint32 ret = 0;
	EXPECT_EQ(vm().call_function(script_vm_t::FORCE, "shout", ret), nullptr);
	EXPECT_LT(log_size() - start, 2 * script_vm_t::LOG_BYTES_PER_CALL);
	// Of the 1048576 bytes printed, 4096 are kept, which leaves 1044480 to be reported as dropped.
	EXPECT_THAT(read_file(log_file), HasSubstr("1044480 bytes of this output dropped"));
	// The call stack of an error shows the long local cut as well.
	const size_t before_error = log_size();
	EXPECT_STREQ(vm().call_function(script_vm_t::FORCE, "fail_loudly", ret), "Call function failed");
	EXPECT_LT(log_size() - before_error, 4 * script_vm_t::LOG_BYTES_PER_CALL);
	EXPECT_EQ(vm().call_function(script_vm_t::FORCE, "chatter", ret), nullptr);
	// The extra 64 KiB leave room for what is written besides the capped output, such as the notes
	// on dropped bytes.
	EXPECT_LT(log_size() - start, script_vm_t::LOG_BYTES_PER_MONTH + 64 * 1024);
	const std::string text = read_file(log_file);
	EXPECT_THAT(text, HasSubstr("script output dropped until next month"));
	// The first and the last occurrence are the same, so the note is written once and not for
	// every print that is dropped.
	EXPECT_EQ(text.find("script output dropped until next month"), text.rfind("script output dropped until next month"));
	env_t::verbose_debug = old_level;
}

TEST_F(ScriptHostTest, QueuedCallSuspendsOnItsBudgetAndDeliversToItsCallback)
{
	ASSERT_TRUE(host->define("function get_calls() { return calls }"));
	// The -1 must survive, since a result that comes late goes to the callback and no longer to
	// this variable.
	sint32 ret = -1;
	// Far more than one budget of operations; each later call resumes it by one budget.
	EXPECT_STREQ(queued_with_callback("slow", 20000, ret, 3), "suspended");
	EXPECT_EQ(ret, -1);
	EXPECT_EQ(sq_getvmstate(vm().get_thread()), SQ_VMSTATE_SUSPENDED);

	sint32 other = -1;
	// An ATTEMPT meets the busy machine: it is refused, pushes nothing and does not resume.
	const SQInteger top = sq_gettop(vm().get_thread());
	EXPECT_STREQ(vm().call_function(script_vm_t::ATTEMPT, "answer", other, 1), "suspended");
	EXPECT_EQ(sq_gettop(vm().get_thread()), top);

	int rounds = 0;
	// The QUEUED calls are equal, so they do not pile up while they push slow() on. The limit of
	// 1000 rounds ends the test if the callback never fires.
	while (callback_log().empty() && rounds < 1000) {
		sint32 dummy = 0;
		EXPECT_STREQ(vm().call_function(script_vm_t::QUEUED, "answer", dummy, 1), "suspended");
		rounds++;
	}
	// The sum of 0 to 19999 is 199990000, which still fits into the sint32 result.
	ASSERT_THAT(callback_log(), ElementsAre("3," + std::to_string(20000 * 19999 / 2)));
	EXPECT_GT(rounds, 3);
	EXPECT_EQ(other, -1);
}

TEST_F(ScriptHostTest, EqualQueuedCallsAreStoredOnceAndOnlyTheLastCallbackAnswers)
{
	ASSERT_TRUE(host->define("function get_calls() { return calls }"));
	sint32 ret = 0;
	// Keeps the machine busy, so that the calls below have to be stored instead of being run at
	// once.
	ASSERT_STREQ(queued_with_callback("slow", 20000, ret, 1), "suspended");
	// While the machine is busy: two equal calls, one call with another argument, and one of another length.
	EXPECT_STREQ(queued_with_callback("answer", 5, ret, 10), "suspended");
	EXPECT_STREQ(queued_with_callback("answer", 5, ret, 11), "suspended");
	EXPECT_STREQ(queued_with_callback("answer", 6, ret, 12), "suspended");
	EXPECT_STREQ(vm().call_function(script_vm_t::QUEUED, "get_calls", ret), "suspended");
	EXPECT_STREQ(queued_with_callback("answer", 6, ret, 13), "suspended");
	for (int i = 0; i < 1000 && callback_log().size() < 3; i++) {
		vm().call_function(script_vm_t::QUEUED, "slow", ret, 1);
	}
	// Tags 10 and 12 never answer, because the later equal call replaced their callback: answer(5)
	// reports 10 to tag 11, and answer(6) reports 12 to tag 13. The get_calls entry between the
	// two equal calls does not stop them from being matched. The results keep the order in which
	// the calls were first stored.
	EXPECT_THAT(callback_log(), ElementsAre(StartsWith("1,"), "11,10", "13,12"));
}

TEST_F(ScriptHostTest, ScriptWaitingForAnAnswerFromOutsideStaysSuspendedUntilItComes)
{
	plainstring ret;
	// With a single argument the result takes slot 2, right after "this", and the null pushed next
	// holds its place.
	ASSERT_TRUE(vm().intern_prepare_pending_callback("test_callback", 1));
	sq_pushnull(vm().get_vm());
	vm().intern_store_pending_callback(2);
	ASSERT_STREQ(vm().call_function(script_vm_t::QUEUED, "outside", ret), "suspended");
	ASSERT_NE(waiting_key, 0u);
	sint32 dummy = 0;
	// Unlike a script that ran out of budget, this one must not be resumed by further calls, as it
	// would go on without its answer.
	for (int i = 0; i < 5; i++) {
		EXPECT_STREQ(vm().call_function(script_vm_t::QUEUED, "answer", dummy, i), "suspended");
	}
	EXPECT_THAT(callback_log(), IsEmpty());

	const SQInteger top = sq_gettop(vm().get_thread());
	suspended_scripts_t::tell_return_value(waiting_key + 1000, plainstring("wrong"));
	EXPECT_EQ(sq_gettop(vm().get_thread()), top) << "an unknown key changes nothing";
	suspended_scripts_t::tell_return_value(waiting_key, plainstring("answer"));
	// The answer is only handed over above; this call resumes the script. It still reports
	// "suspended" for itself, since it was stored behind the earlier work.
	EXPECT_STREQ(vm().call_function(script_vm_t::QUEUED, "answer", dummy, 9), "suspended");
	EXPECT_THAT(callback_log(), ElementsAre("answer!"));
}

TEST_F(ScriptHostTest, AScriptFileThatSuspendsIsResumedOnceByTheNextForcedCall)
{
	// The step tells how far the file got: 1 before the pause, 2 once the rest has run.
	const std::string file = dir.write("pausing.nut", "step <- 1\nsuspend_here()\nstep <- 2\n");
	ASSERT_TRUE(host->define("function get_step() { return step }"));
	const SQInteger top = sq_gettop(vm().get_vm());
	EXPECT_STREQ(vm().call_script(file.c_str()), "Calling scriptfile took too long");
	EXPECT_STREQ(vm().get_error(), "Calling scriptfile took too long");
	plainstring step;
	EXPECT_EQ(host->force("get_step", step), nullptr);
	// The forced call has to finish the paused file before it runs its own function, otherwise it
	// would read 1.
	EXPECT_STREQ(step, "2");
	EXPECT_EQ(sq_getvmstate(vm().get_vm()), SQ_VMSTATE_IDLE);
	EXPECT_EQ(sq_gettop(vm().get_vm()), top) << "the file's closure is gone with its work";
}

TEST_F(ScriptHostTest, UniqueKeysSkipZeroAndKeysInUse)
{
	HSQUIRRELVM a = vm().get_thread();
	// Asking for a key does not reserve it; it counts as used only after it is registered with a
	// machine.
	EXPECT_EQ(suspended_scripts_t::get_unique_key(nullptr), 1u);
	suspended_scripts_t::register_suspended_script(1, a);
	suspended_scripts_t::register_suspended_script(2, a);
	EXPECT_EQ(suspended_scripts_t::get_unique_key(nullptr), 3u);
	EXPECT_EQ(suspended_scripts_t::remove_suspended_script(2), a);
	EXPECT_EQ(suspended_scripts_t::remove_suspended_script(2), nullptr);
	// Drops what is still registered for this machine, here key 1, so nothing is left behind under
	// a machine that goes away.
	suspended_scripts_t::remove_vm(a);
	EXPECT_EQ(suspended_scripts_t::remove_suspended_script(1), nullptr);
}

TEST_F(ScriptHostTest, EvalStringAnswersAnEarlierError)
{
	sint32 ret = 0;
	ASSERT_STREQ(vm().call_function(script_vm_t::FORCE, "endless", ret), "Call function failed");
	const std::string first = vm().get_error();
	// The host keeps its last error, so even valid code is answered with the old text. The
	// fixture's define() compares the texts before and after for this reason.
	EXPECT_EQ(vm().eval_string("local fine = 1"), first);
	EXPECT_STREQ(vm().eval_string("this is no script"), "Error compiling string buffer");
}

TEST(ScriptFileTest, LoadingScriptFilesReportsEachFailure)
{
	temp_dir_t dir;
	// The first file is only named and never written. The third compiles but fails when run,
	// because a null value has no member to set.
	const auto &[missing, broken, failing, fine] = std::tuple{dir.path("missing.nut"),
	    dir.write("broken.nut", "function ("), dir.write("failing.nut", "local a = null; a.b = 1"),
	    dir.write("fine.nut", "print(\"hello from a script\")\nsum <- 1 + 2")};
	env_t::verbose_debug = 1;
	{
		// The inner block ends the host's life before its log is read below.
		script_vm_t host(dir.path().c_str(), dir.path("script-ai-3.log").c_str());
		// The valid file comes after two failures, which shows that an earlier error does not keep
		// a later file from loading.
		for (const auto &[file, expected] :
		    std::vector<std::pair<std::string, const char *>>{{missing, "Reading / compiling script failed"},
		        {failing, "Call script failed"}, {fine, nullptr}, {broken, "Reading / compiling script failed"}}) {
			const char *err = host.call_script(file.c_str());
			EXPECT_EQ(err ? std::string(err) : "", expected ? expected : "") << file;
		}
		ASSERT_NE(host.get_error(), nullptr);
		EXPECT_THAT(host.get_error(), HasSubstr("line = ("));
	}
	env_t::verbose_debug = 0;
	destroy_all_win(true);
	const std::string log = read_file(dir.path("script-ai-3.log"));
	EXPECT_THAT(log, StartsWith("script engine started.\n"));
	EXPECT_THAT(log, HasSubstr("Script: Print:\thello from a script"));
	EXPECT_THAT(log, HasSubstr("Script: Error:\t<error>"));
}

} // namespace

/// A scenario's host and a computer player's, both under a small configured memory limit.
class ScriptMemoryTest : public script_world_test_t {
protected:
	void SetUp() override
	{
		// Must come before the base setup, because the host created there takes its limit from
		// this setting.
		env_t::script_memory_limit = 24;
		script_world_test_t::SetUp();
		// The player's host uses a folder of its own, since both hosts give their log the same
		// file name.
		player = std::make_unique<test_host_t>(player_dir, false);
		ASSERT_TRUE(player->load_ok);
	}
	void TearDown() override
	{
		player.reset();
		env_t::script_memory_limit = old_limit;
	}

	// Initialized when the fixture is constructed, and so before SetUp() overwrites the setting.
	const sint32 old_limit = env_t::script_memory_limit;
	temp_dir_t player_dir;
	std::unique_ptr<test_host_t> player;
};

// A computer player that fills its memory leaves the scenario's whole.
TEST_F(ScriptMemoryTest, EachMachineHasALimitOfItsOwn)
{
	script_vm_t &scenario = *host->host;
	// The setting is in MiB and the machine counts bytes: 24 << 20 is 25165824.
	EXPECT_EQ(sq_getmemorylimit(player->host->get_vm()), SQInteger(24) << 20);
	EXPECT_EQ(sq_getmemorylimit(scenario.get_vm()), SQInteger(24) << 20);
	// The arrays stay reachable through the global hog, so the memory cannot be reclaimed while
	// the loop runs.
	ASSERT_TRUE(player->define("hog <- []\nfunction fill() { while (true) hog.append(array(50000)) }"));
	sint32 ret = 0;
	EXPECT_STREQ(player->host->call_function(script_vm_t::FORCE, "fill", ret), "Call function failed");
	ASSERT_NE(player->host->get_error(), nullptr);
	// Running out of operations would give the same return text, so the message has to confirm
	// that memory was the cause.
	EXPECT_THAT(player->host->get_error(), HasSubstr("out of memory"));
	EXPECT_GT(sq_getmemoryinuse(player->host->get_vm()), SQInteger(20) << 20) << "the player keeps what it filled";
	EXPECT_LT(sq_getmemoryinuse(scenario.get_vm()), SQInteger(4) << 20);
	// The scenario can still take most of its own limit.
	ASSERT_TRUE(host->define("function big() { return array(1000000).len() }"));
	// With 16 bytes a slot, as on a 64-bit build, the array takes about 16 MB. Next to the more
	// than 20 MiB held by the player, this would not fit into one shared limit of 24.
	EXPECT_EQ(scenario.call_function(script_vm_t::FORCE, "big", ret), nullptr);
	EXPECT_EQ(ret, 1000000);
}

TEST_F(ScriptHostTest, TheConfiguredMemoryLimitHoldsAndTheHostGoesOn)
{
	ASSERT_GT(env_t::script_memory_limit, 0);
	EXPECT_EQ(sq_getmemorylimit(vm().get_vm()), SQInteger(env_t::script_memory_limit) << 20);
	// Asks for everything in a single request, where the other memory test creeps up to the limit
	// in small steps.
	ASSERT_TRUE(host->define("function hog() { return array(100000000).len() }"));
	sint32 ret = 0;
	EXPECT_STREQ(vm().call_function(script_vm_t::FORCE, "hog", ret), "Call function failed");
	ASSERT_NE(vm().get_error(), nullptr);
	EXPECT_THAT(vm().get_error(), HasSubstr("out of memory"));
	// The refused array must not use up the limit or leave the machine unusable for the next call.
	EXPECT_EQ(vm().call_function(script_vm_t::FORCE, "answer", ret, 4), nullptr);
	EXPECT_EQ(ret, 8);
}
