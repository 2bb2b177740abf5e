#include "bauer/vehicle_builder.h"

#include "descriptor/desc_registry.h"

namespace {

stringhashtable_tpl<const vehicle_desc_t *> name_fahrzeuge;

} // namespace

bool vehicle_builder_t::register_desc(const vehicle_desc_t *desc)
{
	register_by_name(name_fahrzeuge, "vehicle", desc);
	return true;
}

bool vehicle_builder_t::successfully_loaded()
{
	// The game also runs without vehicles.
	return true;
}

const vehicle_desc_t *vehicle_builder_t::get_info(const char *name)
{
	return find_by_name(name_fahrzeuge, name);
}
