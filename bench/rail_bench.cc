// Trains shuttling on a network of track with block signals: the time of a frame step per train for 1,000 and
// 8,000 of them, and the ratio of the two (linear growth gives 8).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/schiene.h"
#include "dataobj/environment.h"
#include "dataobj/schedule.h"
#include "descriptor/image_list.h"
#include "descriptor/roadsign_desc.h"
#include "descriptor/vehicle_desc.h"
#include "descriptor/way_desc.h"
#include "obj/signal.h"
#include "vehicle/velvehicle_rail.h"
#include "velconvoi.h"
#include "velintr.h"
#include "velworld.h"

namespace {

constexpr sint16 MAP_W = 512, MAP_H = 512;
/// Each train runs to and fro on a stretch of its own, over two signals that face both ways.
constexpr sint16 SEGMENT = 12, GAP = 1;
constexpr sint16 SIGNALS[] = {4, 8};
constexpr uint32 TICKS_PER_FRAME = 64;

obj_desc_t *text(std::vector<std::unique_ptr<obj_desc_t>> &store, const char *s)
{
	auto t = std::make_unique<text_desc_t>();
	t->text = s;
	store.push_back(std::move(t));
	return store.back().get();
}

struct rail_world_t {
	rail_world_t()
	{
		world = std::make_unique<karte_t>();
		settings_t sets = env_t::default_settings;
		sets.size_x = MAP_W;
		sets.size_y = MAP_H;
		world->init(&sets, nullptr);
		intr_disable();
		auto track_desc = std::make_unique<way_desc_t>();
		track_desc->wtype = track_wt;
		track_desc->topspeed = 120;
		track_desc->children = {text(store, "track"), text(store, "bench")};
		track = track_desc.get();
		store.push_back(std::move(track_desc));
		way_builder_t::register_desc(track);
		schiene_t::default_schiene = track;
		auto images = std::make_unique<image_list_t>();
		obj_desc_t *no_images = images.get();
		store.push_back(std::move(images));
		auto signal_desc = std::make_unique<roadsign_desc_t>();
		signal_desc->wtype = track_wt;
		signal_desc->flags = roadsign_desc_t::SIGNAL;
		signal_desc->children = {text(store, "signal"), text(store, "bench"), no_images};
		block = signal_desc.get();
		store.push_back(std::move(signal_desc));
		for (const char *name : {"Engine", "Coach"}) {
			auto d = std::make_unique<vehicle_desc_t>();
			d->children = {text(store, name), nullptr, nullptr};
			d->power = name[0] == 'E' ? 1000 : 0;
			d->gear = 64;
			d->weight = 30000;
			d->topspeed = 100;
			d->wtype = track_wt;
			d->running_cost = 100;
			d->len = 8;
			kinds.push_back(d.get());
			vehicle_builder_t::register_desc(d.get());
			store.push_back(std::move(d));
		}
		vehicle_builder_t::successfully_loaded();
	}
	~rail_world_t()
	{
		world.reset();
		vehicle_builder_t::reset();
		way_builder_t::reset();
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
				weg_t *w = weg_t::alloc(track_wt);
				w->set_desc(track);
				const ribi_t::ribi r = (x > s.x ? ribi_t::west : 0) | (x + 1 < s.x + SEGMENT ? ribi_t::east : 0);
				world->lookup_surface(koord(x, s.y))->neuen_weg_bauen(w, r, nullptr);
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

	std::unique_ptr<karte_t> world;
	std::vector<std::unique_ptr<obj_desc_t>> store;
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
