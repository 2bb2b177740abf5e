// Harness of the height map images, read for their size and then whole with both conversion schemes.
#include <memory>

#include "dataobj/height_map_loader.h"
#include "fuzz/fuzz_harness.h"

void fuzz_height_map(const uint8_t *data, size_t size)
{
	const std::string path = fuzz_input_file("heights.img", data, size);
	for (const bool new_scheme : {false, true}) {
		height_map_loader_t loader(new_scheme);
		std::unique_ptr<sint8[]> heights;
		sint16 w = 0, h = 0;
		if (loader.get_height_data_from_file(path.c_str(), -2, heights, w, h, true) &&
		    loader.get_height_data_from_file(path.c_str(), -2, heights, w, h, false)) {
			// Every height is in reach of a read.
			int sum = 0;
			for (size_t i = 0; i < size_t(w) * size_t(h); i++) {
				sum += heights[i];
			}
			(void)sum;
		}
	}
}
