/*
 * Checks what scripts learn about the world as a whole and which companies they may remove. The
 * fixture places two attractions on an empty map and loads a scenario host, and most tests compare
 * evaluated text with the world's own getters. The removal test adds a second host that acts as a
 * computer player and switches network mode and the public player's lock. The last test creates
 * hosts at different debug levels and reads the list of method types they write to the working
 * directory.
 */
#include <gmock/gmock.h>

#include "dataobj/environment.h"
#include "obj/gebaeude.h"
#include "obj/scenery_fixture.h"
#include "player/velplayer.h"
#include "script/script_fixture.h"

using namespace testing;

namespace {

/// A flat world with two one-tile attractions and a scenario's host.
class ScriptWorldTest : public scenery_world_t {
protected:
	~ScriptWorldTest() override
	{
		// The host goes first, then the windows, and the building descriptions last, since the
		// attractions placed in SetUp use one of them.
		host.reset();
		destroy_all_win(true);
		hausbauer_t::reset();
	}

	void SetUp() override
	{
		const building_desc_t *desc = one_tile_attraction("Tower");
		for (const koord k : {koord(2, 3), koord(9, 4)}) {
			grund_t *gr = surface(k.x, k.y);
			auto *b = new gebaeude_t(gr->get_pos(), nullptr, desc->get_tile(0, 0, 0));
			b->set_tile(desc->get_tile(0, 0, 0), false);
			ASSERT_TRUE(gr->obj_add(b));
			// Added only if the world does not list it yet: a building entered twice would break
			// the count of 2 that the tests expect.
			if (!world->get_attractions().is_contained(b)) {
				world->add_attraction(b);
			}
		}
		host = std::make_unique<test_host_t>(dir);
		ASSERT_TRUE(host->load_ok);
	}

	std::string evaluate(const std::string &expression) { return host->evaluate(expression); }

	temp_dir_t dir;
	std::unique_ptr<test_host_t> host;
};

TEST_F(ScriptWorldTest, TheWorldAnswersFromTheGame)
{
	// The rows on the attraction list rely on exactly two entries, in the order in which SetUp
	// placed them.
	ASSERT_EQ(world->get_attractions().get_count(), 2u);
	// Months are counted without a break, so year * 12 + month has to give the same number as the
	// raw value.
	const std::string month = std::to_string(world->get_current_month());
	// The map is 16 by 16, so 15 is the last valid coordinate, and a table without y is no
	// coordinate at all. Player 17 comes back as 17 - 16 = 1, and a slot without a company reports
	// number 16. The iteration writes no separator: "0:2" and "1:9" join to "0:21:9". Whether
	// company 5 exists is read before any row runs, and its removal has to stay behind the row
	// that asks for it.
	for (const auto &[expression, expected] :
	    std::vector<std::pair<std::string, std::string>>{
	        {"world.get_size().x + \",\" + world.get_size().y", "16,16"},
	        {"world.is_coord_valid(coord(16, 3))", "false"},
	        {"world.is_coord_valid(coord(15, 3))", "true"},
	        {"world.is_coord_valid({x = 3})", "false"},
	        {"world.find_nearest_city(coord(3, 3)) == null", "true"},
	        {"world.get_season()", std::to_string(world->get_season())},
	        {"world.get_player(0).nr", "0"},
	        {"world.get_player(17).nr", "1"},
	        {"world.get_player(15).nr", "16"},
	        {"world.get_player(5).nr", world->get_player(5) ? "5" : "16"},
	        {"world.get_time().raw", month},
	        {"world.get_time().year * 12 + world.get_time().month", month},
	        {"world.get_time().ticks", std::to_string(world->get_ticks())},
	        {"world.get_time().ticks_per_month", std::to_string(world->get_ticks_per_world_month())},
	        {"world.get_time().next_month_ticks", std::to_string(world->get_next_month_ticks())},
	        {"world.get_ratio_pax()[0]", std::to_string(world->get_finance_history_month(0, karte_t::WORLD_PAS_RATIO))},
	        {"world.get_year_towns()[1]", std::to_string(world->get_finance_history_year(1, karte_t::WORLD_TOWNS))},
	        {"world.get_attraction_list().get_count()", "2"},
	        {"world.get_attraction_list()[0].x", "2"},
	        {"world.get_attraction_list()[1].y", "4"},
	        {"world.get_attraction_list()[2] == null", "true"},
	        {"(function() { local s = \"\"; foreach (i, a in world.get_attraction_list()) { s += i + \":\" + a.x } "
	         "return s })()",
	            "0:21:9"},
	        {"world.get_convoy_list().use_world", "true"},
	        {"world.remove_player(player_x(5))", world->get_player(5) ? "true" : "false"},
	        {"world.remove_player({nr = 15})", "false"},
	    }) {
		EXPECT_EQ(evaluate(expression), expected) << expression;
	}
}

TEST_F(ScriptWorldTest, EveryStatisticsGetterGivesTwelveValues)
{
	const char *const kinds[] = {"citizens", "growth", "towns", "factories", "convoys", "citycars", "ratio_pax",
	    "generated_pax", "ratio_mail", "generated_mail", "ratio_goods", "transported_goods"};
	for (const char *kind : kinds) {
		// Each kind has a monthly and a yearly getter that differ only in the prefix, so the 12
		// kinds make 24 calls.
		for (const std::string &getter : {std::string("get_") + kind, std::string("get_year_") + kind}) {
			EXPECT_EQ(evaluate("world." + getter + "().len()"), "12") << getter;
		}
	}
}

TEST_F(ScriptWorldTest, TheTimelineIsOnWithItsFirstBit)
{
	for (const auto &[setting, expected] :
	    std::vector<std::pair<uint8, const char *>>{{0, "false"}, {1, "true"}, {2, "false"}, {3, "true"}}) {
		// Only the lowest bit counts: 2 is binary 10 and reads as off, 3 is binary 11 and reads as
		// on. The host is not reloaded in between, so the setting has to be read at each call.
		world->get_settings().use_timeline = setting;
		EXPECT_EQ(evaluate("world.use_timeline()"), expected) << int(setting);
	}
}

TEST_F(ScriptWorldTest, RemovingThePublicServiceKeepsIt)
{
	player_t *pub = world->get_player(1);
	ASSERT_NE(pub, nullptr);
	// The call reports success although the slot stays occupied, so a script cannot tell from the
	// answer that the public player is still there.
	EXPECT_EQ(evaluate("world.remove_player(player_x(1))"), "true");
	EXPECT_NE(world->get_player(1), nullptr);
}

// A computer player removes only its own company; a scenario in a network game no human player's while the public
// service is locked.
TEST_F(ScriptWorldTest, WhoMayRemoveWhichCompany)
{
	world->init_new_player(3, 2);
	world->init_new_player(5, 2);
	ASSERT_TRUE(world->get_player(3) && world->get_player(5));
	temp_dir_t ai_dir;
	// The second argument false loads the host as a computer player's script instead of a
	// scenario.
	test_host_t ai(ai_dir, false);
	ASSERT_TRUE(ai.load_ok);
	// Ties the script to company 3. Without its own number there would be nothing to tell the
	// allowed removal from the refused ones.
	ai.host->set_my_player(3);
	for (const auto &[slot, expected] : std::vector<std::pair<int, const char *>>{{0, "false"}, {1, "false"}, {5, "false"}}) {
		EXPECT_EQ(ai.evaluate("world.remove_player(player_x(" + std::to_string(slot) + "))"), expected) << slot;
		// Checks the slot as well, as a false answer alone would not prove that the company was
		// left in place.
		EXPECT_NE(world->get_player(uint8(slot)), nullptr) << slot;
	}
	// Comes last for this host, because it removes the company the script acts for.
	EXPECT_EQ(ai.evaluate("world.remove_player(player_x(3))"), "true");
	EXPECT_EQ(world->get_player(3), nullptr);

	player_t *human = world->get_player(0);
	// The flag is global and outlives the test, so it is reset below. The check in between is an
	// EXPECT, which lets the resets run even when it fails.
	env_t::networkmode = true;
	world->get_public_player()->set_locked(true);
	EXPECT_EQ(evaluate("world.remove_player(player_x(0))"), "false");
	world->get_public_player()->set_locked(false);
	env_t::networkmode = false;
	// Compares the pointer, so a company removed and then founded again in the same slot would not
	// pass.
	EXPECT_EQ(world->get_player(0), human);
	// Outside a network game the scenario may.
	EXPECT_EQ(evaluate("world.remove_player(player_x(5))"), "true");
	EXPECT_EQ(world->get_player(5), nullptr);
}

TEST_F(ScriptWorldTest, TheTypeLogListsTheMethodsAtDebugLevelTwo)
{
	temp_dir_t work;
	// The type file is written to the current directory, so the test moves into an empty one of
	// its own.
	scoped_chdir_t in(work.path());
	// The order of the rows matters: level 1 must find no scenario file, and level 2 then writes
	// one of the same name into the same directory.
	for (const auto &[level, suffix, written] : std::vector<std::tuple<uint8, const char *, bool>>{
	         {1, "scenario", false}, {2, "scenario", true}, {3, "ai", true}}) {
		// Raised only while the host is being created, which is when the file is written, and set
		// back to 0 before anything else runs.
		env_t::verbose_debug = level;
		test_host_t logged(dir, std::string(suffix) == "scenario");
		env_t::verbose_debug = 0;
		const std::string name = std::string("squirrel_types_") + suffix + ".awk";
		ASSERT_EQ(access(work.path(name).c_str(), F_OK) == 0, written) << name << " " << int(level);
		if (!written) {
			continue;
		}
		const std::string text = read_file(work.path(name));
		EXPECT_THAT(text,
		    StartsWith("# file used to generate doxygen documentation of squirrel API\n"
		               "# needs to be copied to trunk/script/api\nBEGIN {\n"));
		EXPECT_THAT(text, EndsWith("\n}\n"));
		const std::vector<std::string> lines_in_order = {
		    "\texport_types[\"dir::is_single\"] = \"bool(dir)\"\n",
		    "\texport_types[\"slope::to_dir\"] = \"dir(slope)\"\n",
		    "\texport_types[\"tile_x::find_object\"] = \"map_object_x(integer)\"\n",
		    "\texport_types[\"tile_x::is_water\"] = \"bool()\"\n",
		    "\texport_types[\"tile_x::get_neighbour\"] = \"tile_x(integer, dir)\"\n",
		    "\texport_types[\"square_x::get_halt_list\"] = \"array<halt_x>()\"\n",
		    "\texport_types[\"world::get_player\"] = \"player_x(integer)\"\n",
		    "\texport_types[\"world::get_time\"] = \"time_ticks_x()\"\n",
		    "\texport_types[\"attraction_list_x::_get\"] = \"building_x(integer)\"\n",
		};
		// Each search starts where the line before was found. A line that exists but stands too
		// early in the file is therefore not found, and the check fails.
		size_t at = 0;
		for (const std::string &line : lines_in_order) {
			const size_t found = text.find(line, at);
			ASSERT_NE(found, std::string::npos) << line;
			at = found;
		}
		for (const char *hand_written : {"tile_x::is_valid", "square_x::is_valid"}) {
			EXPECT_THAT(text, Not(HasSubstr(hand_written))) << "hand-written functions write no line";
		}
	}
}

} // namespace
