// Scenarios through their scripts on a flat world: the rules that refuse tools with the script's text, completion,
// won and lost, saving and loading with the script's own data, and the paths a script may not reach.
#include <gmock/gmock.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dataobj/loadsave.h"
#include "dataobj/scenario_fixture.h"
#include "player/velplayer.h"
#include "script/script.h"
#include "support/work_folder.h"
#include "veltool.h"
#include "velversion.h"

using namespace testing;

namespace {

// The codes turn up in decimal in the rule listing checked below: 0x1002 is 4098 and 0x1003 is
// 4099.
constexpr uint16 RAISE = 0x1002, LOWER = 0x1003, RESTORE_SLOPE = 0x1005;

// The corners of the rectangle are given as (4,4) and (2,2), the wrong way round, so that the rule
// has to sort them itself. The two script functions add refusals that the rule list does not know:
// one tool everywhere, and one tile for whoever asks.
const char *const rule_script = R"(
function start()
{
	rules.forbid_tool(player_all, 0x1003)
	rules.forbid_way_tool_rect(0, 0x1002, -1, coord(4, 4), coord(2, 2), "Protected land")
}
function is_tool_allowed(pl, tool, wt) { return tool != 0x1005 }
function is_work_allowed_here(pl, tool, pos) { return pos.x == 10 && pos.y == 10 ? "The script says no" : null }
)";

class ScenarioTest : public scenario_test_t {};

} // namespace

// Refusals come from two sources, the list filled through the rules table and the answers of the
// script's own functions. The test asks for both first directly and then by way of the world's
// tool call.
TEST_F(ScenarioTest, RulesAndTheScriptRefuseToolsWithTheirTexts)
{
	ASSERT_EQ(start("rules", rule_script), nullptr);
	ASSERT_EQ(scenario()->get_what_scenario(), scenario_t::SCRIPTED);
	player_t *company = world->get_player(0);
	player_t *public_service = world->get_player(1);

	// RAISE is allowed here although it is forbidden on some tiles, because an area rule counts
	// against a tile and not against the tool as a whole. RESTORE_SLOPE is refused by the script's
	// function alone; 0x1004 is named by neither source. A null player still falls under a rule
	// for player_all.
	for (const auto &[player, tool, allowed] : std::vector<std::tuple<player_t *, uint16, bool>>{{company, RAISE, true},
	         {company, LOWER, false}, {public_service, LOWER, false}, {nullptr, LOWER, false},
	         {company, RESTORE_SLOPE, false}, {company, 0x1004, true}}) {
		EXPECT_EQ(scenario()->is_tool_allowed(player, tool, -1), allowed) << tool;
	}
	// Keeps null, which means allowed, apart from an empty string, which is a refusal without a
	// message.
	const auto text = [](const char *t) { return std::string(t ? t : "(allowed)"); };
	// Both corners belong to the area: (2,4) lies on its edge and is refused, (5,3) is one column
	// past x = 4 and is allowed. The rule names player 0, so player 1 and a null player may work
	// at (3,3), while the script's refusal at (10,10) holds for both companies.
	for (const auto &[player, x, y, expected] : std::vector<std::tuple<player_t *, sint16, sint16, std::string>>{
	         {company, 3, 3, "Protected land"}, {company, 2, 4, "Protected land"}, {company, 5, 3, "(allowed)"},
	         {public_service, 3, 3, "(allowed)"}, {nullptr, 3, 3, "(allowed)"}, {company, 10, 10, "The script says no"},
	         {public_service, 10, 10, "The script says no"}}) {
		EXPECT_EQ(text(scenario()->is_work_allowed_here(player, RAISE, -1, surface(x, y)->get_pos())), expected)
		    << x << "," << y;
	}

	// Through the world's tool call the refused work leaves the land as it was.
	const sint8 before = surface(3, 3)->get_hoehe();
	std::unique_ptr<tool_t> raise(create_tool(RAISE));
	ASSERT_TRUE(raise);
	bool suspended = false;
	EXPECT_EQ(text(world->call_work(raise.get(), company, surface(3, 3)->get_pos(), suspended)), "Protected land");
	EXPECT_EQ(surface(3, 3)->get_hoehe(), before);
	std::unique_ptr<tool_t> lower(create_tool(LOWER));
	EXPECT_EQ(text(world->call_work(lower.get(), company, surface(7, 7)->get_pos(), suspended)), "")
	    << "a forbidden tool is refused without a message";
	// A scenario's own tool calls are exempt.
	raise->flags = tool_t::WFL_NO_CHK;
	// The check excludes the scenario's refusal and nothing more, since whatever else the tool
	// answers depends on the land and not on the rules.
	EXPECT_NE(text(world->call_work(raise.get(), company, surface(3, 3)->get_pos(), suspended)), "Protected land");

	// The text shows the records as stored: player_all as 15, the tool in decimal, and the corners
	// sorted to (2,2) and (4,4) although the script passed them in reverse.
	EXPECT_EQ(std::string(scenario()->get_forbidden_text()),
	    "<h1>Forbidden stuff:</h1><br>[0] Player = 15, Tool = 4099<br>[1] Player = 0, Tool = 4098, Rect = (2,2) x "
	    "(4,4)<br>");
}

// A record is identified by player, tool, way type and area. The calls below pass corners in mixed
// order to show that adding and removing sort them in the same way before they compare.
TEST_F(ScenarioTest, RulesKeepOneRecordPerAreaAndAllowRemovesOnlyTheSameArea)
{
	ASSERT_EQ(start("list", R"(
function start()
{
	rules.forbid_tool(3, 0x1003)
	rules.forbid_tool(3, 0x1003)
	rules.forbid_way_tool_rect(player_all, 0x100e, 1, coord(10, 20), coord(5, 8), "a")
	rules.forbid_way_tool_rect(player_all, 0x100e, 1, coord(1, 1), coord(2, 2), "b")
	rules.forbid_way_tool_cube(player_all, 0x100e, 1, coord3d(1, 1, 3), coord3d(2, 2, -1), "c")
}
function remove_some()
{
	rules.allow_way_tool_rect(player_all, 0x100e, 1, coord(5, 20), coord(10, 8))
	rules.allow_way_tool_rect(player_all, 0x100e, 1, coord(1, 1), coord(3, 3))
	rules.allow_tool(3, 0x1003)
	rules.allow_tool(4, 0x1003)
}
)"),
	    nullptr);
	// This is a reference to the scenario's own list, so the removals further down show through
	// it. The indices follow the order of the calls: the tool rule, "a", "b", then the cube "c".
	const auto &rules = scenario()->get_rules();
	ASSERT_EQ(rules.size(), 4u) << "the same tool rule twice is one record";
	// Each axis is sorted by itself: (10,20) and (5,8) give (5,8) as the north-west corner and
	// (10,20) as the south-east one.
	EXPECT_EQ(rules[1].pos_nw, koord(5, 8));
	EXPECT_EQ(rules[1].pos_se, koord(10, 20));
	// A rectangle has no heights of its own, so its lower bound is the smallest value of a sint8
	// and the rule reaches down through all levels.
	EXPECT_EQ(rules[1].hmin, -128);
	// The cube was given the heights 3 and -1, which are sorted like the other axes.
	EXPECT_EQ(rules[3].hmin, -1);
	EXPECT_EQ(rules[3].hmax, 3);
	// The corners (5,20) and (10,8) sort to (5,8) and (10,20) and so remove "a". The area (1,1) to
	// (3,3) covers "b" and "c" but equals neither, and player 4 has no rule to lift. With the tool
	// rule of player 3 gone as well, two of the four records stay.
	call<script_api::void_t>("remove_some");
	ASSERT_EQ(rules.size(), 2u) << "allowing removes only the area with the very same corners";
	EXPECT_EQ(rules[0].error, "b");
	EXPECT_EQ(rules[1].error, "c");
}

// Rules hold map coordinates, so they have to turn together with the land, or they would protect
// other tiles after a rotation.
TEST_F(ScenarioTest, AreaRulesTurnWithTheMap)
{
	ASSERT_EQ(start("turn", R"(
function start() { rules.forbid_way_tool_rect(player_all, 0x1002, -1, coord(1, 2), coord(4, 3), "no") }
)"),
	    nullptr);
	// Collects the refused tiles by asking for each one, so the test sees the effect of the rules
	// and not their stored corners. The null player is enough because the rule is for player_all.
	// The map is square, so the same loops cover it after the turn.
	const auto refused = [&] {
		std::set<std::pair<sint16, sint16>> tiles;
		for (sint16 y = 0; y < 16; y++) {
			for (sint16 x = 0; x < 16; x++) {
				if (scenario()->is_work_allowed_here(nullptr, RAISE, -1, surface(x, y)->get_pos())) {
					tiles.insert({x, y});
				}
			}
		}
		return tiles;
	};
	const auto before = refused();
	// The corners (1,2) and (4,3) span four columns and two rows.
	ASSERT_EQ(before.size(), 8u);
	world->rotate90();
	std::set<std::pair<sint16, sint16>> expected;
	for (const auto &[x, y] : before) {
		// A quarter turn of a map 16 tiles wide takes (x, y) to (15 - y, x): (1,2) goes to (13,1)
		// and (4,3) to (12,4), so the area becomes two columns wide and four rows high.
		expected.insert({sint16(15 - y), x});
	}
	EXPECT_EQ(refused(), expected);
}

// The masks hold one bit per player slot. A result of 100 or more sets the winner's bit and marks
// the other slots as lost, a negative one marks the slot itself as lost, and anything between
// changes neither mask.
TEST_F(ScenarioTest, CompletionDecidesWhoWinsAndLoses)
{
	// All 16 bits but the lowest, 0xFFFE.
	const uint16 everyone_but_0 = uint16(~1u);
	for (const auto &[percent, won, lost, completion] : std::vector<std::tuple<int, uint16, uint16, sint32>>{
	         {100, 1, everyone_but_0, 100}, {250, 1, everyone_but_0, 100}, {-5, 0, 1, -1}, {40, 0, 0, 40}}) {
		// Starting anew for each row gives empty masks, so a win in one row does not carry over to
		// the next.
		ASSERT_EQ(start("goal",
		              "function is_scenario_completed(pl) { return pl == 0 ? " + std::to_string(percent) + " : 0 }"),
		    nullptr);
		scenario()->step();
		EXPECT_EQ(scenario()->get_won_mask(), won) << percent;
		EXPECT_EQ(scenario()->get_lost_mask(), lost) << percent;
		EXPECT_EQ(scenario()->get_completion(0), completion) << percent;
		// Slot 1 gets 0 from the script in every row, so its -1 comes from the lost mask and not
		// from a stored value.
		EXPECT_EQ(scenario()->get_completion(1), won ? -1 : 0) << "every other slot has lost when one has won";
	}
	// The result window opens for the active company, which has won.
	EXPECT_EQ(start("goal", "function is_scenario_completed(pl) { return 100 }"), nullptr);
	scenario()->step();
	EXPECT_NE(win_get_magic(scenario_t::info_win_magic), nullptr);

	// Stored values outside both masks: above 100 is cut, a negative value passes.
	ASSERT_EQ(start("none", ""), nullptr);
	for (const auto &[stored, expected] : std::vector<std::pair<sint32, sint32>>{{250, 100}, {-7, -7}, {55, 55}}) {
		// The value is set past the script, and no step runs in between, so get_completion has to
		// work on it with both masks empty.
		world->get_player(0)->set_scenario_completion(stored);
		EXPECT_EQ(scenario()->get_completion(0), expected) << stored;
	}
	// The last row left 55 stored; the step replaces it with 0, as the script has no function to
	// ask.
	scenario()->step();
	EXPECT_EQ(scenario()->get_completion(0), 0) << "without the function nobody gets on";
	EXPECT_EQ(scenario()->get_won_mask(), 0);
}

// The loops without end are cut off when their budget of operations is spent, and the game takes a
// default answer in place of the script's. The undefined name fails when the function runs, not
// when the script is compiled, so the start itself succeeds.
TEST_F(ScenarioTest, ScriptErrorsAndSpentBudgetsNeverStopTheGame)
{
	ASSERT_EQ(start("broken", R"(
function is_tool_allowed(pl, tool, wt) { while (true) {} }
function is_work_allowed_here(pl, tool, pos) { throw "boom" }
function is_scenario_completed(pl) { while (true) {} }
function get_info_text(pl) { return undefined_name }
)"),
	    nullptr);
	EXPECT_TRUE(scenario()->is_tool_allowed(world->get_player(0), RAISE, -1)) << "a failed check allows";
	// Null means allowed, so a script that throws does not block the work.
	EXPECT_EQ(scenario()->is_work_allowed_here(world->get_player(0), RAISE, -1, surface(3, 3)->get_pos()), nullptr);
	// Several steps show that a check which never finishes neither holds up the step nor leaves a
	// completion behind.
	for (int i = 0; i < 3; i++) {
		scenario()->step();
	}
	EXPECT_EQ(scenario()->get_completion(0), 0);
	scenario()->update_scenario_texts();
	ASSERT_NE(scenario()->get_error_text(), nullptr);
	EXPECT_NE(win_get_magic(magic_script_error), nullptr) << "the error window shows it";
}

// Winding up a company selects a tool for it, which asks the scenario; a scenario that removes the same company
// there finds it already going, and the company goes once, at the month's change.
TEST_F(ScenarioTest, ACompanyTheScenarioRemovesWhileItGoesIsRemovedOnce)
{
	// Needed here because removing a company selects a tool. At the end the world is replaced
	// before exit_menu, so the companies that had tools selected are gone when the tools are.
	tool_t::init_menu();
	ASSERT_EQ(world->init_new_player(3, 1), nullptr);
	ASSERT_EQ(start("remover", R"(
times_asked <- 0
removed_again <- null
function new_month() { world.remove_player(player_x(3)) }
function is_tool_allowed(pl, tool, wt)
{
	if (pl == 3) {
		::times_asked++
		::removed_again = world.remove_player(player_x(3))
	}
	return true
}
function asked() { return ::times_asked }
function again() { return ::removed_again }
)"),
	    nullptr);
	// One call runs the whole chain: new_month removes the company, its winding up selects a tool,
	// is_tool_allowed is asked, and that removes the company a second time from inside the first
	// removal.
	world->step_month();
	EXPECT_EQ(world->get_player(3), nullptr);
	EXPECT_EQ(call<sint32>("asked"), 1);
	EXPECT_FALSE(call<bool>("again")) << "the company is already going";
	// The script's new_month now names an empty slot, which must stay empty and must not touch
	// another company.
	world->step_month();
	EXPECT_EQ(world->get_player(3), nullptr);
	EXPECT_NE(world->get_player(0), nullptr);
	remake_world(16, 16);
	tool_t::exit_menu();
}

// The planner is an object of the script and outlives the company it was made for, so it has to
// look up whether that company still exists at each question.
TEST_F(ScenarioTest, AWayPlannerWhoseCompanyIsRemovedAllowsNoStep)
{
	tool_t::init_menu();
	ASSERT_EQ(world->init_new_player(3, 1), nullptr);
	// The tile's height is written into the script's text because tile_x takes all three
	// coordinates. The next check makes sure that the neighbour is level with it, so the slope
	// cannot be what decides the step.
	const std::string z = std::to_string(world->lookup_surface(koord(2, 2))->get_hoehe());
	ASSERT_EQ(world->lookup_surface(koord(3, 2))->get_hoehe(), world->lookup_surface(koord(2, 2))->get_hoehe());
	ASSERT_EQ(start("planner",
	              "planner <- null\n"
	              "function make() { ::planner = way_planner_x(player_x(3)); return true }\n"
	              "function remove() { return world.remove_player(player_x(3)) }\n"
	              "function step() { return ::planner.is_allowed_step(tile_x(2, 2, " +
	                  z + "), tile_x(3, 2, " + z + ")) }\n"),
	    nullptr);
	EXPECT_TRUE(call<bool>("make"));
	// The step has to be allowed once before the removal; otherwise the refusal afterwards would
	// prove nothing.
	EXPECT_TRUE(call<bool>("step"));
	EXPECT_TRUE(call<bool>("remove"));
	EXPECT_EQ(world->get_player(3), nullptr);
	EXPECT_FALSE(call<bool>("step"));
	remake_world(16, 16);
	tool_t::exit_menu();
}

TEST_F(ScenarioTest, StartFailuresNameTheirCause)
{
	// This file exists, so the row with "../map/elsewhere.sve" is turned down for its path and not
	// because nothing is there.
	folder.write("pak/scenario/map/elsewhere.sve", "not a saved game");
	for (const auto &[code, expected] :
	    std::vector<std::pair<std::string, std::string>>{{"function start() {", "Loading scenario script failed"},
	        {"function get_map_file() { return \"missing.sve\" }", "Could not load scenario map!"},
	        {"function get_map_file() { return \"../map/elsewhere.sve\" }", "No scenario map specified"},
	        {"function get_map_file() { return \"/etc/hostname\" }", "No scenario map specified"},
	        {"function get_map_file() { throw \"no\" }", "No scenario map specified"}}) {
		// Written without write_scenario, whose header already defines get_map_file; these rows
		// need their own version of it, or none.
		folder.write("pak/scenario/bad/scenario.nut", code);
		// The fixture's start would delete a failed scenario. Here the pointer is kept, to compare
		// it with the one the world holds.
		auto *scenario = new scenario_t(world.get());
		const char *err = scenario->init(scenario_base().c_str(), "bad", world.get());
		EXPECT_EQ(std::string(err ? err : "(null)"), expected) << code;
		// After a failed init the world has not taken the scenario over, so it still belongs to
		// the caller, who deletes it. The world goes on with its scenario without a script.
		EXPECT_NE(world->get_scenario(), scenario);
		delete scenario;
		EXPECT_FALSE(world->get_scenario()->is_scripted());
	}
}

TEST_F(ScenarioTest, ScriptsReachNoFileOutsideTheirFolder)
{
	folder.write("pak/scenario/files/en/about.txt", "inside");
	folder.write("pak/scenario/files/plain.txt", "plain");
	// The returned path serves as a row of its own below, so the file is also asked for by its
	// full path.
	const std::string secret = folder.write("pak/scenario/secret.txt", "secret");
	ASSERT_EQ(start("files", "function read(name) { return load_language_file(name) }"), nullptr);
	// A name is found in the language's folder, as about.txt is, or in the scenario's own folder,
	// as plain.txt is. A refused name gives the script an empty text and no error.
	for (const auto &[name, expected] : std::vector<std::pair<std::string, std::string>>{{"about.txt", "inside"},
	         {"plain.txt", "plain"}, {"../secret.txt", ""}, {"en/../../secret.txt", ""}, {"..\\secret.txt", ""},
	         {secret, ""}, {"c:secret.txt", ""}, {"", ""}}) {
		plainstring text;
		ASSERT_EQ(scenario()->get_script()->call_function(script_vm_t::FORCE, "read", text, name.c_str()), nullptr);
		EXPECT_EQ(std::string(text ? text.c_str() : ""), expected) << name;
	}
	// Files, programs and compiled files stay out of reach.
	for (const char *name : {"dofile", "loadfile", "writeclosuretofile", "system", "file", "remove", "rename"}) {
		// Defines probe anew for each name in the running script; it looks for the name among the
		// globals without calling anything.
		plainstring code = (std::string("function probe() { return \"") + name + "\" in getroottable() }").c_str();
		scenario()->eval_string(code);
		EXPECT_FALSE(call<bool>("probe")) << name;
	}
	// Two dots count when they form a whole part of the path, at its start, middle or end; "..a"
	// is an ordinary name and passes. A leading slash or backslash is refused.
	for (const auto &[name, safe] : std::vector<std::pair<const char *, bool>>{{"a.sve", true}, {"x/y.txt", true},
	         {"..", false}, {"a/../b", false}, {"/a", false}, {"\\a", false}, {"a/..", false}, {"..a", true}}) {
		EXPECT_EQ(scenario_t::is_safe_file_name(name), safe) << name;
	}
}

// The file is changed behind the scenario's back to tell a cached text from a fresh one. A new
// start under the same name drops the cache, so the changed text appears then.
TEST_F(ScenarioTest, LanguageFilesAreReadOncePerScenario)
{
	const std::string file = folder.write("pak/scenario/texts/en/goal.txt", "first");
	ASSERT_EQ(start("texts", ""), nullptr);
	EXPECT_STREQ(scenario()->load_language_file("goal.txt"), "first");
	write_file(file, "second");
	EXPECT_STREQ(scenario()->load_language_file("goal.txt"), "first");
	// A missing file gives an empty string and not null.
	EXPECT_STREQ(scenario()->load_language_file("missing.txt"), "");
	EXPECT_STREQ(scenario()->load_language_file(nullptr), "(null)");
	ASSERT_EQ(start("texts", ""), nullptr);
	EXPECT_STREQ(scenario()->load_language_file("goal.txt"), "second");
}

TEST_F(ScenarioTest, AGameKeepsItsScenarioWithTheScriptsData)
{
	ASSERT_EQ(start("saved", R"(
function start()
{
	persistent.count <- 41
	persistent.name <- "quote \" and \\ and\nline"
	rules.forbid_tool(player_all, 0x1003)
	rules.forbid_way_tool_rect(0, 0x1002, -1, coord(5, 5), coord(6, 6), "b")
	rules.forbid_way_tool_rect(0, 0x1002, -1, coord(1, 1), coord(2, 2), "a")
}
function resume_game() { persistent.count += 1 }
function count() { return persistent.count }
function name() { return persistent.name }
)"),
	    nullptr);
	// The lost mask 4 is bit 2, so slot 2 has lost. No script function sets it, so after loading
	// it can come from the saved game alone.
	scenario()->update_won_lost(0, 4);
	// A copy, because the scenario that owns the list goes with the old world before the
	// comparison.
	const std::vector<scenario_t::forbidden_t> rules = scenario()->get_rules();
	const std::string path = folder.path("game.sve");
	ASSERT_TRUE(world->save(path.c_str(), false, SAVEGAME_VERSION, true));

	// The saved world is 16 by 16. Loading into a smaller one without a script shows that
	// scenario, rules and data come from the file.
	remake_world(8, 8);
	ASSERT_FALSE(world->get_scenario()->is_scripted());
	ASSERT_TRUE(world->load(path.c_str()));
	ASSERT_EQ(scenario()->get_what_scenario(), scenario_t::SCRIPTED);
	EXPECT_FALSE(scenario()->has_loading_failed());
	EXPECT_STREQ(scenario()->get_name(), "saved");
	// start stored 41 and resume_game adds 1. It reads the count before it writes, so the data
	// must be back before the function is called.
	EXPECT_EQ(call<sint32>("count"), 42) << "the data came back and resume_game ran";
	EXPECT_EQ(std::string(call<plainstring>("name").c_str()), "quote \" and \\ and\nline");
	EXPECT_EQ(scenario()->get_lost_mask(), 4);
	ASSERT_EQ(scenario()->get_rules().size(), rules.size());
	// Compared place by place, so the order has to survive as well: "b" was forbidden before "a"
	// and must stay before it.
	for (size_t i = 0; i < rules.size(); i++) {
		EXPECT_TRUE(scenario()->get_rules()[i] == rules[i]) << i;
		EXPECT_EQ(scenario()->get_rules()[i].error, rules[i].error) << i;
	}
	EXPECT_FALSE(scenario()->is_tool_allowed(world->get_player(0), LOWER, -1)) << "the rules hold again";

	// A machine that finds no script keeps the stream in step and drops the scenario.
	std::filesystem::remove(folder.path("pak/scenario/saved/scenario.nut"));
	remake_world(8, 8);
	// Loading still succeeds, since a missing script costs the game its scenario and not the
	// world.
	EXPECT_TRUE(world->load(path.c_str()));
	EXPECT_FALSE(scenario()->is_scripted());
}

// resume_game runs in the middle of loading, when a tool call must not change the world yet. The
// call is dropped with a warning, and the script carries on.
TEST_F(ScenarioTest, AToolThatAScriptAsksForWhileTheGameLoadsIsIgnored)
{
	ASSERT_EQ(start("renaming", R"(
function resume_game() { player_x(0).set_name("renamed") }
function rename() { player_x(0).set_name("renamed") }
)"),
	    nullptr);
	const std::string path = folder.path("renaming.sve");
	ASSERT_TRUE(world->save(path.c_str(), false, SAVEGAME_VERSION, true));
	remake_world(8, 8);
	// The capture begins after the world was remade, so the warning found in it comes from the
	// load.
	const log_capture_t log(log_t::LEVEL_WARNING);
	ASSERT_TRUE(world->load(path.c_str()));
	EXPECT_THAT(log.text(), HasSubstr("Ignored tool"));
	EXPECT_STRNE(world->get_player(0)->get_name(), "renamed");
	// Once loaded, the same call works.
	call<script_api::void_t>("rename");
	EXPECT_STREQ(world->get_player(0)->get_name(), "renamed");
}

TEST_F(ScenarioTest, AClientLoadsTheRulesWithoutTheScript)
{
	ASSERT_EQ(start("client", "function start() { rules.forbid_tool(player_all, 0x1003) }"), nullptr);
	const std::string path = folder.path("block.sve");
	{
		loadsave_t file;
		ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::binary, 0, "pak/", SAVEGAME_VERSION));
		// Writes the scenario's block alone, without a world around it. The scope ends before the
		// file is opened again for reading.
		scenario()->rdwr(&file);
		ASSERT_EQ(file.close(), nullptr);
	}
	const bool was_network = env_t::networkmode;
	// Must be set before the block is read, since network mode decides that the rules are taken
	// over without loading a script.
	env_t::networkmode = true;
	scenario_t client(world.get());
	{
		loadsave_t file;
		ASSERT_TRUE(file.rd_open(path.c_str()));
		client.rdwr(&file);
	}
	env_t::networkmode = was_network;
	EXPECT_EQ(client.get_what_scenario(), scenario_t::SCRIPTED_NETWORK);
	EXPECT_EQ(client.get_script(), nullptr);
	// With no script to ask, the answer comes from the list alone: a forbidden tool is refused,
	// and one without a rule is allowed.
	EXPECT_FALSE(client.is_tool_allowed(world->get_player(0), LOWER, -1));
	EXPECT_TRUE(client.is_tool_allowed(world->get_player(0), RAISE, -1));
}

// A start that spends its budget is suspended and taken up again by later steps. Its sum, 30000 *
// 29999 / 2 = 449985000, still fits a signed 32-bit integer.
TEST_F(ScenarioTest, ALongStartGoesOnUnderItsBudgetInLaterSteps)
{
	ASSERT_EQ(start("long", R"(
function start()
{
	local sum = 0
	for (local i = 0; i < 30000; i++) {
		sum += i
	}
	persistent.started <- sum
}
function is_scenario_completed(pl) { return "started" in persistent ? 50 : 0 }
function has_started() { return "started" in persistent }
)"),
	    nullptr)
	    << "a start that has to wait is no failure";
	// The forced call is answered although start is still suspended, and the key is missing
	// because start writes it after its loop.
	EXPECT_FALSE(call<bool>("has_started")) << "more than one budget of operations";
	// Stops as soon as the completion arrives; the bound of 20 steps keeps the test from hanging
	// if it never does.
	for (int i = 0; i < 20 && world->get_player(0)->get_scenario_completion() != 50; i++) {
		scenario()->step();
	}
	EXPECT_TRUE(call<bool>("has_started"));
	EXPECT_EQ(world->get_player(0)->get_scenario_completion(), 50) << "the late answer arrived through the callback";
}

TEST_F(ScenarioTest, AddOnScenariosComeBeforeThoseOfTheProgramFolder)
{
	ASSERT_EQ(start("both", "function which() { return \"program\" }"), nullptr);
	// Written after the start, so the running scenario is the program folder's. The saved game
	// names the scenario, and which folder supplies the script is decided anew at each load.
	folder.write("addons/pak/scenario/both/scenario.nut", "function which() { return \"add-on\" }");
	const std::string path = folder.path("both.sve");
	ASSERT_TRUE(world->save(path.c_str(), false, SAVEGAME_VERSION, true));
	for (const auto &[add_ons, expected] :
	    std::vector<std::pair<bool, std::string>>{{true, "add-on"}, {false, "program"}}) {
		// Has to be set before the load, which is when the script is looked up. The fixture puts
		// the old value back.
		env_t::default_settings.with_private_paks = add_ons;
		remake_world(8, 8);
		ASSERT_TRUE(world->load(path.c_str()));
		ASSERT_TRUE(scenario()->get_script());
		EXPECT_EQ(std::string(call<plainstring>("which").c_str()), expected) << add_ons;
	}
}

TEST_F(ScenarioTest, TheMonthOfTheScenarioComesBeforeTheYearThatItStarts)
{
	ASSERT_EQ(start("calendar", R"(
persistent.calls <- ""
function new_month() { persistent.calls += "m" }
function new_year() { persistent.calls += "y" }
function calls() { return persistent.calls }
)"),
	    nullptr);
	// Steps just far enough to pass the turn of the year: from month 9 it takes three steps,
	// through 10 and 11 to 0.
	world->step_month(sint16(12 - world->get_last_month()));
	ASSERT_EQ(world->get_last_month(), 0);
	const std::string calls = call<plainstring>("calls").c_str();
	// Only the end is compared, because the number of months before it depends on the starting
	// month. Three steps give "mmmy"; the wrong order would end in "ym".
	EXPECT_TRUE(calls.ends_with("my")) << calls;
}

TEST_F(ScenarioTest, TheScriptLogGoesToTheUserFolderWhereverTheProgramWorks)
{
	// The trailing slash is needed because the log's name is appended directly further down.
	const std::string program = folder.path("program/");
	std::filesystem::create_directories(program);
	std::filesystem::create_directories(folder.path("user/"));
	scoped_user_dir_t user(folder.path("user/"));
	{
		// The game works in the program folder at times, as when it reads the languages.
		scoped_chdir_t in_program(program);
		ASSERT_EQ(start("logged", "function start() { print(\"started\") }\n"), nullptr);
	}
	EXPECT_TRUE(std::filesystem::exists(folder.path("user/script-scenario.log")));
	// A log opened relative to the working folder would have landed here, as the start ran inside
	// this folder.
	EXPECT_FALSE(std::filesystem::exists(program + "script-scenario.log"));
}
