// Loading a folder of pak files.
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "descriptor/reader/obj_reader.h"
#include "descriptor/writer/image_encoder.h"
#include "descriptor/writer/pak_writer.h"

namespace {

// Writes 2,000 vehicle pak files to a temporary folder and times obj_reader_t loading them. Image
// seeds are fixed, so the pixels repeat from run to run. Each load happens in a forked child that
// sends its own time back through a pipe, and the parent reports it as manual time.
constexpr int FILES = 2000;
constexpr int IMAGES_PER_FILE = 16;

/// A diamond of half the tile's width; equal seeds give equal images.
pak_node_t make_image(int tile_size, uint32 seed)
{
	std::vector<PIXVAL> pixels(tile_size * tile_size, CLEAR_PIXEL);
	const int middle = tile_size / 2;
	for (int i = 0; i < tile_size * tile_size; i++) {
		// For a tile size of 64 the distance must stay below 16, so the middle row has 31 pixels.
		if (std::abs(i % tile_size - middle) + std::abs(i / tile_size - middle) < tile_size / 4) {
			// The unsigned seed wraps around on overflow, and the shift leaves 15 bits, so values
			// stay below 32768.
			seed = seed * 1664525 + 1013904223;
			pixels[i] = seed >> 17;
		}
	}
	return image_node(*encode_image(pixels, tile_size));
}

/// A quarter of the images repeat those of other vehicles.
pak_node_t make_vehicle(int number, int tile_size)
{
	pak_node_t node = named_node(obj_vehicle, "Vehicle" + std::to_string(number), "Author");
	node.add_version(8).add_uint32(100000).add_uint16(40).add_uint16(120).add_uint16(30).add_uint32(700).add_uint16(55);
	node.add_uint16(1930 * 12).add_uint16(1960 * 12).add_uint16(64);
	// Way type, sound, engine, length, leaders, trailers, freight images.
	for (const uint8 value : {2, 255, 1, 8, 1, 0, 0}) {
		node.add_uint8(value);
	}
	node.add_child(xref_node(obj_good, "Post", true)).add_child(xref_node(obj_smoke, "", false));
	std::vector<pak_node_t> lists[2];
	for (int i = 0; i < IMAGES_PER_FILE; i++) {
		// Images 0, 4, 8 and 12 have the same seeds in every vehicle; the others get their own,
		// such as 3 * 16 + 5 = 53 for image 5 of vehicle 3.
		lists[i % 2].push_back(make_image(tile_size, i % 4 == 0 ? i : number * IMAGES_PER_FILE + i));
	}
	node.add_child(image_list_node(std::move(lists[0]))).add_child(image_list_node(std::move(lists[1])));
	return node.add_child(xref_node(obj_vehicle, "any", false));
}

size_t count_nodes(const pak_node_t &node)
{
	size_t count = 1;
	for (const pak_node_t &child : node.children) {
		count += count_nodes(child);
	}
	return count;
}

/// Objects cannot be unloaded, so every load gets a fresh process. Negative after a failure.
double measure_load_seconds(const std::string &folder)
{
	double seconds = -1;
	int channel[2];
	if (pipe(channel) != 0) {
		return seconds;
	}
	if (fork() == 0) {
		// The clock starts in the child, so the cost of the fork is left out.
		const auto start = std::chrono::steady_clock::now();
		if (obj_reader_t::load(folder.c_str(), "")) {
			seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		}
		// A failed load still writes the -1. _Exit() skips the exit handlers and stream buffers
		// inherited from the parent.
		std::_Exit(write(channel[1], &seconds, sizeof(seconds)) < 0);
	}
	// With this end open in the parent, read() would wait forever for a child that died without
	// writing.
	close(channel[1]);
	const bool measured = read(channel[0], &seconds, sizeof(seconds)) == sizeof(seconds);
	close(channel[0]);
	wait(nullptr);
	return measured ? seconds : -1;
}

void load_pak_folder(benchmark::State &state)
{
	// The closing slash matters, as file names are appended directly.
	const std::string folder =
	    std::filesystem::temp_directory_path() / ("velu-pak-bench-" + std::to_string(getpid()) + "/");
	std::filesystem::create_directories(folder);
	size_t nodes = 0, bytes = 0;
	for (int i = 0; i < FILES; i++) {
		const pak_node_t vehicle = make_vehicle(i, state.range(0));
		const std::string path = folder + "vehicle." + std::to_string(i) + ".pak";
		write_pak_file(path, {vehicle});
		nodes += 1 + count_nodes(vehicle);
		bytes += std::filesystem::file_size(path);
	}

	for (auto _ : state) {
		const double seconds = measure_load_seconds(folder);
		if (seconds < 0) {
			state.SkipWithError("loading failed");
			// Leaves only the loop, so the folder is still removed below.
			break;
		}
		state.SetIterationTime(seconds);
	}
	// This kind of counter is multiplied by the iterations and divided by the time, which gives
	// nodes per second.
	state.counters["nodes"] = benchmark::Counter(nodes, benchmark::Counter::kIsIterationInvariantRate);
	state.counters["images"] =
	    benchmark::Counter(FILES * IMAGES_PER_FILE, benchmark::Counter::kIsIterationInvariantRate);
	state.SetBytesProcessed(state.iterations() * bytes);
	std::filesystem::remove_all(folder);
}

BENCHMARK(load_pak_folder)->ArgName("tile_size")->Arg(64)->Arg(128)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
