// Harness of saved worlds: a small running world loads the input, which may replace it or leave it standing.
#include <memory>

#include "dataobj/environment.h"
#include "fuzz/fuzz_harness.h"
#include "support/flat_world.h"
#include "velworld.h"

void fuzz_world(const uint8_t *data, size_t size)
{
	const std::string path = fuzz_input_file("world.sve", data, size);
	// A load that fails half way builds a fresh world from the default settings: a small empty one, so that such
	// an input costs as little as any other.
	env_t::default_settings.size_x = 6;
	env_t::default_settings.size_y = 5;
	env_t::default_settings.city_count = 0;
	env_t::default_settings.factory_count = 0;
	env_t::default_settings.tourist_attractions = 0;
	env_t::default_settings.river_number = 0;
	settings_t sets = env_t::default_settings;
	// Outside the guard: a fatal error leaves the world's frames, and the world is released here after it.
	auto world = std::make_unique<karte_t>();
	world->init(&sets, flat_grid(sets).data());
	fuzz_guard([&] {
		world->load(path.c_str());
		// Whatever the file held, the world that stays must be whole.
		if (world->get_size().x < 1 || world->get_size().y < 1 || !world->lookup_surface(world->get_size_max()) ||
		    !world->get_player(0)) {
			std::abort();
		}
	});
	world.reset();
	env_t::default_settings = settings_t();
}
