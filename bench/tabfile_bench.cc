// Reading tab files whose bracket ranges expand into many keys: the time per key should not grow with the lines.

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <random>

#include "dataobj/tabfile.h"

namespace {

void expanded_lines(benchmark::State &state)
{
	const std::string path =
	    std::filesystem::temp_directory_path() / ("velu-bench-" + std::to_string(std::random_device()()) + ".tab");
	{
		std::ofstream out(path);
		for (int line = 0; line < state.range(0); line++) {
			out << char('a' + line) << "[0-255][0-255]=<$0*256+$1>\n";
		}
	}
	for (auto _ : state) {
		tabfile_t file;
		tabfileobj_t object;
		if (!file.open(path.c_str()) || !file.read(object)) {
			state.SkipWithError("the file was not read");
		}
		benchmark::DoNotOptimize(object.get("a[255][255]"));
	}
	state.SetItemsProcessed(state.iterations() * state.range(0) * 65536);
	std::filesystem::remove(path);
}

} // namespace

BENCHMARK(expanded_lines)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
