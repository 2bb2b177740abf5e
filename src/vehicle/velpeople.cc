#include "vehicle/velpeople.h"

#include "descriptor/desc_registry.h"

bool pedestrian_t::register_desc(const pedestrian_desc_t *desc)
{
	register_by_name(table, "pedestrian", desc);
	return true;
}

bool pedestrian_t::successfully_loaded()
{
	if (table.empty()) {
		dbg->message("pedestrian_t", "No pedestrians found - feature disabled");
	}
	return true;
}

void pedestrian_t::reset()
{
	table.clear();
}

// Pedestrians do not walk yet: every one asked for counts as placed.
int pedestrian_t::generate_pedestrians_at(koord3d, int count)
{
	return count;
}
