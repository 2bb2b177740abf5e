/*
 * Checks the script classes for schedules, convoys and lines against the game objects behind them.
 * Each test runs isolated on a scene with one company, two bus stops and a bus that has a
 * schedule. Scripts name convoys and lines by id and get their answers as text, while changes made
 * by a script are verified on the game object afterwards. An id without an object gives an
 * instance that is not valid, and asking it for anything more raises an error. Some tests let a
 * script change or delete an object in the middle of the call that is using it.
 */
#include <gmock/gmock.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "bauer/vehicle_builder.h"
#include "dataobj/schedule.h"
#include "script/economy_fixture.h"
#include "support/pak_support.h"
#include "vehicle/velvehicle.h"
#include "velconvoi.h"
#include "velline.h"
#include "vellinemgmt.h"

using namespace testing;

namespace {

/// Two bus stops of company 0 and a bus whose schedule calls at both.
struct transport_scene_t : economy_scene_t {
	// The argument false leaves the cities out, so the world holds only what the scene adds
	// itself.
	transport_scene_t() : economy_scene_t(false)
	{
		company = world->get_player(0);
		a = bus_stop(5, 5, company, "North");
		b = bus_stop(5, 20, company, "South");
		bus = vehicle_builder_t::get_info("city_bus");
		// The fatal assertions of GoogleTest return from the function and cannot be used in a
		// constructor, hence the non-fatal ones here.
		EXPECT_NE(bus, nullptr);
		cnv = new convoi_t(company);
		// The invalid position keeps the vehicle off the map; the tests need only its data.
		cnv->add_vehikel(new road_vehicle_t(koord3d::invalid, bus, company, nullptr));
		auto *schedule = new truck_schedule_t();
		EXPECT_TRUE(schedule->append(surface(5, 5), 50, 3));
		// The waiting time is an unsigned byte, so -1 is stored as 255. A script reads it back as
		// -1.
		EXPECT_TRUE(schedule->append(surface(5, 20), 0, uint8(-1)));
		cnv->set_schedule(schedule);
	}

	std::string convoy() const { return "convoy_x(" + std::to_string(cnv->self_handle().get_id()) + ")"; }

	player_t *company = nullptr;
	halthandle_t a, b;
	const vehicle_desc_t *bus = nullptr;
	// A plain pointer, which must not be used any more once a test has had the convoy removed.
	convoi_t *cnv = nullptr;
};

TEST(ScriptScheduleTest, SchedulesGoToScriptsAndBackEntryByEntry)
{
	run_isolated([] {
		load_default_pakset();
		transport_scene_t scene;
		const std::string s = scene.convoy() + ".get_schedule()";
		// A stop is looked up for the player passed: player 0 finds "South" at the second entry,
		// player 15 finds none there. A position without a stop gives null, not an error.
		for (const auto &[expression, expected] : std::vector<std::pair<std::string, std::string>>{
		         {s + ".waytype", "1"},
		         {s + ".entries.len()", "2"},
		         {s + ".entries[0].x + \",\" + " + s + ".entries[0].y", "5,5"},
		         {s + ".entries[0].load", "50"},
		         {s + ".entries[0].wait", "3"},
		         {s + ".entries[1].wait", "-1"},
		         {s + ".entries[1].get_halt(player_x(0)).get_name()", "South"},
		         {s + ".entries[1].get_halt(player_x(15)) == null", "true"},
		         {"schedule_entry_x(coord3d(9, 9, 0), 0, 0).get_halt(player_x(0)) == null", "true"},
		     }) {
			EXPECT_EQ(scene.scenario->evaluate(expression), expected) << expression;
		}
		EXPECT_THAT(scene.scenario->evaluate("schedule_x(4, [])"), HasSubstr("Invalid waytype 4"));

		// Back into the game through a line: entries off the ground or off the road are skipped, load and wait cut
		// to 8 bits.
		const linehandle_t line = scene.company->get_line_management().create_line(velline_t::truckline, scene.company);
		// Entries need the exact height of the ground, since a position three levels above it is
		// skipped.
		const std::string z = std::to_string(scene.surface(5, 5)->get_hoehe());
		std::string entries;
		// Of the four entries the first and the last survive: the second hangs in the air and the
		// third has no road.
		for (const std::string &entry : {"x = 5, y = 20, z = " + z + ", load = 300, wait = -1",
		         "x = 5, y = 5, z = " + z + " + 3", "x = 9, y = 9, z = " + z, "x = 5, y = 5, z = " + z}) {
			entries += "{" + entry + "}, ";
		}
		const std::string change = "line_x(" + std::to_string(line.get_id()) +
		    ").change_schedule(player_x(0), schedule_x(1, [" + entries + "]))";
		EXPECT_EQ(scene.scenario->evaluate(change), "true");
		const schedule_t *schedule = line->get_schedule();
		ASSERT_EQ(schedule->get_count(), 2u);
		// The remaining entries keep the order in which the script listed them.
		EXPECT_EQ(schedule->get_entry(0).pos.get_2d(), koord(5, 20));
		// 300 is 256 + 44, so 44 is left in 8 bits.
		EXPECT_EQ(schedule->get_entry(0).minimum_loading, 44);
		EXPECT_EQ(sint8(schedule->get_entry(0).waiting_time_shift), -1);
		EXPECT_EQ(schedule->get_entry(1).pos.get_2d(), koord(5, 5));
		// An entry that names no load gets 0.
		EXPECT_EQ(schedule->get_entry(1).minimum_loading, 0);
		// The same instance twice gives its entries once.
		EXPECT_EQ(scene.scenario->evaluate("(function() { local s = schedule_x(1, [{x = 5, y = 5, z = " + z +
		              "}]); local l = line_x(" + std::to_string(line.get_id()) +
		              "); l.change_schedule(player_x(0), s); return l.change_schedule(player_x(0), s) "
		              "})()"),
		    "true");
		// A second conversion of the same instance starts from an empty schedule; appending to the
		// first result would give two entries.
		EXPECT_EQ(line->get_schedule()->get_count(), 1u);
		// A table that merely has an "entries" slot is not accepted in place of a schedule_x
		// instance.
		EXPECT_THAT(scene.scenario->evaluate(
		                "line_x(" + std::to_string(line.get_id()) + ").change_schedule(player_x(0), {entries = []})"),
		    HasSubstr("Invalid schedule provided"));
	});
}

TEST(ScriptScheduleTest, AScheduleConvertedOrMadeAgainWhileItsEntriesAreReadKeepsOneScheduleOfItsOwn)
{
	run_isolated([] {
		load_default_pakset();
		transport_scene_t scene;
		const linehandle_t line = scene.company->get_line_management().create_line(velline_t::truckline, scene.company);
		const std::string l = "line_x(" + std::to_string(line.get_id()) + ")";
		const std::string z = std::to_string(scene.surface(5, 5)->get_hoehe());
		// Entries whose iteration hands the same schedule to the game again, or constructs it again, on its first step;
		// the methods name the root table's classes, as the class's _get answers every other name.
		for (const char *reentry : {"l.change_schedule(::player_x(0), s)", "s.constructor(1, [])"}) {
			// The class entries_t acts as the entry list. Its _nexti runs the disturbing statement
			// on the first step only, since the counter n stops the nested reading from starting
			// it again without end. It then hands out the indexes 0, 1 and 2, and _get computes y
			// as 20 - 15 * (i % 2), which gives 20, 5 and 20.
			const std::string script = std::string("(function() { class entries_t { s = null; l = null; n = 0; "
			                                       "function _nexti(prev) { if (n++ == 0) { ") +
			    reentry +
			    " } return prev == null ? 0 : prev < 2 ? prev + 1 : null } "
			    "function _get(i) { return {x = 5, y = 20 - 15 * (i % 2), z = " +
			    z + "} } } local s = ::schedule_x(1, []); local e = entries_t(); e.s = s; e.l = " + l +
			    "; s.entries = e; return " + l + ".change_schedule(::player_x(0), s) })()";
			EXPECT_EQ(scene.scenario->evaluate(script), "true") << reentry;
			// Three entries, not six: those of the nested reading must not be added to those of
			// the outer one. Entry 1 is the one with y = 5.
			ASSERT_EQ(line->get_schedule()->get_count(), 3u) << reentry;
			EXPECT_EQ(line->get_schedule()->get_entry(1).pos.get_2d(), koord(5, 5)) << reentry;
		}
		// Made again a hundred times, the instance keeps only its last schedule.
		EXPECT_EQ(scene.scenario->evaluate("(function() { local s = schedule_x(1, []); "
		                                   "for (local i = 0; i < 100; i++) { s.constructor(2, []) } return s.waytype })()"),
		    "2");
#if defined(__SANITIZE_ADDRESS__)
		// Reports schedules that were replaced but not freed, for example by the hundred
		// constructor calls above. This form of the check returns a result and does not end the
		// process.
		EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
	});
}

TEST(ScriptConvoyTest, ConvoysAnswerFromTheGameAndChangeThroughTools)
{
	run_isolated([] {
		load_default_pakset();
		transport_scene_t scene;
		convoi_t *cnv = scene.cnv;
		const std::string c = scene.convoy();
		// The amounts lie at the rounding limits. The answers fit adding 50 and dividing by 100
		// toward zero: -149 becomes -99 / 100 = 0, and 150 becomes 200 / 100 = 2.
		cnv->book(-149, CONVOI_OPERATIONS);
		cnv->book(7, CONVOI_TRANSPORTED_GOODS);
		cnv->book(150, CONVOI_REVENUE);
		// Also serves as the first index behind the list, where a script gets an instance that is
		// not valid and no error.
		const uint16 world_count = uint16(scene.world->convoys().get_count());
		// With hardly any power and a huge weight the speed is 0, and with ample power the limit
		// of 101 comes back unchanged. The row with the largest number in all three places must
		// stay between 0 and 100000, which shows that the calculation does not overflow.
		for (const auto &[expression, expected] : std::vector<std::pair<std::string, std::string>>{
		         {c + ".is_valid()", "true"},
		         {"convoy_x(65535).is_valid()", "false"},
		         {c + ".get_name()", cnv->get_name()},
		         {c + ".get_owner().nr", "0"},
		         {c + ".get_waytype()", "1"},
		         {c + ".get_vehicles()[0].get_name()", "city_bus"},
		         {c + ".get_vehicles().len()", "1"},
		         {c + ".get_cost()[0]", "0"},
		         {c + ".get_revenue()[0]", "2"},
		         {c + ".get_transported_goods()[0]", "7"},
		         {c + ".get_profit().len()", "12"},
		         {c + ".get_line() == null", "true"},
		         {c + ".is_in_depot()", cnv->in_depot() ? "true" : "false"},
		         {c + ".is_withdrawn()", "false"},
		         {c + ".get_speed()", "0"},
		         {c + ".needs_electrification()", "false"},
		         {"world.get_convoy_list().get_count()", std::to_string(world_count)},
		         {"world.get_convoy_list()[0].get_name()", scene.world->convoys()[0]->get_name()},
		         {"world.get_convoy_list()[" + std::to_string(world_count) + "].is_valid()", "false"},
		         {"convoy_x.speed_to_tiles_per_month(0)", "0"},
		         {"convoy_x.calc_max_speed(1, 1000000000, 101)", "0"},
		         {"convoy_x.calc_max_speed(1000000, 1000, 101)", "101"},
		         // Figures no convoy has: no power or weight below 0, no limit beyond 100000 km/h.
		         {"convoy_x.calc_max_speed(-1, 1000, 100)", "0"},
		         {"convoy_x.calc_max_speed(1000000, -1000, 100)", "100"},
		         {"convoy_x.calc_max_speed(0x7fffffff, 1, 1000000000)", "100000"},
		         {"convoy_x.calc_max_speed(0x7fffffff, 1, -1000000000)", "-100000"},
		         {"(function() { local v = convoy_x.calc_max_speed(0x7fffffff, 0x7fffffff, 0x7fffffff); "
		          "return v > 0 && v < 100000 })()",
		             "true"},
		         {"halt_x(" + std::to_string(scene.a.get_id()) + ").get_convoy_list().get_count()",
		             std::to_string(scene.a->get_registered_convoys().get_count())},
		     }) {
			EXPECT_EQ(scene.scenario->evaluate(expression), expected) << expression;
			EXPECT_EQ(scene.ai->evaluate(expression), expected) << "computer player: " << expression;
		}
		// The sum is now -151, and (-151 + 50) / 100 gives -1.
		cnv->book(-2, CONVOI_OPERATIONS);
		EXPECT_EQ(scene.scenario->evaluate(c + ".get_cost()[0]"), "-1");
		// A month of 2^20 ticks: 100 km/h are 1280 internal units, exactly that many tiles.
		EXPECT_EQ(scene.scenario->evaluate("convoy_x.speed_to_tiles_per_month(100)"), "1280");
		// A list that the script constructs itself belongs to nothing in the game and cannot be
		// counted, unlike the one from world.get_convoy_list().
		EXPECT_THAT(scene.scenario->evaluate("convoy_list_x().get_count()"), HasSubstr("Invalid convoy list."));

		EXPECT_EQ(scene.scenario->evaluate(c + ".set_name(\"Express\")"), "true");
		EXPECT_STREQ(cnv->get_name(), "Express");
		// Id 0 names no line, so the call fails before the convoy is changed.
		EXPECT_THAT(scene.scenario->evaluate(c + ".set_line(player_x(0), line_x(0))"),
		    HasSubstr("Invalid line handle provided"));
		// The line gets the convoy's own schedule, so the two match when the script assigns it.
		const linehandle_t line =
		    scene.company->get_line_management().create_line(velline_t::truckline, scene.company, cnv->get_schedule());
		EXPECT_EQ(scene.scenario->evaluate(c + ".set_line(player_x(0), line_x(" + std::to_string(line.get_id()) + "))"),
		    "true");
		EXPECT_EQ(cnv->get_line(), line);
		EXPECT_EQ(scene.scenario->evaluate(c + ".get_line().get_name()"), line->get_name());
		// Withdrawing a convoy that carries nothing removes it; the instance then names no convoy.
		const std::string id = std::to_string(cnv->self_handle().get_id());
		// The expression text and the id were made beforehand, because the convoy cannot be asked
		// for them after this call.
		EXPECT_EQ(scene.scenario->evaluate(c + ".toggle_withdraw(player_x(0))"), "true");
		EXPECT_EQ(scene.scenario->evaluate(c + ".is_valid()"), "false");
		EXPECT_THAT(scene.scenario->evaluate(c + ".get_name()"), HasSubstr("Invalid convoi id " + id));
		EXPECT_THAT(scene.scenario->evaluate(c + ".destroy(player_x(0))"), HasSubstr("Invalid convoi id " + id));
	});
}

TEST(ScriptLineTest, LinesAnswerFromTheGameAndChangeThroughTools)
{
	run_isolated([] {
		load_default_pakset();
		transport_scene_t scene;
		vellinemgmt_t &lines = scene.company->get_line_management();
		// The order of creation matters below: the player's list is expected to give tram, maglev
		// and road, as waytypes 7, 6 and 1.
		const linehandle_t tram = lines.create_line(velline_t::tramline, scene.company);
		const linehandle_t maglev = lines.create_line(velline_t::maglevline, scene.company);
		const linehandle_t bus = lines.create_line(velline_t::truckline, scene.company, scene.cnv->get_schedule());
		// Assigned in the game itself, which makes the line's convoy count 1 and later stands in
		// the way of deleting the line.
		scene.cnv->set_line(bus);
		// Rounded as for convoys: (-151 + 50) / 100 gives -1.
		bus->book(-151, LINE_OPERATIONS);
		const auto at = [](linehandle_t l) { return "line_x(" + std::to_string(l.get_id()) + ")"; };
		for (const auto &[expression, expected] : std::vector<std::pair<std::string, std::string>>{
		         {at(tram) + ".get_waytype()", "7"},
		         {at(maglev) + ".get_waytype()", "6"},
		         {at(bus) + ".get_waytype()", "1"},
		         {at(bus) + ".is_valid()", "true"},
		         {"line_x(0).is_valid()", "false"},
		         {at(bus) + ".get_name()", bus->get_name()},
		         {at(bus) + ".get_owner().nr", "0"},
		         {at(bus) + ".get_convoy_count()[0]", std::to_string(bus->count_convoys())},
		         {at(bus) + ".get_convoy_count()[1]", "0"},
		         {at(bus) + ".get_cost()[0]", "-1"},
		         {at(bus) + ".get_schedule().entries.len()", "2"},
		         {at(bus) + ".get_convoy_list().get_count()", "1"},
		         {at(bus) + ".get_convoy_list()[0].get_name()", scene.cnv->get_name()},
		         {"player_x(0).get_line_list().get_count()", "3"},
		         {"(function() { local s = \"\"; foreach (l in player_x(0).get_line_list()) { s += l.get_waytype() + "
		          "\";\" } "
		          "return s })()",
		             "7;6;1;"},
		         {"player_x(0).get_line_list()[3].is_valid()", "false"},
		         {"line_list_x().get_count()", "0"},
		     }) {
			EXPECT_EQ(scene.scenario->evaluate(expression), expected) << expression;
			EXPECT_EQ(scene.ai->evaluate(expression), expected) << "computer player: " << expression;
		}
		// A line list made by the script itself answers 0 when counted, but iterating over it is
		// an error.
		EXPECT_THAT(scene.scenario->evaluate("(function() { foreach (l in line_list_x()) {} })()"),
		    HasSubstr("Invalid line list."));
		EXPECT_THAT(scene.scenario->evaluate("line_x(0).get_name()"), HasSubstr("Invalid line id 0"));
		// The bus still belongs to this line, so the deletion is refused with an error.
		EXPECT_THAT(scene.scenario->evaluate(at(bus) + ".destroy(player_x(0))"),
		    HasSubstr("Cannot delete lines with associated convoys"));
		EXPECT_EQ(scene.scenario->evaluate(at(tram) + ".set_name(\"Harbour\")"), "true");
		EXPECT_STREQ(tram->get_name(), "Harbour");
		// Kept as a number, because the handle no longer leads to the line once it is deleted.
		const uint16 gone = tram.get_id();
		EXPECT_EQ(scene.scenario->evaluate(at(tram) + ".destroy(player_x(0))"), "true");
		// Only the tram line went; the maglev line and the road line are left.
		EXPECT_EQ(lines.get_line_list().get_count(), 2u);
		EXPECT_EQ(scene.scenario->evaluate("line_x(" + std::to_string(gone) + ").is_valid()"), "false");
	});
}

// The deletion waits for the end of the call, which finds the line as it was.
TEST(ScriptLineTest, AnArgumentThatRemovesTheLineWhileItIsReadDeletesItWhenTheCallHasReturned)
{
	run_isolated([] {
		load_default_pakset();
		transport_scene_t scene;
		// A player argument whose "nr", read through its delegate, deletes the line the method is called on.
		for (const char *call : {"l.destroy(remover)", "l.change_schedule(remover, schedule_x(1, []))"}) {
			// Each round needs a line of its own, as the one before has been deleted.
			const linehandle_t line =
			    scene.company->get_line_management().create_line(velline_t::truckline, scene.company);
			const std::string id = std::to_string(line.get_id());
			// The table remover has no "nr" slot, so reading it as a player calls _get of its
			// delegate, which destroys the line and answers 0 as the player number. The leading
			// colons take names straight from the root table, past that _get. Throwing null tells
			// Squirrel that any other key does not exist.
			const std::string script = "(function() { local l = line_x(" + id +
			    "); local remover = {}.setdelegate({ _get = function(k) { if (k == \"nr\") { ::line_x(" + id +
			    ").destroy(::player_x(0)); return 0 } throw null } }); return " + call + " })()";
			// The outer call still finds its line and succeeds, even when it is itself the one
			// that destroys it.
			EXPECT_EQ(scene.scenario->evaluate(script), "true") << call;
			// The deletion was put off, not dropped: after the call the handle leads nowhere.
			EXPECT_FALSE(line.is_bound()) << call;
		}
	});
}

TEST(ScriptConvoyTest, AComputerPlayerChangesOnlyWhatItsCompanyMayActFor)
{
	run_isolated([] {
		load_default_pakset();
		transport_scene_t scene;
		// The public player is company 1, the owner named in the error messages below.
		player_t *pub = scene.world->get_public_player();
		auto *foreign = new convoi_t(pub);
		foreign->add_vehikel(new road_vehicle_t(koord3d::invalid, scene.bus, pub, nullptr));
		foreign->set_name("Town Bus");
		const linehandle_t line = pub->get_line_management().create_line(velline_t::truckline, pub);
		const std::string c = "convoy_x(" + std::to_string(foreign->self_handle().get_id()) + ")";
		const std::string l = "line_x(" + std::to_string(line.get_id()) + ")";
		// The calls that take a player pass the true owner, and that does not help: what counts is
		// the company the machine acts for. The two renamings take no player and are refused in
		// the same way.
		for (const std::string &change : {c + ".destroy(player_x(1))", c + ".toggle_withdraw(player_x(1))",
		         c + ".set_name(\"Mine\")", c + ".set_line(player_x(1), " + l + ")", l + ".set_name(\"Mine\")",
		         l + ".destroy(player_x(1))", l + ".change_schedule(player_x(1), schedule_x(1, []))"}) {
			EXPECT_THAT(scene.ai->evaluate(change), HasSubstr("Company 0 may not change an object of company 1"))
			    << change;
		}
		// A refused call must have no partial effect, so the convoy, its name and the line are all
		// still there.
		EXPECT_EQ(scene.ai->evaluate(c + ".is_valid()"), "true");
		EXPECT_STREQ(foreign->get_name(), "Town Bus");
		EXPECT_TRUE(line.is_bound());
		// The computer player's own convoy, and the scenario for anybody.
		EXPECT_EQ(scene.ai->evaluate(scene.convoy() + ".set_name(\"Own Bus\")"), "true");
		EXPECT_STREQ(scene.cnv->get_name(), "Own Bus");
		EXPECT_EQ(scene.scenario->evaluate(c + ".set_name(\"Renamed\")"), "true");
		EXPECT_STREQ(foreign->get_name(), "Renamed");
	});
}

} // namespace
