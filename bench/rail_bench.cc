// Trains shuttling on a network of track with block signals: the time of a frame step per train for 1,000 and
// 8,000 of them, and the ratio of the two (linear growth gives 8).

#include <benchmark/benchmark.h>

#include "code_world.h"

#include <chrono>
#include <memory>
#include <vector>

#include "bauer/vehicle_builder.h"
#include "boden/grund.h"
#include "boden/wege/schiene.h"
#include "dataobj/schedule.h"
#include "descriptor/image_list.h"
#include "descriptor/roadsign_desc.h"
#include "descriptor/vehicle_desc.h"
#include "descriptor/way_desc.h"
#include "obj/signal.h"
#include "vehicle/velvehicle_rail.h"
#include "velconvoi.h"
#include "velworld.h"

namespace {

constexpr sint16 MAP_W = 512, MAP_H = 512;
/// Each train runs to and fro on a stretch of its own, over two signals that face both ways.
constexpr sint16 SEGMENT = 12, GAP = 1;
constexpr sint16 SIGNALS[] = {4, 8};
constexpr uint32 TICKS_PER_FRAME = 64;

struct rail_world_t : code_world_t {
	rail_world_t() : code_world_t(MAP_W, MAP_H)
	{
		track = add_way(track_wt, 120, "track");
		schiene_t::default_schiene = track;
		obj_desc_t *no_images = keep(std::make_unique<image_list_t>());
		auto signal_desc = std::make_unique<roadsign_desc_t>();
		signal_desc->wtype = track_wt;
		signal_desc->flags = roadsign_desc_t::SIGNAL;
		signal_desc->children = {text("signal"), text("bench"), no_images};
		block = keep(std::move(signal_desc));
		for (const char *name : {"Engine", "Coach"}) {
			auto d = std::make_unique<vehicle_desc_t>();
			d->children = {text(name), nullptr, nullptr};
			d->power = name[0] == 'E' ? 1000 : 0;
			d->gear = 64;
			d->weight = 30000;
			d->topspeed = 100;
			d->wtype = track_wt;
			d->running_cost = 100;
			d->len = 8;
			kinds.push_back(keep(std::move(d)));
			vehicle_builder_t::register_desc(kinds.back());
		}
		vehicle_builder_t::successfully_loaded();
	}
	static koord segment_start(uint32 i)
	{
		const uint32 per_row = MAP_W / (SEGMENT + GAP);
		return koord(sint16(i % per_row * (SEGMENT + GAP)), sint16(i / per_row * 2));
	}

	void build_network(uint32 n)
	{
		for (uint32 i = 0; i < n; i++) {
			const koord s = segment_start(i);
			for (sint16 x = s.x; x < s.x + SEGMENT; x++) {
				lay_way(koord(x, s.y), track, (x > s.x ? ribi_t::west : 0) | (x + 1 < s.x + SEGMENT ? ribi_t::east : 0));
			}
			for (const sint16 dx : SIGNALS) {
				grund_t *gr = world->lookup_surface(koord(sint16(s.x + dx), s.y));
				auto *sig = new signal_t(world->get_player(0), gr->get_pos(), ribi_t::eastwest, block);
				gr->obj_add(sig);
				sig->set_dir(ribi_t::eastwest);
			}
		}
	}

	/// n trains of an engine and a coach, each started on its own stretch with its ends as waypoints.
	void start_trains(uint32 n)
	{
		player_t *player = world->get_player(0);
		for (uint32 i = 0; i < n; i++) {
			const koord s = segment_start(i);
			const koord3d pos = world->lookup_surface(s)->get_pos();
			auto *cnv = new convoi_t(player);
			for (const vehicle_desc_t *k : kinds) {
				cnv->add_vehikel(new rail_vehicle_t(pos, k, player, nullptr));
			}
			auto *schedule = new train_schedule_t();
			schedule->append(world->lookup_surface(s));
			schedule->append(world->lookup_surface(koord(sint16(s.x + SEGMENT - 1), s.y)));
			schedule->finish_editing();
			cnv->set_schedule(schedule);
			cnv->start();
		}
		for (int frame = 0; frame < 200; frame++) {
			frame_step();
		}
	}

	void frame_step()
	{
		world->get_sync_list().sync_step(TICKS_PER_FRAME);
		const auto &list = world->convoys();
		for (uint32 i = list.get_count(); i-- > 0;) {
			list[i]->step();
		}
	}

	way_desc_t *track;
	roadsign_desc_t *block;
	std::vector<const vehicle_desc_t *> kinds;
};

void rail_frame_step(benchmark::State &state)
{
	rail_world_t w;
	const uint32 n = uint32(state.range(0));
	w.build_network(n);
	w.start_trains(n);
	for (auto _ : state) {
		w.frame_step();
	}
	// Items are train frame steps.
	state.SetItemsProcessed(int64_t(state.iterations()) * n);
	uint32 driving = 0;
	for (const convoihandle_t &cnv : w.world->convoys()) {
		driving += cnv->get_state() == convoi_t::DRIVING;
	}
	// That the trains move and do not stand before their signals for good.
	state.counters["driving_share"] = double(driving) / n;
}
BENCHMARK(rail_frame_step)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);

/// Both sizes in the same run and the ratio of their frame times.
void rail_frame_step_ratio(benchmark::State &state)
{
	double per_train[2] = {}, ratio = 0;
	for (auto _ : state) {
		double frame_ns[2] = {};
		const uint32 sizes[2] = {1000, 8000};
		for (int k = 0; k < 2; k++) {
			rail_world_t w;
			w.build_network(sizes[k]);
			w.start_trains(sizes[k]);
			const int frames = 200;
			const auto start = std::chrono::steady_clock::now();
			for (int frame = 0; frame < frames; frame++) {
				w.frame_step();
			}
			const auto ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
			frame_ns[k] = ns / frames;
			per_train[k] = frame_ns[k] / sizes[k];
		}
		ratio = frame_ns[1] / frame_ns[0];
	}
	state.counters["ns_per_train_1000"] = per_train[0];
	state.counters["ns_per_train_8000"] = per_train[1];
	state.counters["ratio_8000_to_1000"] = ratio;
}
BENCHMARK(rail_frame_step_ratio)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
