/*
 * Checks what scripts read and change through player_x: money figures, company data, names, lines
 * and the removal of a company. Each test runs isolated with the default pakset and an economy
 * scene, which offers a scenario host and a computer player's host on the same world. Expressions
 * go to one or both hosts, and the answers are compared with the C++ finance and player objects.
 * Several tests alter the world step by step, so the order of their statements matters.
 */
#include <gmock/gmock.h>

#include <string>
#include <utility>
#include <vector>

#include "dataobj/environment.h"
#include "player/finance.h"
#include "script/economy_fixture.h"
#include "support/pak_support.h"
#include "vellinemgmt.h"

using namespace testing;

namespace {

TEST(ScriptPlayerTest, MoneyReachesScriptsInWholeUnitsRoundedAsTheDivisionTruncates)
{
	run_isolated([] {
		load_default_pakset();
		economy_scene_t scene;
		finance_t *finance = scene.world->get_player(0)->get_finance();
		// Scripts get (v + 50) / 100 with the division cut towards zero. So 49 gives 99 / 100 = 0
		// and 50 gives 1, but -149 gives -99 / 100 = 0 and it takes -150 to reach -1.
		for (const auto &[hundredths, units] :
		    std::vector<std::pair<sint64, std::string>>{{49, "0"}, {50, "1"}, {-150, "-1"}, {-149, "0"}, {250, "3"}}) {
			finance->book(ATV_REVENUE_PASSENGER, hundredths, road_wt);
			EXPECT_EQ(scene.scenario->evaluate("player_x(0).get_income()[0]"), units) << hundredths;
			EXPECT_EQ(scene.ai->evaluate("player_x.self().get_income()[0]"), units) << hundredths;
			// Booking the opposite amount brings the month's revenue back to zero, so the next
			// pair starts afresh and the margin check after the loop finds no revenue.
			finance->book(ATV_REVENUE_PASSENGER, -hundredths, road_wt);
		}
		EXPECT_EQ(scene.scenario->evaluate("player_x(0).get_margin()[0]"), "0") << "no revenue, no margin";
		EXPECT_EQ(scene.scenario->evaluate("player_x(0).get_income().len()"), "25");

		// Power lines earn outside the transport revenue.
		finance->book(ATV_REVENUE_GOOD, 1000, powerline_wt);
		finance->book(ATV_REVENUE_PASSENGER, 2000, road_wt);
		finance->book(ATV_RUNNING_COST, -1000, road_wt);
		finance->book(ATV_TRANSPORTED_PASSENGER, 7, road_wt);
		finance->calc_finance_history();
		// The same rounding on the C++ side, for expectations taken from the finance history.
		const auto units_of = [](sint64 v) { return std::to_string((v + 50) / 100); };
		// Counts are passed on undivided: 7 passengers stay 7, where the money rounding would give
		// 57 / 100 = 0. The convoy count is likewise compared without units_of.
		for (const auto &[expression, expected] :
		    std::vector<std::pair<std::string, std::string>>{
		        {"player_x(0).get_powerline()[0]",
		            units_of(finance->get_history_veh_month(TT_POWERLINE, 0, ATV_REVENUE))},
		        {"player_x(0).get_income()[0]",
		            units_of(finance->get_history_veh_month(TT_ALL, 0, ATV_REVENUE_TRANSPORT))},
		        {"player_x(0).get_vehicle_maint()[0]", "-9"}, // -10.00 + 0.50, truncated
		        {"player_x(0).get_transported_pax()[0]", "7"},
		        {"player_x(0).get_transported()[0]", "7"},
		        {"player_x(0).get_operating_profit()[0]",
		            units_of(finance->get_history_veh_month(TT_ALL, 0, ATV_OPERATING_PROFIT))},
		        {"player_x(0).get_margin()[0]", units_of(finance->get_history_veh_month(TT_ALL, 0, ATV_PROFIT_MARGIN))},
		        {"player_x(0).get_convoys()[0]", std::to_string(finance->get_history_com_month(0, ATC_ALL_CONVOIS))},
		    }) {
			EXPECT_EQ(scene.scenario->evaluate(expression), expected) << expression;
		}
		EXPECT_EQ(scene.scenario->evaluate("player_x(0).get_powerline()[0]"), "10");
		EXPECT_EQ(scene.scenario->evaluate("player_x(0).get_income()[0]"), "20") << "without the power line";

		// The current figures do not share one scale. Cash comes in units with its fraction, 12345
		// as 123.45, while net wealth and maintenance come as the raw hundredths.
		finance->set_account_balance(12345);
		EXPECT_EQ(scene.scenario->evaluate("player_x(0).get_current_cash()"), "123.45");
		EXPECT_EQ(scene.scenario->evaluate("player_x(0).get_current_net_wealth()"),
		    std::to_string(12345 + finance->get_history_veh_month(TT_ALL, 0, ATV_NON_FINANCIAL_ASSETS)));
		EXPECT_EQ(scene.scenario->evaluate("player_x(0).get_current_maintenance()"),
		    std::to_string(finance->get_maintenance_with_bits(TT_ALL)));
	});
}

TEST(ScriptPlayerTest, CompaniesAnswerAndTheTwoMachinesDifferInSelfAndBookCash)
{
	run_isolated([] {
		load_default_pakset();
		economy_scene_t scene;
		player_t *company = scene.world->get_player(0);
		company->set_headquarter(2, koord(7, 8));
		// Whether slot 5 is taken depends on the scene, so it is looked up, and the expectations
		// below follow the answer.
		const bool has_five = scene.world->get_player(5) != nullptr;
		// is_valid answers false for a number without a company instead of raising an error, which
		// get_name does further down. A company without headquarters reports the invalid position,
		// hence x = -1.
		for (const auto &[expression, expected] : std::vector<std::pair<std::string, std::string>>{
		         {"player_x(0).is_valid()", "true"},
		         {"player_x(16).is_valid()", "false"},
		         {"player_x(5).is_valid()", has_five ? "true" : "false"},
		         {"player_x(0).get_name()", company->get_name()},
		         {"player_x(0).get_headquarter_level()", "2"},
		         {"player_x(0).get_headquarter_pos().x + \",\" + player_x(0).get_headquarter_pos().y", "7,8"},
		         {"player_x(1).get_headquarter_pos().x", "-1"},
		         {"player_x(0).get_line_list().player_id", "0"},
		     }) {
			EXPECT_EQ(scene.scenario->evaluate(expression), expected) << expression;
			EXPECT_EQ(scene.ai->evaluate(expression), expected) << "computer player: " << expression;
		}
		EXPECT_EQ(scene.ai->evaluate("player_x.self().nr"), "0");
		EXPECT_THAT(scene.scenario->evaluate("player_x.self()"), StartsWith("error: "));
		EXPECT_THAT(scene.ai->evaluate("player_x(0).book_cash(100)"), StartsWith("error: "));
		EXPECT_THAT(scene.scenario->evaluate("player_x(15).get_name()"), HasSubstr("Invalid player index 15"));
		if (!has_five) {
			EXPECT_THAT(scene.scenario->evaluate("player_x(5).get_name()"), StartsWith("error: "));
		}

		finance_t *finance = company->get_finance();
		const sint64 balance = finance->get_account_balance();
		const sint64 wealth = finance->get_history_com_month(0, ATC_NETWEALTH);
		// book_cash takes hundredths, so -500 lowers the account by 500, or five units. Balance,
		// cash history and net wealth have to move together, while get_cash gives the rounded
		// units.
		EXPECT_EQ(scene.scenario->evaluate("player_x(0).book_cash(-500)"), "true");
		EXPECT_EQ(finance->get_account_balance(), balance - 500);
		EXPECT_EQ(finance->get_history_com_month(0, ATC_CASH), balance - 500);
		EXPECT_EQ(finance->get_history_com_month(0, ATC_NETWEALTH), wealth - 500);
		EXPECT_EQ(scene.scenario->evaluate("player_x(0).get_cash()[0]"), std::to_string((balance - 500 + 50) / 100));
	});
}

TEST(ScriptPlayerTest, RenamesAndLinesGoOnlyToTheCompanyTheMachineMayActFor)
{
	run_isolated([] {
		load_default_pakset();
		economy_scene_t scene;
		player_t *company = scene.world->get_player(0), *pub = scene.world->get_public_player();
		const std::string public_name = pub->get_name();
		// The answer is true although the public player keeps its name, so the return value does
		// not tell whose name was changed.
		EXPECT_EQ(scene.ai->evaluate("player_x(1).set_name(\"Mine\")"), "true");
		EXPECT_EQ(pub->get_name(), public_name) << "a computer player renames only itself";
		EXPECT_EQ(scene.ai->evaluate("player_x(0).set_name(\"Ore and Sons\")"), "true");
		EXPECT_STREQ(company->get_name(), "Ore and Sons");
		EXPECT_EQ(scene.scenario->evaluate("player_x(1).set_name(\"Town Works\")"), "true");
		EXPECT_STREQ(pub->get_name(), "Town Works");

		const auto lines_of = [](player_t *p) { return p->get_line_management().get_line_list().get_count(); };
		// Lines are counted relative to the start, so the checks hold whatever lines the scene has
		// already made.
		const uint32 own = lines_of(company), public_lines = lines_of(pub);
		EXPECT_EQ(scene.scenario->evaluate("player_x(1).create_line(1)"), "true");
		EXPECT_EQ(lines_of(pub), public_lines + 1);
		// The call names company 1, but the line turns up with company 0, the one this computer
		// player acts for. It is the newest entry, so back() finds it.
		EXPECT_EQ(scene.ai->evaluate("player_x(1).create_line(2)"), "true");
		EXPECT_EQ(lines_of(pub), public_lines + 1) << "the computer player's line is its own";
		ASSERT_EQ(lines_of(company), own + 1);
		EXPECT_EQ(company->get_line_management().get_line_list().back()->get_linetype(), velline_t::trainline);
		// These waytypes are refused with an error, and the count after the loop shows that no
		// line was created on the way.
		for (const char *wt : {"4", "128", "99", "-1"}) {
			EXPECT_THAT(scene.scenario->evaluate(std::string("player_x(0).create_line(") + wt + ")"),
			    HasSubstr("Invalid waytype provided"))
			    << wt;
		}
		EXPECT_EQ(lines_of(company), own + 1);
	});
}

// The list class has a constructor without parameters, so player_id has to be filled in after the
// constructor has run, and thus after the removal was asked for. The number must still be 3.
TEST(ScriptPlayerTest, ACompanyRemovedWhileItsLineListIsMadeLeavesTheListNamingItsNumber)
{
	run_isolated([] {
		load_default_pakset();
		economy_scene_t scene;
		ASSERT_EQ(scene.world->init_new_player(3, 1), nullptr);
		// The script's own list class, whose constructor removes company 3.
		EXPECT_EQ(scene.scenario->evaluate("(function() { ::line_list_x <- class { halt_id = null; player_id = null; "
		                                   "constructor() { ::world.remove_player(::player_x(3)) } }; "
		                                   "return player_x(3).get_line_list().player_id })()"),
		    "3");
	});
}

// The removal waits for the end of the call: the call acts for the company as it was, and then it goes.
TEST(ScriptPlayerTest, ACompanyRemovedWhileALaterArgumentIsReadGoesWhenTheCallHasReturned)
{
	run_isolated([] {
		load_default_pakset();
		economy_scene_t scene;
		// The position is a table whose delegate removes company 3 when a coordinate is read, which happens after
		// the company argument is read.
		const std::string position =
		    "{}.setdelegate({ _get = function(key) { ::world.remove_player(::player_x(3)); return 2 } })";
		// The table is empty, so reading x, y or z goes through _get. Here z yields the height of
		// the surface at (4, 4) and the other keys yield 4, which gives a real ground position;
		// the delegate above yields 2 for each key.
		const std::string ground = "{}.setdelegate({ _get = function(key) { ::world.remove_player(::player_x(3)); "
		                           "return key == \"z\" ? " +
		    std::to_string(scene.surface(4, 4)->get_hoehe()) + " : 4 } })";
		for (const auto &[call, expected] : std::vector<std::pair<std::string, std::string>>{
		         {"tile_x.remove_object.call(" + position + ", player_x(3), mo_building)", ""},
		         {"label_x.create(" + position + ", player_x(3), \"Gone\")", "null"},
		         {"command_x(tool_remover).work(player_x(3), " + position + ", \"\")", ""},
		         {"command_x(tool_build_way).work(player_x(3), coord3d(2, 2, 0), " + position + ", \"road\")",
		             "No suitable ground!"},
		         // No company finds no bridge end, even from a tile where one could start.
		         {"bridge_planner_x.find_end(player_x(3), " + ground +
		                 ", dir.east, bridge_desc_x(\"road_bridge\"), 0).x",
		             "-1"},
		     }) {
			SCOPED_TRACE(call);
			// The previous call removed company 3, so it is founded anew for each case. It must
			// exist right before the call and be gone right after it.
			ASSERT_EQ(scene.world->init_new_player(3, 1), nullptr);
			ASSERT_NE(scene.world->get_player(3), nullptr);
			EXPECT_EQ(scene.scenario->evaluate(call), expected);
			EXPECT_EQ(scene.world->get_player(3), nullptr);
		}
	});
}

TEST(ScriptPlayerTest, ANetworkToolTheWorldKeepsBackDoesNotLeaveTheScriptWaiting)
{
	run_isolated([] {
		load_default_pakset();
		economy_scene_t scene;
		player_t *company = scene.world->get_player(0);
		const std::string name = company->get_name();
		// The locked company and network mode together make the world hold back the rename. The
		// queued call must still end with an answer, false, rather than stay suspended with an
		// empty result.
		company->set_locked(true);
		env_t::networkmode = true;
		ASSERT_TRUE(scene.ai->define("function rename_locked() { return player_x(0).set_name(\"Locked Out\") }"));
		plainstring result;
		const char *err = scene.ai->host->call_function(script_vm_t::QUEUED, "rename_locked", result);
		// The mode is a global, so it is switched off before the checks.
		env_t::networkmode = false;
		EXPECT_EQ(err, nullptr) << err;
		EXPECT_STREQ(result.c_str(), "false");
		EXPECT_EQ(company->get_name(), name);
	});
}

} // namespace
