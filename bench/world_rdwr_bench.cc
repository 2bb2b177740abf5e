// Saving and loading a generated world of 1024 x 1024 tiles on the default pak set (its towns, roads, factories,
// trees and rivers), in the shipped format zstd, against compressing and decompressing the same bytes with zstd
// alone.

#include <benchmark/benchmark.h>
#include <zstd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string_view>
#include <vector>

#include "bench_support.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "utils/velrandom.h"
#include "velintr.h"
#include "velversion.h"
#include "velworld.h"

namespace {

constexpr sint16 MAP_SIZE = 1024;

std::unique_ptr<karte_t> make_world()
{
	load_default_pakset();
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = MAP_SIZE;
	setvelrand(1234, KEEP_SEED);
	auto world = std::make_unique<karte_t>();
	world->init(&sets, nullptr);
	intr_disable();
	return world;
}

/// What a loaded world must hold again: its size, towns, factories and the objects of its tiles.
std::string census(const karte_t &world)
{
	size_t objects = 0;
	for (sint16 y = 0; y < world.get_size_y(); y++) {
		for (sint16 x = 0; x < world.get_size_x(); x++) {
			const planquadrat_t *plan = world.access(koord(x, y));
			for (uint8 i = 0; i < plan->get_ground_count(); i++) {
				objects += plan->get_ground_at(i)->obj_count();
			}
		}
	}
	return std::to_string(world.get_size_x()) + "x" + std::to_string(world.get_size_y()) + " towns " +
	       std::to_string(world.get_cities().get_count()) + " factories " +
	       std::to_string(world.get_fab_list().get_count()) + " objects " + std::to_string(objects);
}

std::string temp_path(const char *what)
{
	return std::filesystem::temp_directory_path() / ("velu-bench-" + std::string(what) + std::to_string(std::random_device()()));
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string read_all(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream bytes;
	bytes << in.rdbuf();
	return bytes.str();
}

/// Saving in zstd on as many threads as the argument says, with the time that zstd alone takes for the uncompressed
/// game as a ratio.
void save_world(benchmark::State &state)
{
	auto world = make_world();
	const std::string raw_path = temp_path("raw"), path = temp_path("zstd");
	{
		env_t::num_threads = 1;
		loadsave_t file;
		file.wr_open(raw_path.c_str(), loadsave_t::binary, 0, "pak/", SAVEGAME_VERSION);
		world->save(&file, true);
		file.close();
	}
	env_t::num_threads = static_cast<uint8>(state.range(0));
	const std::string raw = read_all(raw_path);
	std::vector<char> packed(ZSTD_compressBound(raw.size()));
	const size_t packed_size = ZSTD_compress(packed.data(), packed.size(), raw.data(), raw.size(), 1);
	double save_time = 0, zstd_time = 0;
	for (auto _ : state) {
		auto start = std::chrono::steady_clock::now();
		loadsave_t file;
		file.wr_open(path.c_str(), loadsave_t::zstd, 1, "pak/", SAVEGAME_VERSION);
		world->save(&file, true);
		if (file.close()) {
			state.SkipWithError("saving failed");
		}
		save_time += seconds_since(start);
		// The same bytes in the same compression: a file of half the size of zstd's holds only a part of the game.
		if (std::filesystem::file_size(path) < packed_size / 2) {
			state.SkipWithError("the saved file is too small to hold the world");
			break;
		}
		start = std::chrono::steady_clock::now();
		benchmark::DoNotOptimize(ZSTD_compress(packed.data(), packed.size(), raw.data(), raw.size(), 1));
		zstd_time += seconds_since(start);
	}
	// The threads wrote the bytes of one: the file holds the uncompressed game exactly.
	const std::string saved = read_all(path);
	std::string unpacked(raw.size() + 1, '\0');
	const size_t unpacked_size =
	    saved.size() > 2 ? ZSTD_decompress(unpacked.data(), unpacked.size(), saved.data() + 2, saved.size() - 2) : 0;
	if (ZSTD_isError(unpacked_size) || std::string_view(unpacked).substr(0, unpacked_size) != raw) {
		state.SkipWithError("the saved file is not the game that one thread writes");
	}
	state.counters["ratio_to_zstd"] = zstd_time > 0 ? save_time / zstd_time : 0;
	state.counters["raw_bytes"] = double(raw.size());
	state.SetBytesProcessed(state.iterations() * raw.size());
	std::filesystem::remove(raw_path);
	std::filesystem::remove(path);
}

/// Loading the zstd game, with the time of decompressing its bytes with zstd alone as a ratio.
void load_world(benchmark::State &state)
{
	auto world = make_world();
	const std::string raw_path = temp_path("raw"), path = temp_path("zstd");
	for (const auto &[name, mode] : {std::pair{&raw_path, loadsave_t::binary}, {&path, loadsave_t::zstd}}) {
		loadsave_t file;
		file.wr_open(name->c_str(), mode, 1, "pak/", SAVEGAME_VERSION);
		world->save(&file, true);
		file.close();
	}
	const std::string raw = read_all(raw_path);
	const std::string expected = census(*world);
	state.SetLabel(expected);
	std::vector<char> packed(ZSTD_compressBound(raw.size())), unpacked(raw.size());
	packed.resize(ZSTD_compress(packed.data(), packed.size(), raw.data(), raw.size(), 1));
	double load_time = 0, zstd_time = 0;
	for (auto _ : state) {
		auto start = std::chrono::steady_clock::now();
		loadsave_t file;
		file.rd_open(path.c_str());
		if (!world->load(&file) || file.close()) {
			state.SkipWithError("loading failed");
		}
		load_time += seconds_since(start);
		if (census(*world) != expected) {
			state.SkipWithError(("the loaded world is not the saved one: " + census(*world) + " against " + expected).c_str());
			break;
		}
		start = std::chrono::steady_clock::now();
		benchmark::DoNotOptimize(ZSTD_decompress(unpacked.data(), unpacked.size(), packed.data(), packed.size()));
		zstd_time += seconds_since(start);
	}
	state.counters["ratio_to_zstd"] = zstd_time > 0 ? load_time / zstd_time : 0;
	state.SetBytesProcessed(state.iterations() * raw.size());
	std::filesystem::remove(raw_path);
	std::filesystem::remove(path);
}

BENCHMARK(save_world)->ArgName("threads")->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(load_world)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
