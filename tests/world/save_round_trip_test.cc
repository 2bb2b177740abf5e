// Generated worlds on the default pak set: every saved game loads again, and saving what was loaded gives the same
// bytes as the save it was loaded from.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/scenario_fixture.h"
#include "descriptor/reader/obj_reader.h"
#include "gui/scenario_info.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "tpl/freelist.h"
#include "utils/velrandom.h"
#include "velhalt.h"
#include "velintr.h"
#include "vellinemgmt.h"
#include "veltool.h"
#include "velversion.h"
#include "velworld.h"

using namespace testing;

namespace {

const std::string FOLDER = VELU_PROGRAM_DIR "../save_round_trip/";

std::string save_xml(karte_t &world, const std::string &name)
{
	const std::string path = FOLDER + name;
	loadsave_t file;
	EXPECT_TRUE(file.wr_open(path.c_str(), loadsave_t::xml, 0, "velpak64/", SAVEGAME_VERSION));
	world.save(&file, true);
	EXPECT_EQ(file.close(), nullptr);
	return read_file(path);
}

/// Saves the world, loads the file into a new world and saves that: the two files must be the same bytes.
void expect_same_after_loading(std::unique_ptr<karte_t> &world, const std::string &name)
{
	const std::string first = save_xml(*world, name + "_first.xml");
	world.reset();
	world = std::make_unique<karte_t>();
	ASSERT_TRUE(world->load((FOLDER + name + "_first.xml").c_str()));
	const std::string second = save_xml(*world, name + "_second.xml");
	EXPECT_EQ(first.size(), second.size());
	EXPECT_TRUE(first == second) << first_differences(first, second);
}

settings_t generated_settings(sint16 size)
{
	settings_t sets = env_t::default_settings;
	sets.set_default_climates();
	sets.size_x = sets.size_y = size;
	sets.map_number = 5;
	return sets;
}

ISOLATED_TEST(SaveRoundTrip, AGeneratedWorldSavesLoadsAndSavesToTheSameBytes)
{
	std::filesystem::create_directories(FOLDER);
	load_default_pakset_with_river();
	settings_t sets = generated_settings(256);
	setvelrand(333, KEEP_SEED);
	auto world = std::make_unique<karte_t>();
	world->init(&sets, nullptr);
	expect_same_after_loading(world, "generated");
	// Again after a month: the cities' worker demands are split anew at its end.
	for (int i = 0; i < 2; i++) {
		world->step_month();
		expect_same_after_loading(world, "month" + std::to_string(i));
	}
	destroy_all_win(true);
}

/// Saves the world in a mode of the binary form.
void save_in(karte_t &world, const std::string &path, loadsave_t::mode_t mode)
{
	loadsave_t file;
	ASSERT_TRUE(file.wr_open(path.c_str(), mode, 1, "velpak64/", SAVEGAME_VERSION));
	world.save(&file, true);
	ASSERT_EQ(file.close(), nullptr);
}

ISOLATED_TEST(SaveRoundTrip, AGameLoadedOverTheWorldThatItCameFromIsTheSameInEveryFormAndDamageStaysAnError)
{
	std::filesystem::create_directories(FOLDER);
	load_default_pakset_with_river();
	// More than one buffer of the stream, so that some records of its trees lie across the end of a buffer.
	settings_t sets = generated_settings(192);
	setvelrand(777, KEEP_SEED);
	auto world = std::make_unique<karte_t>();
	world->init(&sets, nullptr);
	const std::string first = save_xml(*world, "over_first.xml");
	// The world that is replaced gives its map nodes back, and the pool starts again for the loaded one; a node that
	// something outside the map still holds keeps its memory.
	for (const bool hold : {false, true}) {
		SCOPED_TRACE(hold);
		char *held = nullptr;
		if (hold) {
			held = static_cast<char *>(memset(freelist_t::gimme_map_node(24), 'h', 24));
		}
		ASSERT_TRUE(world->load((FOLDER + "over_first.xml").c_str()));
		const std::string again = save_xml(*world, "over_again.xml");
		EXPECT_TRUE(first == again) << first_differences(first, again);
		if (held) {
			EXPECT_EQ(std::count(held, held + 24, 'h'), 24);
			freelist_t::putback_map_node(24, held);
		}
	}
	// The binary forms read most records of their trees in one piece.
	const std::string binary = FOLDER + "over.bin";
	for (const auto mode : {loadsave_t::zstd, loadsave_t::binary}) {
		SCOPED_TRACE(int(mode));
		save_in(*world, binary, mode);
		ASSERT_TRUE(world->load(binary.c_str()));
		const std::string again = save_xml(*world, "over_again.xml");
		EXPECT_TRUE(first == again) << first_differences(first, again);
	}
	// Cut inside the squares, in the first buffer and beyond it: an error, and a whole world to go on with.
	const std::string whole = read_file(binary), cut = FOLDER + "over_cut.bin";
	for (const size_t length : {whole.size() / 5, whole.size() / 2, whole.size() * 4 / 5}) {
		SCOPED_TRACE(length);
		std::ofstream(cut, std::ios::binary) << std::string_view(whole).substr(0, length);
		EXPECT_FALSE(world->load(cut.c_str()));
		EXPECT_NE(world->lookup_surface(world->get_size_max()), nullptr);
		EXPECT_NE(world->get_player(0), nullptr);
	}
	destroy_all_win(true);
}

ISOLATED_TEST(SaveRoundTrip, ATeardownOnAnyNumberOfThreadsAccountsForEveryNodeOfTheMap)
{
	load_default_pakset_with_river();
	for (const uint8 threads : {1, 3, 8}) {
		SCOPED_TRACE(int(threads));
		env_t::num_threads = 4;
		settings_t sets = generated_settings(128);
		setvelrand(777, KEEP_SEED);
		auto world = std::make_unique<karte_t>();
		world->init(&sets, nullptr);
		// Forests and water that the threads drop, towns and rivers whose grounds go one by one.
		int scenery = 0, others = 0;
		for (sint16 y = 0; y < world->get_size().y; y++) {
			for (sint16 x = 0; x < world->get_size().x; x++) {
				const grund_t *gr = world->lookup_surface(koord(x, y));
				scenery += gr->get_objlist().get_top() > 0 && !gr->hat_wege() && gr->get_typ() == grund_t::boden;
				others += gr->hat_wege();
			}
		}
		EXPECT_GT(scenery, 1000);
		EXPECT_GT(others, 100);
		env_t::num_threads = threads;
		world->destroy();
		// Each node of the map went back to the pool or was dropped with it, once: nothing is left in use.
		EXPECT_TRUE(freelist_t::restart_map_nodes());
	}
	env_t::num_threads = 4;
}

ISOLATED_TEST(SaveRoundTrip, ALoadOverAWorldClosesTheWindowsOfItsTreesAndGroundsAndKeepsNoneOfItsTexts)
{
	std::filesystem::create_directories(FOLDER);
	load_default_pakset_with_river();
	settings_t sets = generated_settings(64);
	setvelrand(99, KEEP_SEED);
	auto world = std::make_unique<karte_t>();
	world->init(&sets, nullptr);
	const std::string first = save_xml(*world, "windows_first.xml");
	koord at = koord::invalid;
	for (sint16 y = 0; y < world->get_size_y() && at == koord::invalid; y++) {
		for (sint16 x = 0; x < world->get_size_x(); x++) {
			const grund_t *gr = world->lookup_surface(koord(x, y));
			if (gr->get_typ() == grund_t::boden && gr->suche_obj(obj_t::baum) && !gr->get_text()) {
				at = koord(x, y);
				break;
			}
		}
	}
	ASSERT_NE(at, koord::invalid) << "a generated map has trees";
	env_t::tree_info = env_t::ground_info = true;
	// Without windows the old map's plain grounds and trees are dropped with the map's memory; with them they are
	// deleted one by one. The ground's text is its own either way.
	for (const bool windows : {true, false}) {
		SCOPED_TRACE(windows);
		grund_t *gr = world->lookup_surface(at);
		obj_t *tree = gr->suche_obj(obj_t::baum);
		gr->set_text("Old Oak");
		if (windows) {
			tree->show_info();
			gr->open_info_window();
			ASSERT_NE(win_get_magic(reinterpret_cast<ptrdiff_t>(tree)), nullptr);
			ASSERT_NE(win_get_magic(reinterpret_cast<ptrdiff_t>(gr)), nullptr);
		}
		ASSERT_TRUE(world->load((FOLDER + "windows_first.xml").c_str()));
		EXPECT_EQ(win_get_magic(reinterpret_cast<ptrdiff_t>(tree)), nullptr);
		EXPECT_EQ(win_get_magic(reinterpret_cast<ptrdiff_t>(gr)), nullptr);
		grund_t *loaded = world->lookup_surface(at);
		EXPECT_EQ(loaded->get_text(), nullptr);
		loaded->set_flag(grund_t::has_text);
		EXPECT_STREQ(loaded->get_text(), "undef") << "the old map's text is gone with its ground";
		loaded->clear_flag(grund_t::has_text);
		const std::string again = save_xml(*world, "windows_again.xml");
		EXPECT_TRUE(first == again) << first_differences(first, again);
	}
	env_t::tree_info = env_t::ground_info = false;
	destroy_all_win(true);
}

ISOLATED_TEST(SaveRoundTrip, ComputerPlayersTheirConvoysStationsAndLinesAndAScenarioComeBackWhole)
{
	std::filesystem::create_directories(FOLDER);
	load_default_pakset_with_river();
	static const bool tools = (tool_t::init_menu(), true);
	(void)tools;
	env_t::show_money_message = 0;
	settings_t sets = generated_settings(128);
	sets.city_count = 6;
	sets.factory_count = 6;
	setvelrand(4321, 0);
	auto world = std::make_unique<karte_t>();
	world->init(&sets, nullptr);
	intr_disable();
	// A passenger and a freight company, started as the player list starts them.
	world->call_change_player_tool(1, 2, 3, false);
	world->call_change_player_tool(1, 3, 2, false);
	scenario_folder_t scenario_folder;
	ASSERT_EQ(scenario_folder.start(world.get(), "keeper",
	              "persistent.visits <- 0\n"
	              "function is_scenario_completed(pl) { persistent.visits++; return persistent.visits % 100 }\n"),
	    nullptr);
	// A scenario's game comes back with its window at the result page, which the windows of the file then hold.
	ASSERT_TRUE(world->get_scenario()->open_info_win("result"));
	// Months of play, each followed by a save, a load and a save.
	const uint32 frames = world->get_ticks_per_world_month() / 64;
	for (int month = 0; month < 4; month++) {
		for (uint32 f = 0; f < frames; f++) {
			world->sync_step(64, true, false);
			world->step();
		}
		SCOPED_TRACE(month);
		expect_same_after_loading(world, "players" + std::to_string(month));
		ASSERT_NE(world->get_scenario(), nullptr);
		EXPECT_TRUE(world->get_scenario()->is_scripted());
		const auto *info = dynamic_cast<scenario_info_t *>(win_get_magic(scenario_t::info_win_magic));
		ASSERT_NE(info, nullptr);
		EXPECT_EQ(info->get_active_tab(), 3);
	}
	EXPECT_FALSE(world->convoys().empty()) << "the computer players bought convoys";
	EXPECT_FALSE(haltestelle_t::alle_haltestellen.empty()) << "and built stations";
	// Each list replaces the one before: counted company by company.
	uint32 line_count = 0;
	for (uint8 slot : {2, 3}) {
		ASSERT_NE(world->get_player(slot), nullptr);
		vector_tpl<linehandle_t> lines;
		world->get_player(slot)->get_line_management().get_lines(0, &lines);
		line_count += lines.get_count();
	}
	EXPECT_GT(line_count, 0u) << "and run lines";
	destroy_all_win(true);
}

} // namespace
