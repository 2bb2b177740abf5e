// Whole generated worlds, saved and loaded as a joining network client does: their towns and computer players go on
// as in the game that was saved.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "boden/wasser.h"
#include "gui/velwin.h"
#include "obj/gebaeude.h"
#include "support/generated_world.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "velcity.h"
#include "velconvoi.h"
#include "velhalt.h"
#include "world/step_identity.h"

using namespace testing;
using namespace step_identity;

namespace {

const std::string FOLDER = VELU_PROGRAM_DIR "../step_identity_world/";

std::vector<std::string> positions(const weighted_vector_tpl<gebaeude_t *> &tiles)
{
	std::vector<std::string> all;
	for (const gebaeude_t *gb : tiles) {
		all.push_back(gb->get_pos().get_str());
	}
	return all;
}

/// Each town's tiles in their list's order, by position.
std::vector<std::vector<std::string>> building_lists(const karte_t &world)
{
	std::vector<std::vector<std::string>> all;
	for (const stadt_t *city : world.get_cities()) {
		all.push_back(positions(city->get_buildings()));
	}
	return all;
}

/// Whether the tiles stand in the order in which a load meets them: by rows, then columns.
bool in_map_order(const weighted_vector_tpl<gebaeude_t *> &tiles)
{
	return std::is_sorted(tiles.begin(), tiles.end(), [](const gebaeude_t *a, const gebaeude_t *b) {
		return std::pair(a->get_pos().y, a->get_pos().x) < std::pair(b->get_pos().y, b->get_pos().x);
	});
}

/// Each station's loading queue by the station's place and its convoys' names.
std::vector<std::string> loading_queues()
{
	std::vector<std::string> all;
	for (const halthandle_t &halt : haltestelle_t::alle_haltestellen) {
		std::string text = halt->get_basis_pos().get_str();
		for (const convoihandle_t &cnv : halt->get_loading_queue()) {
			text += std::string(" ") + (cnv.is_bound() ? cnv->get_name() : "-");
		}
		all.push_back(text);
	}
	return all;
}

/// The directions in which ships leave each water square, and those drawn.
std::vector<std::string> water_ribis(const karte_t &world)
{
	std::vector<std::string> all;
	for (sint16 y = 0; y < world.get_size().y; y++) {
		for (sint16 x = 0; x < world.get_size().x; x++) {
			const grund_t *gr = world.lookup_kartenboden(koord(x, y));
			if (gr && gr->is_water()) {
				const auto *water = static_cast<const wasser_t *>(gr);
				all.push_back(koord(x, y).get_str() + std::string(": ") + std::to_string(water->get_water_ribi()) +
				    "/" + std::to_string(water->get_display_ribi()));
			}
		}
	}
	return all;
}

} // namespace

// A river that ends at the sea or a lake opens the water there to ships, as a load finds it: a ship's route
// search goes through it in both games.
ISOLATED_TEST(StepIdentity, WaterWhereARiverEndsLetsShipsIntoItAsALoadFindsIt)
{
	auto world = generated_world(256, 1, 0);
	win_set_world(world.get());
	const auto generated = water_ribis(*world);
	save_xml(*world, FOLDER + "rivers.xml");
	ASSERT_TRUE(world->load((FOLDER + "rivers.xml").c_str())) << world->get_load_error();
	EXPECT_EQ(water_ribis(*world), generated);
	destroy_all_win(true);
	win_set_world(nullptr);
}

// The towns' tiles and the world's attractions come in the order of their building, not in the map's order in which
// a load meets them; passengers and growth pick the tiles by their place in the town's list, and each month the
// towns weigh their destinations in the order of the attractions. The world's list keeps the towns' weights of
// their founding.
ISOLATED_TEST(StepIdentity, TownsThatGrewInPlayGenerateFromTheSameHousesAfterALoad)
{
	auto world = generated_world(64, 11, 0);
	win_set_world(world.get());
	run_months(*world, 1);
	const auto &cities = world->get_cities();
	ASSERT_FALSE(std::all_of(cities.begin(), cities.end(), [](auto *c) { return in_map_order(c->get_buildings()); }));
	ASSERT_FALSE(in_map_order(world->get_attractions()));
	const auto attractions = positions(world->get_attractions());
	// The world's list weighs each town by its size at its founding, by which a computer player picks its towns.
	const auto city_weights = [&] {
		std::vector<uint32> weights;
		for (uint32 i = 0; i < cities.get_count(); i++) {
			weights.push_back(cities.get_weight(i));
		}
		return weights;
	};
	const std::vector<uint32> founded = city_weights();
	ASSERT_NE(founded[0], uint32(cities[0]->get_einwohner())) << "the first town did not grow";
	save_xml(*world, FOLDER + "attractions.xml");
	ASSERT_TRUE(world->load((FOLDER + "attractions.xml").c_str())) << world->get_load_error();
	EXPECT_EQ(positions(world->get_attractions()), attractions);
	EXPECT_EQ(city_weights(), founded);
	for (uint32 round = 0; round < 3; round++) {
		if (!expect_steps_as_saved(world, FOLDER, "towns" + std::to_string(round), 400, 3 + round)) {
			break;
		}
	}
	destroy_all_win(true);
	win_set_world(nullptr);
}

// A saved order that does not name the town's tiles is not applied: the load keeps them by position, as it does for
// a file of an earlier build, and says why.
ISOLATED_TEST(StepIdentity, ASavedBuildingOrderThatDoesNotMatchTheTownIsSetAside)
{
	auto world = generated_world(64, 11, 0);
	win_set_world(world.get());
	const auto grown = building_lists(*world);
	const std::string text = save_xml(*world, FOLDER + "order.xml");
	ASSERT_TRUE(world->save((FOLDER + "earlier.sve").c_str(), false, "0.121.0.29", true));
	ASSERT_TRUE(world->load((FOLDER + "earlier.sve").c_str())) << world->get_load_error();
	const auto by_position = building_lists(*world);
	ASSERT_NE(by_position, grown);
	// The first two tiles of the first town's order.
	const size_t order = text.find("<building_order>");
	ASSERT_NE(order, std::string::npos);
	const size_t first = text.find("<koord3d>", order), first_end = text.find("</koord3d>", first);
	const size_t second = text.find("<koord3d>", first_end), second_end = text.find("</koord3d>", second);
	ASSERT_NE(second_end, std::string::npos);
	const std::string second_tile = text.substr(second, second_end - second);
	const auto with_first = [&](const std::string &tile) {
		return text.substr(0, first) + tile + text.substr(first_end);
	};
	const std::pair<const char *, std::string> cases[] = {
	    {"a tile twice", with_first(second_tile)},
	    {"a square without a tile of the town", with_first("<koord3d>\n<i16>1</i16>\n<i16>1</i16>\n<i8>-1</i8>\n")},
	};
	for (const auto &[label, damaged] : cases) {
		SCOPED_TRACE(label);
		ASSERT_NE(damaged, text);
		write_file(FOLDER + "damaged.xml", damaged);
		log_capture_t log(log_t::LEVEL_WARNING);
		ASSERT_TRUE(world->load((FOLDER + "damaged.xml").c_str())) << world->get_load_error();
		EXPECT_THAT(log.text(), HasSubstr("does not match its"));
		const auto loaded = building_lists(*world);
		ASSERT_EQ(loaded.size(), grown.size());
		EXPECT_EQ(loaded[0], by_position[0]);
		EXPECT_TRUE(std::equal(loaded.begin() + 1, loaded.end(), grown.begin() + 1)) << "the other towns keep theirs";
	}
	ASSERT_TRUE(world->load((FOLDER + "order.xml").c_str())) << world->get_load_error();
	EXPECT_EQ(building_lists(*world), grown);
	destroy_all_win(true);
	win_set_world(nullptr);
}

// A generated map where the freight and the passenger computer players build and run their services, saved away
// from a month's change: the loaded copy steps as the running world, round after round, each from a save and load
// of the last, and across a month's change.
ISOLATED_TEST(StepIdentity, AGeneratedMapWithTwoComputerPlayersStepsAsSaved)
{
	auto world = world_with_computer_players(128, 5, 6);
	run_months(*world, 1);
	for (int i = 0; i < 200; i++) {
		world->sync_step(64, true, false);
		world->step();
	}
	ASSERT_NE(world->get_ticks() % world->get_ticks_per_world_month(), 0u);
	ASSERT_GT(world->convoys().get_count(), 0u) << "the computer players run no service";
	// A convoy that loads at a station waits in its queue, which decides who loads first when the next one asks.
	const auto queues = loading_queues();
	ASSERT_TRUE(std::any_of(queues.begin(), queues.end(), [](auto &q) { return q.find(' ') != std::string::npos; }));
	save_xml(*world, FOLDER + "queues.xml");
	ASSERT_TRUE(world->load((FOLDER + "queues.xml").c_str())) << world->get_load_error();
	EXPECT_EQ(loading_queues(), queues);
	const sint32 month = world->get_current_month();
	for (uint32 round = 0; round < 10; round++) {
		if (!expect_steps_as_saved(world, FOLDER, "players" + std::to_string(round), 1500, 3 + round)) {
			break;
		}
	}
	EXPECT_GT(world->get_current_month(), month) << "the rounds cross a month's change";
	destroy_all_win(true);
	win_set_world(nullptr);
}
