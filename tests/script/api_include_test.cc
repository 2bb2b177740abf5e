// The global constants, include, sleep and the operation counters of a script machine.
#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dataobj/environment.h"
#include "script/script_fixture.h"

using namespace testing;

namespace {

using ScriptControlTest = script_world_test_t;

TEST_F(ScriptControlTest, GlobalConstantsHaveTheirValues)
{
	// Some names share a value: `wt_all` and `wt_invalid` are both -1, `st_elevated` and
	// `st_runway` both 1. Scripts cannot tell such a pair apart by value.
	for (const auto &[name, value] : std::vector<std::pair<std::string, int>>{
	         {"tool_remover", 0x1001},
	         {"tool_set_marker", 0x1006},
	         {"tool_build_way", 0x100e},
	         {"tool_buy_house", 0x1023},
	         {"tool_set_climate", 0x1027},
	         {"tool_increase_industry", 0x2003},
	         {"tool_set_traffic_level", 0x2017},
	         {"dialog_enlarge_map", 0x4018},
	         {"wt_all", -1},
	         {"wt_invalid", -1},
	         {"wt_road", 1},
	         {"wt_air", 16},
	         {"wt_power", 128},
	         {"st_flat", 0},
	         {"st_elevated", 1},
	         {"st_runway", 1},
	         {"st_tram", 7},
	         {"player_all", 15},
	         {"mo_tree", 1},
	         {"mo_building", 7},
	         {"mo_depot_narrowgauge", 31},
	         {"mo_way", 26},
	         {"mo_label", 27},
	         {"mo_roadsign", 19},
	         {"mo_signal", 8},
	         {"mo_moving_object", 82},
	         {"CARUNITS_PER_TILE", 16},
	         {"cl_water", 0},
	         {"cl_arctic", 7},
	     }) {
		// The machine answers in decimal, as std::to_string does, so 0x1001 is compared as "4097".
		EXPECT_EQ(evaluate(name), std::to_string(value)) << name;
	}
	// Compile-time constants: usable as switch cases.
	ASSERT_TRUE(host->define("function kind(t) { switch (t) { case tool_build_way: return \"way\"; "
	                         "case wt_all: return \"all\"; } return \"other\" }"));
	EXPECT_EQ(evaluate("kind(0x100e)"), "way");
	EXPECT_EQ(evaluate("kind(-1)"), "all");
	// Counts the constants by prefix: find() returns 0 only when the name starts with the text.
	// Adding or dropping a constant of these groups changes the total, even when the table above
	// does not list it, and the number 106 must then follow.
	const std::string count_all = "(function() { local n = 0; foreach (k, v in getconsttable()) { "
	                              "if (k.find(\"tool_\") == 0 || k.find(\"dialog_\") == 0 || k.find(\"wt_\") == 0 || "
	                              "k.find(\"st_\") == 0 || k.find(\"mo_\") == 0 || k.find(\"cl_\") == 0 || "
	                              "k == \"player_all\" || k == \"CARUNITS_PER_TILE\") n++ } return n })()";
	EXPECT_EQ(evaluate(count_all), "106");
}

TEST_F(ScriptControlTest, IncludeRunsFilesOfTheFolderOnly)
{
	std::filesystem::create_directories(dir.path("lib"));
	dir.write("lib/route.nut", "function route_length() { return 42 }\nincluded_value <- 7\n");
	// The doubled ending is intended. `include` adds ".nut" to the name it is given, so asking for
	// "route.nut" has to open this file.
	dir.write("route.nut.nut", "doubled <- true\n");
	dir.write("broken.nut", "function ( {\n");
	dir.write("throws.nut", "early <- 1\nthrow \"stop\"\n");
	dir.write("loops.nut", "while (true) {}\n");
	dir.write("sleeps.nut", "sleep()\n");
	std::filesystem::create_directories(dir.path("inner"));
	// Two steps up lead out of the folder even if its path ends in a slash, in which case the
	// first parent_path() removes only the slash.
	const std::string outside = std::filesystem::path(dir.path()).parent_path().parent_path().string();

	// 42 comes from the file's function and 7 from its variable. Both can be used right after
	// `include` returns, within the function that called it.
	EXPECT_EQ(evaluate("(function() { include(\"lib/route\"); return route_length() + included_value })()"), "49");
	EXPECT_EQ(evaluate("(function() { include(\"route.nut\"); return doubled })()"), "true");
	// There are three kinds of failure. A file that is missing or does not compile fails on
	// reading; one that throws, never ends or sleeps fails on the call; a name that leaves the
	// folder is refused outright. "inner/../../escape" starts in a folder that exists, so checking
	// only the beginning of a name would let it through.
	for (const auto &[name, message] : std::vector<std::pair<std::string, std::string>>{
	         {"missing", "Reading / compiling script missing failed"},
	         {"broken", "Reading / compiling script broken failed"},
	         {"throws", "Call script throws failed"},
	         {"loops", "Call script loops failed"},
	         {"sleeps", "Call script sleeps failed"},
	         {"../escape", "Cannot include ../escape"},
	         {"inner/../../escape", "Cannot include inner/../../escape"},
	         {"..", "Cannot include .."},
	         {outside + "/x", "Cannot include " + outside + "/x"},
	     }) {
		EXPECT_THAT(evaluate("include(\"" + name + "\")"), AllOf(StartsWith("error: "), HasSubstr(message))) << name;
	}
	// What the file defined before it failed stays.
	EXPECT_EQ(evaluate("early"), "1");
	EXPECT_THAT(evaluate("include(3)"), StartsWith("error: "));
}

TEST_F(ScriptControlTest, SleepHandsControlBackAndTheNextResumptionGoesOn)
{
	// `stage` records how far the sleeper got: 1 before the sleep, 2 after it. `other` gives the
	// queue a second, harmless call.
	ASSERT_TRUE(host->define("stage <- 0\nfunction sleeper() { stage = 1; sleep(); stage = 2; return 5 }\n"
	                         "function other() { return stage }"));
	plainstring result;
	EXPECT_STREQ(host->host->call_function(script_vm_t::QUEUED, "sleeper", result), "suspended");
	EXPECT_EQ(evaluate("stage"), "1");
	// The next queued call resumes the sleeper first, then waits behind it no more.
	host->host->call_function(script_vm_t::QUEUED, "other", result);
	// 2 proves that the sleeper went on after its sleep() and did not start again.
	EXPECT_EQ(evaluate("stage"), "2");
	// A call that must answer at once may not sleep.
	const char *err = host->force("sleeper", result);
	ASSERT_NE(err, nullptr);
	EXPECT_THAT(host->host->get_error(), HasSubstr("Cannot call sleep from within `sleeper'."));
}

TEST_F(ScriptControlTest, TheTypeLogListsTheToolMapObjectAndPlanningClasses)
{
	temp_dir_t work;
	// Here the temporary folder serves both as the script folder and as the current directory,
	// where the log is then read.
	scoped_chdir_t in(work.path());
	for (const auto &[scenario, suffix] :
	    std::vector<std::pair<bool, std::string>>{{true, "scenario"}, {false, "ai"}}) {
		env_t::verbose_debug = 2;
		test_host_t logged(work, scenario);
		env_t::verbose_debug = 0;
		const std::string text = read_file(work.path("squirrel_types_" + suffix + ".awk"));
		for (const char *line :
		    {
		        "\texport_types[\"::sleep\"] = \"void()\"\n",
		        "\texport_types[\"settings::get_start_time\"] = \"time_x()\"\n",
		        "\texport_types[\"map_object_x::get_type\"] = \"map_objects()\"\n",
		        "\texport_types[\"way_x::get_desc\"] = \"way_desc_x()\"\n",
		        "\texport_types[\"depot_x::get_convoy_list\"] = \"array<convoy_x>()\"\n",
		        "\texport_types[\"simple_heap_x::pop\"] = \"table()\"\n",
		        "\texport_types[\"command_x::work\"] = \"string(player_x, coord3d, coord3d, string)\"\n",
		        "\texport_types[\"command_x::build_way\"] = \"string(player_x, coord3d, coord3d, way_desc_x, bool)\"\n",
		    }) {
			EXPECT_THAT(text, HasSubstr(line)) << suffix;
		}
	}
}

TEST_F(ScriptControlTest, OperationCountersMoveWithTheWorkDone)
{
	// The reads of the two counters alternate, so a to b and r to s span the same kind of work:
	// one call of each counter. What the total gains, the remaining budget must lose. The empty
	// loop of 100 rounds has to cost more than 100 operations.
	ASSERT_TRUE(host->define("function count() { local a = get_ops_total(); local r = get_ops_remaining(); "
	                         "local b = get_ops_total(); local s = get_ops_remaining(); "
	                         "for (local i = 0; i < 100; i++) {} local c = get_ops_total(); "
	                         "return (b - a) + \",\" + (r - s) + \",\" + (c - b > 100) }"));
	const std::string counted = evaluate("count()");
	const size_t comma = counted.find(',');
	ASSERT_NE(comma, std::string::npos) << counted;
	const std::string step = counted.substr(0, comma);
	EXPECT_GT(std::stoi(step), 0) << counted;
	// The cost of one step is not fixed here, only that it is positive and equal in both counters.
	// A step of 7 would have to give "7,7,true".
	EXPECT_EQ(counted, step + "," + step + ",true");
}

} // namespace
