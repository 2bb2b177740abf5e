// Four computer players (two passenger and two freight companies) on a 512 x 512 world of 32 towns and 100
// factories for ten game years in fast forward, against the same world without them: the share of the world
// step that they take, and each company's money at the end of every year, which must stay above nothing, while
// each builds every year and none ends more than twenty times as rich as another.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "bauer/goods_manager.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/schedule.h"
#include "descriptor/reader/obj_reader.h"
#include "descriptor/vehicle_desc.h"
#include "descriptor/way_desc.h"
#include "display/velgraph16.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "utils/velrandom.h"
#include "vehicle/velvehicle.h"
#include "velcity.h"
#include "velconvoi.h"
#include "velfab.h"
#include "veldebug.h"
#include "velhalt.h"
#include "velware.h"
#include "velintr.h"
#include "velline.h"
#include "velplan.h"
#include "veltool.h"
#include "velworld.h"

namespace {

constexpr sint16 MAP_SIZE = 512;
constexpr int MONTHS = 120;

/// VELU_AI_MONTHS=N plays N months instead of the ten years (the checks then look at the years played).
int months_wanted()
{
	const char *v = std::getenv("VELU_AI_MONTHS");
	return v && *v ? std::max(1, int(std::strtol(v, nullptr, 10))) : MONTHS;
}
/// Fast forward: frames of 64 ms of game time, a world step after each.
constexpr uint32 FRAME_TICKS = 64;

/// VELU_AI_SEED=N makes another world: N seeds the random numbers and is the map number of its landscape, where
/// without it the random numbers start at 4321 on the default settings' map number;
/// VELU_AI_PLAYERS_ONLY=1 leaves out the world without players (no share of the step is measured then).
/// VELU_AI_REPORT=1 prints each company's accounts, convoys and stops at every month's end to stderr;
/// VELU_AI_LOG=file also writes the program log there.
bool flag_set(const char *name)
{
	const char *v = std::getenv(name);
	return v && *v && *v != '0';
}

bool report_wanted()
{
	return flag_set("VELU_AI_REPORT");
}

/// The world seed asked for with VELU_AI_SEED, else -1.
sint32 world_seed()
{
	const char *v = std::getenv("VELU_AI_SEED");
	return v && *v ? sint32(std::strtol(v, nullptr, 10)) : -1;
}

/// Houses (building foundations) within the catchment of a stop's tiles, each tile counted once.
int catchment_houses(const halthandle_t &halt)
{
	const karte_t *world = karte_t::world;
	const sint16 r = world->get_settings().station_coverage;
	std::vector<koord> seen;
	int houses = 0;
	for (const haltestelle_t::tile_t &t : halt->get_tiles()) {
		const koord c = t.grund->get_pos().get_2d();
		for (sint16 y = sint16(c.y - r); y <= c.y + r; y++) {
			for (sint16 x = sint16(c.x - r); x <= c.x + r; x++) {
				const koord k(x, y);
				if (std::find(seen.begin(), seen.end(), k) != seen.end()) {
					continue;
				}
				seen.push_back(k);
				if (const grund_t *gr = world->lookup_kartenboden(k)) {
					houses += gr->get_typ() == grund_t::fundament;
				}
			}
		}
	}
	return houses;
}

/// What a freight convoy waits for: the goods at its stops, their factories' stock and state, the next hops.
void report_freight(const convoihandle_t &cnv, const schedule_t *sch, const player_t *player)
{
	const goods_desc_t *goods = cnv->back()->get_desc()->get_freight_type();
	std::fprintf(stderr, "      goods %s at stop %d min load %d:", goods ? goods->get_name() : "-",
	    int(sch->get_current_stop()), int(sch->get_entry(0).minimum_loading));
	for (uint8 i = 0; i < sch->get_count(); i++) {
		const halthandle_t h = haltestelle_t::get_halt(sch->get_entry(i).pos, player);
		if (!h.is_bound()) {
			std::fprintf(stderr, " [no halt]");
			continue;
		}
		const halthandle_t other = haltestelle_t::get_halt(sch->get_entry((i + 1) % sch->get_count()).pos, player);
		std::fprintf(stderr, " [waiting %u linked %d", goods ? h->get_ware_summe(goods) : 0,
		    goods && other.is_bound() ? int(h->is_connected(other, goods->get_catg_index())) : -1);
		for (const fabrik_t *fab : h->get_fab_list()) {
			std::fprintf(stderr, " | %s status %d prod %d", fab->get_name(), int(fab->get_status()),
			    int(fab->get_base_production()));
			for (const ware_production_t &o : fab->get_output()) {
				if (o.type == goods) {
					std::fprintf(stderr, " out %d/%d made %lld sent %lld", o.stock >> 10, o.capacity >> 10,
					    (long long)(o.get_stat(1, GOODS_STAT_CONSUMED) >> 18),
					    (long long)o.get_stat(1, GOODS_STAT_RECEIVED));
				}
			}
			for (const ware_production_t &in : fab->get_input()) {
				std::fprintf(stderr, " in %s %d/%d transit %lld/%d wants %d", in.type->get_name(), in.stock >> 10,
				    in.capacity >> 10, (long long)in.get_stat(0, GOODS_STAT_TRANSIT), in.get_transit_limit(),
				    int(in.wants_goods));
			}
		}
		if (const vector_tpl<ware_t> *list = goods ? h->get_goods(goods->get_catg_index()) : nullptr) {
			for (const ware_t &w : *list) {
				if (w.get_amount() > 0) {
					std::fprintf(stderr, " {%u to %d via %d at %d,%d; next %d}", w.get_amount(), int(w.ziel.get_id()),
					    int(w.zwischenziel.get_id()), w.zielpos.x, w.zielpos.y, int(other.get_id()));
				}
			}
		}
		std::fprintf(stderr, " name %s]", h->get_name());
	}
	std::fprintf(stderr, " at %s vehicles %d dir %d halt tiles here %d loading %d/%d", cnv->get_pos().get_str(),
	    int(cnv->get_vehicle_count()), int(cnv->front()->get_direction()),
	    haltestelle_t::get_halt(cnv->get_pos(), player).is_bound()
	        ? int(haltestelle_t::get_halt(cnv->get_pos(), player)->get_tiles().get_count())
	        : -1,
	    int(cnv->get_loading_level()), int(cnv->get_loading_limit()));
	for (uint8 i = 0; i < cnv->get_vehicle_count(); i++) {
		std::fprintf(stderr, " v%d %s %d/%d", int(i), cnv->get_vehikel(i)->get_pos().get_str(),
		    int(cnv->get_vehikel(i)->get_total_freight()), int(cnv->get_vehikel(i)->get_desc()->get_capacity()));
	}
	std::fprintf(stderr, "\n");
}

void report_month(const karte_t *world, int month)
{
	for (uint8 slot = 2; slot <= 5; slot++) {
		const player_t *player = world->get_player(slot);
		if (!player) {
			continue;
		}
		const finance_t *f = player->get_finance();
		long tiles[4] = {};
		for (const weg_t *w : weg_t::get_alle_wege()) {
			if (w->get_owner() == player) {
				tiles[w->get_waytype() == road_wt ? 0 : w->get_waytype() == track_wt ? 1 : 2]++;
			}
		}
		std::fprintf(stderr,
		    "M%02d P%d kind %d cash %lld rev %lld run %lld vehmaint %lld infra %lld new %lld constr %lld "
		    "maint road %lld rail %lld  ways road %ld rail %ld other %ld\n",
		    month, slot, player->get_ai_id(), (long long)(f->get_account_balance() / 100),
		    (long long)(f->get_history_veh_month(TT_ALL, 1, ATV_REVENUE) / 100),
		    (long long)(f->get_history_veh_month(TT_ALL, 1, ATV_RUNNING_COST) / 100),
		    (long long)(f->get_history_veh_month(TT_ALL, 1, ATV_VEHICLE_MAINTENANCE) / 100),
		    (long long)(f->get_history_veh_month(TT_ALL, 1, ATV_INFRASTRUCTURE_MAINTENANCE) / 100),
		    (long long)(f->get_history_veh_month(TT_ALL, 1, ATV_NEW_VEHICLE) / 100),
		    (long long)(f->get_history_veh_month(TT_ALL, 1, ATV_CONSTRUCTION_COST) / 100),
		    (long long)(f->get_maintenance(TT_ROAD)), (long long)(f->get_maintenance(TT_RAILWAY)), tiles[0], tiles[1],
		    tiles[2]);
		for (const convoihandle_t &cnv : world->convoys()) {
			if (cnv->get_owner() != player) {
				continue;
			}
			const schedule_t *sch = cnv->get_schedule();
			std::fprintf(stderr,
			    "   cnv %s state %d cap %lld carried %lld rev %lld ops %lld dist %lld load %d route %u stops",
			    cnv->get_name(), int(cnv->get_state()), (long long)cnv->get_financial_history(1, CONVOI_CAPACITY),
			    (long long)cnv->get_financial_history(1, CONVOI_TRANSPORTED_GOODS),
			    (long long)(cnv->get_financial_history(1, CONVOI_REVENUE) / 100),
			    (long long)(cnv->get_financial_history(1, CONVOI_OPERATIONS) / 100),
			    (long long)cnv->get_financial_history(1, CONVOI_DISTANCE), int(cnv->get_loading_level()),
			    cnv->get_route()->get_count());
			halthandle_t prev;
			for (uint8 i = 0; sch && i < sch->get_count(); i++) {
				const koord3d pos = sch->get_entry(i).pos;
				const halthandle_t h = haltestelle_t::get_halt(pos, player);
				std::fprintf(stderr, " (%d,%d", pos.x, pos.y);
				if (h.is_bound()) {
					std::fprintf(stderr, " houses %d wait pax %u all %u happy %lld noroute %lld unhappy %lld",
					    catchment_houses(h), h->get_ware_summe(goods_manager_t::passengers),
					    (unsigned)h->get_finance_history(0, haltestelle_t::HALT_STAT_WAITING),
					    (long long)h->get_finance_history(1, haltestelle_t::HALT_STAT_HAPPY),
					    (long long)h->get_finance_history(1, haltestelle_t::HALT_STAT_NO_ROUTE),
					    (long long)h->get_finance_history(1, haltestelle_t::HALT_STAT_UNHAPPY));
					if (prev.is_bound()) {
						std::fprintf(stderr, " linked %d", int(prev->is_connected(h, 0)));
					}
					prev = h;
				}
				std::fprintf(stderr, ")");
			}
			if (sch && sch->get_count() >= 2) {
				const koord a = sch->get_entry(0).pos.get_2d(), b = sch->get_entry(1).pos.get_2d();
				std::fprintf(stderr, " straight %d", int(koord_distance(a, b)));
			}
			std::fprintf(stderr, "\n");
			if (player->get_ai_id() == 2 && cnv->back() && sch) {
				report_freight(cnv, sch, player);
			}
		}
	}
}

struct ai_world_t {
	explicit ai_world_t(bool with_players) : with_players(with_players)
	{
		load_default_pakset();
		// As the game starts: the numbered tools go to their places after the pak set, whose loading appends its
		// building tools to the same registry.
		static const bool tools = (tool_t::init_menu(), true);
		(void)tools;
		env_t::show_money_message = 0;
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = MAP_SIZE;
		sets.city_count = 32;
		sets.factory_count = 100;
		const sint32 seed = world_seed();
		if (seed >= 0) {
			sets.map_number = seed;
		}
		setvelrand(seed >= 0 ? uint32(seed) : 4321, 0);
		world = std::make_unique<karte_t>();
		world->init(&sets, nullptr);
		intr_disable();
		if (with_players) {
			// As the player list starts them: the company command creates each and switches it on.
			const struct {
				uint8 slot, kind;
			} players[] = {{2, 3}, {3, 2}, {4, 3}, {5, 2}};
			for (const auto &[slot, kind] : players) {
				world->call_change_player_tool(1, slot, kind, false);
			}
		}
	}

	/// Seconds for the months.
	double run(int months)
	{
		const uint32 frames = world->get_ticks_per_world_month() / FRAME_TICKS;
		const bool report = report_wanted();
		const auto start = std::chrono::steady_clock::now();
		for (int m = 0; m < months; m++) {
			for (uint32 f = 0; f < frames; f++) {
				world->sync_step(FRAME_TICKS, true, false);
				world->step();
			}
			uint32 owned = 0;
			for (uint8 slot = 2; slot <= 5; slot++) {
				if (const player_t *player = world->get_player(slot)) {
					last_month_alive = m;
					// Row 1 is the month that just ended.
					revenue += player->get_finance()->get_history_veh_month(TT_ALL, 1, ATV_REVENUE);
					for (const convoihandle_t &cnv : world->convoys()) {
						owned += cnv->get_owner() == player;
					}
				}
			}
			peak_convoys = std::max(peak_convoys, owned);
			if (with_players && m % 12 == 11) {
				report_year(m / 12 + 1);
			}
			if (report) {
				report_month(world.get(), m);
			}
		}
		return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	}

	/// Each company's money, net wealth and what it bought and built in the year, at the end of the year, on
	/// stderr; a company gone or in the red is counted as insolvent, one that bought and built nothing as idle.
	void report_year(int year)
	{
		for (uint8 slot = 2; slot <= 5; slot++) {
			const player_t *player = world->get_player(slot);
			if (!player) {
				std::fprintf(stderr, "year %2d company %d wound up\n", year, slot);
				insolvent_years++;
				continue;
			}
			const finance_t *f = player->get_finance();
			const long long cash = (long long)(f->get_account_balance() / 100);
			// At the year's last frame the world may have turned to January or not yet. Sales of vehicles book on
			// the same account as purchases, so the convoys bought count apart.
			const sint32 now = sint32(world->get_current_month());
			const bool turned = now % 12 == 0;
			const long long built =
			    -(long long)(f->get_history_veh_year(TT_ALL, turned ? 1 : 0, ATV_CONSTRUCTION_COST) / 100);
			const sint32 year_start = turned ? now - 12 : now - now % 12;
			unsigned convoys = 0, bought = 0;
			for (const convoihandle_t &cnv : world->convoys()) {
				if (cnv->get_owner() == player) {
					convoys++;
					bought += cnv->front() && cnv->front()->get_purchase_month() >= year_start;
				}
			}
			std::fprintf(stderr,
			    "year %2d company %d (%s) money %lld net wealth %lld convoys %u, %u of them bought and %lld built "
			    "in the year\n",
			    year, slot, player->get_ai_id() == 2 ? "freight" : "passengers", cash,
			    (long long)(f->get_netwealth() / 100), convoys, bought, built);
			insolvent_years += cash < 0;
			const bool idle = built <= 0 && bought == 0;
			idle_years += idle;
			idle_of[slot - 2] += idle;
			wealth[slot - 2] = f->get_netwealth();
			start_money[slot - 2] = f->get_starting_money();
			end_money[slot - 2] = f->get_account_balance();
		}
	}

	/// The richest company's net wealth over the poorest's at the last year's end; 0 when one has none.
	double wealth_ratio() const
	{
		const auto [poorest, richest] = std::minmax_element(std::begin(wealth), std::end(wealth));
		return *poorest > 0 ? double(*richest) / double(*poorest) : 0.0;
	}

	std::unique_ptr<karte_t> world;
	const bool with_players;
	/// Company-years that ended wound up or with less than nothing in the account, and those without any vehicle
	/// bought or anything built.
	int insolvent_years = 0, idle_years = 0;
	/// Each company's net wealth, starting money and money at the end of the last year reported, in hundredths, and
	/// its years without building.
	sint64 wealth[4] = {}, start_money[4] = {}, end_money[4] = {};
	int idle_of[4] = {};

	/// Companies that ended the last year reported with no more than they started with.
	int poorer_than_started() const
	{
		int poorer = 0;
		for (int i = 0; i < 4; i++) {
			poorer += end_money[i] <= start_money[i];
		}
		return poorer;
	}

	/// One line for the seed: each company's starting and end money (in thousands) and its years without building.
	void report_summary() const
	{
		std::fprintf(stderr, "seed %d", int(world->get_settings().map_number));
		for (int i = 0; i < 4; i++) {
			std::fprintf(stderr, " | company %d start %lld end %lld idle %d", i + 2,
			    (long long)(start_money[i] / 100000), (long long)(end_money[i] / 100000), idle_of[i]);
		}
		std::fprintf(stderr, "\n");
	}
	/// The last month at whose end a computer player was still there.
	int last_month_alive = -1;
	/// The most convoys the computer players had at the end of a month, and their revenue summed over the months.
	uint32 peak_convoys = 0;
	sint64 revenue = 0;
};

void four_computer_players(benchmark::State &state)
{
	double with = 0, without = 0;
	uint32 convoys = 0, companies = 0, started = 0;
	int last_alive = -1;
	uint32 peak = 0;
	sint64 revenue = 0;
	if (const char *log = std::getenv("VELU_AI_LOG")) {
		static uint8 verbosity = 3;
		init_logging(log, false, true, "ai bench", nullptr, &verbosity);
	}
	int insolvent = 0, idle = 0, poorer = 0;
	double ratio = 0;
	for (auto _ : state) {
		// One world at a time: the game has one world.
		if (!flag_set("VELU_AI_PLAYERS_ONLY")) {
			ai_world_t plain(false);
			without = plain.run(months_wanted());
		}
		ai_world_t busy(true);
		for (uint8 slot = 2; slot <= 5; slot++) {
			started += busy.world->get_player(slot) != nullptr;
		}
		with = busy.run(months_wanted());
		convoys = busy.world->convoys().get_count();
		last_alive = busy.last_month_alive;
		peak = busy.peak_convoys;
		revenue = busy.revenue;
		insolvent = busy.insolvent_years;
		idle = busy.idle_years;
		ratio = busy.wealth_ratio();
		poorer = busy.poorer_than_started();
		busy.report_summary();
		for (uint8 slot = 2; slot <= 5; slot++) {
			companies += busy.world->get_player(slot) != nullptr;
		}
	}
	state.counters["s_without"] = without;
	state.counters["s_with"] = with;
	state.counters["share_of_step"] = with > 0 ? (with - without) / with : 0;
	state.counters["convoys_after_ten_years"] = convoys;
	state.counters["insolvent_company_years"] = insolvent;
	state.counters["idle_company_years"] = idle;
	state.counters["richest_over_poorest"] = ratio;
	state.counters["companies_poorer_than_started"] = poorer;
	state.counters["companies_started"] = started;
	state.counters["companies_left"] = companies;
	state.counters["last_month_with_a_company"] = last_alive;
	state.counters["peak_convoys"] = peak;
	// In the money unit, not its hundredths.
	state.counters["revenue"] = double(revenue / 100);
	if (started != 4 || insolvent != 0) {
		state.SkipWithError("a computer player did not start, or ran out of money");
	}
	else if (idle != 0) {
		state.SkipWithError("a computer player went a year without building");
	}
	else if (poorer != 0) {
		state.SkipWithError("a computer player ended with no more money than it started with");
	}
	else if (ratio <= 0 || ratio > 20) {
		state.SkipWithError("a computer player ended more than twenty times as rich as another");
	}
}
BENCHMARK(four_computer_players)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
