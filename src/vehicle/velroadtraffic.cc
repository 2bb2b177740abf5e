#include "vehicle/velroadtraffic.h"

#include "descriptor/desc_registry.h"

bool private_car_t::register_desc(const citycar_desc_t *desc)
{
	register_by_name(table, "citycar", desc);
	return true;
}

bool private_car_t::successfully_loaded()
{
	if (table.empty()) {
		dbg->message("private_car_t", "No citycars found - feature disabled");
	}
	return true;
}

void private_car_t::reset()
{
	table.clear();
}
