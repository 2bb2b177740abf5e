// Four computer players (two passenger and two freight companies) on a 512 x 512 world of 32 towns and 100
// factories for five game years in fast forward, against the same world without them: the share of the world
// step that they take.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "dataobj/environment.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "utils/velrandom.h"
#include "velcity.h"
#include "velconvoi.h"
#include "velintr.h"
#include "veltool.h"
#include "velworld.h"

namespace {

constexpr sint16 MAP_SIZE = 512;
constexpr int MONTHS = 60;
/// Fast forward: frames of 64 ms of game time, a world step after each.
constexpr uint32 FRAME_TICKS = 64;

struct ai_world_t {
	explicit ai_world_t(bool with_players)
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
		}
		return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	}

	std::unique_ptr<karte_t> world;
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
		for (uint8 slot = 2; slot <= 5; slot++) {
			companies += busy.world->get_player(slot) != nullptr;
		}
	}
	state.counters["s_without"] = without;
	state.counters["s_with"] = with;
	state.counters["share_of_step"] = with > 0 ? (with - without) / with : 0;
	state.counters["convoys_after_five_years"] = convoys;
	state.counters["companies_started"] = started;
	state.counters["companies_left"] = companies;
	state.counters["last_month_with_a_company"] = last_alive;
	state.counters["peak_convoys"] = peak;
	// In the money unit, not its hundredths.
	state.counters["revenue"] = double(revenue / 100);
}
BENCHMARK(four_computer_players)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
