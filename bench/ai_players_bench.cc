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
#include "descriptor/way_desc.h"
#include "display/velgraph16.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "utils/velrandom.h"
#include "vehicle/velvehicle.h"
#include "velcity.h"
#include "velconvoi.h"
#include "veldebug.h"
#include "velhalt.h"
#include "velintr.h"
#include "velline.h"
#include "velplan.h"
#include "veltool.h"
#include "velworld.h"

namespace {

constexpr sint16 MAP_SIZE = 512;
constexpr int MONTHS = 120;
/// Fast forward: frames of 64 ms of game time, a world step after each.
constexpr uint32 FRAME_TICKS = 64;

/// VELU_AI_REPORT=1 prints each company's accounts, convoys and stops at every month's end to stderr;
/// VELU_AI_LOG=file also writes the program log there.
bool report_wanted()
{
	const char *v = std::getenv("VELU_AI_REPORT");
	return v && *v && *v != '0';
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
		setvelrand(4321, 0);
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
			idle_years += built <= 0 && bought == 0;
			wealth[slot - 2] = f->get_netwealth();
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
	/// Each company's net wealth at the end of the last year reported.
	sint64 wealth[4] = {};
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
	int insolvent = 0, idle = 0;
	double ratio = 0;
	for (auto _ : state) {
		// One world at a time: the game has one world.
		{
			ai_world_t plain(false);
			without = plain.run(MONTHS);
		}
		ai_world_t busy(true);
		for (uint8 slot = 2; slot <= 5; slot++) {
			started += busy.world->get_player(slot) != nullptr;
		}
		with = busy.run(MONTHS);
		convoys = busy.world->convoys().get_count();
		last_alive = busy.last_month_alive;
		peak = busy.peak_convoys;
		revenue = busy.revenue;
		insolvent = busy.insolvent_years;
		idle = busy.idle_years;
		ratio = busy.wealth_ratio();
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
	else if (ratio <= 0 || ratio > 20) {
		state.SkipWithError("a computer player ended more than twenty times as rich as another");
	}
}
BENCHMARK(four_computer_players)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
