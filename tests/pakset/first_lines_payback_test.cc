// The default pak set's balance as a new player meets it: a first bus line between two towns of about a thousand
// people, and a first coal train from a mine to its power station, built with the player's tools, bought in their
// depots and run by the world's own step, each until the company has its money back. The finance window at that
// month goes to build/test/first_lines_payback/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bauer/fabrikbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/schedule.h"
#include "display/velgraph16.h"
#include "gui/gui_window_fixture.h"
#include "gui/money_frame.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "support/command_support.h"
#include "support/flat_world.h"
#include "support/generated_world.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "support/town_roads.h"
#include "velcity.h"
#include "velconvoi.h"
#include "veldepot.h"
#include "velfab.h"
#include "velworld.h"
#include "veltool_depot.h"
#include "veltool_station.h"
#include "veltool_way.h"

namespace {

const std::string SHOTS = VELU_PROGRAM_DIR "../first_lines_payback/";
/// The longest the test waits for the money to come back.
constexpr int MONTHS = 60;

class FirstLinesPayback : public window_test_t {
protected:
	FirstLinesPayback() : window_test_t({640, 480}) {}
	~FirstLinesPayback() override
	{
		destroy_all_win(true);
		win_set_world(nullptr);
	}

	/// A level world of the size; towns of about the citizens given, placed and joined by roads as a new map's are.
	void make_world(sint16 w, sint16 h, sint32 towns, sint32 citizens)
	{
		load_default_game_once();
		settings_t sets = env_t::default_settings;
		sets.size_x = w;
		sets.size_y = h;
		sets.city_count = towns;
		sets.mean_citizen_count = citizens;
		sets.factory_count = sets.tourist_attractions = 0;
		sets.use_timeline = 0;
		sets.climate_borders[mediterran_climate] = sets.climate_borders[tropic_climate];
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

	/// Vehicles bought in the depot one after the other into one convoy, sent between the stops and started.
	convoihandle_t buy(depot_t *depot, const std::vector<const char *> &vehicles, const std::vector<koord> &stops,
	    uint8 first_minimum_load)
	{
		convoihandle_t cnv;
		for (const char *v : vehicles) {
			send_depot_command(me, depot, 'a', cnv, v);
			cnv = depot->get_convoy_list().back();
		}
		EXPECT_EQ(cnv->get_vehicle_count(), vehicles.size());
		schedule_t *schedule = cnv->front()->generate_new_schedule();
		for (size_t i = 0; i < stops.size(); i++) {
			schedule->append(ground(stops[i]), i == 0 ? first_minimum_load : 0);
		}
		schedule->finish_editing();
		send_schedule(me, cnv, *schedule);
		delete schedule;
		send_depot_command(me, depot, 'b', cnv);
		return cnv;
	}

	/// The months after building until the account holds again what it held before; 0 when it never does.
	int months_to_pay_back(sint64 before)
	{
		for (int month = 1; month <= MONTHS; month++) {
			run_months(*world, 1);
			const finance_t *f = me->get_finance();
			if (month % 6 == 0) {
				std::fprintf(stderr, "month %d: money %lld, revenue %lld, running %lld, maintenance %lld\n", month,
				    (long long)(f->get_account_balance() / 100),
				    (long long)(f->get_history_veh_month(TT_ALL, 1, ATV_REVENUE) / 100),
				    (long long)(f->get_history_veh_month(TT_ALL, 1, ATV_RUNNING_COST) / 100),
				    (long long)(f->get_history_veh_month(TT_ALL, 1, ATV_INFRASTRUCTURE_MAINTENANCE) / 100));
			}
			if (f->get_account_balance() >= before) {
				return month;
			}
		}
		return 0;
	}

	/// The finance window as the player opens it at that month, drawn into the folder's screenshot: the whole units
	/// of the cash it shows, and whether that figure has the colour of a gain, which the window draws.
	std::pair<sint64, bool> finance_window(const std::string &folder)
	{
		win_set_world(world.get());
		auto *frame = new money_frame_t(me);
		create_win(10, 10, frame, w_info, frame->get_rdwr_id());
		win_display_flush(0);
		std::filesystem::create_directories(SHOTS + folder);
		const scoped_chdir_t in_shots(SHOTS + folder);
		std::filesystem::remove_all("screenshot");
		std::filesystem::create_directories("screenshot");
		EXPECT_TRUE(display_snapshot(0, 0, 640, 480));
		// The cash of this year, with its two decimals.
		const money_frame_label_t *cash = nullptr;
		for (const money_frame_label_t *label : frame->get_value_labels()) {
			if (label->transport_type == TT_MAX && label->column == ATC_CASH && !label->monthly) {
				cash = label;
			}
		}
		EXPECT_NE(cash, nullptr);
		if (!cash) {
			return {0, false};
		}
		std::string digits;
		for (const char *c = cash->get_text_pointer(); *c; c++) {
			if (*c >= '0' && *c <= '9') {
				digits += *c;
			}
		}
		const sint64 units = digits.size() > 2 ? std::stoll(digits.substr(0, digits.size() - 2)) : 0;
		const scr_coord p = win_get_pos(frame);
		const scr_size size = frame->get_windowsize();
		bool gain = cash->get_color() == gui_theme_t::gui_color_text_plus, drawn = false;
		for (scr_coord_val y = p.y; y < p.y + size.h; y++) {
			for (scr_coord_val x = p.x; x < p.x + size.w; x++) {
				drawn |= pixel(x, y) == gui_theme_t::gui_color_text_plus;
			}
		}
		gain &= drawn;
		destroy_all_win(true);
		return {units, gain};
	}

public:
	/// Two towns of about a thousand people, joined by a road as a new map's are, a stop by each town hall, a depot
	/// and two buses between the stops; the money before building.
	sint64 bus_line()
	{
		make_world(112, 48, 2, 1000);
		EXPECT_EQ(world->get_cities().get_count(), 2u);
		if (world->get_cities().get_count() < 2) {
			return 0;
		}
		stadt_t *a = world->get_cities()[0], *b = world->get_cities()[1];
		for (stadt_t *town : {a, b}) {
			// Grown on to a thousand as the town would grow.
			for (int step = 0; step < 100 && town->get_einwohner() < 950; step++) {
				town->change_size(10, true);
			}
			EXPECT_GT(town->get_einwohner(), 900) << town->get_name();
			EXPECT_LT(town->get_einwohner(), 1200) << town->get_name();
		}
		const grund_t *stop_a = road_near(*world, a, false), *stop_b = road_near(*world, b, false);
		EXPECT_NE(stop_a, nullptr);
		EXPECT_NE(stop_b, nullptr);
		if (!stop_a || !stop_b) {
			return 0;
		}
		const koord ka = stop_a->get_pos().get_2d(), kb = stop_b->get_pos().get_2d();
		std::fprintf(stderr, "towns of %d and %d citizens, stops %u apart\n", a->get_einwohner(), b->get_einwohner(),
		    koord_distance(ka, kb));

		// The depot on free land beside a town road, joined to it by a road of the player's.
		koord branch = koord::invalid, depot_at = koord::invalid;
		for (sint16 r = 1; r < 10 && depot_at == koord::invalid; r++) {
			for (sint16 y = sint16(a->get_pos().y - r); y <= a->get_pos().y + r && depot_at == koord::invalid; y++) {
				for (sint16 x = sint16(a->get_pos().x - r); x <= a->get_pos().x + r && depot_at == koord::invalid; x++) {
					const grund_t *gr = ground(koord(x, y));
					if (!gr || gr == stop_a || !gr->hat_weg(road_wt) || gr->get_halt().is_bound() || gr->has_two_ways()) {
						continue;
					}
					for (const ribi_t::ribi d : ribi_t::nsew) {
						if (free_beside(*world, gr, d)) {
							branch = koord(x, y);
							depot_at = branch + koord::from_ribi[d];
							break;
						}
					}
				}
			}
		}
		EXPECT_NE(depot_at, koord::invalid);
		if (depot_at == koord::invalid) {
			return 0;
		}

		const sint64 before = me->get_finance()->get_account_balance();
		EXPECT_EQ(use<tool_build_station_t>("bus_stop", {ka}), "");
		EXPECT_EQ(use<tool_build_station_t>("bus_stop", {kb}), "");
		EXPECT_EQ(use<tool_build_way_t>("road", {branch, depot_at}), "");
		EXPECT_EQ(use<tool_build_depot_t>("road_depot", {depot_at}), "");
		depot_t *depot = ground(depot_at)->get_depot();
		EXPECT_NE(depot, nullptr);
		if (!depot) {
			return 0;
		}
		for (int bus = 0; bus < 2; bus++) {
			buy(depot, {"city_bus"}, {ka, kb}, 0);
		}
		return before;
	}

	/// A coal mine 40 tiles from the power station it delivers to, a track between them with a station by each,
	/// a depot and a steam train of three wagons that waits at the mine for a full load; the money before building.
	sint64 coal_train()
	{
		make_world(72, 24, 0, 1000);
		// The power station at the west end, the mine 40 tiles east of it, delivering there.
		koord3d plant_pos = ground(koord(8, 6))->get_pos();
		factory_builder_t::build_factory(nullptr, factory_builder_t::get_desc("Coal Power Plant"), -1, 0, plant_pos,
		    world->get_public_player());
		factory_builder_t::build_factory(&plant_pos, factory_builder_t::get_desc("coal_mine"), -1, 0,
		    ground(koord(50, 6))->get_pos(), world->get_public_player());
		const fabrik_t *mine = fabrik_t::get_fab(koord(50, 6));
		EXPECT_TRUE(mine && !mine->get_lieferziele().empty()) << "the mine delivers to the power station";

		// A track along the factories' south side, a station of three tiles by each and the depot at the east end.
		constexpr sint16 ROW = 9;
		const sint64 before = me->get_finance()->get_account_balance();
		EXPECT_EQ(use<tool_build_way_t>("wooden_sleeper_track", {koord(7, ROW), koord(56, ROW)}), "");
		for (const sint16 x : {8, 9, 10, 49, 50, 51}) {
			EXPECT_EQ(use<tool_build_station_t>("train_station", {koord(x, ROW)}), "");
		}
		EXPECT_EQ(use<tool_build_depot_t>("train_depot", {koord(56, ROW)}), "");
		depot_t *depot = ground(koord(56, ROW))->get_depot();
		EXPECT_NE(depot, nullptr);
		if (!depot) {
			return 0;
		}
		buy(depot, {"steam_engine", "coal_wagon", "coal_wagon", "coal_wagon"}, {koord(50, ROW), koord(9, ROW)}, 100);
		return before;
	}

protected:
	std::unique_ptr<karte_t> world;
	player_t *me = nullptr;
};

} // namespace

TEST_F(FirstLinesPayback, AFirstBusLineAndAFirstCoalTrainPayForThemselvesInAYearToAFewYears)
{
	// What is built, and in how many months at least and at most it has paid for itself: a bus line in a year or
	// more, not in weeks, and within three years; the train within four.
	const struct {
		const char *what;
		sint64 (FirstLinesPayback::*build)();
		int fewest, most;
	} cases[] = {{"bus", &FirstLinesPayback::bus_line, 12, 36}, {"coal", &FirstLinesPayback::coal_train, 12, 48}};
	for (const auto &[what, build, fewest, most] : cases) {
		SCOPED_TRACE(what);
		// The pak set, the tools and the world are the process's own.
		run_isolated([&, what = what, build = build, fewest = fewest, most = most] {
			const sint64 before = (this->*build)();
			ASSERT_GT(before, 0);
			std::fprintf(stderr, "%s built for %lld\n", what,
			    (long long)((before - me->get_finance()->get_account_balance()) / 100));
			const int months = months_to_pay_back(before);
			std::fprintf(stderr, "%s paid back after %d months\n", what, months);
			EXPECT_GT(months, 0) << "it pays for itself within " << MONTHS << " months";
			EXPECT_GE(months, fewest);
			EXPECT_LE(months, most);
			const auto [cash, gain] = finance_window(what);
			EXPECT_GE(cash, before / 100) << "the finance window shows the money back";
			EXPECT_TRUE(gain) << "in the colour of a gain";
		});
	}
}
