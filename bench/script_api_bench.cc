// Scripts reading the world through the script interface against the same loops written in C++: every tile of a
// 256 x 256 map, and the statistics of every convoy.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bauer/vehicle_builder.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "player/velplayer.h"
#include "script/api/api.h"
#include "script/export_objs.h"
#include "script/script.h"
#include "utils/plainstring.h"
#include "utils/velrandom.h"
#include "vehicle/velvehicle.h"
#include "velcity.h"
#include "velconvoi.h"
#include "velintr.h"
#include "velworld.h"

namespace {

// Times two ways of reading a world, once through a script and once through a plain C++ loop, and
// reports both times and their ratio. One world with its script machine is built on first use and
// shared by both benchmarks. The functions in the script text are paired with the C++ loops
// further down, and a pair has to sum the same values, or its ratio compares different work. The
// map side also stands as a literal 256 in the script, so the two have to change together.
constexpr sint16 MAP_SIZE = 256;
constexpr uint32 CONVOYS = 1000;
/// A forced call may run 100000 operations; a row of 256 tiles takes a few thousand.
constexpr sint32 ROWS_PER_CALL = 8;

// The caller picks the range of x while y runs over the full side, so read_tiles(0, 8) visits 8 x
// 256 = 2048 tiles. Index 0 of the statistics matches the 0 that convoys_in_cpp() passes.
const char *const script = R"(
function read_tiles(x0, x1) {
	local sum = 0
	for (local x = x0; x < x1; x++) {
		for (local y = 0; y < 256; y++) {
			sum += square_x(x, y).get_ground_tile().get_slope()
		}
	}
	return sum
}
function convoy_statistics() {
	local sum = 0
	foreach (cnv in world.get_convoy_list()) {
		sum += cnv.get_profit()[0] + cnv.get_traveled_distance()[0] + cnv.get_transported_goods()[0]
	}
	return sum
}
)";

[[noreturn]] void fail(const char *error)
{
	fprintf(stderr, "script_api_bench: %s\n", error);
	abort();
}

struct scripted_world_t {
	scripted_world_t()
	{
		load_default_pakset();
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = MAP_SIZE;
		sets.city_count = 4;
		sets.factory_count = 0;
		// Seeded before init() so that the random draws of the map's creation start from the same
		// state in each run.
		setvelrand(1234, 0);
		world = std::make_unique<karte_t>();
		world->init(&sets, nullptr);
		intr_disable();
		player_t *player = world->get_player(0);
		const vehicle_desc_t *bus = vehicle_builder_t::get_info("city_bus");
		if (!bus) {
			abort();
		}
		// The pointers are not kept here: both convoy loops reach the convoys through the world's
		// own list.
		for (uint32 i = 0; i < CONVOYS; i++) {
			auto *cnv = new convoi_t(player);
			cnv->add_vehikel(vehicle_builder_t::build(koord3d(1, 1, 0), player, nullptr, bus));
		}
		const std::filesystem::path folder = std::filesystem::temp_directory_path() / "velu-script-bench";
		std::filesystem::create_directories(folder);
		host = std::make_unique<script_vm_t>((folder.string() + "/").c_str(), (folder / "script.log").c_str());
		export_global_constants(host->get_vm());
		for (const char *base : {"script_base.nut", "scenario_base.nut"}) {
			// A non-null return is the error text. The path is joined from string literals, so
			// VELU_PROGRAM_DIR has to be a literal that ends in a slash.
			if (const char *err = host->call_script((std::string(VELU_PROGRAM_DIR "script/") + base).c_str())) {
				fail(err);
			}
		}
		register_export_function(host->get_vm(), true);
		host->set_my_player(15);
		if (const char *err = host->eval_string(script)) {
			fail(err);
		}
	}

	/// One call under the larger budget of a forced call; the script's answer as a number.
	template <class... A>
	sint64 call(const char *function, const A &...args)
	{
		plainstring result;
		// Here too a non-null return means failure; a null result without an error counts as 0.
		if (host->call_function(script_vm_t::FORCEX, function, result, args...)) {
			fail(host->get_error());
		}
		return result ? atoll(result.c_str()) : 0;
	}

	/// The whole map in calls of a few rows each, as a script spreads such work over its steps.
	sint64 read_all_tiles()
	{
		sint64 sum = 0;
		// MAP_SIZE has to be a multiple of ROWS_PER_CALL, or the last call would run past the
		// edge: 256 / 8 makes 32 calls, the last for x from 248 to 255.
		for (sint32 x = 0; x < MAP_SIZE; x += ROWS_PER_CALL) {
			sum += call("read_tiles", x, x + ROWS_PER_CALL);
		}
		return sum;
	}

	// Declared before host so that the script machine is destroyed first, while the world it reads
	// still exists.
	std::unique_ptr<karte_t> world;
	std::unique_ptr<script_vm_t> host;
};

scripted_world_t &shared_world()
{
	// Built at the first call, so the setup falls outside the timed loops.
	static scripted_world_t w;
	return w;
}

sint64 tiles_in_cpp(const karte_t &world)
{
	sint64 sum = 0;
	for (sint16 x = 0; x < MAP_SIZE; x++) {
		for (sint16 y = 0; y < MAP_SIZE; y++) {
			sum += world.lookup_kartenboden(koord(x, y))->get_grund_hang();
		}
	}
	return sum;
}

sint64 convoys_in_cpp(const karte_t &world)
{
	sint64 sum = 0;
	for (const convoihandle_t &cnv : world.convoys()) {
		sum += cnv->get_stat_converted(0, CONVOI_PROFIT) +
		    cnv->get_stat_converted(0, CONVOI_DISTANCE) +
		    cnv->get_stat_converted(0, CONVOI_TRANSPORTED_GOODS);
	}
	return sum;
}

/// The time per call of the script and of the C++ loop, and their ratio.
template <class S, class C>
void compare(benchmark::State &state, S script_call, C cpp_call)
{
	double script_s = 0, cpp_s = 0;
	uint64 calls = 0;
	for (auto _ : state) {
		// The benchmark's own time per iteration covers both halves together; these three clock
		// readings split it.
		auto t0 = std::chrono::steady_clock::now();
		benchmark::DoNotOptimize(script_call());
		auto t1 = std::chrono::steady_clock::now();
		benchmark::DoNotOptimize(cpp_call());
		auto t2 = std::chrono::steady_clock::now();
		script_s += std::chrono::duration<double>(t1 - t0).count();
		cpp_s += std::chrono::duration<double>(t2 - t1).count();
		calls++;
	}
	state.counters["script_ms"] = script_s * 1000 / double(calls);
	state.counters["cpp_ms"] = cpp_s * 1000 / double(calls);
	// With 30 ms in the script and 2 ms in C++ the ratio is 15.
	state.counters["ratio"] = cpp_s > 0 ? script_s / cpp_s : 0;
}

void every_tile(benchmark::State &state)
{
	scripted_world_t &w = shared_world();
	compare(state, [&] { return w.read_all_tiles(); }, [&] { return tiles_in_cpp(*w.world); });
}
BENCHMARK(every_tile)->Unit(benchmark::kMillisecond);

void every_convoy(benchmark::State &state)
{
	scripted_world_t &w = shared_world();
	compare(state, [&] { return w.call("convoy_statistics"); }, [&] { return convoys_in_cpp(*w.world); });
}
BENCHMARK(every_convoy)->Unit(benchmark::kMillisecond);

} // namespace
