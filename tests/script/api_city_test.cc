/*
 * Compares what the script class city_x and the list city_list_x answer with the city objects of
 * the game. Each test runs isolated, loads the default pakset, sets up an economy scene and has a
 * script machine evaluate expressions given as text, which come back as text too. Reading must
 * give the same result in the scenario's machine and in the computer player's, while a change
 * depends on which of them asks. A raised script error comes back as text beginning with "error:
 * ".
 */
#include <gmock/gmock.h>

#include "script/economy_fixture.h"
#include "support/pak_support.h"

using namespace testing;

namespace {

// Puts a comma after every value, the last one included, because the script loop made by joined()
// does the same; the two strings can then be compared as they are.
std::string twelve_of(const stadt_t *city, bool monthly, int column)
{
	std::string text;
	for (int row = 0; row < 12; row++) {
		text += std::to_string(monthly ? city->get_finance_history_month(row, column)
		                               : city->get_finance_history_year(row, column)) +
		    ",";
	}
	return text;
}

/// The array of a statistics call joined with commas.
std::string joined(const std::string &call)
{
	// The loop is wrapped in a function that is called at once, since evaluate takes a single
	// expression.
	return "(function() { local s = \"\"; foreach (v in " + call + ") { s += v + \",\" } return s })()";
}

TEST(ScriptCityTest, CitiesAnswerFromTheGameInTheListsOrder)
{
	run_isolated([] {
		load_default_pakset();
		economy_scene_t scene;
		const auto &cities = scene.world->get_cities();
		ASSERT_EQ(cities.get_count(), 2u);
		stadt_t *first = cities[0], *second = cities[1];
		// History values that the game would not have yet, so that the columns can be told apart.
		for (int column = 0; column < stadt_t::MAX_CITY_HISTORY; column++) {
			// Month 3 gets 1000 plus the column and year 5 gets 2000 plus the column. An answer of
			// 1006 therefore shows that column 6 of the monthly history was read, and neither
			// another column nor the yearly one.
			const_cast<stadt_t::history_t &>(first->get_history_month())[3][column] = 1000 + column;
			const_cast<stadt_t::history_t &>(first->get_history_year())[5][column] = 2000 + column;
		}
		const auto coord_of = [](koord k) { return std::to_string(k.x) + "," + std::to_string(k.y); };
		const std::string at =
		    "city_x(" + std::to_string(first->get_pos().x) + ", " + std::to_string(first->get_pos().y) + ")";
		// An index before or behind the list gives null, not an error. Position (47, 47) answers
		// for the second city, while 48 and -1 lie off the map and give an instance that is not
		// valid. The rows with twelve_of would still pass if a column constant changed its number;
		// the rows with fixed values such as 1009 or 2004 pin the numbers themselves.
		for (const auto &[expression, expected] : std::vector<std::pair<std::string, std::string>>{
		         {"(function() { local s = \"\"; foreach (i, c in city_list_x()) { s += i + \":\" + c.get_name() + "
		          "\";\" } "
		          "return s })()",
		             std::string("0:") + first->get_name() + ";1:" + second->get_name() + ";"},
		         {"city_list_x()[1].get_name()", second->get_name()},
		         {"city_list_x()[2] == null", "true"},
		         {"city_list_x()[-1] == null", "true"},
		         {at + ".is_valid()", "true"},
		         {"city_x(47, 47).is_valid()", "true"},
		         {"city_x(47, 47).get_name()", second->get_name()},
		         {"city_x(48, 3).is_valid()", "false"},
		         {"city_x(-1, 3).is_valid()", "false"},
		         {at + ".get_pos().x + \",\" + " + at + ".get_pos().y", coord_of(first->get_pos())},
		         {at + ".get_pos_nw().x + \",\" + " + at + ".get_pos_nw().y", coord_of(first->get_linksoben())},
		         {at + ".get_pos_se().x + \",\" + " + at + ".get_pos_se().y", coord_of(first->get_rechtsunten())},
		         {at + ".get_citygrowth_enabled()", first->get_citygrowth() ? "true" : "false"},
		         {joined(at + ".get_citizens()"), twelve_of(first, true, stadt_t::COL_CITIZENS)},
		         {joined(at + ".get_growth()"), twelve_of(first, true, stadt_t::COL_GROWTH)},
		         {joined(at + ".get_buildings()"), twelve_of(first, true, stadt_t::COL_BUILDINGS)},
		         {joined(at + ".get_citycars()"), twelve_of(first, true, stadt_t::COL_CITYCARS)},
		         {joined(at + ".get_transported_pax()"), twelve_of(first, true, stadt_t::COL_PAX_TRANSPORTED)},
		         {joined(at + ".get_generated_pax()"), twelve_of(first, true, stadt_t::COL_PAX_GENERATED)},
		         {joined(at + ".get_transported_mail()"), twelve_of(first, true, stadt_t::COL_MAIL_TRANSPORTED)},
		         {joined(at + ".get_generated_mail()"), twelve_of(first, true, stadt_t::COL_MAIL_GENERATED)},
		         {joined(at + ".get_year_citizens()"), twelve_of(first, false, stadt_t::COL_CITIZENS)},
		         {joined(at + ".get_year_generated_pax()"), twelve_of(first, false, stadt_t::COL_PAX_GENERATED)},
		         {joined(at + ".get_year_generated_mail()"), twelve_of(first, false, stadt_t::COL_MAIL_GENERATED)},
		         {at + ".get_citizens()[3]", "1000"},
		         {at + ".get_generated_pax()[3]", "1006"},
		         {at + ".get_transported_mail()[3]", "1007"},
		         {at + ".get_generated_mail()[3]", "1009"},
		         {at + ".get_year_buildings()[5]", "2002"},
		         {at + ".get_year_transported_pax()[5]", "2004"},
		         {at + ".get_citizens().len()", "12"},
		     }) {
			// Reading needs no rights, so both machines must give the same text.
			EXPECT_EQ(scene.scenario->evaluate(expression), expected) << expression;
			EXPECT_EQ(scene.ai->evaluate(expression), expected) << "computer player: " << expression;
		}
		// An instance off the map can still be asked is_valid, but its data methods raise an
		// error.
		for (const char *off_map : {"city_x(48, 3).get_name()", "city_x(3, -1).get_citizens()"}) {
			EXPECT_THAT(scene.scenario->evaluate(off_map), StartsWith("error: ")) << off_map;
		}
	});
}

TEST(ScriptCityTest, AWorldWithoutCitiesListsNone)
{
	run_isolated([] {
		load_default_pakset();
		economy_scene_t scene(false);
		// With no city in the world, even a position on the map such as (3, 3) finds none, so
		// city_x is not valid there. The empty list still gives null for index 0 and ends a
		// foreach at once.
		for (const auto &[expression, expected] : std::vector<std::pair<std::string, std::string>>{
		         {"(function() { local n = 0; foreach (c in city_list_x()) { n++ } return n })()", "0"},
		         {"city_list_x()[0] == null", "true"},
		         {"city_x(3, 3).is_valid()", "false"},
		     }) {
			EXPECT_EQ(scene.scenario->evaluate(expression), expected) << expression;
		}
		EXPECT_THAT(scene.scenario->evaluate("city_x(3, 3).get_name()"), StartsWith("error: "));
	});
}

TEST(ScriptCityTest, ChangesRunThroughThePublicPlayersToolsOnlyForScenarios)
{
	run_isolated([] {
		load_default_pakset();
		economy_scene_t scene;
		// The second city is used, so that a change which wrongly went to the first one of the
		// list would show.
		stadt_t *city = scene.world->get_cities()[1];
		const koord pos = city->get_pos();
		const std::string at = "city_x(" + std::to_string(pos.x) + ", " + std::to_string(pos.y) + ")";
		// Copied into a string, because the pointer from get_name need not survive a renaming.
		const std::string old_name = city->get_name();
		// Growth must be on at the start, otherwise switching it off would prove nothing.
		ASSERT_TRUE(city->get_citygrowth());

		// A computer player acts as itself: the tools refuse, the script still hears true from a local game.
		EXPECT_EQ(scene.ai->evaluate(at + ".set_citygrowth_enabled(false)"), "true");
		EXPECT_TRUE(city->get_citygrowth());
		EXPECT_EQ(scene.ai->evaluate(at + ".set_name(\"Taken\")"), "true");
		EXPECT_EQ(city->get_name(), old_name);

		EXPECT_EQ(scene.scenario->evaluate(at + ".set_citygrowth_enabled(false)"), "true");
		EXPECT_FALSE(city->get_citygrowth());
		EXPECT_EQ(scene.scenario->evaluate(at + ".get_citygrowth_enabled()"), "false");
		EXPECT_EQ(scene.scenario->evaluate(at + ".set_name(\"Neuburg\")"), "true");
		EXPECT_STREQ(city->get_name(), "Neuburg");
		// Only the city that was asked for may carry the new name.
		EXPECT_EQ(scene.world->get_cities()[0]->get_name() == std::string("Neuburg"), false);

		const sint32 citizens = city->get_einwohner();
		// Unlike the two setters above, which answer true without effect, change_size raises an
		// error for a city of another company. The number of citizens stays the same.
		EXPECT_THAT(
		    scene.ai->evaluate(at + ".change_size(500)"), HasSubstr("Company 0 may not change an object of company 1"));
		EXPECT_EQ(city->get_einwohner(), citizens);
		// A success has no value to hand back, so the script sees null.
		EXPECT_EQ(scene.scenario->evaluate(at + ".change_size(500)"), "null");
		EXPECT_GT(city->get_einwohner(), citizens);
		EXPECT_THAT(scene.scenario->evaluate(at + ".set_name(null)"), HasSubstr("Called null tool"));
	});
}

TEST(ScriptCityTest, AScenarioChangesACitysSizeByAllItAsks)
{
	run_isolated([] {
		load_default_pakset();
		economy_scene_t scene;
		stadt_t *city = scene.world->get_cities()[1];
		const koord pos = city->get_pos();
		const std::string at = "city_x(" + std::to_string(pos.x) + ", " + std::to_string(pos.y) + ")";
		const sint32 before = city->get_population();
		// The whole 5000 must arrive in one call, so the difference is compared exactly and not
		// just for growth.
		EXPECT_EQ(scene.scenario->evaluate(at + ".change_size(5000)"), "null");
		EXPECT_EQ(city->get_population() - before, 5000);
		// The game itself first sets the city to exactly 6000, whatever size it had. The script's
		// -5000 must then end at 1000.
		city->change_size(6000 - city->get_population(), false);
		ASSERT_EQ(city->get_population(), 6000);
		EXPECT_EQ(scene.scenario->evaluate(at + ".change_size(-5000)"), "null");
		EXPECT_EQ(city->get_population(), 1000);
	});
}

} // namespace
