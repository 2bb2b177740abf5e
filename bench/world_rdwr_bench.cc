// Saving and loading a hilly world of 1024 x 1024 tiles, against compressing the same bytes with zstd alone.

#include <benchmark/benchmark.h>
#include <zstd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "velintr.h"
#include "velversion.h"
#include "velworld.h"

namespace {

constexpr sint16 MAP_SIZE = 1024;

std::unique_ptr<karte_t> make_world()
{
	auto world = std::make_unique<karte_t>();
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = MAP_SIZE;
	std::vector<sint8> heights((MAP_SIZE + 1) * (MAP_SIZE + 1));
	for (int y = 0; y <= MAP_SIZE; y++) {
		for (int x = 0; x <= MAP_SIZE; x++) {
			heights[x + y * (MAP_SIZE + 1)] = sint8(-2 + ((x / 8) * 7 + (y / 8) * 3) % 5 / 2);
		}
	}
	world->init(&sets, heights.data());
	intr_disable();
	return world;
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

/// Saving in zstd, with the time that zstd alone takes for the uncompressed game as a ratio.
void save_world(benchmark::State &state)
{
	auto world = make_world();
	const std::string raw_path = temp_path("raw"), path = temp_path("zstd");
	{
		loadsave_t file;
		file.wr_open(raw_path.c_str(), loadsave_t::binary, 0, "pak/", SAVEGAME_VERSION);
		world->save(&file, true);
		file.close();
	}
	const std::string raw = read_all(raw_path);
	std::vector<char> packed(ZSTD_compressBound(raw.size()));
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
		start = std::chrono::steady_clock::now();
		benchmark::DoNotOptimize(ZSTD_compress(packed.data(), packed.size(), raw.data(), raw.size(), 1));
		zstd_time += seconds_since(start);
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
		start = std::chrono::steady_clock::now();
		benchmark::DoNotOptimize(ZSTD_decompress(unpacked.data(), unpacked.size(), packed.data(), packed.size()));
		zstd_time += seconds_since(start);
	}
	state.counters["ratio_to_zstd"] = zstd_time > 0 ? load_time / zstd_time : 0;
	state.SetBytesProcessed(state.iterations() * raw.size());
	std::filesystem::remove(raw_path);
	std::filesystem::remove(path);
}

BENCHMARK(save_world)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(load_world)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
