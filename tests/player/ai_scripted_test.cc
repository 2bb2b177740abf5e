// The scripted computer player through small scripts of its own: starting, the calls of every step, month and
// year, errors that pause it while the game goes on, reloading, and saving and loading with the script's data.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "dataobj/loadsave.h"
#include "gui/velwin.h"
#include "player/ai_scripted_fixture.h"
#include "support/work_folder.h"
#include "velversion.h"
#include "world/world_support.h"

namespace {

// Runs small scripts in a computer player and reads back what they counted, to check how the
// player starts, steps, reloads, saves and loads. Scripts keep their counters in the table
// "persistent" and offer small functions that return them, so call_ai can ask for a value after
// the calls under test. A player first needs init to give it a machine; from then on steps, months
// and years reach the script. Reloading and loading a game make a fresh machine and run the saved
// data in it, so a counter that goes on from its old value shows that the data came along.
constexpr uint8 SLOT = 3;

/// Counts the calls it gets in "persistent", which it saves with the game.
const char *const counting_script = R"(
persistent.started <- -1
persistent.steps <- 0
persistent.months <- 0
persistent.years <- 0
persistent.resumed <- 0
function start(nr) { persistent.started = nr }
function step() { persistent.steps++ }
function new_month() { persistent.months++ }
function new_year() { persistent.years++ }
function resume_game(nr) { persistent.resumed++ }
function get(name) { return persistent[name] }
function started() { return persistent.started }
function steps() { return persistent.steps }
function resumed() { return persistent.resumed }
function which() { return "program" }
)";

// Holds the world and the script folders through its base class and adds the way through a saved
// game. Tests that need several players count up from SLOT.
class AiScriptedTest : public scripted_world_test_t {
protected:
	AiScriptedTest() : scripted_world_test_t(SLOT) {}

	// Looks the player up anew at each call, so it stays right after save_and_load has replaced
	// the world. Null means that the slot is empty or holds another kind of player.
	ai_scripted_t *player() const { return dynamic_cast<ai_scripted_t *>(world->get_player(SLOT)); }

	/// Saves the game and loads it into a new world.
	void save_and_load()
	{
		const std::string path = programs.folder.path("game.sve");
		// A failed ASSERT in this helper leaves only the helper, and the calling test goes on.
		// Callers therefore check player() themselves where they depend on it.
		ASSERT_TRUE(world->save(path.c_str(), false, SAVEGAME_VERSION, true));
		// The windows are closed while the world they were opened for still exists. Pointers to
		// players of the old world must not be used after the next line; fetch the player again
		// with player().
		destroy_all_win(true);
		make_world(8, 8);
		win_set_world(world.get());
		// The fresh world has no scripted player in the slot, so one found after loading can only
		// come from the file.
		ASSERT_EQ(player(), nullptr);
		ASSERT_TRUE(world->load(path.c_str()));
	}

};

} // namespace

TEST_F(AiScriptedTest, ANewPlayerWaitsForItsScriptAndStartsItOnce)
{
	ai_scripted_t *ai = new_scripted_player(world.get(), SLOT);
	ASSERT_NE(ai, nullptr);
	EXPECT_EQ(ai->get_ai_id(), 4);
	EXPECT_STREQ(ai->get_name(), "The unknown AI player");
	EXPECT_FALSE(ai->has_script());
	// Without a machine the three calls of the game must pass quietly, and new_month must still
	// return true, as the company itself goes on.
	ai->step();
	EXPECT_TRUE(ai->new_month());
	ai->new_year();
	EXPECT_EQ(ai->reload_script(), std::string("Reloading ai script failed")) << "there is no script to reload";

	programs.write_ai("counter", counting_script);
	ASSERT_EQ(ai->init(programs.program_ai().c_str(), "counter"), nullptr);
	ASSERT_TRUE(ai->has_script());
	// The number in the name is one less than the slot: slot 3 gives "player 2", while the log
	// file further down carries the slot's own number 3.
	EXPECT_STREQ(ai->get_name(), "player 2") << "the default name of a company in the slot";
	EXPECT_STREQ(ai->get_ai_name(), "counter");
	EXPECT_EQ(ai->get_ai_path(), programs.program_ai() + "counter/");
	EXPECT_EQ(call_ai<sint32>(ai, "started"), SLOT) << "start gets the player number";
	EXPECT_TRUE(std::filesystem::exists(programs.folder.path("script-ai-3.log")));

	script_vm_t *machine = ai->get_script();
	// A second init is refused before it touches anything: the same machine pointer afterwards
	// shows that the running script was not replaced.
	EXPECT_EQ(ai->init(programs.program_ai().c_str(), "counter"), std::string("AI already initialized"));
	EXPECT_EQ(ai->get_script(), machine);
	EXPECT_EQ(call_ai<sint32>(ai, "started"), SLOT);
}

TEST_F(AiScriptedTest, ItsScriptLogGoesToTheUserFolderWhereverTheProgramWorks)
{
	std::filesystem::create_directories(programs.folder.path("user/"));
	scoped_user_dir_t user(programs.folder.path("user/"));
	programs.write_ai("counter", counting_script);
	ai_scripted_t *ai = new_scripted_player(world.get(), SLOT);
	ASSERT_NE(ai, nullptr);
	{
		// The game works in the program folder at times, as when it reads the languages.
		scoped_chdir_t in_program(programs.program());
		// The script log is created during init, while the working directory is the program
		// folder. A log path relative to the working directory would put the file there, which the
		// last check rules out.
		ASSERT_EQ(ai->init(programs.program_ai().c_str(), "counter"), nullptr);
	}
	EXPECT_TRUE(std::filesystem::exists(programs.folder.path("user/script-ai-3.log")));
	EXPECT_FALSE(std::filesystem::exists(programs.program() + "script-ai-3.log"));
}

TEST_F(AiScriptedTest, EachCallOfTheWorldReachesItsScriptFunction)
{
	ai_scripted_t *ai = start("counter", counting_script);
	ASSERT_TRUE(ai->is_active()) << "the player list's company command switches it on";
	for (int i = 0; i < 5; i++) {
		world->step();
	}
	EXPECT_EQ(call_ai<sint32>(ai, "steps"), 5);
	// Switching off keeps the machine and its data: the script can still be asked for its count,
	// which stays at 5 through five more world steps.
	ai->set_active(false);
	for (int i = 0; i < 5; i++) {
		world->step();
	}
	EXPECT_EQ(call_ai<sint32>(ai, "steps"), 5) << "no steps while switched off";
	ai->set_active(true);
	// Month and year are called on the player directly, once each, so the expected counts do not
	// depend on the world's calendar.
	EXPECT_TRUE(ai->new_month());
	ai->new_year();
	for (const auto &[name, expected] :
	    std::vector<std::pair<const char *, sint32>>{{"months", 1}, {"years", 1}, {"resumed", 0}}) {
		// Starts at a value that none of the expected counts has, so a call that delivers nothing
		// cannot pass. "resumed" stays 0 because a script that was started anew gets no
		// resume_game.
		sint32 value = -1;
		ASSERT_EQ(ai->get_script()->call_function(script_vm_t::FORCE, "get", value, name), nullptr);
		EXPECT_EQ(value, expected) << name;
	}
}

TEST_F(AiScriptedTest, ALongStepGoesOnUnderItsBudgetInLaterSteps)
{
	ai_scripted_t *ai = start("slow", R"(
persistent.done <- 0
function step()
{
	local sum = 0
	for (local i = 0; i < 20000; i++) {
		sum += i
	}
	persistent.done++
}
function done() { return persistent.done }
)");
	// The loop of 20000 rounds does not fit into one call. It is interrupted with its local
	// variables kept, and "done" rises only after the last round, so it still reads 0 here.
	ai->step();
	EXPECT_EQ(call_ai<sint32>(ai, "done"), 0) << "more than one budget of operations";
	// With the call above this makes 41 calls. If each ran a whole step, "done" would be 41; a
	// lower count, but at least 1, shows that one step is spread over several calls and that the
	// calls meanwhile do not pile up.
	for (int i = 0; i < 40; i++) {
		ai->step();
	}
	const sint32 done = call_ai<sint32>(ai, "done");
	EXPECT_GE(done, 1);
	EXPECT_LT(done, 41) << "a step waiting in the queue takes the next one with it";
	EXPECT_EQ(ai->get_script()->get_error(), nullptr) << "running out of operations is no error";
}

TEST_F(AiScriptedTest, ScriptsThatDoNotLoadLeaveThePlayerWithoutMachine)
{
	// Creates the script's folder without a script in it, so the first case fails for want of the
	// script and not of the folder.
	programs.folder.write("program/ai/empty/readme.txt", "no script here");
	uint8 slot = SLOT;
	// Three ways to fail: no script at all, one that does not compile, and one that compiles but
	// throws while its top level runs. Each takes its own slot, 3, 4 and 5, so the failed players
	// stay in the world together.
	for (const auto &[name, code] : std::vector<std::pair<std::string, std::string>>{
	         {"empty", ""}, {"syntax", "function start( {"}, {"throws", "throw \"refused at the top\""}}) {
		if (!code.empty()) {
			programs.write_ai(name, code);
		}
		ai_scripted_t *ai = new_scripted_player(world.get(), slot++);
		ASSERT_NE(ai, nullptr);
		EXPECT_EQ(ai->init(programs.program_ai().c_str(), name.c_str()), std::string("Loading ai script failed"))
		    << name;
		EXPECT_FALSE(ai->has_script()) << name;
		EXPECT_STREQ(ai->get_ai_name(), name.c_str()) << "the name stays for the saved game";
		EXPECT_STREQ(ai->get_name(), "The unknown AI player") << name;
		// Steps the world with the failed players of this and the earlier rounds in it, which have
		// a script name but no machine.
		world->step();
	}
}

// An error in a step shows in the error window and costs that step only: the script is called at every step.
TEST_F(AiScriptedTest, AScriptErrorCostsItsStepOnly)
{
	ai_scripted_t *ai = start("broken", R"(
persistent.steps <- 0
function step()
{
	persistent.steps++
	if (persistent.steps == 3) {
		throw "the third step is broken"
	}
}
function steps() { return persistent.steps }
)");
	// The script counts before it throws, so the broken third step is included and ten world steps
	// give exactly 10.
	for (int i = 0; i < 10; i++) {
		world->step();
	}
	EXPECT_EQ(call_ai<sint32>(ai, "steps"), 10) << "every step was called";
	// The text of the error from step 3 is still there after seven good steps: a later success
	// does not clear it.
	ASSERT_NE(ai->get_script()->get_error(), nullptr);
	EXPECT_NE(std::string(ai->get_script()->get_error()).find("the third step is broken"), std::string::npos);
	EXPECT_NE(win_get_magic(magic_script_error), nullptr) << "the error window shows it";
	EXPECT_TRUE(ai->new_month()) << "the company itself stays";

	// Switching it off and on reloads it: the script goes on with its data.
	ASSERT_EQ(ai->reload_script(), nullptr);
	// The fresh script's top level sets the counter to 0 again. Reading 10 shows that the saved
	// data is run after it; the other order would lose the count.
	EXPECT_EQ(call_ai<sint32>(ai, "steps"), 10);
	ai->step();
	EXPECT_EQ(call_ai<sint32>(ai, "steps"), 11);
}

// A save whose "save" fails (it never returns, throws, or is missing) writes the empty data and costs nothing more:
// the player steps on in the world's steps.
TEST_F(AiScriptedTest, AFailedSaveCostsThatSaveOnly)
{
	const char *const saves[] = {
	    "function save() { local i = 0; while (true) { i++ } }",
	    "function save() { throw \"cannot save\" }",
	    "",
	};
	uint8 slot = SLOT;
	for (const char *save : saves) {
		SCOPED_TRACE(save);
		// The "save" under test is put behind the counting script, where a later definition
		// replaces an earlier one of the same name.
		programs.write_ai("saver", std::string(counting_script) + save + "\n");
		ai_scripted_t *ai = new_scripted_player(world.get(), slot++);
		ASSERT_NE(ai, nullptr);
		ASSERT_EQ(ai->init(programs.program_ai().c_str(), "saver"), nullptr);
		world->step();
		const sint32 before = call_ai<sint32>(ai, "steps");
		const std::string path = programs.folder.path("game.sve");
		// Saving must succeed and return even when the script's "save" loops without end, so the
		// call has to be cut off.
		ASSERT_TRUE(world->save(path.c_str(), false, SAVEGAME_VERSION, true));
		for (int i = 0; i < 3; i++) {
			world->step();
		}
		// All three steps after the save have to count: a "save" left hanging in the machine would
		// take the place of at least one of them.
		EXPECT_EQ(call_ai<sint32>(ai, "steps"), before + 3);
	}
}

// A failed "start" is no failure of the choice: the script keeps its machine and is stepped like any other.
TEST_F(AiScriptedTest, AnErrorInStartLeavesTheChoiceStanding)
{
	programs.write_ai("nostart", "function start(nr) { throw \"no start\" }\nfunction step() { throw \"stepped\" }");
	ai_scripted_t *ai = new_scripted_player(world.get(), SLOT);
	ASSERT_EQ(ai->init(programs.program_ai().c_str(), "nostart"), nullptr);
	EXPECT_TRUE(ai->has_script());
	EXPECT_NE(std::string(ai->get_script()->get_error()).find("no start"), std::string::npos);
	ai->step();
	// The error text has changed from that of "start" to that of "step", which proves that the
	// step was really called after the failed start.
	EXPECT_NE(std::string(ai->get_script()->get_error()).find("stepped"), std::string::npos);
}

TEST_F(AiScriptedTest, ReloadingKeepsTheOldMachineWhenTheNewScriptFails)
{
	ai_scripted_t *ai = start("counter", counting_script);
	ai->step();
	ai->step();
	// Changes only the file. The running machine keeps the code it has compiled until a reload
	// reads the file again.
	programs.write_ai("counter", "function step( {");
	script_vm_t *machine = ai->get_script();
	EXPECT_EQ(ai->reload_script(), std::string("Reloading ai script failed"));
	// The same pointer and the count of 2 show that the new machine takes over only once its
	// script has loaded.
	EXPECT_EQ(ai->get_script(), machine);
	EXPECT_EQ(call_ai<sint32>(ai, "steps"), 2);

	// A changed script takes the data of the old one and resumes.
	programs.write_ai("counter", std::string(counting_script) + "function which() { return \"changed\" }\n");
	ASSERT_EQ(ai->reload_script(), nullptr);
	EXPECT_EQ(std::string(call_ai<plainstring>(ai, "which").c_str()), "changed");
	EXPECT_EQ(call_ai<sint32>(ai, "steps"), 2);
	EXPECT_EQ(call_ai<sint32>(ai, "resumed"), 1);

	// Data that does not run leaves the fresh script without it and without resume_game.
	programs.write_ai("counter", std::string(counting_script) + "function save() { return \"this is not code\" }\n");
	// This reload still works, because the data comes from the "save" of the machine that is being
	// replaced. The broken "save" belongs to the new machine and is first asked by the next
	// reload, which therefore fails.
	ASSERT_EQ(ai->reload_script(), nullptr);
	EXPECT_EQ(ai->reload_script(), std::string("Reloading ai script data failed"));
	ASSERT_TRUE(ai->has_script());
	// The count is the 0 from the fresh script's top level. The error is reported, yet the player
	// is left with a script that can be stepped.
	EXPECT_EQ(call_ai<sint32>(ai, "steps"), 0);
	EXPECT_EQ(call_ai<sint32>(ai, "resumed"), 0);
	ai->step();
	EXPECT_EQ(call_ai<sint32>(ai, "steps"), 1);
}

TEST_F(AiScriptedTest, AGameKeepsThePlayerWithItsScriptsData)
{
	ai_scripted_t *ai = start("counter", R"(
persistent.steps <- 0
persistent.resumed <- 0
persistent.text <- "quote \" and \\ and\nline"
persistent.list <- [1, [2, 3], {a = "b"}]
function step() { persistent.steps++ }
function resume_game(nr) { persistent.resumed++ }
function steps() { return persistent.steps }
function resumed() { return persistent.resumed }
function text() { return persistent.text + persistent.list[1][1] + persistent.list[2].a }
)");
	for (int i = 0; i < 4; i++) {
		ai->step();
	}
	{
		// The user folder has no copy of the script: the program's is no error.
		const log_capture_t log;
		// The log is captured around saving and loading only, so messages from other parts of the
		// test do not count.
		save_and_load();
		EXPECT_EQ(log.text().find("ERROR"), std::string::npos) << log.text();
	}
	ai = player();
	ASSERT_NE(ai, nullptr);
	ASSERT_TRUE(ai->has_script());
	EXPECT_STREQ(ai->get_ai_name(), "counter");
	EXPECT_EQ(ai->get_ai_path(), programs.program_ai() + "counter/");
	EXPECT_EQ(call_ai<sint32>(ai, "steps"), 4);
	// The data was saved with "resumed" at 0. Reading 1 shows that resume_game ran after the data
	// was put back, since data run later would have set it to 0 again.
	EXPECT_EQ(call_ai<sint32>(ai, "resumed"), 1) << "resume_game once the world is complete";
	// The data is saved as script code, so quotes, backslashes and line breaks must be escaped to
	// come back unchanged. The end is built from the nested values: list[1][1] is 3 and list[2].a
	// is "b", which gives "line3b".
	EXPECT_EQ(std::string(call_ai<plainstring>(ai, "text").c_str()), "quote \" and \\ and\nline3b");
	world->step();
	EXPECT_EQ(call_ai<sint32>(ai, "steps"), 5) << "and it goes on";
}

TEST_F(AiScriptedTest, AnAddOnScriptComesBeforeTheProgramsAndAMissingOneLeavesNoMachine)
{
	start("both", counting_script);
	// The add-on copy is written after the player has started from the program's folder. Loading
	// looks the script up again by its name, so the copy is found then and its "which" answers.
	programs.write_ai("both", std::string(counting_script) + "function which() { return \"add-on\" }\n", true);
	save_and_load();
	ASSERT_TRUE(player()->has_script());
	EXPECT_EQ(std::string(call_ai<plainstring>(player(), "which").c_str()), "add-on");
	EXPECT_EQ(player()->get_ai_path(), "addons/ai/both/");

	// Both copies must go, as either one would be enough to load the script.
	std::filesystem::remove_all(programs.folder.path("addons/ai/both"));
	std::filesystem::remove_all(programs.program_ai() + "both");
	save_and_load();
	ASSERT_NE(player(), nullptr);
	EXPECT_FALSE(player()->has_script());
	// The name outlives the missing script, so saving this game again does not lose the player's
	// choice.
	EXPECT_STREQ(player()->get_ai_name(), "both");
	world->step();
}

TEST_F(AiScriptedTest, SavedScriptNamesThatLeaveTheScriptFoldersAreRefused)
{
	// Dots within a name are allowed, but not the names "." and "..". Both kinds of slashes and
	// the drive form are refused whatever the platform, and so are an empty name and null.
	for (const auto &[name, safe] : std::vector<std::tuple<const char *, bool>>{{"counter", true}, {"my.ai", true},
	         {"..", false}, {".", false}, {"../evil", false}, {"a/../../evil", false}, {"a/b", false}, {"a\\b", false},
	         {"/abs", false}, {"\\abs", false}, {"C:evil", false}, {"", false}, {nullptr, false}}) {
		EXPECT_EQ(ai_scripted_t::is_safe_script_name(name), safe) << (name ? name : "(null)");
	}

	// "../evil" from the add-on folder would reach addons/evil/.
	const std::string evil = "persistent.ran <- true\nfunction ran() { return true }";
	// Both places that "../evil" leads to, from the add-on folder and from the program's, hold a
	// script that would run. The player left without a machine below is thus due to the refused
	// name and not to a missing file.
	programs.folder.write("addons/evil/ai.nut", evil);
	programs.folder.write("program/evil/ai.nut", evil);
	programs.write_ai("counter", counting_script);
	ai_scripted_t *ai = new_scripted_player(world.get(), SLOT);
	// Init runs the script under this name so that the saved game holds it; the refusal is tested
	// when the game is loaded.
	ASSERT_EQ(ai->init(programs.program_ai().c_str(), "../evil"), nullptr) << "the chooser's own folder listing";
	ASSERT_TRUE(ai->has_script());
	save_and_load();
	ASSERT_NE(player(), nullptr);
	EXPECT_FALSE(player()->has_script()) << "no script runs from a refused name";
	// Reloading must not bring the refused script in by another way after loading has turned it
	// down.
	EXPECT_EQ(player()->reload_script(), std::string("Reloading ai script failed"));
	EXPECT_FALSE(player()->has_script());
}

TEST_F(AiScriptedTest, ANetworkClientKeepsTheNameButRunsNoScript)
{
	ai_scripted_t *ai = start("counter", counting_script);
	ai->step();
	const std::string path = programs.folder.path("player.sve");
	{
		loadsave_t file;
		ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::binary, 0, "pak/", SAVEGAME_VERSION));
		// The same rdwr writes or reads, depending on how the file was opened. Here the file holds
		// the record of this one player, without a world around it.
		ai->rdwr(&file);
		ASSERT_EQ(file.close(), nullptr);
	}
	const bool was_network = env_t::networkmode;
	// Set only after the record was written, so the file holds the script's data and only the
	// reading differs between the two players below.
	env_t::networkmode = true;
	ai_scripted_t client(SLOT);
	{
		loadsave_t file;
		ASSERT_TRUE(file.rd_open(path.c_str()));
		client.rdwr(&file);
	}
	// A client's player has the name but no machine, and a step must pass without one.
	client.step();
	env_t::networkmode = was_network;
	EXPECT_FALSE(client.has_script());
	EXPECT_STREQ(client.get_ai_name(), "counter");

	// Without networking the same record brings the script back with its data.
	ai_scripted_t local(SLOT);
	{
		loadsave_t file;
		ASSERT_TRUE(file.rd_open(path.c_str()));
		local.rdwr(&file);
	}
	ASSERT_TRUE(local.has_script());
	// The one step made before writing is found again, so the record alone carries the script's
	// data.
	EXPECT_EQ(call_ai<sint32>(&local, "steps"), 1);
}
