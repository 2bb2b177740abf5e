// The passenger computer player on a flat map with two villages: its cycle from the choice of towns to a bus line
// that earns money, its record saved in the middle of a plan, and its money limits.
#include <gmock/gmock.h>

#include <filesystem>
#include <string>

#include "bauer/map_picture.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/schedule.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "player/ai_passenger.h"
#include "player/finance.h"
#include "support/display_fixture.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "utils/velrandom.h"
#include "velcity.h"
#include "velconvoi.h"
#include "veldepot.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "veltool.h"
#include "velversion.h"
#include "velworld.h"

using namespace testing;

namespace {

constexpr uint8 SLOT = 2;
constexpr sint16 MAP_W = 32, MAP_H = 16;

/// The default pak set, its city rules and the standard tools, once in a process.
void load_pakset_once()
{
	static bool loaded = false;
	if (loaded) {
		return;
	}
	loaded = true;
	env_t::iconsize = {32, 32};
	env_t::num_threads = 1;
	env_t::default_ai_construction_speed = 200;
	ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
	ASSERT_TRUE(obj_reader_t::finish_loading());
	display_set_base_raster_width(64);
	std::string error;
	ASSERT_TRUE(stadt_t::cityrules_parse(VELU_PROGRAM_DIR "velpak64/config/cityrules.tab", error)) << error;
	tool_t::init_menu();
}

/// Two villages on level land, twelve tiles of open country between their town halls, no road joining them, and a
/// passenger player in slot 2.
struct two_towns_t {
	explicit two_towns_t(sint64 money = 0, bool freeplay = false)
	{
		load_pakset_once();
		settings_t sets = env_t::default_settings;
		sets.size_x = MAP_W;
		sets.size_y = MAP_H;
		sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
		sets.use_timeline = 0;
		sets.bits_per_month = 18;
		sets.freeplay = freeplay;
		if (money) {
			sets.starting_money = money;
		}
		sets.climate_borders[mediterran_climate] = sets.climate_borders[tropic_climate];
		world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		world->set_city_road(way_builder_t::get_desc("city_road"));
		world->get_viewport()->metrics_updated();
		setvelrand(7, 0);
		west = found(koord(6, 7));
		east = found(koord(25, 7));
		EXPECT_EQ(world->init_new_player(SLOT, 3), nullptr);
		ai()->set_active(true);
	}

	stadt_t *found(koord pos)
	{
		auto *city = new stadt_t(world->get_public_player(), pos, 1);
		world->add_city(city);
		city->finish_rd();
		return city;
	}

	ai_passenger_t *ai() const { return static_cast<ai_passenger_t *>(world->get_player(SLOT)); }

	/// The game's frames: a sync step of 64 ms and a world step each.
	void run(int frames) const
	{
		for (int i = 0; i < frames && world->get_player(SLOT); i++) {
			world->sync_step(64, true, false);
			world->step();
		}
	}

	/// Runs frames until the player's state is the one given; false when it never comes within the bound.
	bool run_until_state(sint32 state, int bound) const
	{
		for (int i = 0; i < bound; i++) {
			if (ai()->get_state() == state) {
				return true;
			}
			run(1);
		}
		return ai()->get_state() == state;
	}

	const stadt_t *city_of(koord k) const
	{
		for (const stadt_t *c : {west, east}) {
			const koord lo = c->get_linksoben(), hi = c->get_rechtsunten();
			if (k.x >= lo.x && k.x <= hi.x && k.y >= lo.y && k.y <= hi.y) {
				return c;
			}
		}
		return nullptr;
	}

	/// Whether a road vehicle can drive between the two tiles over existing roads only.
	bool road_joins(koord a, koord b) const
	{
		way_builder_t probe(world->get_public_player());
		probe.init_builder(way_builder_t::strasse, way_builder_t::get_desc("city_road"));
		probe.set_keep_existing_faster_ways(true);
		probe.calc_route(world->lookup_kartenboden(a)->get_pos(), world->lookup_kartenboden(b)->get_pos());
		return probe.get_count() >= 2 && probe.calc_costs() == 0;
	}

	std::vector<halthandle_t> stops() const
	{
		std::vector<halthandle_t> out;
		for (const halthandle_t &h : haltestelle_t::alle_haltestellen) {
			if (h->get_owner() == ai()) {
				out.push_back(h);
			}
		}
		return out;
	}

	std::vector<depot_t *> depots() const
	{
		std::vector<depot_t *> out;
		for (depot_t *d : depot_t::get_depot_list()) {
			if (d->get_owner() == ai()) {
				out.push_back(d);
			}
		}
		return out;
	}

	std::vector<linehandle_t> lines() const
	{
		vector_tpl<linehandle_t> all;
		ai()->get_line_management().get_lines(0, &all);
		return {all.begin(), all.end()};
	}

	std::unique_ptr<karte_t> world;
	stadt_t *west = nullptr, *east = nullptr;
};

/// The player's cycle from its first step to a bus line on the map, within the bound of frames.
void build_line(const two_towns_t &f)
{
	for (int i = 0; i < 4000 && f.lines().empty(); i++) {
		f.run(1);
	}
}

class PassengerPlayer : public display_test_t {
protected:
	PassengerPlayer() : display_test_t({640, 480}) {}
};

TEST_F(PassengerPlayer, BuildsABusLineBetweenTheTownsThatCarriesPassengersAndEarns)
{
	run_isolated([] {
		two_towns_t f;
		ASSERT_TRUE(f.ai()->is_active());
		ASSERT_FALSE(f.road_joins(f.west->get_townhall_road(), f.east->get_townhall_road()));
		const sint64 start_money = f.ai()->get_finance()->get_account_balance();
		build_line(f);
		ASSERT_EQ(f.lines().size(), 1u) << "state " << f.ai()->get_state();

		const std::vector<halthandle_t> stops = f.stops();
		ASSERT_EQ(stops.size(), 2u);
		const stadt_t *a = f.city_of(stops[0]->get_basis_pos()), *b = f.city_of(stops[1]->get_basis_pos());
		EXPECT_TRUE(a && b && a != b) << "one stop in each town";
		EXPECT_TRUE(stops[0]->get_pax_enabled() && stops[1]->get_pax_enabled());
		EXPECT_TRUE(f.road_joins(stops[0]->get_basis_pos(), stops[1]->get_basis_pos())) << "a road joins the stops";
		const std::vector<depot_t *> depots = f.depots();
		ASSERT_EQ(depots.size(), 1u);
		EXPECT_EQ(depots[0]->get_waytype(), road_wt);

		const linehandle_t line = f.lines()[0];
		EXPECT_EQ(line->get_linetype(), velline_t::truckline);
		ASSERT_EQ(line->get_schedule()->get_count(), 2u);
		ASSERT_GE(line->count_convoys(), 1u);
		const convoihandle_t bus = line->get_convoy(0);
		EXPECT_EQ(bus->get_owner(), f.ai());
		EXPECT_GT(bus->front()->get_desc()->get_capacity(), 0);
		EXPECT_TRUE(depots[0]->get_convoy_list().empty()) << "the bus left its depot";
		EXPECT_LT(f.ai()->get_finance()->get_account_balance(), start_money) << "the building was paid for";

		// Some months of service.
		sint64 carried = 0;
		for (int month = 0; month < 6 && carried == 0; month++) {
			f.run(4096);
			carried = f.ai()->get_finance()->get_history_veh_year(TT_ROAD, 0, ATV_TRANSPORTED_PASSENGER);
		}
		EXPECT_GT(carried, 0) << "the buses carry passengers";
		EXPECT_GT(f.ai()->get_finance()->get_history_veh_year(TT_ROAD, 0, ATV_REVENUE_PASSENGER), 0)
		    << "and earn money with them";

		// The map with its line, the towns at both ends.
		const map_picture_t picture(f.world.get(), MAP_W, MAP_H, koord3d(16, 8, 0));
		map_picture_t::save(VELU_PROGRAM_DIR "../test/ai_passenger/");
		const koord s0 = stops[0]->get_basis_pos();
		EXPECT_GT(picture.differing(s0, koord(s0.x, sint16(MAP_H - 1))), 40) << "the stop shows on the map";
	});
}

TEST(PassengerPlayerRecord, SavedInTheMiddleOfItsPlanItGoesOnAfterLoading)
{
	run_isolated([] {
		const std::string file = VELU_PROGRAM_DIR "../test/ai_passenger_mid_plan.sve";
		std::filesystem::create_directories(VELU_PROGRAM_DIR "../test");
		sint32 state = 0, delay = 0;
		koord start, end;
		std::string start_name, end_name;
		{
			two_towns_t f;
			ASSERT_TRUE(f.run_until_state(ai_passenger_t::NR_BAUE_ROUTE1, 4000));
			ASSERT_TRUE(f.lines().empty());
			state = f.ai()->get_state();
			delay = f.ai()->get_next_construction_step() - f.world->get_steps();
			start = f.ai()->get_start_pos();
			end = f.ai()->get_end_pos();
			start_name = f.ai()->get_start_city()->get_name();
			end_name = f.ai()->get_end_city()->get_name();
			ASSERT_TRUE(f.world->save(file.c_str(), false, SAVEGAME_VERSION, true));
		}
		two_towns_t f;
		ASSERT_TRUE(f.world->load(file.c_str()));
		ai_passenger_t *ai = f.ai();
		ASSERT_NE(ai, nullptr);
		ASSERT_EQ(ai->get_ai_id(), 3);
		EXPECT_EQ(ai->get_state(), state);
		EXPECT_EQ(ai->get_next_construction_step() - f.world->get_steps(), delay);
		EXPECT_EQ(ai->get_start_pos(), start);
		EXPECT_EQ(ai->get_end_pos(), end);
		ASSERT_NE(ai->get_start_city(), nullptr);
		ASSERT_NE(ai->get_end_city(), nullptr);
		EXPECT_EQ(ai->get_start_city()->get_name(), start_name);
		EXPECT_EQ(ai->get_end_city()->get_name(), end_name);
		EXPECT_TRUE(ai->is_active());
		EXPECT_TRUE(ai->has_road_transport());
		EXPECT_FALSE(ai->has_rail_transport());
		build_line(f);
		ASSERT_EQ(f.lines().size(), 1u) << "the plan goes on: state " << ai->get_state();
		EXPECT_EQ(f.stops().size(), 2u);
		EXPECT_EQ(f.depots().size(), 1u);
	});
}

TEST(PassengerPlayerMoney, BuildsOnlyWithMoneyItHas)
{
	// Starting money in hundredths: too little for two stops, a depot and a bus; plenty.
	for (const auto &[money, builds] : {std::pair<sint64, bool>{100, false}, {200000000, true}}) {
		run_isolated([money = money, builds = builds] {
			two_towns_t f(money);
			build_line(f);
			EXPECT_EQ(!f.lines().empty(), builds) << money;
			if (!builds) {
				EXPECT_TRUE(f.stops().empty());
				EXPECT_TRUE(f.depots().empty());
				EXPECT_EQ(f.ai()->get_finance()->get_account_balance(), money) << "nothing was spent";
			}
			EXPECT_GE(f.ai()->get_finance()->get_netwealth(), 0);
		});
	}
}

TEST(PassengerPlayerMoney, AComputerPlayerInDebtWithNothingLeftGoesBankruptAtTheMonthEnd)
{
	run_isolated([] {
		two_towns_t f;
		build_line(f);
		ASSERT_FALSE(f.lines().empty());
		f.ai()->get_finance()->set_account_balance(-1000000000000);
		f.world->step_month();
		EXPECT_EQ(f.world->get_player(SLOT), nullptr) << "the company is dissolved";
		EXPECT_TRUE(f.stops().empty() || f.stops()[0]->get_owner() != nullptr);
	});
}

TEST(PassengerPlayerSwitches, RailStaysOffAndOnlyABusSwitchesItOn)
{
	run_isolated([] {
		two_towns_t f;
		f.ai()->set_rail_transport(true);
		EXPECT_FALSE(f.ai()->has_rail_transport());
		EXPECT_TRUE(f.ai()->has_road_transport() && f.ai()->has_ship_transport() && f.ai()->has_air_transport());
		f.ai()->set_active(false);
		EXPECT_FALSE(f.ai()->is_active());
		const sint32 before = f.world->get_steps();
		f.run(200);
		EXPECT_EQ(f.ai()->get_state(), ai_passenger_t::NR_INIT) << "an inactive player does nothing";
		EXPECT_GE(f.world->get_steps(), before);
	});
}

} // namespace
