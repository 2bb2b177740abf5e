// Generated worlds of 256, 512 and 1024 tiles a side in play, with a computer player of every kind and the
// convoys, stations and lines they build, and a running scenario; and a game of a dedicated server, which keeps its
// trees without their offsets. Saved, loaded and saved, each gives the same bytes, and the loaded world is the one
// that was saved: the towns' bounds and the stations of every square in their order included.
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bauer/goods_manager.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/scenario_fixture.h"
#include "network/network.h"
#include "gui/scenario_info.h"
#include "gui/velwin.h"
#include "player/ai_scripted.h"
#include "player/velplayer.h"
#include "support/generated_world.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "velcity.h"
#include "velconvoi.h"
#include "velhalt.h"
#include "vellinemgmt.h"
#include "velplan.h"
#include "velversion.h"
#include "velworld.h"

using namespace testing;

namespace {

const std::string FOLDER = VELU_PROGRAM_DIR "../save_identity/";

std::string save_binary(karte_t &world, const std::string &path)
{
	loadsave_t file;
	EXPECT_TRUE(file.wr_open(path.c_str(), getenv("XMLSAVE") ? loadsave_t::xml : loadsave_t::binary, 0, "velpak64/", SAVEGAME_VERSION));
	world.save(&file, true);
	EXPECT_EQ(file.close(), nullptr);
	return read_file(path);
}

/// What a load has to give back as it was, which the file does not hold as such.
struct kept_t {
	std::vector<std::pair<koord, koord>> town_bounds;
	/// The stations of each square that has any, by square index.
	std::vector<std::pair<sint64, std::vector<uint16>>> square_stations;

	explicit kept_t(const karte_t &world)
	{
		for (const stadt_t *city : world.get_cities()) {
			town_bounds.emplace_back(city->get_linksoben(), city->get_rechtsunten());
		}
		const koord size = world.get_size();
		for (sint64 i = 0; i < sint64(size.x) * size.y; i++) {
			const planquadrat_t *square = world.access_nocheck(koord(sint16(i % size.x), sint16(i / size.x)));
			std::vector<uint16> ids;
			for (uint8 n = 0; n < square->get_halt_list_count(); n++) {
				ids.push_back(square->get_halt_list()[n].get_id());
			}
			if (!ids.empty()) {
				square_stations.emplace_back(i, std::move(ids));
			}
		}
	}
};

/// Every square lists its stations nearest first, by the distance to the first of each one's nearest tiles.
void expect_stations_nearest_first(const karte_t &world)
{
	size_t reported = 0;
	const koord size = world.get_size();
	for (sint16 y = 0; y < size.y; y++) {
		for (sint16 x = 0; x < size.x && reported < 8; x++) {
			const planquadrat_t *square = world.access_nocheck(koord(x, y));
			std::vector<std::pair<uint16, uint32>> listed;
			for (uint8 n = 0; n < square->get_halt_list_count(); n++) {
				const halthandle_t halt = square->get_halt_list()[n];
				listed.emplace_back(halt.get_id(), koord_distance(koord(x, y), halt->get_next_pos(koord(x, y))));
			}
			if (!std::is_sorted(listed.begin(), listed.end(), [](auto &a, auto &b) { return a.second < b.second; })) {
				ADD_FAILURE() << "square (" << x << "," << y << ") lists the stations and distances "
				              << PrintToString(listed);
				reported++;
			}
		}
	}
}

/// Saves the world, loads the file over it and saves again.
void expect_same_after_loading(karte_t &world, const std::string &name)
{
	expect_stations_nearest_first(world);
	const std::string first = save_binary(world, FOLDER + name + "_first.sve");
	const kept_t before(world);
	ASSERT_TRUE(world.load((FOLDER + name + "_first.sve").c_str())) << world.get_load_error();
	const kept_t after(world);
	EXPECT_EQ(after.town_bounds, before.town_bounds);
	EXPECT_EQ(after.square_stations.size(), before.square_stations.size());
	size_t reported = 0;
	for (size_t i = 0; i < std::min(after.square_stations.size(), before.square_stations.size()) && reported < 8; i++) {
		if (after.square_stations[i] != before.square_stations[i]) {
			ADD_FAILURE() << "the stations of square " << before.square_stations[i].first << " are "
			              << PrintToString(after.square_stations[i].second) << " instead of "
			              << PrintToString(before.square_stations[i].second);
			reported++;
		}
	}
	const std::string second = save_binary(world, FOLDER + name + "_second.sve");
	EXPECT_EQ(first.size(), second.size());
	EXPECT_TRUE(first == second) << first_differences(first, second);
}

/// A generated map of the size with the pak set's towns and industry, a computer player of every kind and a
/// scenario, played for some months.
void expect_played_world_to_come_back(sint16 size, uint32 seed, int months)
{
	std::filesystem::create_directories(FOLDER);
	load_default_game_once();
	scenario_folder_t programs;
	// The scripted player's script and its base, where the program folder has them.
	std::filesystem::create_directories(programs.folder.path("ai"));
	std::filesystem::copy(VELU_PROGRAM_DIR "ai/road_surveyor", programs.folder.path("ai/road_surveyor"),
	    std::filesystem::copy_options::recursive);
	programs.folder.write("script/ai_base.nut", read_file(VELU_SOURCE_DIR "/data/script/ai_base.nut"));
	auto world = generated_world(size, seed, 12);
	win_set_world(world.get());
	world->call_change_player_tool(1, 2, 3, false);
	world->call_change_player_tool(1, 3, 2, false);
	world->call_change_player_tool(1, 4, 4, false);
	auto *surveyor = dynamic_cast<ai_scripted_t *>(world->get_player(4));
	ASSERT_NE(surveyor, nullptr);
	ASSERT_EQ(surveyor->init(programs.folder.path("ai/").c_str(), "road_surveyor"), nullptr);
	ASSERT_EQ(programs.start(world.get(), "keeper",
	              "persistent.visits <- 0\n"
	              "function is_scenario_completed(pl) { persistent.visits++; return persistent.visits % 100 }\n"),
	    nullptr);
	run_months(*world, months);
	EXPECT_FALSE(world->convoys().empty()) << "the computer players bought convoys";
	EXPECT_GT(haltestelle_t::alle_haltestellen.get_count(), 1u) << "and built stations";
	vector_tpl<linehandle_t> lines;
	world->get_player(2)->get_line_management().get_lines(0, &lines);
	EXPECT_FALSE(lines.empty()) << "and run lines";
	// A scenario's game comes back with its window at the result page, which the windows of the file then hold.
	ASSERT_TRUE(world->get_scenario()->open_info_win("result"));
	expect_same_after_loading(*world, "played" + std::to_string(size));
	ASSERT_NE(world->get_scenario(), nullptr);
	EXPECT_TRUE(world->get_scenario()->is_scripted());
	const auto *info = dynamic_cast<scenario_info_t *>(win_get_magic(scenario_t::info_win_magic));
	ASSERT_NE(info, nullptr);
	EXPECT_EQ(info->get_active_tab(), 3);
	ASSERT_NE(dynamic_cast<ai_scripted_t *>(world->get_player(4)), nullptr);
	EXPECT_TRUE(dynamic_cast<ai_scripted_t *>(world->get_player(4))->has_script());
	destroy_all_win(true);
	win_set_world(nullptr);
}

} // namespace

ISOLATED_TEST(SaveIdentity, APlayedWorldOf256TilesComesBack)
{
	expect_played_world_to_come_back(256, 5, 3);
}

ISOLATED_TEST(SaveIdentity, APlayedWorldOf512TilesComesBack)
{
	expect_played_world_to_come_back(512, 42, 2);
}

ISOLATED_TEST(SaveIdentity, APlayedWorldOf1024TilesComesBack)
{
	expect_played_world_to_come_back(1024, 2, 1);
}

ISOLATED_TEST(SaveIdentity, ALoadKeepsTheRoutesOfTheSavedGameAndRoutesThoseOfEarlierEditionsAgain)
{
	std::filesystem::create_directories(FOLDER);
	load_default_game_once();
	auto world = generated_world(256, 5, 12);
	win_set_world(world.get());
	world->call_change_player_tool(1, 2, 3, false);
	run_months(*world, 2);
	// Saving finishes the routing pass; after it none is due.
	save_binary(*world, FOLDER + "routes_settled.sve");
	ASSERT_TRUE(haltestelle_t::is_routing_settled());

	// A waiting packet's twin for a final stop that does not serve its destination, which no routing pass gives.
	const uint8 catg = goods_manager_t::passengers->get_catg_index();
	halthandle_t at;
	ware_t twin;
	for (const halthandle_t &halt : haltestelle_t::alle_haltestellen) {
		const vector_tpl<ware_t> *list = halt->get_goods(catg);
		for (uint32 i = 0; list && !at.is_bound() && i < list->get_count(); i++) {
			if ((*list)[i].get_amount() > 0 && (*list)[i].zwischenziel.is_bound()) {
				at = halt;
				twin = (*list)[i];
			}
		}
	}
	ASSERT_TRUE(at.is_bound()) << "passengers wait";
	const planquadrat_t *target = world->access(twin.zielpos);
	// No packet waiting there may have the twin's final stop: a load joins packets of the same stops into one.
	const auto final_stop_of_one = [&](halthandle_t halt) {
		const vector_tpl<ware_t> *list = at->get_goods(catg);
		return std::any_of(list->begin(), list->end(), [&](const ware_t &w) { return w.ziel == halt; });
	};
	for (const halthandle_t &halt : haltestelle_t::alle_haltestellen) {
		if (halt != at && !target->is_connected(halt) && !final_stop_of_one(halt)) {
			twin.ziel = halt;
			break;
		}
	}
	ASSERT_FALSE(target->is_connected(twin.ziel));
	twin.set_amount(1);
	at->add_ware_to_halt(twin);
	const auto waits = [&] {
		const vector_tpl<ware_t> *list = at->get_goods(catg);
		return list && std::any_of(list->begin(), list->end(), [&](const ware_t &w) {
			return w.get_amount() == 1 && w.ziel == twin.ziel && w.zwischenziel == twin.zwischenziel &&
			    w.zielpos == twin.zielpos;
		});
	};
	ASSERT_TRUE(waits());
	for (const char *version : {SAVEGAME_VERSION, "0.121.0.25"}) {
		ASSERT_TRUE(world->save((FOLDER + "routes_" + version + ".sve").c_str(), false, version, true));
	}
	ASSERT_TRUE(world->load((FOLDER + "routes_" SAVEGAME_VERSION ".sve").c_str())) << world->get_load_error();
	EXPECT_TRUE(waits()) << "the loaded game keeps the route it was saved with";
	EXPECT_TRUE(haltestelle_t::is_routing_settled());
	ASSERT_TRUE(world->load((FOLDER + "routes_0.121.0.25.sve").c_str())) << world->get_load_error();
	EXPECT_FALSE(waits()) << "a file of an earlier edition is routed again";
	EXPECT_TRUE(haltestelle_t::is_routing_settled());
	destroy_all_win(true);
	win_set_world(nullptr);
}

ISOLATED_TEST(SaveIdentity, AGameOfADedicatedServerSavesTheSameAfterEachLoad)
{
	std::filesystem::create_directories(FOLDER);
	auto world = generated_world(256, 77, 4);
	// The server's file keeps the kind and age of each tree, which a load plants again at offsets of its own.
	network_server_port = 13353;
	const std::string served = save_binary(*world, FOLDER + "served.sve");
	network_server_port = 0;
	size_t trees = 0;
	for (sint16 y = 0; y < world->get_size().y; y++) {
		for (sint16 x = 0; x < world->get_size().x; x++) {
			trees += world->lookup_surface(koord(x, y))->get_objlist().get_top();
		}
	}
	ASSERT_TRUE(world->load((FOLDER + "served.sve").c_str())) << world->get_load_error();
	size_t loaded_trees = 0;
	for (sint16 y = 0; y < world->get_size().y; y++) {
		for (sint16 x = 0; x < world->get_size().x; x++) {
			loaded_trees += world->lookup_surface(koord(x, y))->get_objlist().get_top();
		}
	}
	EXPECT_EQ(loaded_trees, trees);
	for (int i = 0; i < 2; i++) {
		expect_same_after_loading(*world, "server" + std::to_string(i));
	}
	destroy_all_win(true);
}

