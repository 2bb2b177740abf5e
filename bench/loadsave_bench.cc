// Saving and loading a map-like stream of small values in every mode, with and without the worker.

#include <benchmark/benchmark.h>
#include <filesystem>
#include <random>
#include <vector>

#include "dataobj/loadsave.h"
#include "velversion.h"

namespace {

// Times saving and loading 262,144 map-like tiles through loadsave_t, in several file modes with
// buffering off and on. Both directions share one loop of rdwr() calls, so the call that opens the
// file decides whether the tiles are written or overwritten by what is read.
struct tile_t {
	sint16 x, y;
	sint8 z;
	uint8 slope;
	uint32 age;
	bool marked;
};

constexpr int MAP_SIZE = 512;
// The field sizes added up, 2 + 2 + 1 + 1 + 4 + 1; sizeof(tile_t) would count padding as well.
constexpr int STORED_TILE_SIZE = 11;

std::vector<tile_t> make_map()
{
	std::minstd_rand random;
	std::vector<tile_t> tiles;
	for (sint16 y = 0; y < MAP_SIZE; y++) {
		for (sint16 x = 0; x < MAP_SIZE; x++) {
			tiles.push_back({x, y, sint8((x + y) / 64), uint8(random() % 4), uint32(random() % 100), false});
		}
	}
	return tiles;
}

void transfer(benchmark::State &state, bool saving)
{
	const std::string path =
	    std::filesystem::temp_directory_path() / ("velu-bench-" + std::to_string(std::random_device()()));
	std::vector<tile_t> tiles = make_map();
	const auto pass = [&](bool save) {
		loadsave_t file;
		save ? file.wr_open(path.c_str(), loadsave_t::mode_t(state.range(0)), 1, "pak/", SAVEGAME_VERSION)
		     : file.rd_open(path.c_str());
		file.set_buffered(state.range(1));
		for (tile_t &tile : tiles) {
			file.rdwr(tile.x, tile.y, tile.z, tile.slope, tile.age, tile.marked);
		}
		if (file.close() || file.has_error()) {
			state.SkipWithError("the stream failed");
		}
	};

	// This save is not timed; it gives the load runs a file to read.
	pass(true);
	for (auto _ : state) {
		pass(saving);
	}
	// Counts the values before compression, so the rates of the modes can be compared.
	state.SetBytesProcessed(state.iterations() * tiles.size() * STORED_TILE_SIZE);
	std::filesystem::remove(path);
}

void modes(benchmark::internal::Benchmark *run)
{
	run->ArgNames({"mode", "worker"})->UseRealTime()->Unit(benchmark::kMillisecond);
	run->ArgsProduct(
	    {{loadsave_t::binary, loadsave_t::zipped, loadsave_t::bzip2, loadsave_t::zstd, loadsave_t::xml_zstd}, {0, 1}});
}

BENCHMARK_CAPTURE(transfer, save, true)->Apply(modes);
BENCHMARK_CAPTURE(transfer, load, false)->Apply(modes);

} // namespace
