// A mine that wants power and a power station, joined by a power line and stepped by the world: the boost, the
// transformers' images and the revenue come from the nets the world balances after the factories, and a saved game
// keeps the time to the next payment.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bauer/brueckenbauer.h"
#include "bauer/wegbauer.h"
#include "descriptor/image.h"
#include "descriptor/skin_desc.h"
#include "gui/velwin.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "support/factory_fixture.h"
#include "support/test_support.h"
#include "support/way_fixture.h"
#include "velskin.h"
#include "velversion.h"

namespace {

constexpr image_id PUMP_IMAGE = 500, SINK_IMAGE = 600;

class PowerStep : public factory_test_t {
protected:
	PowerStep()
	{
		power_line = descs.way("power", powerline_wt, 0);
		way_builder_t::leitung_desc = power_line;
		skinverwaltung_t::pumpe = skin("PowerSource", PUMP_IMAGE);
		skinverwaltung_t::senke = skin("PowerDest", SINK_IMAGE);
		company = world->get_player(0);
	}
	~PowerStep() override
	{
		// Loading a game tells of the power line kind the hand-made pak set lacks.
		destroy_all_win(true);
		world.reset();
		skinverwaltung_t::pumpe = skinverwaltung_t::senke = nullptr;
		way_builder_t::leitung_desc = nullptr;
	}

	/// Two images, base and base + 1.
	const skin_desc_t *skin(const char *name, image_id base)
	{
		auto *desc = keep(std::make_unique<skin_desc_t>());
		auto *text = keep(std::make_unique<text_desc_t>());
		text->text = name;
		desc->children.push_back(text);
		desc->children.push_back(keep(std::make_unique<text_desc_t>()));
		auto *list = keep(std::make_unique<image_list_t>());
		list->count = 2;
		for (image_id i = 0; i < 2; i++) {
			auto *image = keep(std::make_unique<image_t>());
			image->imageid = base + i;
			list->children.push_back(image);
		}
		desc->children.push_back(list);
		return desc;
	}
	template <class T>
	T *keep(std::unique_ptr<T> node)
	{
		T *raw = node.get();
		nodes.push_back(std::move(node));
		return raw;
	}

	template <class T = leitung_t>
	T *line(sint16 x, sint16 y)
	{
		T *l = new T(surface(x, y)->get_pos(), company);
		surface(x, y)->obj_add(l);
		l->finish_rd();
		return l;
	}

	/// As the main loop does it: the frames move the clock, then the world steps.
	void world_step(uint32 delta_t)
	{
		world->sync_step(delta_t, true, false);
		world->step();
	}

	/// A mine asking for power at (5, 5) with its demand transformer at (7, 5), a power line east to x 13 and, with
	/// a power station, the station at (15, 5) with its supply transformer at (14, 5).
	void build(int n, bool power_station, fabrik_t *&mine, senke_t *&sink, pumpe_t *&pump)
	{
		factory_desc_t *mine_desc = kind(("mine " + std::to_string(n)).c_str(), {}, {coal});
		mine_desc->electric_demand = factory_desc_t::DEFAULT_DEMAND;
		mine = place(mine_desc, koord(5, 5));
		// Empty, so that it works all the time: a full mine asks for no power.
		mine->get_output()[0].stock = 0;
		mine->rebuild_inactive_cache();
		sink = line<senke_t>(7, 5);
		ASSERT_EQ(mine->get_transformer_connected(), sink);
		leitung_t *last = nullptr;
		for (sint16 x = 8; x <= 13; x++) {
			last = line(x, 5);
		}
		pump = nullptr;
		if (power_station) {
			factory_desc_t *plant_desc = kind(("plant " + std::to_string(n)).c_str(), {}, {});
			plant_desc->electricity_producer = true;
			plant_desc->electric_demand = factory_desc_t::DEFAULT_DEMAND;
			plant_desc->productivity = 1000;
			fabrik_t *plant = place(plant_desc, koord(15, 5));
			pump = line<pumpe_t>(14, 5);
			ASSERT_EQ(plant->get_transformer_connected(), pump);
			ASSERT_EQ(pump->get_image(), PUMP_IMAGE) << "dark before the first step";
		}
		ASSERT_EQ(sink->get_net(), last->get_net());
	}

	sint64 power_revenue() const
	{
		return company->get_finance()->get_history_veh_month(TT_POWERLINE, 0, ATV_REVENUE_GOOD);
	}

	desc_factory_t descs;
	way_desc_t *power_line;
	std::vector<std::unique_ptr<obj_desc_t>> nodes;
	player_t *company;
};

TEST_F(PowerStep, ThePowerStationDecidesTheBoostTheImagesAndTheRevenue)
{
	const struct {
		const char *what;
		uint8 just_in_time;
		bool power_station;
		sint32 boost;
		image_id sink_image;
	} cases[] = {
	    {"a mine on a power line without a power station", 1, false, 0, SINK_IMAGE},
	    {"a mine fed by a power station", 1, true, 256, SINK_IMAGE + 1},
	    {"a just-in-time mine without a power station", 2, false, 0, SINK_IMAGE},
	    {"a just-in-time mine fed by a power station", 2, true, 256, SINK_IMAGE + 1},
	};
	int n = 0;
	for (const auto &[what, just_in_time, power_station, boost, sink_image] : cases) {
		SCOPED_TRACE(what);
		make_world(40, 40);
		company = world->get_player(0);
		world->get_settings().just_in_time = just_in_time;
		fabrik_t *mine = nullptr;
		senke_t *sink = nullptr;
		pumpe_t *pump = nullptr;
		ASSERT_NO_FATAL_FAILURE(build(n++, power_station, mine, sink, pump));
		ASSERT_EQ(mine->get_boost_type(), just_in_time < 2 ? fabrik_t::BOOST_CLASSIC : fabrik_t::BOOST_POWER);

		// A just-in-time boost rises by at most 24 a step of 2048; 20 steps reach the full 256. Payment is due every
		// 10240.
		world_step(0);
		uint64 energy = 0;
		for (int i = 0; i < 20; i++) {
			world_step(2048);
			energy += (uint64(2048) * sink->get_power_demand() * sink->get_power_satisfaction()) >> 26;
		}
		EXPECT_EQ(mine->get_prodfactor_electric(), boost);
		EXPECT_EQ(sink->get_power_satisfaction(), power_station ? 65536u : 0u);
		EXPECT_EQ(sink->get_image(), sink_image) << "lit all the time when the whole demand is met, else dark";
		if (power_station) {
			EXPECT_GT(sink->get_power_demand(), 0u);
			EXPECT_EQ(pump->get_image(), PUMP_IMAGE + 1) << "lit while it feeds power in";
			EXPECT_GT(energy, 2048u);
			// Four payments, the last one with the twentieth step, each of whole 2048ths.
			EXPECT_GT(power_revenue(), 0);
			EXPECT_EQ(uint64(power_revenue()) * 2048 + sink->get_energy_acc(), energy);
			EXPECT_LT(sink->get_energy_acc(), 2048u);
		}
		else {
			EXPECT_EQ(power_revenue(), 0);
		}
	}
}

TEST_F(PowerStep, ASavedGameKeepsTheTimeToTheNextPowerPayment)
{
	fabrik_t *mine = nullptr;
	senke_t *sink = nullptr;
	pumpe_t *pump = nullptr;
	ASSERT_NO_FATAL_FAILURE(build(0, true, mine, sink, pump));
	world_step(0);
	world_step(2048);
	world_step(2048);
	ASSERT_EQ(power_revenue(), 0) << "4096 of the 10240 to the first payment";
	temp_dir_t dir;
	const std::string name = dir.path("powered.sve");
	ASSERT_TRUE(world->save(name.c_str(), false, SAVEGAME_VERSION, true));
	// Time goes on after saving; loading goes back to the saved time.
	world_step(2048);
	world_step(2048);
	ASSERT_TRUE(world->load(name.c_str()));
	company = world->get_player(0);
	ASSERT_EQ(senke_t::get_list().size(), 1u);
	ASSERT_EQ(pumpe_t::get_list().size(), 1u);
	world_step(2048);
	EXPECT_EQ(power_revenue(), 0) << "6144 of 10240";
	world_step(2048);
	world_step(2048);
	EXPECT_GT(power_revenue(), 0) << "paid at 10240";
}

// What a company's power lines, transformers, power bridge and factories cost each month is booked as they are
// built, and a load books it again from what the map holds: the two must agree.
TEST_F(PowerStep, ALoadBooksTheMaintenanceThatBuildingBooked)
{
	power_line->maintenance = 30;
	world->get_settings().cost_maintain_transformer = 500;
	// Of the builders' kinds, which live until the builders forget them.
	bridge_desc_t *power_bridge = builder_test_t::descs.bridge("power bridge", powerline_wt, 0, {0}, {0});
	builder_test_t::descs.add_cursor(power_bridge, 4, "power bridge");
	power_bridge->maintenance = 70;
	bridge_builder_t::register_desc(power_bridge);
	// The company's mine at (5, 5) and power station at (15, 5), the power line between them over a canal at x 11.
	const auto own = [&](factory_desc_t *desc, sint16 x) {
		const_cast<building_desc_t *>(desc->get_building())->maintenance = 900;
		auto *fab = new fabrik_t(at(x, 5), company, desc, desc->productivity);
		fab->build(0, false, false);
		world->add_fab(fab);
	};
	factory_desc_t *mine_desc = kind("mine", {}, {coal});
	mine_desc->electric_demand = factory_desc_t::DEFAULT_DEMAND;
	own(mine_desc, 5);
	factory_desc_t *plant_desc = kind("plant", {}, {});
	plant_desc->electricity_producer = true;
	own(plant_desc, 15);
	for (sint16 y = 0; y < 12; y++) {
		lay(11, y, canal, ribi_t::northsouth);
	}
	line<senke_t>(7, 5);
	line<pumpe_t>(14, 5);
	for (const sint16 x : {8, 9, 10, 12, 13}) {
		line(x, 5);
	}
	ASSERT_EQ(bridge_builder_t::build(company, at(10, 5), power_bridge, 0, 0), nullptr);
	ASSERT_TRUE(world->lookup(koord3d(11, 5, 1)) && world->lookup(koord3d(11, 5, 1))->ist_bruecke());
	const auto maintenance = [&] {
		std::vector<sint64> all;
		for (int tt = 0; tt < TT_MAX; tt++) {
			all.push_back(world->get_player(0)->get_finance()->get_maintenance(transport_type(tt)));
		}
		return all;
	};
	const std::vector<sint64> built = maintenance();
	ASSERT_EQ(built[TT_OTHER], 8 * 900) << "two factories of four tiles";
	ASSERT_GT(built[TT_POWERLINE], 2 * 500);
	temp_dir_t dir;
	const std::string name = dir.path("maintained.sve");
	ASSERT_TRUE(world->save(name.c_str(), false, SAVEGAME_VERSION, true));
	ASSERT_TRUE(world->load(name.c_str())) << world->get_load_error();
	EXPECT_EQ(maintenance(), built);
}

} // namespace
