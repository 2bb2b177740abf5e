// Harness of a pak set's city rules: what reads is then used by a town of the default pak set that grows.
#include <memory>
#include <string>

#include "dataobj/environment.h"
#include "fuzz/fuzz_harness.h"
#include "fuzz/fuzz_pakset.h"
#include "velcity.h"
#include "velworld.h"

void fuzz_cityrules(const uint8_t *data, size_t size)
{
	const std::string path = fuzz_input_file("cityrules.tab", data, size);
	fuzz_load_default_pakset();
	std::string error;
	if (stadt_t::cityrules_parse(path.c_str(), error)) {
		std::unique_ptr<karte_t> world = fuzz_pakset_world();
		for (stadt_t *city : world->get_cities()) {
			city->change_size(16, false);
		}
		world.reset();
	}
	env_t::default_settings = settings_t();
}
