// The passenger computer player's ferries and airports: two towns across a lake joined by docks and a ferry that
// carries passengers, two distant towns joined by airports and an aircraft that earns more than it costs to fly,
// the refusals, a plan saved just before the ferry is built, and the pictures of both.
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>

#include "bauer/goods_manager.h"
#include "bauer/map_picture.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/loadsave.h"
#include "dataobj/schedule.h"
#include "dataobj/tabfile.h"
#include "descriptor/vehicle_desc.h"
#include "player/ai_fixture.h"
#include "player/ai_passenger.h"
#include "player/finance.h"
#include "support/display_fixture.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "utils/log.h"
#include "vehicle/velvehicle_air.h"
#include "velconvoi.h"
#include "veldepot.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "velplan.h"
#include "velversion.h"
#include "velworld.h"

using namespace testing;

namespace {

/// A map with two towns and a passenger player in slot 2. For each lake the corners from lake.x to lake.y (both
/// inclusive) lie below the water over the whole height, and those beside it at the water's height, so that both
/// shores are single slopes.
struct shore_world_t {
	struct options_t {
		sint16 w = 48, h = 24;
		std::vector<koord> lakes;
		koord west = koord(7, 11), east = koord(40, 11);
		sint64 money = 0;
		/// 0 for no timeline.
		sint16 year = 0;
		sint32 citizens = 1;
		/// The settings' starting money by year, instead of one amount.
		std::vector<settings_t::year_money_t> money_by_year;
	};

	explicit shore_world_t(const options_t &o) : size(o.w, o.h)
	{
		load_pakset_once();
		settings_t sets = env_t::default_settings;
		sets.size_x = o.w;
		sets.size_y = o.h;
		sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
		sets.use_timeline = o.year ? 1 : 0;
		if (o.year) {
			sets.starting_year = o.year;
		}
		sets.bits_per_month = 18;
		if (o.money) {
			sets.starting_money = o.money;
		}
		if (!o.money_by_year.empty()) {
			sets.starting_money = 0;
			std::copy(o.money_by_year.begin(), o.money_by_year.end(), sets.starting_money_table.begin());
		}
		sets.climate_borders[mediterran_climate] = sets.climate_borders[tropic_climate];
		world = std::make_unique<karte_t>();
		std::vector<sint8> grid = flat_grid(sets);
		for (const koord lake : o.lakes) {
			for (sint16 y = 0; y <= o.h; y++) {
				for (sint16 x = sint16(lake.x - 1); x <= lake.y + 1; x++) {
					const bool shore = x == lake.x - 1 || x == lake.y + 1;
					grid[size_t(x + y * (o.w + 1))] = sint8(sets.groundwater - (shore ? 0 : 1));
				}
			}
		}
		world->init(&sets, grid.data());
		world->set_city_road(way_builder_t::get_desc("city_road"));
		world->get_viewport()->metrics_updated();
		setvelrand(7, 0);
		west = found(o.west, o.citizens);
		east = found(o.east, o.citizens);
		world->call_change_player_tool(1, SLOT, 3, false);
		EXPECT_NE(world->get_player(SLOT), nullptr);
	}

	stadt_t *found(koord pos, sint32 citizens)
	{
		auto *city = new stadt_t(world->get_public_player(), pos, citizens);
		world->add_city(city);
		city->finish_rd();
		return city;
	}

	ai_passenger_t *ai() const { return static_cast<ai_passenger_t *>(world->get_player(SLOT)); }

	void run(int frames) const
	{
		for (int i = 0; i < frames && world->get_player(SLOT); i++) {
			world->sync_step(64, true, false);
			world->step();
		}
	}

	/// Runs the player's cycle until it has a line of the type; false when none comes within the bound.
	bool run_until_line(int type, int bound) const
	{
		for (int i = 0; i < bound; i++) {
			if (line_of(type).is_bound()) {
				return true;
			}
			run(1);
		}
		return line_of(type).is_bound();
	}

	linehandle_t line_of(int type) const
	{
		vector_tpl<linehandle_t> all;
		ai()->get_line_management().get_lines(type, &all);
		return all.empty() ? linehandle_t() : all[0];
	}

	std::vector<halthandle_t> stops(uint16 kind) const
	{
		std::vector<halthandle_t> out;
		for (const halthandle_t &h : haltestelle_t::alle_haltestellen) {
			if (h->get_owner() == ai() && (h->get_station_type() & kind)) {
				out.push_back(h);
			}
		}
		return out;
	}

	size_t own_stop_count() const { return stops(0xFFFF).size(); }

	/// The player's passengers, or revenue from them, of the transport kind this year and last year.
	sint64 yearly(int tt, int atv) const
	{
		return ai()->get_finance()->get_history_veh_year(tt, 0, atv) +
		    ai()->get_finance()->get_history_veh_year(tt, 1, atv);
	}
	sint64 carried(int tt) const { return yearly(tt, ATV_TRANSPORTED_PASSENGER); }

	std::unique_ptr<karte_t> world;
	koord size;
	stadt_t *west = nullptr, *east = nullptr;
};

/// Two towns on either side of a lake 15 tiles wide, too wide for a road bridge.
shore_world_t::options_t lake_towns()
{
	shore_world_t::options_t o;
	o.lakes = {koord(17, 30)};
	o.citizens = 150;
	return o;
}

/// Two towns 44 tiles apart on level land.
shore_world_t::options_t distant_towns()
{
	shore_world_t::options_t o;
	o.w = 64;
	o.h = 32;
	o.west = koord(9, 15);
	o.east = koord(53, 15);
	o.money = 2000000000;
	return o;
}

/// Months of service until the test passes, at most max_months.
void run_months(const shore_world_t &f, int max_months, const std::function<bool()> &done)
{
	for (int month = 0; month < max_months && !done(); month++) {
		f.run(4096);
	}
}

class PassengerFerryAir : public display_test_t {
protected:
	PassengerFerryAir() : display_test_t({640, 480}) {}
};

TEST_F(PassengerFerryAir, TownsAcrossALakeGetDocksAndAFerryThatCarriesPassengers)
{
	run_isolated([] {
		shore_world_t f(lake_towns());
		ASSERT_TRUE(f.ai()->is_active());
		const sint64 start_money = f.ai()->get_finance()->get_account_balance();
		ASSERT_TRUE(f.run_until_line(velline_t::shipline, 8000)) << "state " << f.ai()->get_state();
		EXPECT_FALSE(f.line_of(velline_t::truckline).is_bound() &&
		    f.line_of(velline_t::truckline)->get_schedule()->get_count() == 2 && f.stops(haltestelle_t::dock).empty())
		    << "no bus line crosses the lake";

		// One dock on each shore, each on the slope down to the water.
		const std::vector<halthandle_t> docks = f.stops(haltestelle_t::dock);
		ASSERT_EQ(docks.size(), 2u);
		int west_docks = 0, east_docks = 0;
		for (const halthandle_t &dock : docks) {
			for (const haltestelle_t::tile_t &tile : dock->get_tiles()) {
				const koord k = tile.grund->get_pos().get_2d();
				if (tile.grund->get_grund_hang() != slope_t::flat) {
					west_docks += k.x == 15;
					east_docks += k.x == 31;
				}
			}
			EXPECT_TRUE(dock->get_pax_enabled());
		}
		EXPECT_EQ(west_docks, 1);
		EXPECT_EQ(east_docks, 1);

		const linehandle_t line = f.line_of(velline_t::shipline);
		const schedule_t *schedule = line->get_schedule();
		ASSERT_EQ(schedule->get_count(), 2u);
		for (uint8 i = 0; i < 2; i++) {
			EXPECT_TRUE(f.world->lookup(schedule->get_entry(i).pos)->is_water()) << "ships stop on the water";
		}
		EXPECT_EQ(schedule->get_entry(0).minimum_loading, 0);
		EXPECT_EQ(schedule->get_entry(1).minimum_loading, 90);
		EXPECT_NE(schedule->get_entry(0).pos.x < 23, schedule->get_entry(1).pos.x < 23) << "one stop on each side";
		ASSERT_EQ(line->count_convoys(), 1u);
		const convoihandle_t ferry = line->get_convoy(0);
		EXPECT_EQ(ferry->front()->get_desc()->get_waytype(), water_wt);
		EXPECT_EQ(ferry->front()->get_desc()->get_freight_type(), goods_manager_t::passengers);
		EXPECT_LT(f.ai()->get_finance()->get_account_balance(), start_money) << "the building was paid for";

		// It waits at the far end until it is nine tenths full, which takes these small towns most of a year.
		run_months(f, 18, [&] { return f.carried(TT_SHIP) > 0; });
		EXPECT_GT(f.carried(TT_SHIP), 0) << "the ferry carries passengers";
		EXPECT_GT(f.yearly(TT_SHIP, ATV_REVENUE_PASSENGER), 0) << "for money";

		// The town's hub now reaches a dock by its feeder: no second ferry leaves from it.
		EXPECT_FALSE(f.ai()->create_water_transport_vehikel(f.west, f.east->get_pos()));
		vector_tpl<linehandle_t> ship_lines;
		f.ai()->get_line_management().get_lines(velline_t::shipline, &ship_lines);
		EXPECT_EQ(ship_lines.get_count(), 1u);
		EXPECT_EQ(f.stops(haltestelle_t::dock).size(), 2u);
	});
}

TEST_F(PassengerFerryAir, DistantTownsGetAirportsAndAnAircraftThatFliesBetweenThemAndEarns)
{
	run_isolated([] {
		shore_world_t f(distant_towns());
		ai_passenger_t *ai = f.ai();
		// Without buses and ships the cycle falls through to the air; it flies only with last month's money.
		ai->set_road_transport(false);
		ai->set_ship_transport(false);
		ASSERT_TRUE(f.run_until_line(velline_t::airline, 20000)) << "state " << ai->get_state();

		const std::vector<halthandle_t> airports = f.stops(haltestelle_t::airstop);
		ASSERT_EQ(airports.size(), 2u);
		const stadt_t *near0 = f.world->find_nearest_city(airports[0]->get_basis_pos());
		const stadt_t *near1 = f.world->find_nearest_city(airports[1]->get_basis_pos());
		EXPECT_NE(near0, near1) << "one airport by each town";
		for (const halthandle_t &airport : airports) {
			int taxiway = 0, runway = 0;
			const koord b = airport->get_basis_pos();
			for (sint16 y = sint16(b.y - 3); y <= b.y + 3; y++) {
				for (sint16 x = sint16(b.x - 3); x <= b.x + 3; x++) {
					const grund_t *gr = f.world->lookup_kartenboden(koord(x, y));
					const weg_t *w = gr ? gr->get_weg(air_wt) : nullptr;
					if (w) {
						(w->get_desc()->get_styp() == type_runway ? runway : taxiway)++;
						EXPECT_EQ(gr->get_grund_hang(), slope_t::flat);
					}
				}
			}
			EXPECT_EQ(runway, 3) << airport->get_name();
			EXPECT_EQ(taxiway, 4) << "a cross of five tiles, the runway crossing one of its ends";
			EXPECT_TRUE(airport->get_station_type() & haltestelle_t::busstop) << "buses reach the airport";
		}

		const linehandle_t line = f.line_of(velline_t::airline);
		ASSERT_EQ(line->count_convoys(), 1u);
		const convoihandle_t plane = line->get_convoy(0);
		EXPECT_EQ(plane->front()->get_desc()->get_waytype(), air_wt);
		EXPECT_EQ(line->get_schedule()->get_entry(1).minimum_loading, 90);

		bool flew = false;
		for (int month = 0; month < 18 && f.carried(TT_AIR) == 0; month++) {
			for (int i = 0; i < 4096; i++) {
				f.run(1);
				flew = flew || static_cast<const air_vehicle_t *>(plane->front())->is_flying();
			}
		}
		EXPECT_TRUE(flew) << "the aircraft took off";
		EXPECT_GT(f.carried(TT_AIR), 0) << "and carried passengers";
		EXPECT_GT(f.yearly(TT_AIR, ATV_REVENUE_PASSENGER), 0) << "for money";
	});
}

// The air test weighs last month's cash against the company's own starting money, not against what the settings
// give a company founded this year.
TEST_F(PassengerFerryAir, AYearAfterTheSettingsRaisedTheStartingMoneyTheCompanyStillFlies)
{
	run_isolated([] {
		shore_world_t::options_t o = distant_towns();
		o.money = 0;
		const sint16 year = env_t::default_settings.starting_year;
		o.money_by_year = {{year, 2000000000, false}, {sint16(year + 1), 4000000000, false}};
		shore_world_t f(o);
		ai_passenger_t *ai = f.ai();
		ai->set_road_transport(false);
		ai->set_ship_transport(false);
		ai->set_air_transport(false);
		const sint64 own = ai->get_finance()->get_starting_money();
		ASSERT_EQ(own, 2000000000);
		// Into the second month of the next year, whose settings give twice as much.
		const sint32 february = sint32(year + 1) * 12 + 1;
		for (int i = 0; i < 14 * 4096 && f.world->get_current_month() < february; i++) {
			f.run(1);
		}
		ASSERT_EQ(f.world->get_current_month(), february);
		ASSERT_EQ(f.world->get_settings().get_starting_money(sint16(year + 1)), 2 * own);
		ASSERT_GE(ai->get_finance()->get_history_com_month(1, ATC_CASH), own) << "it spent nothing";
		ai->set_air_transport(true);
		EXPECT_TRUE(f.run_until_line(velline_t::airline, 20000)) << "state " << ai->get_state();
	});
}

// An air line that runs full gets a second aircraft, made at its first airport, which waits for its load at the
// other end than the first one does.
TEST_F(PassengerFerryAir, ASecondAircraftIsMadeAtTheAirportAndWaitsAtTheOtherEnd)
{
	run_isolated([] {
		shore_world_t f(distant_towns());
		ai_passenger_t *ai = f.ai();
		ai->set_road_transport(false);
		ai->set_ship_transport(false);
		ASSERT_TRUE(f.run_until_line(velline_t::airline, 20000)) << "state " << ai->get_state();
		const linehandle_t line = f.line_of(velline_t::airline);
		// The seats of this month nearly all taken.
		line->book(100000, LINE_TRANSPORTED_GOODS);
		for (int i = 0; i < 20000 && line->count_convoys() < 2; i++) {
			f.run(1);
		}
		ASSERT_EQ(line->count_convoys(), 2u);
		const convoihandle_t second = line->get_convoy(1);
		EXPECT_EQ(second->front()->get_desc()->get_waytype(), air_wt);
		ASSERT_EQ(second->get_schedule()->get_count(), 2u);
		EXPECT_EQ(second->get_schedule()->get_entry(0).minimum_loading, 90);
		EXPECT_EQ(second->get_schedule()->get_entry(1).minimum_loading, 0);
		EXPECT_EQ(line->get_convoy(0)->get_schedule()->get_entry(1).minimum_loading, 90) << "the first one as before";
		for (const depot_t *depot : depot_t::get_depot_list()) {
			EXPECT_NE(depot->get_owner(), ai) << "no depot is built for an aircraft";
		}
	});
}

// The aircraft of the pak set pays for its flying: an air line between two towns far apart, whose travellers are
// paid by the way they came nearer their destination as the pak set's settings say, earns more over its months
// than its aircraft cost to run. Slower than the reference speed of air transport, its travellers pay about half the
// base fare a tile; with half its seats and ten times the running cost it once had, it earned less than it
// cost to fly, full or not.
TEST_F(PassengerFerryAir, AnAirLineBetweenTownsFarApartEarnsMoreThanItsAircraftCostToRun)
{
	run_isolated([] {
		shore_world_t::options_t o = distant_towns();
		o.w = 160;
		o.h = 40;
		o.west = koord(12, 20);
		o.east = koord(148, 20);
		o.citizens = 1200;
		// The pak set's own settings, as the game reads them at start.
		tabfile_t config;
		ASSERT_TRUE(config.open(VELU_PROGRAM_DIR "velpak64/config/veluconf.tab"));
		sint16 width = 0, height = 0, fullscreen = 0;
		std::string pak_path;
		env_t::default_settings.parse_veluconf(config, width, height, fullscreen, pak_path);
		ASSERT_EQ(env_t::default_settings.pay_for_total_distance, 2);
		shore_world_t f(o);
		ai_passenger_t *ai = f.ai();
		ai->set_road_transport(false);
		ai->set_ship_transport(false);
		ASSERT_TRUE(f.run_until_line(velline_t::airline, 20000)) << "state " << ai->get_state();
		const linehandle_t line = f.line_of(velline_t::airline);
		// Its first month is begun; the next ones count, whole.
		const sint32 first = f.world->get_current_month() + 1;
		constexpr int MONTHS = 6;
		for (int i = 0; i < (MONTHS + 1) * 4096 && f.world->get_current_month() < first + MONTHS; i++) {
			f.run(1);
		}
		ASSERT_EQ(f.world->get_current_month(), first + MONTHS);
		ASSERT_TRUE(line.is_bound());
		sint64 revenue = 0, running = 0, carried = 0;
		for (int month = 1; month <= MONTHS; month++) {
			revenue += line->get_finance_history(month, LINE_REVENUE);
			running += line->get_finance_history(month, LINE_OPERATIONS);
			carried += line->get_finance_history(month, LINE_TRANSPORTED_GOODS);
		}
		EXPECT_GT(carried, 0) << "the aircraft carried travellers";
		EXPECT_LT(running, 0) << "and flew";
		EXPECT_GT(revenue + running, 0) << "revenue " << revenue << ", running costs " << running << " over " << MONTHS
		                                << " months, " << carried << " travellers";
	});
}

TEST(PassengerFerryAirRefusals, NothingIsBuiltWithoutMoneyASiteAWayForShipsOrAVehicle)
{
	// The world, whether the ferry (else the air line) is tried, what is missing.
	const auto poor = [] {
		shore_world_t::options_t o = lake_towns();
		o.money = 100;
		return o;
	};
	const auto poor_far = [] {
		shore_world_t::options_t o = distant_towns();
		o.money = 100;
		return o;
	};
	const auto dry = [] {
		shore_world_t::options_t o = distant_towns();
		o.w = 48;
		o.h = 24;
		o.west = koord(7, 11);
		o.east = koord(40, 11);
		return o;
	};
	const auto before_aircraft = [] {
		shore_world_t::options_t o = distant_towns();
		o.year = 1925;
		return o;
	};
	const auto two_lakes = [] {
		shore_world_t::options_t o = lake_towns();
		o.lakes = {koord(17, 20), koord(27, 30)};
		return o;
	};
	const auto cramped = [] {
		shore_world_t::options_t o = distant_towns();
		o.w = 14;
		o.h = 14;
		o.west = koord(3, 3);
		o.east = koord(10, 10);
		return o;
	};
	for (const auto &[why, options, ferry] :
	    {std::tuple{"cannot afford", poor(), true}, {"cannot afford", poor_far(), false}, {"no dock site", dry(), true},
	        {"no way for ships", two_lakes(), true}, {"no airport site", cramped(), false},
	        {"no aircraft for passengers", before_aircraft(), false}}) {
		run_isolated([why = why, options = options, ferry = ferry] {
			shore_world_t f(options);
			ai_passenger_t *ai = f.ai();
			ASSERT_NE(ai, nullptr) << why;
			const sint64 money = ai->get_finance()->get_account_balance();
			const log_capture_t log(log_t::LEVEL_MESSAGE);
			const bool built = ferry ? ai->create_water_transport_vehikel(f.west, f.east->get_pos())
			                         : ai->create_air_transport_vehikel(f.west, f.east);
			EXPECT_FALSE(built) << why;
			EXPECT_THAT(log.text(), HasSubstr(why));
			EXPECT_EQ(f.own_stop_count(), 0u) << why;
			EXPECT_FALSE(f.line_of(0).is_bound()) << why;
			EXPECT_EQ(ai->get_finance()->get_account_balance(), money) << why << ": nothing was spent";
		});
	}
}

TEST(PassengerFerryAirSites, DockSitesLieOnAShoreWithOpenWaterAndAirportSitesAreFree)
{
	run_isolated([] {
		shore_world_t f(lake_towns());
		const koord dock = f.ai()->find_harbour_pos(f.world.get(), f.west);
		ASSERT_NE(dock, koord::invalid);
		EXPECT_EQ(dock.x, 15) << "the west shore";
		const koord east_dock = f.ai()->find_harbour_pos(f.world.get(), f.east);
		ASSERT_NE(east_dock, koord::invalid);
		EXPECT_EQ(east_dock.x, 31) << "the east shore";
		for (const koord k : {dock, east_dock}) {
			EXPECT_GE(k.y, 6);
			EXPECT_LE(k.y, f.size.y - 9) << "off the map's edges";
		}
		const koord air = find_airport_pos(f.world.get(), f.west);
		ASSERT_NE(air, koord::invalid);
		EXPECT_TRUE(f.world->square_is_free(air, 3, 3, nullptr, 255));
		EXPECT_GE(air.x, 6);
		EXPECT_LE(air.x + 2, 15) << "on land";
	});
}

TEST(PassengerFerryAirSites, AnAirportOnTheShoreFillsTheWaterToLandOfTheClimateAround)
{
	run_isolated([] {
		shore_world_t f(lake_towns());
		// Columns 14 to 16: land, the sloped shore and the first column of the lake.
		const koord pos(14, 9);
		ASSERT_TRUE(f.world->lookup_kartenboden(pos + koord(2, 0))->is_water());
		const halthandle_t airport = f.ai()->build_airport(f.west, pos, 0);
		ASSERT_TRUE(airport.is_bound());
		EXPECT_TRUE(airport->get_station_type() & haltestelle_t::airstop);
		// Open land of the same height far from the site.
		const koord land(10, 20);
		const sint8 h = f.world->lookup_kartenboden(land)->get_hoehe();
		const climate around = f.world->access(land)->get_climate();
		ASSERT_NE(around, water_climate);
		for (sint16 j = 0; j < 3; j++) {
			for (sint16 i = 0; i < 3; i++) {
				const koord k = pos + koord(i, j);
				const grund_t *gr = f.world->lookup_kartenboden(k);
				EXPECT_FALSE(gr->is_water()) << k.x << "," << k.y;
				EXPECT_EQ(gr->get_grund_hang(), slope_t::flat);
				EXPECT_EQ(gr->get_hoehe(), h) << "levelled to the land's height";
				EXPECT_EQ(f.world->access(k)->get_climate(), around) << k.x << "," << k.y;
			}
		}
		EXPECT_LT(f.world->get_water_hgt(pos + koord(2, 0)), h) << "the filled tile stands above its water";
		EXPECT_TRUE(f.world->lookup_kartenboden(pos + koord(1, 1))->hat_weg(air_wt)) << "the taxiway cross";
	});
}

TEST(PassengerFerryAirRecord, SavedJustBeforeTheFerryItIsBuiltAfterLoading)
{
	run_isolated([] {
		const std::string file = VELU_PROGRAM_DIR "../test/ai_passenger_ferry_plan.sve";
		std::filesystem::create_directories(VELU_PROGRAM_DIR "../test");
		{
			shore_world_t f(lake_towns());
			bool reached = false;
			for (int i = 0; i < 8000 && !reached; i++) {
				reached = f.ai()->get_state() == ai_passenger_t::NR_BUILD_WATER_ROUTE;
				if (!reached) {
					f.run(1);
				}
			}
			ASSERT_TRUE(reached);
			ASSERT_FALSE(f.line_of(velline_t::shipline).is_bound());
			ASSERT_TRUE(f.world->save(file.c_str(), false, SAVEGAME_VERSION, true));
		}
		shore_world_t f(lake_towns());
		ASSERT_TRUE(f.world->load(file.c_str()));
		ASSERT_NE(f.ai(), nullptr);
		EXPECT_EQ(f.ai()->get_state(), ai_passenger_t::NR_BUILD_WATER_ROUTE);
		EXPECT_TRUE(f.ai()->has_ship_transport());
		EXPECT_TRUE(f.run_until_line(velline_t::shipline, 200)) << "state " << f.ai()->get_state();
		EXPECT_EQ(f.stops(haltestelle_t::dock).size(), 2u);
	});
}

TEST_F(PassengerFerryAir, TheFerryLineAsAPlayerSeesIt)
{
	run_isolated([] {
		shore_world_t f(lake_towns());
		ASSERT_TRUE(f.run_until_line(velline_t::shipline, 8000));
		f.run(300);
		// The west shore with its dock, the ferry on its way out and the town behind.
		const koord dock(15, 11);
		const map_picture_t picture(f.world.get(), f.size.x, f.size.y, koord3d(dock, 0));
		map_picture_t::save(VELU_PROGRAM_DIR "../test/ai_passenger/ferry/");
		ASSERT_TRUE(f.world->lookup_kartenboden(dock)->is_halt());
		EXPECT_GT(picture.differing(dock, dock + koord(0, 2)), 40) << "the dock stands out from the plain shore";
		const koord ship = f.line_of(velline_t::shipline)->get_convoy(0)->front()->get_pos().get_2d();
		ASSERT_LT(koord_distance(ship, dock), 8u);
		EXPECT_GT(picture.differing(ship, koord(ship.x, sint16(ship.y + 2))), 20) << "the ferry shows on the water";
	});
}

TEST_F(PassengerFerryAir, TheAirportAsAPlayerSeesIt)
{
	run_isolated([] {
		shore_world_t f(distant_towns());
		f.ai()->set_road_transport(false);
		f.ai()->set_ship_transport(false);
		ASSERT_TRUE(f.run_until_line(velline_t::airline, 20000));
		const halthandle_t airport = f.stops(haltestelle_t::airstop)[0];
		const koord b = airport->get_basis_pos();
		const map_picture_t picture(f.world.get(), f.size.x, f.size.y, koord3d(b.x, b.y, 0));
		map_picture_t::save(VELU_PROGRAM_DIR "../test/ai_passenger/airport/");
		// Open grass beside the site, to tell the air ways from.
		koord grass = koord::invalid;
		for (sint16 y = sint16(b.y - 4); y <= b.y + 4 && grass == koord::invalid; y++) {
			for (sint16 x = sint16(b.x - 4); x <= b.x + 4 && grass == koord::invalid; x++) {
				const grund_t *gr = f.world->lookup_kartenboden(koord(x, y));
				if (gr && gr->get_typ() == grund_t::boden && gr->obj_count() == 0) {
					grass = koord(x, y);
				}
			}
		}
		ASSERT_NE(grass, koord::invalid);
		int runway = 0, taxiway = 0;
		for (sint16 y = sint16(b.y - 3); y <= b.y + 3; y++) {
			for (sint16 x = sint16(b.x - 3); x <= b.x + 3; x++) {
				const grund_t *gr = f.world->lookup_kartenboden(koord(x, y));
				const weg_t *w = gr ? gr->get_weg(air_wt) : nullptr;
				if (!w) {
					continue;
				}
				const int differ = picture.differing(koord(x, y), grass);
				(w->get_desc()->get_styp() == type_runway ? runway : taxiway) += differ > 40;
			}
		}
		EXPECT_EQ(runway, 3) << "every runway tile shows";
		EXPECT_EQ(taxiway, 4) << "and every taxiway tile";
	});
}

} // namespace
