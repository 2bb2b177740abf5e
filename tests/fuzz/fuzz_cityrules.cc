// Harness of a pak set's city rules: what reads is then used by a town of the default pak set that grows.
#include <string>

#include "dataobj/environment.h"
#include "fuzz/fuzz_harness.h"
#include "fuzz/fuzz_pakset.h"
#include "velcity.h"
#include "velworld.h"

void fuzz_cityrules(const uint8_t *data, size_t size)
{
	const std::string path = fuzz_input_file("cityrules.tab", data, size);
	// The world comes first: rules that leave no room would otherwise stop the harness's own builder.
	karte_t &world = fuzz_pakset_world();
	std::string error;
	if (stadt_t::cityrules_parse(path.c_str(), error)) {
		for (stadt_t *city : world.get_cities()) {
			city->change_size(16, false);
		}
	}
	env_t::default_settings = settings_t();
}
