// Harness of saved worlds on a world of the default pak set, whose objects the saved stops, buildings, ways and
// vehicles find: the input may replace the world or leave it standing.
#include <cstdlib>

#include "dataobj/environment.h"
#include "fuzz/fuzz_harness.h"
#include "fuzz/fuzz_pakset.h"
#include "velworld.h"

void fuzz_world_pakset(const uint8_t *data, size_t size)
{
	const std::string path = fuzz_input_file("world.sve", data, size);
	// Outside the guard: a fatal error leaves the world's frames, and the next input restores the world.
	karte_t &world = fuzz_pakset_world();
	fuzz_guard([&] {
		world.load(path.c_str());
		if (world.get_size().x < 1 || world.get_size().y < 1 || !world.lookup_surface(world.get_size_max()) ||
		    !world.get_player(0)) {
			std::abort();
		}
		// A loaded world runs on.
		for (int i = 0; i < 4; i++) {
			world.sync_step(100, true, false);
			world.step();
		}
	});
	env_t::default_settings = settings_t();
}
