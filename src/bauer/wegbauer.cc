#include "bauer/wegbauer.h"

#include "boden/wege/kanal.h"
#include "boden/wege/maglev.h"
#include "boden/wege/monorail.h"
#include "boden/wege/narrowgauge.h"
#include "boden/wege/runway.h"
#include "boden/wege/schiene.h"
#include "boden/wege/strasse.h"
#include "descriptor/desc_registry.h"

namespace {

stringhashtable_tpl<way_desc_t *> desc_table;

bool is_of_kind(const way_desc_t &way, waytype_t wtyp, systemtype_t system_type)
{
	if (wtyp == tram_wt && way.wtype == track_wt && way.styp == type_tram) {
		return true;
	}
	return way.wtype == wtyp && (system_type == type_all || way.styp == system_type);
}

bool is_better(const way_desc_t &way, const way_desc_t &best, sint32 speed_limit, uint16 time)
{
	if (way.is_available(time) != best.is_available(time)) {
		return way.is_available(time);
	}
	if (way.topspeed > best.topspeed) {
		return way.topspeed <= speed_limit;
	}
	return way.topspeed < best.topspeed && best.topspeed > speed_limit;
}

/// The best fit, else the slowest way of any system type.
const way_desc_t *find_default(waytype_t wtyp, sint32 speed_limit, systemtype_t system_type)
{
	const way_desc_t *way = way_builder_t::weg_search(wtyp, speed_limit, 0, system_type);
	return way ? way : way_builder_t::weg_search(wtyp, 1, 0, type_all);
}

} // namespace

bool way_builder_t::register_desc(way_desc_t *desc)
{
	register_by_name(desc_table, "way", desc);
	return true;
}

bool way_builder_t::successfully_loaded()
{
	if (!find_default(road_wt, 50, type_flat)) {
		dbg->fatal("way_builder_t::successfully_loaded()", "No road found at all!");
	}
	leitung_desc = find_default(powerline_wt, 1, type_flat);
	strasse_t::default_strasse = find_default(road_wt, 50, type_flat);
	schiene_t::default_schiene = find_default(track_wt, 80, type_flat);
	monorail_t::default_monorail = find_default(monorail_wt, 1, type_elevated);
	maglev_t::default_maglev = find_default(maglev_wt, 1, type_elevated);
	narrowgauge_t::default_narrowgauge = find_default(narrowgauge_wt, 1, type_flat);
	runway_t::default_runway = find_default(air_wt, 20, type_flat);
	kanal_t::default_kanal = find_default(water_wt, 20, type_flat);
	return true;
}

const way_desc_t *way_builder_t::get_desc(const char *name, uint16 time)
{
	const way_desc_t *way = find_by_name(desc_table, name);
	return way && way->is_available(time) ? way : nullptr;
}

const way_desc_t *way_builder_t::weg_search(waytype_t wtyp, sint32 speed_limit, uint16 time, systemtype_t system_type)
{
	const way_desc_t *best = nullptr;
	for (const auto &[name, way] : desc_table) {
		if (is_of_kind(*way, wtyp, system_type) && way->has_menu_icon() &&
		    (!best || is_better(*way, *best, speed_limit, time))) {
			best = way;
		}
	}
	return best;
}

void way_builder_t::reset()
{
	desc_table.clear();
	leitung_desc = nullptr;
	strasse_t::default_strasse = schiene_t::default_schiene = monorail_t::default_monorail = nullptr;
	maglev_t::default_maglev = narrowgauge_t::default_narrowgauge = runway_t::default_runway = nullptr;
	kanal_t::default_kanal = nullptr;
}
