/*
 * Builds a small economy with a steel mill and a coal mine, then checks that the script's factory
 * classes give the figures, positions and errors that follow from the game objects. The tests
 * write statistics or change the map in C++, build script expressions from the factory's
 * coordinates, and compare the returned text with values worked out here. Read-only questions go
 * to the scenario's machine and mostly to the computer player's as well. Other tests remove a
 * factory while a script call is using it, turn the map, and rename a factory. Each test loads the
 * pakset before it creates its scene, inside its own isolated run.
 */
#include <gmock/gmock.h>

#include "descriptor/factory_desc.h"
#include "script/economy_fixture.h"
#include "support/pak_support.h"

using namespace testing;

namespace {

// Returns script text that constructs a factory_x, ready to have a member appended. A factory at
// (10, 20) with offset (1, 0) gives "factory_x(11, 20)". The position is read when the function is
// called, so text made before a map turn keeps the old coordinates.
std::string pos_of(const fabrik_t *fab, koord offset = koord(0, 0))
{
	const koord k = fab->get_pos().get_2d() + offset;
	return "factory_x(" + std::to_string(k.x) + ", " + std::to_string(k.y) + ")";
}

// Writes a list in the same form as the script function below, so both sides compare as plain
// strings. The squares (3, 4) and (5, 6) become "3,4;5,6;" and an empty list becomes an empty
// string. The order of the list counts.
std::string coords_of(const vector_tpl<koord> &list)
{
	std::string text;
	for (const koord k : list) {
		text += std::to_string(k.x) + "," + std::to_string(k.y) + ";";
	}
	return text;
}

// An unnamed function in parentheses: appending "(" + list + ")" calls it at once, without
// defining a global in the machine under test.
const char *coords_script = "(function(a) { local s = \"\"; foreach (c in a) { s += c.x + \",\" + c.y + \";\" } "
                            "return s })";

TEST(ScriptFactoryTest, FactoriesTheirSlotsAndStatisticsAnswerFromTheGame)
{
	run_isolated([] {
		load_default_pakset();
		economy_scene_t scene;
		fabrik_t *mill = scene.mill, *mine = scene.mine;
		// A failed ASSERT leaves only the surrounding lambda. That is enough here, as the whole
		// test body is inside it, and it stops before the pointers are used.
		ASSERT_TRUE(mill && mine);
		ASSERT_GE(mill->get_input().get_count(), 1u);
		ASSERT_GE(mill->get_output().get_count(), 1u);
		const ware_production_t &coal_in = mill->get_input()[0];
		const ware_production_t &steel_out = mill->get_output()[0];
		const uint32 inputs = mill->get_input().get_count();
		const factory_desc_t *desc = mill->get_desc();
		// Statistics the game would not have yet: half a unit in store, a full boost by passengers.
		auto &in_stats = const_cast<ware_production_t &>(coal_in).statistics;
		// The pair brackets a rounding step. The stored 131072 must read as 1 and 131071 as 0, so
		// the script's storage figure is the statistic shifted right by 17 bits, with the
		// remainder dropped.
		in_stats[0][GOODS_STAT_STORAGE] = 1 << 17;
		in_stats[2][GOODS_STAT_STORAGE] = (1 << 17) - 1;
		// The rows below expect this 77 from both get_received() and get_delivered(): on an input
		// slot the two methods answer from the same statistic.
		in_stats[1][GOODS_STAT_RECEIVED] = 77;
		in_stats[4][GOODS_STAT_TRANSIT] = 9;
		const_cast<ware_production_t &>(steel_out).statistics[0][GOODS_STAT_TRANSIT] = 31;
		// The raw figures differ from what scripts see: a boost of 256 has to read as 100, and a
		// power of 3 << 12 = 12288 as 3.
		mill->book_stat(256, FAB_STAT_BOOST_PAX);
		mill->book_stat(3 << 12, FAB_STAT_POWER);
		mill->book_stat(123, FAB_STAT_PRODUCTION);

		vector_tpl<koord> tiles;
		mill->get_tile_list(tiles);
		ASSERT_GT(tiles.get_count(), 1u) << "the steel mill covers several tiles";
		const std::string at = pos_of(mill);
		// A second square of the same mill. It must lead to the same factory, with the same name
		// and tile list, while the instance's own `x` stays as the script gave it.
		const std::string other_tile = pos_of(mill, tiles.back() - mill->get_pos().get_2d());
		const std::string coal = coal_in.type->get_name(), steel = steel_out.type->get_name();
		const sint64 shift = scene.world->get_ticks_per_world_month_shift() - 18;
		const sint64 base = mill->get_base_production();
		// Monthly production follows the length of the month. With a base of 10, a shift of 2
		// gives 40 and a shift of -2 gives 2. The two branches are needed because shifting by a
		// negative count is undefined in C++.
		const sint64 scaled = shift > 0 ? base << shift : base >> -shift;
		const sint64 consumption = desc->get_supplier(0)->consumption, factor = desc->get_product(0)->factor;
		// Slots are numbered with the inputs first, so the first output has the index `inputs`.
		// Base figures are the slot's scaling times `scaled`, shifted right by 8. For the row with
		// the largest integer, the product is taken as unsigned so that it wraps without undefined
		// behaviour: if `scaled` were 2, the product would read as -2 and the shifted result as
		// -1. A slot that names no factory answers 0 for its base production.
		for (const auto &[expression, expected] : std::vector<std::pair<std::string, std::string>>{
		         {"factory_list_x().get_count()", "2"},
		         {"(function() { local n = 0; foreach (f in factory_list_x()) { n++ } return n })()", "2"},
		         {"factory_list_x()[2] == null", "true"},
		         {"factory_list_x()[-1] == null", "true"},
		         {at + ".is_valid()", "true"},
		         {other_tile + ".is_valid()", "true"},
		         {other_tile + ".x", std::to_string(tiles.back().x)},
		         {other_tile + ".get_name()", mill->get_name()},
		         {"factory_x.is_valid.call({x = 1, y = 1})", "false"},
		         {at + ".get_name()", mill->get_name()},
		         {std::string(coords_script) + "(" + at + ".get_tile_list())", coords_of(tiles)},
		         {std::string(coords_script) + "(" + other_tile + ".get_tile_list())", coords_of(tiles)},
		         {std::string(coords_script) + "(" + at + ".get_suppliers())", coords_of(mill->get_suppliers())},
		         {std::string(coords_script) + "(" + pos_of(mine) + ".get_consumers())",
		             coords_of(mine->get_lieferziele())},
		         {"(function() { local n = 0; foreach (k, p in " + at + ".input) { n++ } return n })()",
		             std::to_string(inputs)},
		         {at + ".output[\"" + steel + "\"].index", std::to_string(inputs)},
		         {at + ".input[\"" + coal + "\"].max_storage", std::to_string(coal_in.capacity >> 10)},
		         {at + ".output[\"" + steel + "\"].max_storage", std::to_string(steel_out.capacity >> 10)},
		         {at + ".input[\"" + coal + "\"].scaling", std::to_string(consumption)},
		         {at + ".output[\"" + steel + "\"].scaling", std::to_string(factor)},
		         {at + ".input[\"" + coal + "\"].get_storage()[0]", "1"},
		         {at + ".input[\"" + coal + "\"].get_storage()[2]", "0"},
		         {at + ".input[\"" + coal + "\"].get_received()[1]", "77"},
		         {at + ".input[\"" + coal + "\"].get_delivered()[1]", "77"},
		         {at + ".input[\"" + coal + "\"].get_in_transit()[4]", "9"},
		         {at + ".output[\"" + steel + "\"].get_in_transit()[0]", "31"},
		         {at + ".input[\"" + coal + "\"].get_storage().len()", "12"},
		         {at + ".input[\"" + coal + "\"].get_base_consumption()", std::to_string((consumption * scaled) >> 8)},
		         {at + ".output[\"" + steel + "\"].get_base_production()", std::to_string((factor * scaled) >> 8)},
		         {at + ".output[\"" + steel + "\"].get_base_consumption()", std::to_string((factor * scaled) >> 8)},
		         {at + ".input[\"" + coal + "\"].get_consumption_factor()",
		             std::to_string((consumption * 100 + 128) >> 8)},
		         {at + ".output[\"" + steel + "\"].get_production_factor()", std::to_string((factor * 100 + 128) >> 8)},
		         {at + ".get_boost_pax()[0]", "100"},
		         {at + ".get_power()[0]", "3"},
		         {at + ".get_production()[0]", std::to_string(mill->get_stat(0, FAB_STAT_PRODUCTION))},
		         {at + ".get_mail_arrived().len()", "12"},
		         {at + ".get_halt_list().len()", "0"},
		         {"(function() { local p = factory_production_x(1, 1, \"x\", 0); p.scaling = 256; "
		          "return p.get_base_production() })()",
		             "0"},
		         // The members are the script's: figures at the limits of its integers wrap, as 64-bit arithmetic does.
		         {"(function() { local p = " + at + ".output[\"" + steel + "\"]; p.scaling = 0x7fffffffffffffff; "
		          "return p.get_base_production() })()",
		             std::to_string(sint64(uint64(0x7fffffffffffffff) * uint64(scaled)) >> 8)},
		         {"(function() { local p = " + at + ".output[\"" + steel + "\"]; p.index = -0x7fffffffffffffff - 1; "
		          "try { p.get_production_factor() } catch (e) { return \"refused\" } })()",
		             "refused"},
		     }) {
			EXPECT_EQ(scene.scenario->evaluate(expression), expected) << expression;
			EXPECT_EQ(scene.ai->evaluate(expression), expected) << "computer player: " << expression;
		}
		// The table above looks at the first input only. This loop checks that each further input
		// has its own index and reads its own supplier entry.
		for (uint32 j = 0; j < inputs; j++) {
			const std::string slot = at + ".input[\"" + mill->get_input()[j].type->get_name() + "\"]";
			EXPECT_EQ(scene.scenario->evaluate(slot + ".index"), std::to_string(j)) << slot;
			// Adding 128 before the shift by 8 rounds to the nearest percent. A consumption of 2
			// gives (200 + 128) >> 8 = 1, where plain truncation would give 0.
			EXPECT_EQ(scene.scenario->evaluate(slot + ".get_consumption_factor()"),
			    std::to_string((desc->get_supplier(uint16(j))->consumption * 100 + 128) >> 8))
			    << slot;
		}
		const std::string mill_pos = mill->get_pos().get_str();
		// An index of the wrong kind is reported relative to the list that was asked for. With two
		// inputs, the first output asked as an input is "[2]", while the first input asked as an
		// output is 0 - 2, hence "[-2]".
		for (const auto &[expression, message] : std::vector<std::pair<std::string, std::string>>{
		         {"factory_x(1, 1)", "No factory found at (1,1)"},
		         {"factory_x.get_name.call({x = 1, y = 1})", "no factory at position (1,1)"},
		         {at + ".output[\"" + steel + "\"].get_consumption_factor()",
		             "No input slot [" + std::to_string(inputs) + "] in factory at (" + mill_pos + ")"},
		         {at + ".input[\"" + coal + "\"].get_production_factor()",
		             "No output slot [-" + std::to_string(inputs) + "] in factory at (" + mill_pos + ")"},
		         {"factory_production_x(" + std::to_string(mill->get_pos().x) + ", " +
		                 std::to_string(mill->get_pos().y) + ", \"x\", 99).get_storage()",
		             "No production slot [99] in factory at (" + mill_pos + ")"},
		     }) {
			EXPECT_THAT(scene.scenario->evaluate(expression), AllOf(StartsWith("error: "), HasSubstr(message)))
			    << expression;
		}
	});
}

// The methods run with a `remover_t` as their `this`. It has real `x` and `y` members, but reading
// any other slot member calls `_get`, which removes the mine and returns 0. A factory pointer
// fetched before that read would dangle, so the factory has to be looked up after the members are
// read. Three methods then report an error, and get_base_production() answers 0.
TEST(ScriptFactoryTest, ASlotWhoseMembersRemoveTheFactoryWhileTheyAreReadNamesNoFactory)
{
	run_isolated([] {
		load_default_pakset();
		economy_scene_t scene;
		// A slot without "index" and "scaling", whose class's _get removes the coal mine it names when they are read.
		for (const auto &[call, expected] : std::vector<std::pair<std::string, std::string>>{
		         {"factory_production_x.get_storage.call(remover)", "no factory at position"},
		         {"factory_production_x.get_consumption_factor.call(remover)", "no factory at position"},
		         {"factory_production_x.get_production_factor.call(remover)", "no factory at position"},
		         {"factory_production_x.get_base_production.call(remover)", "0"},
		     }) {
			// A new mine is needed in every round, because the call under test removes the one
			// from the round before.
			koord3d mill_pos = scene.mill->get_pos();
			const fabrik_t *mine = factory_builder_t::build_factory(&mill_pos, factory_builder_t::get_desc("coal_mine"),
			    -1, 0, scene.surface(24, 30)->get_pos(), scene.world->get_public_player());
			ASSERT_NE(mine, nullptr);
			const koord3d pos = mine->get_pos();
			const std::string at = std::to_string(pos.x) + ", " + std::to_string(pos.y);
			// The `::` prefix sends the lookups inside `_get` to the root table. A plain
			// `command_x` would first be searched on the instance, which lacks it, and would so
			// enter `_get` again.
			const std::string script = "(function() { class remover_t { x = " + std::to_string(pos.x) +
			    "; y = " + std::to_string(pos.y) + "; function _get(k) { ::command_x(tool_remover)"
			    ".work(::player_x(1), ::coord3d(" + at + ", " + std::to_string(pos.z) +
			    "), \"\"); return 0 } } local remover = remover_t(); return " + call + " })()";
			EXPECT_THAT(scene.scenario->evaluate(script), HasSubstr(expected)) << call;
			// Shows that the removal really took place during the call; without it, an answer of
			// "0" could come from a factory that still stands.
			EXPECT_EQ(fabrik_t::get_fab(pos.get_2d()), nullptr) << call;
		}
	});
}

TEST(ScriptFactoryTest, AFactoryRemovedWhileItsSlotsAreMadeLeavesTheSlotsAsTheyWere)
{
	run_isolated([] {
		load_default_pakset();
		economy_scene_t scene;
		// The position and the input count are copied now, since the mill no longer exists once
		// the script has run.
		const koord3d pos = scene.mill->get_pos();
		const uint32 inputs = scene.mill->get_input().get_count();
		const std::string at = std::to_string(pos.x) + ", " + std::to_string(pos.y);
		// The script's own slot class, whose constructor removes the steel mill.
		const std::string script = "(function() { ::factory_production_x <- class { x = 0; y = 0; index = 0; "
		                           "max_storage = 0; scaling = 0; constructor(px, py, name, i) { index = i; "
		                           "::command_x(tool_remover).work(::player_x(1), ::coord3d(" +
		    at + ", " + std::to_string(pos.z) +
		    "), \"\") } }; local f = factory_x(" + at +
		    "); local n = 0; foreach (k, v in f.input) { n++ } foreach (k, v in f.output) { n += v.index } return n })()";
		// The first loop adds 1 for each input and the second adds the index of each output. With
		// two inputs and one output at index 2 the sum is 2 + 2 = 4. The total is reached only if
		// all slots are still made, with their numbering unchanged, after the first constructor
		// has removed the mill.
		EXPECT_EQ(scene.scenario->evaluate(script), std::to_string(inputs + inputs));
		EXPECT_EQ(fabrik_t::get_fab(pos.get_2d()), nullptr);
	});
}

TEST(ScriptFactoryTest, TheStopsOfAFactoryAreThoseOfItsOriginSquare)
{
	run_isolated([] {
		load_default_pakset();
		economy_scene_t scene;
		const koord origin = scene.mine->get_pos().get_2d();
		// The stop goes on the square just west of the mine's origin, near enough to serve the
		// origin square.
		const halthandle_t halt = scene.bus_stop(origin.x - 1, origin.y, scene.world->get_player(0), "Mine Stop");
		// Checks on the game's side first that the stop reaches the origin square, so a failure
		// below points to the script method and not to the scene.
		ASSERT_TRUE(
		    scene.world->access(origin)->is_connected(halt) || scene.world->access(origin)->get_halt_list_count() > 0);
		EXPECT_EQ(scene.scenario->evaluate(pos_of(scene.mine) + ".get_halt_list()[0].get_name()"), "Mine Stop");
	});
}

TEST(ScriptFactoryTest, ScriptCoordinatesNameTheSameFactoryAfterTheMapTurns)
{
	run_isolated([] {
		load_default_pakset();
		economy_scene_t scene;
		// This text and the city's are made once, before any turn, and reused unchanged. The
		// script must go on finding the same objects by them, although their positions on the map
		// change with every rotation.
		const std::string at = pos_of(scene.mill);
		const std::string name = scene.mill->get_name();
		const std::string city = scene.world->get_cities()[0]->get_name();
		const koord city_pos = scene.world->get_cities()[0]->get_pos();
		const std::string city_at = "city_x(" + std::to_string(city_pos.x) + ", " + std::to_string(city_pos.y) + ")";
		// Four quarter turns cover each orientation and end where the map began, so a conversion
		// that is wrong for just one of them is caught.
		for (int turns = 1; turns <= 4; turns++) {
			scene.world->rotate90();
			EXPECT_EQ(scene.scenario->evaluate(at + ".get_name()"), name) << turns;
			EXPECT_EQ(scene.scenario->evaluate("factory_list_x()[0].get_name()"),
			    scene.world->get_fab_list().front()->get_name())
			    << "a factory handed out is found again at its script position";
			EXPECT_EQ(scene.scenario->evaluate(city_at + ".get_name()"), city) << turns;
			EXPECT_EQ(scene.scenario->evaluate(city_at + ".get_pos().x + \",\" + " + city_at + ".get_pos().y"),
			    std::to_string(city_pos.x) + "," + std::to_string(city_pos.y))
			    << turns;
		}
	});
}

TEST(ScriptFactoryTest, OnlyTheScenarioRenamesAFactory)
{
	run_isolated([] {
		load_default_pakset();
		economy_scene_t scene;
		const std::string old_name = scene.mill->get_name();
		// The computer player's call also returns "true", so the return value does not tell
		// whether the name changed. Only the mill's own name does, and it is compared before the
		// scenario renames it.
		EXPECT_EQ(scene.ai->evaluate(pos_of(scene.mill) + ".set_name(\"Mine now\")"), "true");
		EXPECT_EQ(scene.mill->get_name(), old_name);
		EXPECT_EQ(scene.scenario->evaluate(pos_of(scene.mill) + ".set_name(\"Big Mill\")"), "true");
		EXPECT_STREQ(scene.mill->get_name(), "Big Mill");
		EXPECT_EQ(scene.scenario->evaluate(pos_of(scene.mill) + ".get_name()"), "Big Mill");
	});
}

} // namespace
