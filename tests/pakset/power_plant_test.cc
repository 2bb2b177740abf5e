// The default pak set's power plant in a game: built with the player's tools, it feeds a coal mine over a power line
// while it burns coal, and the mine works faster and the company earns for the power until the line is cut; new maps
// place it in their chains, and a game saved while it was an ordinary power station loads with the plant.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include "bauer/fabrikbauer.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "descriptor/factory_desc.h"
#include "gui/velwin.h"
#include "obj/gebaeude.h"
#include "obj/transformer.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "support/flat_world.h"
#include "support/generated_world.h"
#include "support/command_support.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "utils/velstring.h"
#include "velfab.h"
#include "veltool_factory_place.h"
#include "veltool_remover.h"
#include "veltool_transformer.h"
#include "veltool_way.h"
#include "velworld.h"

namespace {

constexpr const char *PLANT = "Coal Power Plant";

/// The shipped pak set with its texts and its names of renamed objects, as the game loads them at start.
void load_shipped_game()
{
	load_default_game_once();
	tstrncpy(env_t::program_dir, VELU_PROGRAM_DIR, sizeof(env_t::program_dir));
	const scoped_chdir_t in_program_folder(VELU_PROGRAM_DIR);
	ASSERT_TRUE(translator::load("velpak64/"));
}

class PowerPlant : public ::testing::Test {
protected:
	~PowerPlant() override
	{
		destroy_all_win(true);
		world.reset();
	}

	void make_world(uint8 just_in_time)
	{
		load_default_game_once();
		settings_t sets = env_t::default_settings;
		sets.size_x = 48;
		sets.size_y = 20;
		sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
		sets.use_timeline = 0;
		sets.just_in_time = just_in_time;
		setvelrand(9, 0);
		world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		intr_disable();
		me = world->get_player(0);
	}

	grund_t *ground(koord k) const { return world->lookup_kartenboden(k); }

	/// Clicks with a fresh tool of the kind and parameter as the player does; the refusal, or empty.
	template <class T>
	std::string use(const char *param, std::initializer_list<koord> clicks)
	{
		return click_tool<T>(*world, me, param, clicks);
	}

	/// The company's power revenue over the months it keeps.
	sint64 power_revenue() const
	{
		sint64 sum = 0;
		for (int month = 0; month < finance_t::MAX_PLAYER_HISTORY_MONTHS; month++) {
			sum += me->get_finance()->get_history_veh_month(TT_POWERLINE, month, ATV_REVENUE_GOOD);
		}
		return sum;
	}

	struct period_t {
		sint64 mined = 0;  ///< coal the mine made, in its units
		sint64 revenue = 0; ///< what the power earned
		sint32 boost = 0;  ///< the mine's electric boost at the end
		uint32 satisfaction = 0;
		sint64 plant_power = 0;
	};

	/// Half a month of the world's own step, a train taking the mine's coal away as it is made.
	period_t run(fabrik_t *mine, fabrik_t *plant)
	{
		period_t p;
		const sint64 revenue_before = power_revenue();
		const uint32 frames = world->get_ticks_per_world_month() / 64 / 2;
		for (uint32 f = 0; f < frames; f++) {
			world->sync_step(64, true, false);
			world->step();
			p.mined += mine->get_output()[0].stock;
			mine->get_output()[0].stock = 0;
			mine->rebuild_inactive_cache();
		}
		p.revenue = power_revenue() - revenue_before;
		p.boost = mine->get_prodfactor_electric();
		p.satisfaction = mine->get_power_satisfaction();
		p.plant_power = plant->get_power();
		return p;
	}

	/// The plant and a coal mine, each with its transformer west of it, joined by a power line round their north;
	/// the row of the line's middle part.
	sint16 build_plant_and_mine(fabrik_t *&plant, fabrik_t *&mine, koord &supply, koord &demand);

	/// The plant's whole service, built, fed and cut, in the classic and the just-in-time economy.
	void feed_a_mine();

	std::unique_ptr<karte_t> world;
	player_t *me = nullptr;
};

TEST_F(PowerPlant, ItFeedsAFactoryOverAPowerLineWhileItBurnsCoalUntilTheLineIsCut)
{
	run_isolated([this] { feed_a_mine(); });
}

sint16 PowerPlant::build_plant_and_mine(fabrik_t *&plant, fabrik_t *&mine, koord &supply, koord &demand)
{
	const factory_desc_t *desc = factory_builder_t::get_desc(PLANT);
	EXPECT_NE(desc, nullptr);
	EXPECT_TRUE(desc && desc->is_electricity_producer());
	EXPECT_EQ(use<tool_build_factory_t>("0040,Coal Power Plant", {koord(8, 8)}), "");
	EXPECT_EQ(use<tool_build_factory_t>("0048,coal_mine", {koord(36, 8)}), "");
	plant = fabrik_t::get_fab(koord(8, 8));
	mine = fabrik_t::get_fab(koord(36, 8));
	if (!plant || !mine) {
		ADD_FAILURE() << "no plant or mine";
		return 0;
	}
	supply = plant->get_pos().get_2d() + koord(-1, 0);
	demand = mine->get_pos().get_2d() + koord(-1, 0);
	EXPECT_EQ(use<tool_transformer_t>(nullptr, {supply}), "");
	EXPECT_EQ(use<tool_transformer_t>(nullptr, {demand}), "");
	EXPECT_NE(ground(supply)->suche_obj(obj_t::pumpe), nullptr) << "the plant feeds the net";
	EXPECT_NE(ground(demand)->suche_obj(obj_t::senke), nullptr) << "the mine draws from it";
	const sint16 row = sint16(supply.y - 2);
	const koord bends[] = {supply, koord(supply.x, row), koord(demand.x, row), demand};
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(use<tool_build_way_t>("powerline", {bends[i], bends[i + 1]}), "");
	}
	return row;
}

void PowerPlant::feed_a_mine()
{
	for (const uint8 just_in_time : {1, 2}) {
		SCOPED_TRACE("just_in_time " + std::to_string(just_in_time));
		make_world(just_in_time);
		fabrik_t *plant = nullptr, *mine = nullptr;
		koord supply, demand;
		const sint16 row = build_plant_and_mine(plant, mine, supply, demand);
		ASSERT_FALSE(HasFailure());
		EXPECT_EQ(use<tool_transformer_t>(nullptr, {supply + koord(0, 1)}), " at 7,9: Only one transformer per factory!");
		const auto *pump = static_cast<const pumpe_t *>(ground(supply)->suche_obj(obj_t::pumpe));
		const auto *sink = static_cast<const senke_t *>(ground(demand)->suche_obj(obj_t::senke));
		ASSERT_EQ(pump->get_net(), sink->get_net());

		// Without coal the plant makes no power. (The first half month takes the mine's first stock away.)
		run(mine, plant);
		const period_t idle = run(mine, plant);
		EXPECT_EQ(idle.boost, 0);
		EXPECT_EQ(idle.satisfaction, 0u);
		EXPECT_EQ(idle.revenue, 0);
		EXPECT_GT(idle.mined, 0);

		// A train's load of coal: while it burns, the whole demand is met, the mine works twice as fast and the
		// power it draws is paid for.
		const goods_desc_t *coal = plant->get_input()[0].type;
		ASSERT_GT(plant->liefere_an(coal, 300), 0);
		run(mine, plant);
		const period_t powered = run(mine, plant);
		EXPECT_EQ(powered.boost, mine->get_desc()->get_electric_boost());
		EXPECT_EQ(powered.satisfaction, 65536u);
		EXPECT_GT(powered.plant_power, 0) << "power delivered to the net";
		EXPECT_GT(powered.revenue, 0);
		EXPECT_EQ(powered.mined, 2 * idle.mined) << "the boost of the whole demand met doubles the work";
		EXPECT_GT(plant->get_input()[0].stock, 0) << "coal left to burn";

		// Cut the line: the boost, the demand met and the revenue go back to nothing.
		ASSERT_EQ(use<tool_remover_t>(nullptr, {koord(20, row)}), "");
		ASSERT_EQ(ground(koord(20, row))->get_objlist().get_leitung(), nullptr);
		EXPECT_NE(pump->get_net(), sink->get_net());
		run(mine, plant);
		const period_t cut = run(mine, plant);
		EXPECT_EQ(cut.boost, 0);
		EXPECT_EQ(cut.satisfaction, 0u);
		EXPECT_EQ(cut.revenue, 0);
		EXPECT_EQ(cut.mined, idle.mined);
		std::fprintf(stderr, "coal mined in half a month: %lld idle, %lld powered, %lld cut; revenue %lld\n",
		    (long long)idle.mined, (long long)powered.mined, (long long)cut.mined, (long long)powered.revenue);
		world.reset();
	}
}

TEST_F(PowerPlant, RemovingThePlantTakesItsTransformerAndWithItThePowerAway)
{
	run_isolated([this] {
		make_world(1);
		fabrik_t *plant = nullptr, *mine = nullptr;
		koord supply, demand;
		build_plant_and_mine(plant, mine, supply, demand);
		ASSERT_FALSE(HasFailure());
		ASSERT_GT(plant->liefere_an(plant->get_input()[0].type, 300), 0);
		run(mine, plant);
		ASSERT_EQ(run(mine, plant).boost, mine->get_desc()->get_electric_boost()) << "powered";
		const sint64 maintenance = me->get_finance()->get_maintenance(TT_POWERLINE);

		player_t *const company = me;
		me = world->get_public_player();
		ASSERT_EQ(use<tool_remover_t>(nullptr, {plant->get_pos().get_2d()}), "");
		me = company;
		ASSERT_EQ(fabrik_t::get_fab(koord(8, 8)), nullptr) << "the plant is gone";
		EXPECT_EQ(ground(supply)->suche_obj(obj_t::pumpe), nullptr) << "and its supply transformer with it";
		EXPECT_LT(std::abs(me->get_finance()->get_maintenance(TT_POWERLINE)), std::abs(maintenance))
		    << "which costs nothing more";
		const auto *sink = static_cast<const senke_t *>(ground(demand)->suche_obj(obj_t::senke));
		ASSERT_NE(sink, nullptr) << "the mine's transformer stays";
		EXPECT_EQ(sink->get_factory(), mine);
		run(mine, mine);
		const period_t p = run(mine, mine);
		EXPECT_EQ(p.boost, 0) << "no power without the plant";
		EXPECT_EQ(p.satisfaction, 0u);
		world.reset();
	});
}

ISOLATED_TEST(PowerPlantWorlds, NewMapsPlaceThePlantWithTheCoalMinesThatSupplyIt)
{
	// The default size and a small one, with the default number of factories.
	const struct {
		sint16 size;
		uint32 seed;
	} maps[] = {{256, 1}, {128, 42}};
	for (const auto &[size, seed] : maps) {
		SCOPED_TRACE(std::to_string(size) + " seed " + std::to_string(seed));
		std::unique_ptr<karte_t> world = generated_world(size, seed, env_t::default_settings.factory_count);
		int plants = 0, supplied = 0;
		for (const fabrik_t *fab : world->get_fab_list()) {
			if (fab->get_desc()->is_electricity_producer()) {
				EXPECT_STREQ(fab->get_desc()->get_name(), PLANT);
				plants++;
				for (const koord k : fab->get_suppliers()) {
					const fabrik_t *supplier = fabrik_t::get_fab(k);
					supplied += supplier && strcmp(supplier->get_desc()->get_name(), "coal_mine") == 0;
				}
			}
		}
		EXPECT_GT(plants, 0);
		EXPECT_GE(supplied, plants) << "each plant has a coal mine";
		std::fprintf(stderr, "%d seed %u: %u factories, %d power plants, %d coal mines supplying them\n", size, seed,
		    world->get_fab_list().get_count(), plants, supplied);
		world.reset();
	}
}

ISOLATED_TEST(PowerPlantSaves, AGameSavedWithTheOldPowerStationLoadsWithThePlant)
{
	load_shipped_game();
	ASSERT_EQ(factory_builder_t::get_desc("power_station"), nullptr) << "the pak set has only the new name";
	for (const auto &[iso, text] : {std::pair{"en", "Coal power station"}, {"de", "Kohlekraftwerk"}}) {
		translator::set_language(iso);
		EXPECT_STREQ(translator::translate(PLANT), text) << iso;
	}
	translator::set_language("en");
	temp_dir_t dir;
	const std::string name = dir.path("old.sve");
	std::filesystem::copy_file(VELU_SOURCE_DIR "/tests/saves/power-station-before-plant.sve", name);
	auto world = std::make_unique<karte_t>();
	ASSERT_TRUE(world->load(name.c_str()));
	intr_disable();
	fabrik_t *plant = fabrik_t::get_fab(koord(8, 6));
	const fabrik_t *mine = fabrik_t::get_fab(koord(24, 6));
	ASSERT_NE(plant, nullptr);
	ASSERT_NE(mine, nullptr);
	EXPECT_STREQ(plant->get_desc()->get_name(), PLANT);
	EXPECT_TRUE(plant->get_desc()->is_electricity_producer());
	EXPECT_EQ(plant->get_input()[0].stock >> 10, 120) << "the coal it had";
	EXPECT_EQ(mine->get_lieferziele().get_count(), 1u);
	EXPECT_EQ(mine->get_lieferziele()[0], plant->get_pos().get_2d());
	for (sint16 y = 0; y < 2; y++) {
		for (sint16 x = 0; x < 2; x++) {
			const grund_t *gr = world->lookup_kartenboden(plant->get_pos().get_2d() + koord(x, y));
			const auto *tile = static_cast<const gebaeude_t *>(gr->suche_obj(obj_t::gebaeude));
			ASSERT_NE(tile, nullptr);
			EXPECT_STREQ(tile->get_tile()->building->get_name(), PLANT);
		}
	}
	// The demand transformer that the old station had stays, and draws nothing from a plant; once the company has
	// taken it away, the transformer tool builds the plant's supply transformer there.
	const koord beside = plant->get_pos().get_2d() + koord(-1, 0);
	grund_t *gr = world->lookup_kartenboden(beside);
	EXPECT_NE(gr->suche_obj(obj_t::senke), nullptr);
	EXPECT_EQ(plant->get_power(), 0);
	player_t *company = world->get_player(0);
	const auto click = [&](tool_t &tool) {
		tool.init(company);
		bool suspended = false;
		const char *error = world->call_work(&tool, company, gr->get_pos(), suspended);
		tool.exit(company);
		return std::string(error ? error : "");
	};
	tool_transformer_t transformer;
	EXPECT_EQ(click(transformer), "Only one transformer per factory!");
	tool_remover_t remover;
	EXPECT_EQ(click(remover), "");
	EXPECT_EQ(gr->suche_obj(obj_t::senke), nullptr);
	EXPECT_EQ(click(transformer), "");
	EXPECT_NE(gr->suche_obj(obj_t::pumpe), nullptr);
	EXPECT_EQ(plant->get_transformer_connected(), gr->suche_obj(obj_t::pumpe));
	world.reset();
}

} // namespace
