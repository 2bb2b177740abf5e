// The building rules of cities: the file, the conditions around a tile in its four turns, and the record.
#include <gmock/gmock.h>

#include "boden/grund.h"
#include "boden/wege/strasse.h"
#include "dataobj/loadsave.h"
#include "descriptor/way_desc.h"
#include "support/stream_fixture.h"
#include "support/test_support.h"
#include "velcity.h"
#include "world/world_support.h"

using namespace testing;

namespace {

/// The rules of a file; the parse error when it is refused.
struct parsed_t {
	bool ok;
	std::string error;
};

parsed_t parse(const std::string &text)
{
	temp_dir_t dir;
	std::string error;
	const bool ok = stadt_t::cityrules_parse(dir.write("cityrules.tab", text).c_str(), error);
	return {ok, error};
}

std::vector<std::tuple<int, int, char>> entries(const stadt_t::rule_t &rule)
{
	std::vector<std::tuple<int, int, char>> out;
	for (const auto &e : rule.rule) {
		out.emplace_back(e.x, e.y, e.flag);
	}
	return out;
}

class CityRulesFile : public ::testing::Test {
protected:
	~CityRulesFile() override { parse("house_1 = ...\n"); }
};

TEST_F(CityRulesFile, PatternsAreCentredInTheFrameAndTheCentreIsNeverAnEntry)
{
	ASSERT_TRUE(parse("house_1.chance = 3\nhouse_1 = .s. .x. ...\nroad_1 = ..... ..... ..S.. ..... ..h..\n"
	                  "road_2 = ... .s. ...\nroad_4 = ... ... ..s\n")
	                .ok);
	ASSERT_EQ(stadt_t::house_rules.get_count(), 1u);
	EXPECT_EQ(stadt_t::house_rules[0]->chance, 3);
	EXPECT_THAT(entries(*stadt_t::house_rules[0]), ElementsAre(std::make_tuple(3, 2, 's')))
	    << "an unknown character at the centre is ignored without a warning";
	ASSERT_EQ(stadt_t::road_rules.get_count(), 2u) << "a gap ends the list";
	EXPECT_THAT(entries(*stadt_t::road_rules[0]), ElementsAre(std::make_tuple(3, 5, 'h')));
	EXPECT_TRUE(stadt_t::road_rules[1]->rule.empty()) << "only the centre: holds everywhere";
}

TEST_F(CityRulesFile, BadSizesAreRefusedAndLeaveTheRulesAlone)
{
	ASSERT_TRUE(parse("house_1 = .s. ... ...\n").ok);
	for (const auto &[pattern, what] : std::vector<std::pair<std::string, std::string>>{{"s", "one"}, {"ss ss", "two"},
	         {"ssss ssss ssss ssss", "four"}, {"......... ", "nine"}, {".s. ...", "too short"}, {"", "empty"}}) {
		SCOPED_TRACE(what);
		const parsed_t result = parse("house_1 = .s. ... ...\nroad_1 = " + pattern + "\n");
		EXPECT_FALSE(result.ok);
		EXPECT_EQ(result.error, "road rule 1 has bad format!");
		ASSERT_EQ(stadt_t::house_rules.get_count(), 1u);
		EXPECT_EQ(stadt_t::house_rules[0]->rule.get_count(), 1u);
	}
}

TEST_F(CityRulesFile, SettingsTakeTheirDefaultsAndTheNewerDensityKeyWins)
{
	for (const auto &[text, density] :
	    std::vector<std::pair<std::string, sint32>>{{"", 25}, {"minimum_building_desity = 30\n", 30},
	        {"minimum_building_desity = 30\nminimum_building_density = 40\n", 40}}) {
		ASSERT_TRUE(parse(text + "ind_near_ind = 0x10\n").ok);
		EXPECT_EQ(stadt_t::min_building_density, density);
		EXPECT_EQ(stadt_t::ind_neighbour_score[2], 16);
		EXPECT_EQ(stadt_t::com_start_score, -10);
		EXPECT_EQ(stadt_t::renovation_percentage, 25);
		EXPECT_TRUE(stadt_t::house_rules.empty());
	}
}

class CityRulesOnTiles : public world_test_t {
protected:
	CityRulesOnTiles()
	{
		name.text = "road";
		road.children = {&name};
		road.wtype = road_wt;
	}

	void lay_road(sint16 x, sint16 y)
	{
		auto *w = new strasse_t();
		w->set_desc(&road);
		surface(x, y)->neuen_weg_bauen(w, ribi_t::all, nullptr);
	}

	static stadt_t::rule_t rule(std::initializer_list<stadt_t::rule_entry_t> list)
	{
		stadt_t::rule_t r;
		for (const auto &e : list) {
			r.rule.append(e);
		}
		return r;
	}

	text_desc_t name;
	way_desc_t road;
};

TEST_F(CityRulesOnTiles, ARoadNorthOfTheRuleIsFoundInEachTurn)
{
	const stadt_t::rule_t north_road = rule({{3, 2, 's'}});
	const koord centre(8, 8);
	for (const auto &[road_at, rotation] : std::vector<std::pair<koord, int>>{
	         {koord(8, 7), 0}, {koord(7, 8), 90}, {koord(8, 9), 180}, {koord(9, 8), 270}}) {
		make_world(16, 16);
		lay_road(road_at.x, road_at.y);
		for (const int turn : {0, 90, 180, 270}) {
			EXPECT_EQ(stadt_t::bewerte_loc(centre, north_road, turn), turn == rotation)
			    << road_at.get_str() << " turn " << turn;
		}
		EXPECT_TRUE(stadt_t::bewerte_pos(centre, north_road));
	}
}

TEST_F(CityRulesOnTiles, ConditionsOnHandMadeTiles)
{
	lay_road(5, 5);
	surface(6, 5)->set_flag(grund_t::is_halt_flag);
	const koord k(5, 6);
	// Entries at (3, 2) test the tile north of k (a road), (4, 2) the tile north-east of it (a stop).
	for (const auto &[flag, north, north_east] : std::vector<std::tuple<char, bool, bool>>{{'s', true, false},
	         {'S', false, true}, {'n', false, false}, {'t', false, true}, {'T', true, false}, {'H', true, true},
	         {'h', false, false}, {'U', true, true}, {'u', false, false}}) {
		SCOPED_TRACE(flag);
		EXPECT_EQ(stadt_t::bewerte_loc(k, rule({{3, 2, flag}}), 0), north);
		EXPECT_EQ(stadt_t::bewerte_loc(k, rule({{4, 2, flag}}), 0), north_east);
	}
	EXPECT_FALSE(stadt_t::bewerte_loc(koord(0, 0), rule({{3, 2, 'S'}}), 0)) << "off the map nothing holds";
	EXPECT_TRUE(stadt_t::bewerte_loc(koord(0, 0), rule({}), 0)) << "no entries hold everywhere";
}

class CityRulesRecord : public stream_test_t {};

TEST_F(CityRulesRecord, TheRulesTravelWithANetworkGame)
{
	ASSERT_TRUE(parse("cluster_factor = 7\nhouse_1.chance = 2\nhouse_1 = .s. .n. ..h\nroad_1 = ... sns ...\n").ok);
	const std::string bytes = save([](loadsave_t &file) { stadt_t::cityrules_rdwr(&file); });
	ASSERT_TRUE(parse("cluster_factor = 3\n").ok);
	EXPECT_TRUE(stadt_t::house_rules.empty());
	load([](loadsave_t &file) { stadt_t::cityrules_rdwr(&file); });
	EXPECT_EQ(stadt_t::cluster_factor, 7);
	ASSERT_EQ(stadt_t::house_rules.get_count(), 1u);
	EXPECT_EQ(stadt_t::house_rules[0]->chance, 2);
	EXPECT_THAT(entries(*stadt_t::house_rules[0]), ElementsAre(std::make_tuple(3, 2, 's'), std::make_tuple(4, 4, 'h')));
	ASSERT_EQ(stadt_t::road_rules.get_count(), 1u);
	EXPECT_EQ(save([](loadsave_t &file) { stadt_t::cityrules_rdwr(&file); }), bytes) << "the same bytes again";
	parse("house_1 = ...\n");
}

} // namespace
