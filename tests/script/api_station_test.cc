/*
 * Evaluates script expressions about stations in a small live world and compares the resulting
 * text with constants or with the C++ objects. A test sets up stops, cargo, a bridge or a depot
 * through the game's own classes, then hands an expression to the scenario's script host, in
 * places also to the computer player's. Stations pass between the two sides as the text that
 * halt_of builds from a handle's id. The later tests cover stations that are gone and objects that
 * disappear while a call on them is still running. Each test builds its own scene, so none depends
 * on what another left behind.
 */
#include <gmock/gmock.h>

#include <functional>
#include <string>

#include "bauer/brueckenbauer.h"
#include "bauer/goods_manager.h"
#include "script/economy_fixture.h"
#include "support/pak_support.h"
#include "veldepot.h"
#include "velware.h"

using namespace testing;

namespace {

// Gives the script expression for a station, for example "halt_x(4)" for id 4. The id is copied
// into the text, so the expression keeps naming that number after the station is destroyed.
std::string halt_of(halthandle_t halt)
{
	return "halt_x(" + std::to_string(halt.get_id()) + ")";
}

TEST(ScriptStationTest, StationsAnswerFromTheGame)
{
	run_isolated([] {
		load_default_pakset();
		economy_scene_t scene;
		player_t *company = scene.world->get_player(0), *pub = scene.world->get_public_player();
		const koord origin = scene.mine->get_pos().get_2d();
		// One tile west of the mine, so that the mine lies in the stop's catchment; the factory
		// checks after the table depend on it.
		const halthandle_t a = scene.bus_stop(origin.x - 1, origin.y, company, "Pit Road");
		// The second stop belongs to the public player, which is why its owner number is expected
		// as 1 and that of the first as 0.
		const halthandle_t b = scene.bus_stop(5, 20, pub, "Market");
		// The two statistics get different amounts, 5 and 7, so a getter that read the other one's
		// column would show up.
		a->book(5, haltestelle_t::HALT_STAT_HAPPY);
		a->book(7, haltestelle_t::HALT_STAT_WALKED);
		const goods_desc_t *pax = goods_manager_t::passengers;
		const koord target(20, 20);
		// Two packets for the same square by different next stops, and one more by the second stop.
		for (const auto &[amount, via] : std::vector<std::pair<uint32, halthandle_t>>{{11, b}, {13, a}, {17, b}}) {
			ware_t w(pax);
			w.set_amount(amount);
			// The final stop and the square are the same in all three packets and only the next
			// stop differs. By next stop, b collects 11 + 17 = 28 and a has 13. The query by
			// destination square is expected to answer 11, the first packet's amount, not the
			// total of 41.
			w.ziel = b;
			w.zwischenziel = via;
			w.zielpos = target;
			a->add_ware_to_halt(w);
		}
		const std::string at = halt_of(a);
		// Expected values are literals where the scene fixes them and are read from the game where
		// the pakset or the map decides, as with capacities. They are all worked out before the
		// first expression runs. The goods are paired with their C++ indices: passengers with 0
		// and Coal with 2. List positions outside the range, here 2 and -1, must give null rather
		// than an error, and id 65535 stands for a station that does not exist.
		for (const auto &[expression, expected] :
		    std::vector<std::pair<std::string, std::string>>{
		        {"(function() { local s = \"\"; foreach (i, h in halt_list_x()) { s += i + \":\" + h.get_name() + "
		         "\";\" } "
		         "return s })()",
		            "0:Pit Road;1:Market;"},
		        {"halt_list_x()[2] == null", "true"},
		        {"halt_list_x()[-1] == null", "true"},
		        {at + ".is_valid()", "true"},
		        {"halt_x(65535).is_valid()", "false"},
		        {at + ".get_name()", "Pit Road"},
		        {at + ".get_owner().nr", "0"},
		        {halt_of(b) + ".get_owner().nr", "1"},
		        {at + ".get_happy()[0]", "5"},
		        {at + ".get_walked()[0]", "7"},
		        {at + ".get_arrived().len()", "12"},
		        {at + ".get_waiting()[0]", std::to_string(a->get_finance_history(0, haltestelle_t::HALT_STAT_WAITING))},
		        {at + ".get_capacity(good_desc_x.passenger)", std::to_string(a->get_capacity(0))},
		        {at + ".get_capacity(good_desc_x(\"Coal\"))", std::to_string(a->get_capacity(2))},
		        {at + ".accepts_good(good_desc_x.passenger)", a->is_enabled(uint8(0)) ? "true" : "false"},
		        {at + ".accepts_good(good_desc_x(\"Coal\"))", a->is_enabled(uint8(2)) ? "true" : "false"},
		        {at + ".get_freight_to_dest(good_desc_x.passenger, coord(20, 20))", "11"},
		        {at + ".get_freight_to_dest(good_desc_x.passenger, coord(20, 21))", "0"},
		        {at + ".get_freight_to_halt(good_desc_x.passenger, " + halt_of(b) + ")", "28"},
		        {at + ".get_freight_to_halt(good_desc_x.passenger, " + at + ")", "13"},
		        {at + ".get_freight_to_halt(good_desc_x.mail, " + halt_of(b) + ")", "0"},
		        {at + ".is_connected(" + halt_of(b) + ", good_desc_x.passenger)",
		            std::to_string(a->is_connected(b, 0))},
		        {at + ".is_connected(halt_x(65535), good_desc_x.passenger)", "0"},
		        {at + ".get_tile_list()[0].x + \",\" + " + at + ".get_tile_list()[0].y",
		            std::to_string(origin.x - 1) + "," + std::to_string(origin.y)},
		        {at + ".get_factory_list().len()", std::to_string(a->get_fab_list().get_count())},
		        {"(" + at + " <=> " + halt_of(b) + ") < 0", a.get_id() < b.get_id() ? "true" : "false"},
		        {"halt_x(3) <=> halt_x(3)", "0"},
		        {at + ".get_convoy_list().halt_id", std::to_string(a.get_id())},
		        {at + ".get_line_list().halt_id", std::to_string(a.get_id())},
		    }) {
			// Both hosts answer the same table, the computer player after the scenario. An
			// expression added here must therefore leave the world as it was, or the second answer
			// would differ.
			EXPECT_EQ(scene.scenario->evaluate(expression), expected) << expression;
			EXPECT_EQ(scene.ai->evaluate(expression), expected) << "computer player: " << expression;
		}
		// The table compares the length of the factory list with the game's count, which would
		// also hold for 0 and 0. This makes sure that there is an entry, which the next line then
		// reads.
		EXPECT_GT(a->get_fab_list().get_count(), 0u) << "the stop beside the mine serves it";
		EXPECT_EQ(scene.scenario->evaluate(at + ".get_factory_list()[0].x"), std::to_string(origin.x));
	});
}

TEST(ScriptStationTest, AStationThatIsGoneGivesErrorsAndARenameOnlyForLiveOnes)
{
	run_isolated([] {
		load_default_pakset();
		economy_scene_t scene;
		const halthandle_t a = scene.bus_stop(5, 5, scene.world->get_player(0), "First");
		const halthandle_t b = scene.bus_stop(5, 20, scene.world->get_public_player(), "Second");
		// Saved while the station exists, because the messages expected after its destruction have
		// to name this number.
		const uint16 gone = a.get_id();
		const std::string dead = "halt_x(" + std::to_string(gone) + ")";
		// The computer player acts as company 0, so it is refused for the public player's stop and
		// allowed for its own. The scenario may rename the public stop. Each answer is checked
		// against the C++ name as well, since a returned text alone would not show whether the
		// name changed.
		EXPECT_THAT(scene.ai->evaluate(halt_of(b) + ".set_name(\"Taken\")"),
		    HasSubstr("Company 0 may not change an object of company 1"));
		EXPECT_STREQ(b->get_name(), "Second");
		EXPECT_EQ(scene.ai->evaluate(halt_of(a) + ".set_name(\"Own Stop\")"), "true");
		EXPECT_STREQ(a->get_name(), "Own Stop");
		EXPECT_EQ(scene.scenario->evaluate(halt_of(b) + ".set_name(\"Market Square\")"), "true");
		EXPECT_STREQ(b->get_name(), "Market Square");
		// From here on only the second stop is alive, so iterating over all stations counts 1.
		haltestelle_t::destroy(a);
		// These operations need no live station: validity is simply false, and two objects with
		// the same dead id still compare as equal.
		for (const auto &[expression, expected] : std::vector<std::pair<std::string, std::string>>{
		         {dead + ".is_valid()", "false"},
		         {"(function() { local n = 0; foreach (h in halt_list_x()) { n++ } return n })()", "1"},
		         {dead + " <=> " + dead, "0"},
		     }) {
			EXPECT_EQ(scene.scenario->evaluate(expression), expected) << expression;
		}
		// Methods that need the station raise an error instead. The message names the id that was
		// asked for, except that 65535 is reported as id 0. Renaming fails with texts of its own,
		// one for a dead station and another for a null name.
		for (const auto &[expression, message] : std::vector<std::pair<std::string, std::string>>{
		         {dead + ".get_name()", "Invalid halt id " + std::to_string(gone)},
		         {"halt_x(65535).get_owner()", "Invalid halt id 0"},
		         {dead + ".get_convoy_list()", "Invalid halt id " + std::to_string(gone)},
		         {dead + ".set_name(\"Ghost\")", "Invalid halt provided"},
		         {halt_of(b) + ".set_name(null)", "Called null tool"},
		     }) {
			EXPECT_THAT(scene.scenario->evaluate(expression), AllOf(StartsWith("error: "), HasSubstr(message)))
			    << expression;
		}
		// The null name was refused before anything was written, so the earlier name is still
		// there.
		EXPECT_STREQ(b->get_name(), "Market Square");
	});
}

TEST(ScriptStationTest, AFactoryRemovedWhileTheStationsFactoriesAreMadeIsListedAsNone)
{
	run_isolated([] {
		load_default_pakset();
		economy_scene_t scene;
		// A stop between the coal mine and the steel mill that serves both, four tiles apart.
		scene.world->get_settings().station_coverage = 3;
		halthandle_t stop;
		// Tries the tiles between the two factories until one stop reaches both; once stop is
		// bound, both loop conditions end the search. Stops that reach fewer stay on the map, but
		// only the bound one is used later.
		for (sint16 x = 25; x < 30 && !stop.is_bound(); x++) {
			for (sint16 y = 28; y < 34 && !stop.is_bound(); y++) {
				if (scene.surface(x, y)->suche_obj(obj_t::gebaeude)) {
					continue;
				}
				const halthandle_t halt = scene.bus_stop(x, y, scene.world->get_player(0), "Between");
				// Links the stop to the factories around it again, so that the count below
				// reflects the coverage set above.
				halt->verbinde_fabriken();
				if (halt->get_fab_list().get_count() >= 2) {
					stop = halt;
				}
			}
		}
		ASSERT_TRUE(stop.is_bound());
		// The second entry matters because the constructor of the first one runs before the list
		// gets to it. That leaves time to remove the factory while the list is half made.
		const fabrik_t *second = stop->get_fab_list().at(1);
		// Copied by value before the script runs: the script destroys the factory, and the pointer
		// must not be used after that.
		const koord3d pos = second->get_pos();
		// The script's own factory class, whose constructor removes the second factory.
		const std::string script = "(function() { ::factory_x <- class { x = 0; y = 0; constructor(px, py) { x = px; "
		                           "y = py; ::command_x(tool_remover).work(::player_x(1), ::coord3d(" +
		    std::to_string(pos.x) + ", " + std::to_string(pos.y) + ", " + std::to_string(pos.z) +
		    "), \"\") } }; local list = " + halt_of(stop) +
		    ".get_factory_list(); return list.len() + \" \" + (list[1] == null) })()";
		// The length stays 2 because the slot of the removed factory is kept and filled with null,
		// so the list is not shortened.
		EXPECT_EQ(scene.scenario->evaluate(script), "2 true");
		EXPECT_EQ(fabrik_t::get_fab(pos.get_2d()), nullptr);
	});
}

TEST(ScriptStationTest, AnEntryRemovedWhileItsListIsMadeIsListedAsNone)
{
	run_isolated([] {
		load_default_pakset();
		economy_scene_t scene;
		player_t *company = scene.world->get_player(0);
		// The text ends up inside a script constructor, where "this" is the new entry. The leading
		// "::" makes the lookup start at the root table.
		const auto coord3d_of = [](koord3d pos) {
			return "::coord3d(" + std::to_string(pos.x) + ", " + std::to_string(pos.y) + ", " + std::to_string(pos.z) +
			    ")";
		};
		// A road bridge from (5, 42) to (8, 42) and a stop of two tiles: the road at (4, 42), then the bridge end.
		const koord3d start = scene.surface(5, 42)->get_pos(), end = scene.surface(8, 42)->get_pos();
		bridge_builder_t::build_bridge(company, start, end, koord(1, 0), 1, bridge_builder_t::get_desc("road_bridge"),
		    way_builder_t::get_desc("road"), 1, 0);
		// Without the bridge the removal below would take no station tile away and the case would
		// prove nothing.
		ASSERT_TRUE(scene.surface(5, 42)->ist_bruecke());
		const halthandle_t stop = scene.bus_stop(4, 42, company, "Bridgehead");
		grund_t *bridge_end = scene.surface(5, 42);
		// The stop building is put on the bridge end by hand and the tile is then joined to the
		// existing station, which gives it the second tile that can vanish later.
		bridge_end->obj_add(new gebaeude_t(start, company, hausbauer_t::get_desc("bus_stop")->get_tile(0, 0, 0)));
		ASSERT_TRUE(stop->add_grund(bridge_end));
		ASSERT_EQ(stop->get_tiles().get_count(), 2u);
		// A depot at (12, 42) with two empty convoys.
		grund_t *depot_ground = scene.surface(12, 42);
		weg_t *road = weg_t::alloc(road_wt);
		road->set_desc(way_builder_t::get_desc("road"));
		// The road is laid before the depot is placed on the tile. Both objects are handed to the
		// ground, and nothing in this test deletes them.
		depot_ground->neuen_weg_bauen(road, ribi_t::east, company);
		auto *depot = new strassendepot_t(
		    depot_ground->get_pos(), company, hausbauer_t::get_desc("road_depot")->get_tile(0, 0, 0));
		depot_ground->obj_add(depot);
		depot->add_convoi(true);
		depot->add_convoi(true);
		ASSERT_EQ(depot->get_convoy_list().get_count(), 2u);
		// The script's own class of the entries, whose constructor removes the bridge or the depot that the entries
		// after the first are on; a tile gone with the bridge is null.
		const struct {
			// The name shown in the trace, the script class to replace, and the start of its
			// replacement. The slots text stops inside the constructor's body, so that the removal
			// call and the closing braces can be appended to it.
			const char *list, *entry_class, *slots;
			// The expression that makes the list, and the position at which the remover is
			// applied.
			std::string call, removal;
			// Tells from the C++ side whether the object was really removed; it is called only
			// after the script has run.
			std::function<bool()> gone;
			const char *expected;
		} cases[] = {
		    {"halt_x.get_tile_list", "tile_x",
		        "x = 0; y = 0; z = 0; constructor(px, py, pz) { x = px; y = py; z = pz; ",
		        halt_of(stop) + ".get_tile_list()", coord3d_of(end),
		        [&] { return !scene.surface(5, 42)->ist_bruecke() && !scene.surface(8, 42)->ist_bruecke(); }, "2 true"},
		    {"depot_x.get_convoy_list", "convoy_x", "id = 0; constructor(i) { id = i; ",
		        "depot_x(12, 42, " + std::to_string(depot_ground->get_hoehe()) + ").get_convoy_list()",
		        coord3d_of(depot_ground->get_pos()), [&] { return scene.surface(12, 42)->get_depot() == nullptr; },
		        // The empty convoys outlive their depot: the second is still handed over.
		        "2 false"},
		};
		for (const auto &[list, entry_class, slots, call, removal, gone, expected] : cases) {
			SCOPED_TRACE(list);
			// Swaps the entry class in the root table, makes the list, and puts the saved class
			// back before returning, so the replacement does not stay in the host. The constructor
			// runs the remover for each entry it makes. From the second entry on there is nothing
			// left to remove, and the result of that work call is ignored.
			const std::string script = std::string("(function() { local own = ::") + entry_class +
			    "; ::" + entry_class + " <- class { " + slots + "::command_x(tool_remover).work(::player_x(0), " +
			    removal + ", \"\") } }; local list = " + call + "; ::" + entry_class +
			    " <- own; return list.len() + \" \" + (list[1] == null) })()";
			EXPECT_EQ(scene.scenario->evaluate(script), expected);
			// The text alone is not enough: "2 false" would also come out if the depot had never
			// been removed.
			EXPECT_TRUE(gone());
		}
	});
}

TEST(ScriptStationTest, AnArgumentThatRemovesTheStationWhileItIsReadRemovesItWhenTheCallHasReturned)
{
	run_isolated([] {
		load_default_pakset();
		economy_scene_t scene;
		// The remover needs a full 3D position, so the height of the tile goes into the script
		// text.
		const std::string z = std::to_string(scene.surface(5, 5)->get_hoehe());
		// The other station's "id", read through its delegate, removes the stop the method is called on: the call
		// reads the stop as it was, and the stop goes once the call has returned.
		for (const char *call : {"s.is_connected(remover, good_desc_x.passenger)",
		         "s.get_freight_to_halt(good_desc_x.passenger, remover)"}) {
			// Built anew on every pass, because the script of the pass before has removed the stop
			// from this tile.
			const halthandle_t a = scene.bus_stop(5, 5, scene.world->get_player(0), "First");
			const std::string id = std::to_string(a.get_id());
			// The table "remover" is empty, so reading its id falls through to the delegate's
			// _get, which runs the tool and answers 0. For other keys it throws null, which in
			// Squirrel means that the key was not found.
			const std::string script = "(function() { local s = halt_x(" + id +
			    "); local remover = {}.setdelegate({ _get = function(k) { if (k == \"id\") { "
			    "::command_x(tool_remover).work(::player_x(0), ::coord3d(5, 5, " +
			    z + "), \"\"); return 0 } throw null } }); return " + call + " })()";
			// The argument resolves to id 0, which names no station, so both calls answer 0: not
			// connected, and no freight that way.
			EXPECT_EQ(scene.scenario->evaluate(script), "0") << call;
			// Shows that the removal was only put off until the call was over, not dropped.
			EXPECT_FALSE(a.is_bound()) << call;
		}
	});
}

} // namespace
