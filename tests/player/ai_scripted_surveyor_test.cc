// The program's own computer-player script on two towns of the default pak set: it surveys the land between them,
// joins them by road, opens a bus line that carries passengers, goes on after saving and loading at any point of its
// plan, and leaves towns that no road can join.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bauer/goods_manager.h"
#include "bauer/map_picture.h"
#include "boden/grund.h"
#include "dataobj/schedule.h"
#include "descriptor/vehicle_desc.h"
#include "display/viewport.h"
#include "player/ai_fixture.h"
#include "player/ai_scripted_fixture.h"
#include "player/finance.h"
#include "support/display_fixture.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "velconvoi.h"
#include "velhalt.h"
#include "velmesg.h"
#include "velversion.h"

namespace {

constexpr uint8 SURVEYOR = 3;

class RoadSurveyor : public display_test_t {};

/// The text of the newest news message that starts with the prefix, or empty.
std::string news_starting(const karte_t *world, const std::string &prefix)
{
	for (const message_t::node *n : world->get_message()->get_list()) {
		if (strncmp(n->msg, prefix.c_str(), prefix.size()) == 0) {
			return n->msg;
		}
	}
	return "";
}

/// The game's frames as the fixtures run them: a sync step of 64 ms and a world step each.
void run(karte_t *world, int frames)
{
	for (int i = 0; i < frames; i++) {
		world->sync_step(64, true, false);
		world->step();
	}
}

/// Runs frames until such a message appears; empty when it never comes within the bound. The list is emptied first:
/// a computer player's news near one of its last twenty is not shown.
std::string run_until_news(karte_t *world, const std::string &prefix, int bound)
{
	world->get_message()->clear();
	for (int i = 0; i < bound && news_starting(world, prefix).empty(); i++) {
		run(world, 1);
	}
	return news_starting(world, prefix);
}

/// The phase of the script's plan, read from its saved data.
std::string phase_of(const ai_scripted_t *ai)
{
	const std::string data = call_ai<plainstring>(ai, "save").c_str();
	const std::string key = "[\"phase\"] = \"";
	const size_t at = data.find(key);
	if (at == std::string::npos) {
		return "";
	}
	const size_t from = at + key.size();
	return data.substr(from, data.find('"', from) - from);
}

bool run_until_phase(karte_t *world, const ai_scripted_t *ai, const std::string &phase, int bound)
{
	for (int i = 0; i < bound && phase_of(ai) != phase; i++) {
		run(world, 1);
	}
	return phase_of(ai) == phase;
}

/// Works in a folder of its own, with the program folder of the build and script lines in a log.
struct surveyor_folder_t {
	surveyor_folder_t()
	{
		snprintf(env_t::program_dir, sizeof(env_t::program_dir), "%s", VELU_PROGRAM_DIR);
		// Script lines reach a script log from the first debug level on.
		env_t::verbose_debug = 1;
	}
	std::string log() const { return read_file(work.path("script-ai-3.log")); }

	temp_dir_t work;
	scoped_chdir_t in{work.path()};
};

/// The surveyor in its slot, its script started.
ai_scripted_t *start_surveyor(karte_t *world)
{
	world->call_change_player_tool(1, SURVEYOR, 4, false);
	auto *ai = dynamic_cast<ai_scripted_t *>(world->get_player(SURVEYOR));
	EXPECT_NE(ai, nullptr);
	if (ai) {
		EXPECT_EQ(ai->init(VELU_PROGRAM_DIR "ai/", "road_surveyor"), nullptr);
	}
	return ai;
}

std::vector<halthandle_t> stops_of(const player_t *player)
{
	std::vector<halthandle_t> out;
	for (const halthandle_t &h : haltestelle_t::alle_haltestellen) {
		if (h->get_owner() == player) {
			out.push_back(h);
		}
	}
	return out;
}

std::vector<linehandle_t> lines_of(player_t *player)
{
	vector_tpl<linehandle_t> all;
	player->get_line_management().get_lines(0, &all);
	return {all.begin(), all.end()};
}

sint64 passengers_carried(const player_t *player)
{
	return player->get_finance()->get_history_veh_year(TT_ROAD, 0, ATV_TRANSPORTED_PASSENGER);
}

/// What a player sees of the built link: a road joining the towns, a stop in each, a depot and a bus line that runs.
void expect_working_link(const two_towns_t &f, player_t *ai)
{
	EXPECT_TRUE(f.road_joins(f.west->get_townhall_road(), f.east->get_townhall_road())) << "a road joins the towns";
	const std::vector<halthandle_t> stops = stops_of(ai);
	ASSERT_EQ(stops.size(), 2u);
	const stadt_t *a = f.city_of(stops[0]->get_basis_pos()), *b = f.city_of(stops[1]->get_basis_pos());
	EXPECT_TRUE(a && b && a != b) << "one stop in each town";
	EXPECT_TRUE(stops[0]->get_pax_enabled() && stops[1]->get_pax_enabled());
	EXPECT_TRUE(f.road_joins(stops[0]->get_basis_pos(), stops[1]->get_basis_pos())) << "a road joins the stops";
	int depots = 0;
	for (const depot_t *d : depot_t::get_depot_list()) {
		depots += d->get_owner() == ai && d->get_waytype() == road_wt;
	}
	EXPECT_EQ(depots, 1);

	const std::vector<linehandle_t> lines = lines_of(ai);
	ASSERT_EQ(lines.size(), 1u);
	const schedule_t *schedule = lines[0]->get_schedule();
	ASSERT_EQ(schedule->get_count(), 2u);
	for (const halthandle_t &stop : stops) {
		bool served = false;
		for (uint8 i = 0; i < schedule->get_count(); i++) {
			served |= haltestelle_t::get_halt(schedule->get_entry(i).pos, ai) == stop;
		}
		EXPECT_TRUE(served) << "the line serves the stop " << stop->get_name();
	}
	ASSERT_GE(lines[0]->count_convoys(), 1u);
	const convoihandle_t bus = lines[0]->get_convoy(0);
	EXPECT_EQ(bus->get_owner(), ai);
	EXPECT_GT(bus->front()->get_desc()->get_capacity(), 0);
	EXPECT_EQ(bus->front()->get_desc()->get_freight_type(), goods_manager_t::passengers);
	EXPECT_FALSE(bus->in_depot()) << "the bus left its depot";
}

/// Runs months until the company carried passengers and earned with them, at most the given months.
void expect_service(karte_t *world, const player_t *ai, int months)
{
	for (int month = 0; month < months && passengers_carried(ai) == 0; month++) {
		run(world, 4096);
	}
	EXPECT_GT(passengers_carried(ai), 0) << "the bus carries passengers";
	EXPECT_GT(ai->get_finance()->get_history_veh_year(TT_ROAD, 0, ATV_REVENUE_PASSENGER), 0) << "and earns with them";
}

/// The fixture's towns again after loading, which made them anew.
void find_towns_again(two_towns_t &f)
{
	f.west = f.world->find_nearest_city(koord(6, 7));
	f.east = f.world->find_nearest_city(koord(25, 7));
}

/// Two towns on level land with a strait of four tiles of sea between them from north to south.
struct strait_towns_t {
	strait_towns_t()
	{
		load_pakset_once();
		settings_t sets = env_t::default_settings;
		sets.size_x = MAP_W;
		sets.size_y = MAP_H;
		sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
		sets.use_timeline = 0;
		sets.bits_per_month = 18;
		sets.climate_borders[mediterran_climate] = sets.climate_borders[tropic_climate];
		world = std::make_unique<karte_t>();
		std::vector<sint8> grid = flat_grid(sets);
		for (sint16 y = 0; y <= MAP_H; y++) {
			for (sint16 x = 14; x <= 18; x++) {
				grid[size_t(x + y * (MAP_W + 1))] = sint8(sets.groundwater - 1);
			}
		}
		world->init(&sets, grid.data());
		world->set_city_road(way_builder_t::get_desc("city_road"));
		world->get_viewport()->metrics_updated();
		setvelrand(7, 0);
		for (const koord pos : {koord(6, 7), koord(25, 7)}) {
			auto *city = new stadt_t(world->get_public_player(), pos, 1);
			world->add_city(city);
			city->finish_rd();
		}
	}

	std::unique_ptr<karte_t> world;
};

} // namespace

TEST_F(RoadSurveyor, SurveysTheLandBetweenTheTownsAndGoesOnAfterLoading)
{
	run_isolated([] {
		two_towns_t f;
		// The passenger player would build roads while the survey runs.
		f.ai()->set_active(false);
		const surveyor_folder_t folder;
		ai_scripted_t *ai = start_surveyor(f.world.get());
		ASSERT_NE(ai, nullptr);

		const std::string news = run_until_news(f.world.get(), "Road survey 1:", 100);
		ASSERT_FALSE(news.empty()) << "no report within the bound";
		EXPECT_EQ(ai->get_script()->get_error(), nullptr);

		// The same count over the same tiles: along x from the western town, then along y.
		const koord a = f.west->get_pos(), b = f.east->get_pos();
		int road = 0, open = 0, water = 0, built = 0, length = 0;
		const auto count = [&](koord k) {
			const grund_t *gr = f.world->lookup_kartenboden(k);
			length++;
			if (gr->is_water()) {
				water++;
			}
			else if (gr->hat_weg(road_wt)) {
				road++;
			}
			else if (gr->ist_natur()) {
				open++;
			}
			else {
				built++;
			}
		};
		const sint16 sx = b.x >= a.x ? 1 : -1, sy = b.y >= a.y ? 1 : -1;
		for (sint16 x = a.x;; x = sint16(x + sx)) {
			count(koord(x, a.y));
			if (x == b.x) {
				break;
			}
		}
		for (sint16 y = a.y; y != b.y;) {
			y = sint16(y + sy);
			count(koord(b.x, y));
		}
		char expected[256];
		snprintf(expected, sizeof(expected),
		    "Road survey 1: %d tiles from %d,%d to %d,%d, %d with road, %d open land, %d water, %d built on", length,
		    a.x, a.y, b.x, b.y, road, open, water, built);
		EXPECT_EQ(news, expected);
		EXPECT_GT(open, 0);
		EXPECT_NE(folder.log().find("Road surveyor started for company 3"), std::string::npos) << folder.log();
		EXPECT_NE(folder.log().find(expected), std::string::npos);

		const std::string path = folder.work.path("surveyed.sve");
		ASSERT_TRUE(f.world->save(path.c_str(), false, SAVEGAME_VERSION, true));
		ASSERT_TRUE(f.world->load(path.c_str()));
		find_towns_again(f);
		ai = dynamic_cast<ai_scripted_t *>(f.world->get_player(SURVEYOR));
		ASSERT_NE(ai, nullptr);
		ASSERT_TRUE(ai->has_script());
		EXPECT_EQ(ai->get_ai_path(), VELU_PROGRAM_DIR "ai/road_surveyor/");
		const std::string data = call_ai<plainstring>(ai, "save").c_str();
		EXPECT_NE(data.find("[\"surveys\"] = 1,"), std::string::npos) << data;
		EXPECT_NE(folder.log().find("Road surveyor goes on in phase choose"), std::string::npos) << folder.log();

		// After the survey it builds the link.
		EXPECT_FALSE(run_until_news(f.world.get(), "Bus line opened between the towns", 200).empty())
		    << "phase " << phase_of(ai) << "\n"
		    << folder.log();
		EXPECT_EQ(ai->get_script()->get_error(), nullptr);
		expect_working_link(f, ai);
		expect_service(f.world.get(), ai, 6);

		// The map with the link, the towns at both ends.
		const map_picture_t picture(f.world.get(), MAP_W, MAP_H, koord3d(16, 8, 0));
		map_picture_t::save(VELU_PROGRAM_DIR "../test/ai_scripted/");
		const koord s0 = stops_of(ai)[0]->get_basis_pos();
		EXPECT_GT(picture.differing(s0, koord(s0.x, sint16(MAP_H - 1))), 40) << "the stop shows on the map";
		const koord middle((a.x + b.x) / 2, a.y);
		if (f.world->lookup_kartenboden(middle)->hat_weg(road_wt)) {
			EXPECT_GT(picture.differing(middle, koord(middle.x, sint16(MAP_H - 1))), 40) << "the road shows";
		}

		// A new year surveys the route again, which counts on from the saved survey and finds the road built.
		ai->new_year();
		EXPECT_FALSE(run_until_news(f.world.get(), "Road survey 2:", 100).empty());
		EXPECT_EQ(ai->get_script()->get_error(), nullptr);
		EXPECT_EQ(phase_of(ai), "serve");
	});
}

TEST_F(RoadSurveyor, SavedInTheMiddleOfBuildingItGoesOnAfterLoading)
{
	run_isolated([] {
		two_towns_t f;
		f.ai()->set_active(false);
		const surveyor_folder_t folder;
		ai_scripted_t *ai = start_surveyor(f.world.get());
		ASSERT_NE(ai, nullptr);

		// The road stands, the stops and the rest are still to come.
		ASSERT_TRUE(run_until_phase(f.world.get(), ai, "stops", 200)) << phase_of(ai) << "\n" << folder.log();
		EXPECT_TRUE(stops_of(ai).empty());
		const std::string path = folder.work.path("building.sve");
		ASSERT_TRUE(f.world->save(path.c_str(), false, SAVEGAME_VERSION, true));
		ASSERT_TRUE(f.world->load(path.c_str()));
		find_towns_again(f);
		ai = dynamic_cast<ai_scripted_t *>(f.world->get_player(SURVEYOR));
		ASSERT_NE(ai, nullptr);
		ASSERT_TRUE(ai->has_script());
		EXPECT_NE(folder.log().find("Road surveyor goes on in phase stops"), std::string::npos) << folder.log();

		EXPECT_FALSE(run_until_news(f.world.get(), "Bus line opened between the towns", 200).empty())
		    << "phase " << phase_of(ai) << "\n"
		    << folder.log();
		EXPECT_EQ(ai->get_script()->get_error(), nullptr);
		expect_working_link(f, ai);
		expect_service(f.world.get(), ai, 6);
	});
}

TEST(RoadSurveyorStrait, TownsThatNoRoadCanJoinAreLeftWithANewsAndNothingSpent)
{
	run_isolated([] {
		strait_towns_t f;
		const surveyor_folder_t folder;
		ai_scripted_t *ai = start_surveyor(f.world.get());
		ASSERT_NE(ai, nullptr);
		const sint64 money = ai->get_finance()->get_account_balance();

		EXPECT_EQ(run_until_news(f.world.get(), "Leaving the towns at", 200),
		    "Leaving the towns at 6,7 and 25,7: no road can be built between them (No route for the way!)")
		    << folder.log();
		EXPECT_TRUE(run_until_phase(f.world.get(), ai, "idle", 50));
		EXPECT_FALSE(news_starting(f.world.get(), "No pair of towns left that a road could join").empty());
		EXPECT_EQ(ai->get_script()->get_error(), nullptr);
		EXPECT_EQ(ai->get_finance()->get_account_balance(), money) << "nothing was built";
		EXPECT_TRUE(stops_of(ai).empty());
		EXPECT_TRUE(lines_of(ai).empty());

		// It keeps waiting without trying the same towns again, through months and a new year.
		run(f.world.get(), 4096);
		ai->new_year();
		run(f.world.get(), 50);
		EXPECT_EQ(ai->get_finance()->get_account_balance(), money);
		EXPECT_EQ(phase_of(ai), "idle");
		EXPECT_EQ(ai->get_script()->get_error(), nullptr);
	});
}

TEST(RoadSurveyorLineCare, AFullLineGetsASecondBusWhenTheMoneyAllowsAndNoThird)
{
	run_isolated([] {
		two_towns_t f;
		f.ai()->set_active(false);
		const surveyor_folder_t folder;
		ai_scripted_t *ai = start_surveyor(f.world.get());
		ASSERT_NE(ai, nullptr);
		ASSERT_FALSE(run_until_news(f.world.get(), "Bus line opened between the towns", 300).empty()) << folder.log();
		ASSERT_EQ(lines_of(ai).size(), 1u);
		const linehandle_t line = lines_of(ai)[0];
		ASSERT_EQ(line->count_convoys(), 1u);
		finance_t *finance = ai->get_finance();
		const sint64 money = finance->get_account_balance();
		// The price of one bus is too little for a second: the company would be left without reserve.
		const sint64 little = sint64(line->get_convoy(0)->front()->get_desc()->get_price());

		// Each month the line ran full; with little money or much, and the buses after the month.
		for (const auto &[with_money, buses] : {std::pair{false, 1u}, {true, 2u}, {true, 2u}}) {
			finance->book_account((with_money ? money : little) - finance->get_account_balance());
			line->book(10000, LINE_CAPACITY);
			line->book(9000, LINE_TRANSPORTED_GOODS);
			run(f.world.get(), 4096 + 50);
			EXPECT_EQ(line->count_convoys(), buses) << (with_money ? "with" : "without") << " money\n" << folder.log();
		}
		EXPECT_EQ(ai->get_script()->get_error(), nullptr);
	});
}

TEST(RoadSurveyorOldGame, DataOfTheSurveyorThatOnlySurveyedOrOfNoSurveyorGoesOnToBuild)
{
	struct case_t {
		const char *what, *data, *surveys;
	};
	const case_t cases[] = {
	    // What a game saved after a survey of the surveyor's first version holds, as loading runs it.
	    {"a survey of the first version",
	        "persistent = {[\"player\"] = 3,[\"phase\"] = \"done\",[\"row\"] = 16,[\"towns\"] = [{[\"x\"] = 6,"
	        "[\"y\"] = 7,},{[\"x\"] = 25,[\"y\"] = 7,},],[\"route\"] = {[\"from\"] = {[\"x\"] = 6,[\"y\"] = 7,},"
	        "[\"to\"] = {[\"x\"] = 25,[\"y\"] = 7,},[\"next\"] = 20,[\"length\"] = 20,[\"road\"] = 0,"
	        "[\"water\"] = 0,[\"open\"] = 18,[\"built\"] = 2,},[\"months\"] = 5,[\"surveys\"] = 1,}",
	        "[\"surveys\"] = 2,"},
	    // The company's data was written by another script, or by one that saved nothing.
	    {"no data of the surveyor", "persistent = {}", nullptr},
	};
	for (const auto &[what, data, surveys] : cases) {
		SCOPED_TRACE(what);
		run_isolated([&] {
			two_towns_t f;
			f.ai()->set_active(false);
			const surveyor_folder_t folder;
			ai_scripted_t *ai = start_surveyor(f.world.get());
			ASSERT_NE(ai, nullptr);
			ASSERT_EQ(ai->get_script()->eval_string(data), nullptr);
			script_api::void_t nothing;
			ASSERT_EQ(
			    ai->get_script()->call_function(script_vm_t::FORCE, "resume_game", nothing, sint32(SURVEYOR)), nullptr);

			EXPECT_FALSE(run_until_news(f.world.get(), "Bus line opened between the towns", 300).empty())
			    << folder.log();
			EXPECT_EQ(ai->get_script()->get_error(), nullptr);
			if (surveys) {
				EXPECT_NE(std::string(call_ai<plainstring>(ai, "save").c_str()).find(surveys), std::string::npos)
				    << "it counts on from the saved surveys";
			}
			expect_working_link(f, ai);
		});
	}
}
