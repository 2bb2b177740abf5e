#include "bauer/hausbauer.h"

#include "boden/boden.h"
#include "boden/wasser.h"
#include "descriptor/desc_registry.h"
#include "obj/gebaeude.h"
#include "player/velplayer.h"
#include "velplan.h"
#include "velworld.h"
#include "tpl/weighted_vector_tpl.h"
#include "utils/velrandom.h"
#include "velcity.h"

namespace {

constexpr sint32 MAX_CITY_BUILDING_AREA = 3 * 3;

stringhashtable_tpl<const building_desc_t *> desc_table;
vector_tpl<const building_desc_t *> city_residential, city_commercial, city_industry;

/// After the entries that are not greater: by level, then by name.
void insert_by_level(vector_tpl<const building_desc_t *> &list, const building_desc_t *desc)
{
	uint32 i = list.get_count();
	while (i > 0 && (list[i - 1]->level > desc->level ||
	                    (list[i - 1]->level == desc->level && strcmp(list[i - 1]->get_name(), desc->get_name()) > 0))) {
		i--;
	}
	list.insert_at(i, desc);
}

bool fits(const building_desc_t &d, koord minsize, koord maxsize)
{
	const auto within = [&](sint16 x, sint16 y) {
		return minsize.x <= x && x <= maxsize.x && minsize.y <= y && y <= maxsize.y;
	};
	return within(d.size.x, d.size.y) || within(d.size.y, d.size.x);
}

const building_desc_t *get_city_building_from_list(const vector_tpl<const building_desc_t *> &list, sint32 level,
    uint16 time, climate cl, uint32 clusters, koord minsize, koord maxsize)
{
	weighted_vector_tpl<const building_desc_t *> candidates(16);
	const building_desc_t *fallback = nullptr;
	sint32 search_level = level;
	for (const building_desc_t *d : list) {
		const sint32 l = d->level;
		if (l > level + 6) {
			break;
		}
		if (l > search_level) {
			if (!candidates.empty()) {
				break;
			}
			search_level = l;
		}
		if ((cl != MAX_CLIMATES && !(d->allowed_climates & (1 << cl))) || d->chance == 0 ||
		    (time != 0 && (d->intro_date > time || time >= d->retire_date)) || !fits(*d, minsize, maxsize)) {
			continue;
		}
		fallback = d;
		if (l == search_level) {
			uint32 weight = d->chance;
			if (clusters) {
				const sint32 factor = std::max<sint32>(stadt_t::cluster_factor, 1);
				weight = (clusters & d->extra_data) ? weight * uint32(factor) : weight / uint32(factor);
			}
			candidates.append(d, weight);
		}
	}
	if (candidates.get_sum_weight() > 0) {
		if (candidates.get_count() == 1) {
			return candidates[0];
		}
		return candidates.at_weight(velrand(candidates.get_sum_weight()));
	}
	return fallback;
}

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
	monuments.clear();
	city_residential.clear();
	city_commercial.clear();
	city_industry.clear();
	for (const auto &[name, desc] : desc_table) {
		if (desc->is_city_building()) {
			if (desc->get_area() > MAX_CITY_BUILDING_AREA) {
				dbg->fatal(who, "maximum city building size is 3x3 but %s is %ix%i", name, desc->size.x, desc->size.y);
			}
			largest_city_building_area = std::max<sint16>(largest_city_building_area, desc->get_area());
			insert_by_level(desc->type == building_desc_t::residential ? city_residential
			                : desc->type == building_desc_t::commercial ? city_commercial
			                                                            : city_industry,
			    desc);
		}
		else if (desc->type == building_desc_t::monument) {
			insert_by_level(monuments, desc);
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

namespace {

/// A foundation gives the square its natural ground back.
void restore_natural_ground(karte_t &world, grund_t *gr)
{
	const koord k = gr->get_pos().get_2d();
	planquadrat_t *plan = world.access(k);
	sint8 z = gr->get_hoehe();
	const slope_t::type slope = world.recalc_natural_slope(k, z);
	grund_t *other = plan->get_boden_in_hoehe(z);
	if (slope != slope_t::flat && (!other || other == gr)) {
		other = plan->get_boden_in_hoehe(sint8(z + 1));
	}
	const auto redraw_east_and_south = [&] {
		for (const koord d : {koord(1, 0), koord(0, 1)}) {
			if (grund_t *n = world.lookup_kartenboden(k + d)) {
				n->calc_image();
			}
		}
	};
	if (other && other != gr) {
		// Another ground takes the natural height: the land stays flat where the foundation was.
		plan->kartenboden_setzen(new boden_t(gr->get_pos(), slope_t::flat));
	}
	else if (slope != slope_t::flat || z > world.get_water_hgt(k)) {
		const slope_t::type old_slope = gr->get_grund_hang();
		plan->kartenboden_setzen(new boden_t(koord3d(k, z), slope));
		if (slope != old_slope) {
			redraw_east_and_south();
		}
	}
	else {
		auto *water = new wasser_t(koord3d(k, z));
		plan->kartenboden_setzen(water);
		world.calc_climate(k, true);
		water->recalc_water_neighbours();
		redraw_east_and_south();
	}
}

} // namespace

void hausbauer_t::remove(player_t *player, const gebaeude_t *gb)
{
	karte_t *world = karte_t::world;
	const building_tile_desc_t *tile = gb ? gb->get_tile() : nullptr;
	if (!world || !tile) {
		return;
	}
	if (gb->get_fabrik()) {
		dbg->warning("hausbauer_t::remove()", "factory buildings are removed with their factory");
		return;
	}
	const building_desc_t *desc = tile->building;
	const uint8 layout = tile->get_layout();
	const koord size = desc->get_size(layout);
	const koord origin = gb->get_pos().get_2d() - tile->get_offset();
	const sint8 h = gb->get_pos().z;
	if (desc->get_type() == building_desc_t::headquarter) {
		if (player_t *owner = gb->get_owner()) {
			owner->set_headquarter(0, koord::invalid);
		}
	}
	if (desc->get_type() == building_desc_t::monument && !unbuilt_monuments.is_contained(desc)) {
		unbuilt_monuments.append(desc);
	}
	for (sint16 y = 0; y < size.y; y++) {
		for (sint16 x = 0; x < size.x; x++) {
			const planquadrat_t *plan = world->access(origin + koord(x, y));
			grund_t *gr = plan ? plan->get_boden_in_hoehe(h) : nullptr;
			auto *part = gr ? static_cast<gebaeude_t *>(gr->suche_obj(obj_t::gebaeude)) : nullptr;
			if (!part || part->get_tile() != desc->get_tile(layout, x, y)) {
				continue;
			}
			part->cleanup(player);
			delete part;
			// A stop tile leaves its station with the stations.
			if (gr->get_typ() == grund_t::fundament) {
				restore_natural_ground(*world, gr);
			}
			else if (gr->is_water()) {
				static_cast<wasser_t *>(gr)->recalc_water_neighbours();
			}
		}
	}
}

void hausbauer_t::new_world()
{
	unbuilt_monuments.clear();
	for (const building_desc_t *desc : monuments) {
		unbuilt_monuments.append(desc);
	}
}

const building_desc_t *hausbauer_t::get_residential(
    sint32 level, uint16 time, climate cl, uint32 clusters, koord minsize, koord maxsize)
{
	return get_city_building_from_list(city_residential, level, time, cl, clusters, minsize, maxsize);
}

const building_desc_t *hausbauer_t::get_commercial(
    sint32 level, uint16 time, climate cl, uint32 clusters, koord minsize, koord maxsize)
{
	return get_city_building_from_list(city_commercial, level, time, cl, clusters, minsize, maxsize);
}

const building_desc_t *hausbauer_t::get_industrial(
    sint32 level, uint16 time, climate cl, uint32 clusters, koord minsize, koord maxsize)
{
	return get_city_building_from_list(city_industry, level, time, cl, clusters, minsize, maxsize);
}

void hausbauer_t::reset()
{
	desc_table.clear();
	monuments.clear();
	unbuilt_monuments.clear();
	city_residential.clear();
	city_commercial.clear();
	city_industry.clear();
	elevated_foundation_desc = nullptr;
	largest_city_building_area = 1;
}

const building_tile_desc_t *hausbauer_t::find_tile(const char *name, sint32 index)
{
	const building_desc_t *desc = get_desc(name);
	if (!desc || index < 0 || desc->get_tile_count() == 0) {
		return nullptr;
	}
	const size_t count = desc->get_tile_count();
	if (static_cast<size_t>(index) >= count) {
		const sint32 folded = static_cast<sint32>(static_cast<size_t>(index) % count);
		dbg->message("gebaeude_t::rdwr()", "%s using tile %i instead of %i", name, folded, index);
		index = folded;
	}
	return desc->get_child<building_tile_desc_t>(building_desc_t::FIRST_TILE + static_cast<size_t>(index));
}
