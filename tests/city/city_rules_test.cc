// The building rules of cities: the file, the conditions around a tile in its four turns, and the record.
#include <gmock/gmock.h>

#include <memory>
#include <utility>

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

/// The generator seeded, then `before` words drawn.
void seed_and_draw(uint32 seed, uint32 before)
{
	setvelrand(seed, KEEP_SEED);
	for (uint32 i = 0; i < before; i++) {
		velrand(1u << 30);
	}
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

TEST_F(CityRulesOnTiles, RulesOfManyEntriesHoldWhereTheyHoldTurnedByHand)
{
	// Roads on about a third of the tiles, from a generator of the test's own; the model turns each entry by
	// hand and reads the roads from its own table.
	bool roads[16][16] = {};
	uint32 state = 12345;
	for (sint16 y = 0; y < 16; y++) {
		for (sint16 x = 0; x < 16; x++) {
			state = state * 1103515245u + 12345u;
			if ((state >> 16) % 3 == 0) {
				roads[y][x] = true;
				lay_road(x, y);
			}
		}
	}
	const auto turned = [](koord pos, const stadt_t::rule_entry_t &e, int turn) {
		const sint16 dx = sint16(e.x - 3), dy = sint16(e.y - 3);
		switch (turn) {
		case 90:
			return koord(sint16(pos.x + dy), sint16(pos.y - dx));
		case 180:
			return koord(sint16(pos.x - dx), sint16(pos.y - dy));
		case 270:
			return koord(sint16(pos.x - dy), sint16(pos.y + dx));
		default:
			return koord(sint16(pos.x + dx), sint16(pos.y + dy));
		}
	};
	const auto model = [&](koord pos, const stadt_t::rule_t &r, int turn) {
		for (const auto &e : r.rule) {
			const koord k = turned(pos, e, turn);
			if (k.x < 0 || k.y < 0 || k.x >= 16 || k.y >= 16 || roads[k.y][k.x] != (e.flag == 's')) {
				return false;
			}
		}
		return true;
	};
	const std::vector<stadt_t::rule_t> rules = {rule({{3, 2, 's'}, {4, 3, 'S'}}), rule({{2, 2, 's'}, {5, 3, 's'}}),
	    rule({{3, 4, 'S'}, {1, 3, 'S'}, {3, 0, 's'}}), rule({{2, 3, 'S'}, {4, 3, 'S'}, {3, 2, 'S'}, {6, 6, 'S'}}),
	    rule({{0, 0, 's'}, {6, 1, 'S'}})};
	int held = 0, some_turns = 0;
	for (size_t i = 0; i < rules.size(); i++) {
		for (sint16 y = -1; y <= 16; y++) {
			for (sint16 x = -1; x <= 16; x++) {
				const koord k(x, y);
				bool any = false, all = true;
				for (const int turn : {0, 90, 180, 270}) {
					const bool expected = model(k, rules[i], turn);
					ASSERT_EQ(stadt_t::bewerte_loc(k, rules[i], turn), expected)
					    << "rule " << i << " at " << k.get_str() << " turn " << turn;
					any |= expected;
					all &= expected;
				}
				ASSERT_EQ(stadt_t::bewerte_pos(k, rules[i]), any) << "rule " << i << " at " << k.get_str();
				held += any;
				some_turns += any && !all;
			}
		}
	}
	EXPECT_GT(some_turns, 20) << "the layout tells the turns apart";
	EXPECT_GT(held, 100);
}

TEST_F(CityRulesOnTiles, ARuleChangedAfterItsFirstTestHoldsAsItNowStands)
{
	// A road north of the site; the expected answer is any turn of the rule tested alone, in the entries' order.
	lay_road(8, 7);
	const koord site(8, 8);
	stadt_t::rule_t r = rule({{3, 4, 'S'}, {3, 2, 's'}});
	const auto any_turn = [&] {
		bool any = false;
		for (const int turn : {0, 90, 180, 270}) {
			any |= stadt_t::bewerte_loc(site, r, turn);
		}
		return any;
	};
	ASSERT_TRUE(stadt_t::bewerte_pos(site, r));
	// Changed in place, with as many entries, and then with one more.
	for (const auto &[entries, holds] : std::vector<std::pair<std::vector<stadt_t::rule_entry_t>, bool>>{
	         {{{3, 4, 's'}, {3, 2, 's'}}, false}, {{{3, 4, 'S'}, {3, 2, 'S'}}, true},
	         {{{3, 4, 'S'}, {3, 2, 's'}}, true}, {{{3, 4, 'S'}, {3, 2, 's'}, {4, 3, 's'}}, false},
	         {{{3, 4, 'S'}, {3, 2, 'S'}, {4, 3, 's'}}, true}}) {
		for (size_t i = 0; i < entries.size(); i++) {
			if (i < r.rule.get_count()) {
				r.rule[uint32(i)] = entries[i];
			}
			else {
				r.rule.append(entries[i]);
			}
		}
		ASSERT_EQ(r.rule.get_count(), entries.size());
		EXPECT_EQ(any_turn(), holds) << entries.size() << " entries";
		EXPECT_EQ(stadt_t::bewerte_pos(site, r), holds) << entries.size() << " entries";
	}
	// A rule of one entry, whose flag and then place change in place.
	stadt_t::rule_t one = rule({{3, 2, 's'}});
	ASSERT_TRUE(stadt_t::bewerte_pos(site, one));
	for (const auto &[entry, holds] : std::vector<std::pair<stadt_t::rule_entry_t, bool>>{{{3, 2, 't'}, false},
	         {{3, 2, 's'}, true}, {{3, 1, 's'}, false}, {{2, 3, 's'}, true}, {{1, 3, 's'}, false}}) {
		one.rule[0] = entry;
		EXPECT_EQ(stadt_t::bewerte_pos(site, one), holds) << int(entry.x) << "," << int(entry.y) << " " << entry.flag;
	}
}

TEST_F(CityRulesOnTiles, ASearchOfTheRulesDrawsAsEachRuleItsChance)
{
	// A site whose 7 x 7 square lies on the map and one at its edge, each with roads to the north and west.
	lay_road(8, 7);
	lay_road(7, 8);
	lay_road(2, 7);
	lay_road(1, 8);
	// Rules that hold at the sites in some turn, and one that never does, with chances of one in 8 to one in 20; and
	// forty such rules, more than the search has a table of the next rule for, with chances of one in 108 to 156.
	const auto make = [](int copies, sint16 extra) {
		vector_tpl<std::unique_ptr<stadt_t::rule_t>> rules;
		for (int copy = 0; copy < copies; copy++) {
			for (const auto &[chance, flag] :
			    std::vector<std::pair<sint16, char>>{{0, 's'}, {4, 'h'}, {12, 's'}, {2, 't'}}) {
				rules.append(std::make_unique<stadt_t::rule_t>(rule({{3, 2, flag}})));
				rules.back()->chance = sint16(chance + (extra ? extra + copy * 4 : 0));
			}
		}
		return rules;
	};
	const vector_tpl<std::unique_ptr<stadt_t::rule_t>> few = make(1, 0), many = make(10, 100);
	// Words drawn before the search: none, and so many that its draws reach the end of the generator's state of
	// 624 words and go on after its refill.
	struct case_t {
		const vector_tpl<std::unique_ptr<stadt_t::rule_t>> &rules;
		koord site;
		uint32 before;
	};
	std::vector<case_t> cases;
	for (const koord site : {koord(8, 8), koord(2, 8)}) {
		for (const uint32 before : {0u, 617u, 618u, 619u, 620u, 621u, 622u, 623u}) {
			cases.push_back({few, site, before});
		}
		for (const uint32 before : {0u, 583u, 590u, 600u, 610u, 620u, 623u}) {
			cases.push_back({many, site, before});
		}
	}
	for (const auto &[rules, site, before] : cases) {
		int found = 0;
		for (uint32 seed = 1; seed <= 400; seed++) {
			const auto start = [&] { seed_and_draw(seed, before); };
			start();
			// The model: a random first rule, then one draw of velrand(chance + 8) for each rule until one passes
			// and holds.
			const uint32 first = velrand(rules.get_count());
			bool expected = false;
			for (uint32 i = 0; i < rules.get_count() && !expected; i++) {
				const stadt_t::rule_t &r = *rules[(first + i) % rules.get_count()];
				expected = velrand(uint32(r.chance + 8)) == 0 && stadt_t::bewerte_pos(site, r);
			}
			const uint32 after = velrand(1u << 30);
			start();
			ASSERT_EQ(stadt_t::search_rules(rules, site), expected)
			    << rules.get_count() << " rules, seed " << seed << " after " << before << " at " << site.get_str();
			ASSERT_EQ(velrand(1u << 30), after) << "the same numbers drawn, seed " << seed << " after " << before;
			found += expected;
		}
		EXPECT_GT(found, 20) << rules.get_count() << " rules, " << before << " at " << site.get_str();
		EXPECT_LT(found, 300) << rules.get_count() << " rules, " << before << " at " << site.get_str();
	}
}

TEST_F(CityRulesOnTiles, ASiteSearchTriesTheRoadRulesAndThenTheHouseRulesWithTheSameDraws)
{
	// A site whose 7 x 7 square lies on the map and one at its edge, each with roads to the north and west.
	lay_road(8, 7);
	lay_road(7, 8);
	lay_road(2, 7);
	lay_road(1, 8);
	// A chance of -7 gives velrand(1), which passes without a draw; 'h' and 't' never hold here.
	const auto make = [](std::vector<std::pair<sint16, char>> list) {
		vector_tpl<std::unique_ptr<stadt_t::rule_t>> rules;
		for (const auto &[chance, flag] : list) {
			rules.append(std::make_unique<stadt_t::rule_t>(rule({{3, 2, flag}})));
			rules.back()->chance = chance;
		}
		return rules;
	};
	vector_tpl<std::unique_ptr<stadt_t::rule_t>> roads = make({{0, 's'}, {-7, 'h'}, {12, 's'}});
	vector_tpl<std::unique_ptr<stadt_t::rule_t>> houses = make({{4, 't'}, {2, 's'}, {30, 'h'}, {1, 's'}});
	struct restore_t {
		vector_tpl<std::unique_ptr<stadt_t::rule_t>> &roads, &houses;
		~restore_t()
		{
			std::swap(stadt_t::road_rules, roads);
			std::swap(stadt_t::house_rules, houses);
		}
	} restore{roads, houses};
	std::swap(stadt_t::road_rules, roads);
	std::swap(stadt_t::house_rules, houses);
	// The second round changes a chance of each list in place after the first searches.
	for (const int round : {0, 1}) {
		if (round == 1) {
			stadt_t::road_rules[0]->chance = 20;
			stadt_t::house_rules[2]->chance = -7;
		}
		int found[3] = {0, 0, 0};
		// Words drawn before: none, and so many that the search's draws reach the end of the generator's state.
		for (const uint32 before : {0u, 612u, 614u, 616u, 617u, 618u, 619u, 620u, 621u, 622u, 623u}) {
			for (const koord site : {koord(8, 8), koord(2, 8)}) {
				for (uint32 seed = 1; seed <= 60; seed++) {
					const auto start = [&] { seed_and_draw(seed, before); };
					start();
					const int expected = stadt_t::search_rules(stadt_t::road_rules, site) ? 1
					    : stadt_t::search_rules(stadt_t::house_rules, site)               ? 2
					                                                                      : 0;
					const uint32 after = velrand(1u << 30);
					start();
					ASSERT_EQ(stadt_t::search_site_rules(site), expected)
					    << "seed " << seed << " after " << before << " at " << site.get_str();
					ASSERT_EQ(velrand(1u << 30), after)
					    << "the same numbers drawn, seed " << seed << " after " << before << " at " << site.get_str();
					found[expected]++;
				}
			}
		}
		EXPECT_GT(found[1], 20) << round;
		EXPECT_GT(found[2], 20) << round;
		EXPECT_GT(found[0], 20) << round;
	}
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
