#include "bauer/hausbauer.h"

#include "descriptor/desc_registry.h"

namespace {

constexpr sint32 MAX_CITY_BUILDING_AREA = 3 * 3;

stringhashtable_tpl<const building_desc_t *> desc_table;

const special_obj_tpl<building_desc_t> special_buildings[] = {
    {"MonorailGround", &hausbauer_t::elevated_foundation_desc}};

bool has_known_type(const building_desc_t &desc)
{
	using enum building_desc_t::btype;
	if (desc.type == misc) {
		return &desc == hausbauer_t::elevated_foundation_desc;
	}
	return (desc.type >= attraction_city && desc.type <= headquarter) || desc.type == harbour ||
	    (desc.type >= depot && desc.type <= industrial);
}

} // namespace

bool hausbauer_t::register_desc(building_desc_t *desc)
{
	const building_desc_t *old = get_desc(desc->get_name());
	if (old && old->type == building_desc_t::factory && desc->type != building_desc_t::factory) {
		dbg->doubled("building", desc->get_name());
		dbg->error("hausbauer_t::register_desc()",
		    "Object %s could not be registered since it would overlay an existing factory building!", desc->get_name());
		return false;
	}
	register_special(special_buildings, desc);
	register_by_name(desc_table, "building", desc);
	for (size_t i = 0; i < desc->get_tile_count(); i++) {
		desc->get_child<building_tile_desc_t>(building_desc_t::FIRST_TILE + i)->building = desc;
	}
	return true;
}

bool hausbauer_t::successfully_loaded()
{
	const char *const who = "hausbauer_t::successfully_loaded()";
	for (const auto &[name, desc] : desc_table) {
		if (desc->is_city_building()) {
			if (desc->get_area() > MAX_CITY_BUILDING_AREA) {
				dbg->fatal(who, "maximum city building size is 3x3 but %s is %ix%i", name, desc->size.x, desc->size.y);
			}
			largest_city_building_area = std::max<sint16>(largest_city_building_area, desc->get_area());
		}
		else if (!has_known_type(*desc)) {
			dbg->error(who, "unknown subtype %i of \"%s\" ignored", desc->type, name);
		}
	}
	for (const auto &special : special_buildings) {
		if (!*special.desc) {
			dbg->message("warn_missing_objects", "Object %s not found, feature disabled", special.name);
		}
	}
	return true;
}

const building_desc_t *hausbauer_t::get_desc(const char *name)
{
	return find_by_name(desc_table, name);
}

void hausbauer_t::reset()
{
	desc_table.clear();
	elevated_foundation_desc = nullptr;
	largest_city_building_area = 1;
}

const building_tile_desc_t *hausbauer_t::find_tile(const char *name, sint32 index)
{
	const building_desc_t *desc = get_desc(name);
	if (!desc || index < 0 || static_cast<size_t>(index) >= desc->get_tile_count()) {
		return nullptr;
	}
	return desc->get_child<building_tile_desc_t>(building_desc_t::FIRST_TILE + static_cast<size_t>(index));
}
