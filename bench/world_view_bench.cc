// Drawing a 1920 x 1080 view of a busy world of 1024 x 1024 tiles with the default pak set, on 1, 2, 4 and 8 threads:
// hills and lakes, a grid of roads with cars on them, houses beside the roads, forests and rising smoke.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "bauer/hausbauer.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "descriptor/building_desc.h"
#include "descriptor/reader/obj_reader.h"
#include "descriptor/vehicle_desc.h"
#include "display/velgraph16.h"
#include "display/velview.h"
#include "display/viewport.h"
#include "obj/baum.h"
#include "obj/gebaeude.h"
#include "obj/wolke.h"
#include "vehicle/velvehicle.h"
#include "velintr.h"
#include "velplan.h"
#include "velsys.h"
#include "velworld.h"

namespace {

constexpr sint16 MAP_SIZE = 1024;
constexpr int WIDTH = 1920, HEIGHT = 1080;
/// The filled part around the centre of the map, larger than the view.
constexpr sint16 BUSY_SIZE = 160;
constexpr sint16 BLOCK = 6;

/// A car that drives along its road by a pixel every frame.
class bench_car_t : public vehicle_base_t {
public:
	bench_car_t(koord3d pos, const vehicle_desc_t *desc, ribi_t::ribi dir, uint8 owner) : vehicle_base_t(pos), desc(desc)
	{
		set_direction(dir);
		set_disp_lane(1);
		set_owner_nr(owner);
		set_flag(is_vehicle);
	}

	typ get_typ() const override { return road_vehicle; }
	image_id get_image() const override { return desc->get_image_id(ribi_t::dirs[direction], nullptr); }

	void move()
	{
		set_xoff(sint8((get_xoff() + 3) % 16 - 8));
		set_yoff(sint8((get_yoff() + 1) % 8 - 4));
	}

private:
	const vehicle_desc_t *desc;
};

struct busy_parts_t {
	std::vector<bench_car_t *> cars;
	std::vector<wolke_t *> smoke;
};

/// Roads on a grid where the land is flat, cars on every third road tile, houses in the blocks and forest on the
/// slopes; smoke over some houses.
busy_parts_t fill_world(karte_t *world)
{
	busy_parts_t parts;
	const way_desc_t *road = way_builder_t::get_desc("road");
	const vehicle_desc_t *bus = vehicle_builder_t::get_info("city_bus");
	const vehicle_desc_t *truck = vehicle_builder_t::get_info("goods_truck");
	const skin_desc_t *steam = wolke_t::all_clouds.empty() ? nullptr : wolke_t::all_clouds[0];
	std::vector<const building_desc_t *> houses;
	for (sint32 level = 0; level < 8; level++) {
		for (const auto &find : {hausbauer_t::get_residential, hausbauer_t::get_commercial}) {
			if (const building_desc_t *desc = find(level, 0, temperate_climate, 0, koord(1, 1), koord(1, 1))) {
				houses.push_back(desc);
			}
		}
	}
	if (!road || !bus || !truck || houses.empty()) {
		abort();
	}
	const sint16 first = MAP_SIZE / 2 - BUSY_SIZE / 2;
	int count = 0;
	for (sint16 y = first; y < first + BUSY_SIZE; y++) {
		for (sint16 x = first; x < first + BUSY_SIZE; x++, count++) {
			grund_t *gr = world->lookup_surface(koord(x, y));
			if (!gr || gr->is_water()) {
				continue;
			}
			const bool on_x = x % BLOCK == 0, on_y = y % BLOCK == 0;
			if (gr->get_grund_hang() != slope_t::flat) {
				baum_t::plant_tree_on_coordinate(koord(x, y), 3, 3);
			}
			else if (on_x || on_y) {
				const ribi_t::ribi ribi = on_x && on_y ? ribi_t::all : on_x ? ribi_t::northsouth : ribi_t::eastwest;
				weg_t *way = weg_t::alloc(road_wt);
				way->set_desc(road);
				gr->neuen_weg_bauen(way, ribi, world->get_public_player());
				if (count % 3 == 0) {
					auto *car = new bench_car_t(gr->get_pos(), count % 2 ? bus : truck,
					    on_x ? ribi_t::south : ribi_t::east, uint8(count % 4));
					gr->obj_add(car);
					parts.cars.push_back(car);
				}
			}
			else {
				const building_desc_t *desc = houses[size_t(count) * 7 % houses.size()];
				auto *house = new gebaeude_t(gr->get_pos(), nullptr, desc->get_tile(0, 0, 0));
				house->set_tile(desc->get_tile(0, 0, 0), false);
				gr->obj_add(house);
				if (steam && count % 11 == 0) {
					auto *puff = new wolke_t(gr->get_pos(), 0, -16, steam);
					gr->obj_add(puff);
					parts.smoke.push_back(puff);
				}
			}
		}
	}
	return parts;
}

struct scene_t {
	std::unique_ptr<karte_t> world;
	std::unique_ptr<main_view_t> view;
	busy_parts_t parts;
};

/// Opened once: the display, the pak set and the world stay for all runs.
scene_t &scene()
{
	static scene_t scene = [] {
		scene_t made;
		setenv("SDL_VIDEODRIVER", "dummy", 0);
		// The font and the pak set are found from the program folder.
		std::filesystem::current_path(VELU_PROGRAM_DIR);
		const int flags[2] = {0, 0};
		dr_os_init(flags);
		velgraph_init(WIDTH, HEIGHT, false);
		if (!obj_reader_t::load("velpak64/", "") || !obj_reader_t::finish_loading()) {
			abort();
		}
		made.world = std::make_unique<karte_t>();
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = MAP_SIZE;
		std::vector<sint8> heights((MAP_SIZE + 1) * (MAP_SIZE + 1));
		for (int y = 0; y <= MAP_SIZE; y++) {
			for (int x = 0; x <= MAP_SIZE; x++) {
				// Hills with flat tops, and a lake in every fifth valley.
				const int hill = ((x / 8) * 7 + (y / 8) * 3) % 5;
				heights[x + y * (MAP_SIZE + 1)] = sint8(hill == 0 && (x / 8 + y / 8) % 5 == 0 ? -4 : -1 + hill / 2);
			}
		}
		made.world->init(&sets, heights.data());
		intr_disable();
		made.parts = fill_world(made.world.get());
		made.world->get_viewport()->metrics_updated();
		made.world->get_viewport()->change_world_position(koord3d(MAP_SIZE / 2, MAP_SIZE / 2, 0));
		made.view = std::make_unique<main_view_t>(made.world.get());
		return made;
	}();
	return scene;
}

void draw_view(benchmark::State &state)
{
	scene_t &s = scene();
	env_t::num_threads = uint8(state.range(0));
	for (auto _ : state) {
		for (bench_car_t *car : s.parts.cars) {
			car->move();
		}
		s.view->display(true);
	}
	state.counters["cars"] = double(s.parts.cars.size());
	state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(draw_view)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
