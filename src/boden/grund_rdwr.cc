// The common save record of every ground.
#include <cassert>

#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "descriptor/ground_desc.h"
#include "utils/log.h"
#include "veldebug.h"
#include "velplan.h"
#include "velworld.h"

uint8 grund_t::slope_to_corner_bits(slope_t::type s)
{
	return (slope_t::corner_sw(s) ? 1 : 0) | (slope_t::corner_se(s) ? 2 : 0) | (slope_t::corner_ne(s) ? 4 : 0) |
	       (slope_t::corner_nw(s) ? 8 : 0);
}

slope_t::type grund_t::corner_bits_to_slope(uint8 bits)
{
	return (bits & 1) + 3 * ((bits >> 1) & 1) + 9 * ((bits >> 2) & 1) + 27 * ((bits >> 3) & 1);
}

namespace {

/// Each raised corner one step high.
slope_t::type single_height(slope_t::type s)
{
	return (slope_t::corner_sw(s) ? 1 : 0) + (slope_t::corner_se(s) ? 3 : 0) + (slope_t::corner_ne(s) ? 9 : 0) +
	       (slope_t::corner_nw(s) ? 27 : 0);
}

} // namespace

void grund_t::rdwr(loadsave_t *file)
{
	karte_t *const w = welt();
	xml_tag_t tag(file, "grund_t");
	const uint32 v = file->get_version_number();
	const koord k = pos.get_2d();
	const sint8 grid = w->get_grid_hgt(k);
	sint8 water = w->get_water_hgt(k);
	sint8 h = pos.z;
	if (v < 101000) {
		pos.rdwr(file);
		h = pos.z;
		water = w->get_groundwater();
	}
	else if (v <= 112006) {
		file->rdwr_byte(h);
		water = w->get_groundwater();
		if (file->is_loading()) {
			pos.z = is_water() ? water : h;
		}
	}
	else {
		if (file->is_saving()) {
			const uint8 kind = get_typ();
			if ((kind == boden || kind == wasser) && !(pos.z > water || grid > water)) {
				h = grid;
			}
		}
		file->rdwr_byte(h);
		file->rdwr_byte(water);
		planquadrat_t *plan = w->access(k);
		uint8 climate_byte = plan ? plan->get_climate_data() & ~8 : 0;
		file->rdwr_byte(climate_byte);
		if (file->is_loading()) {
			const bool first_of_square = plan && plan->get_ground_count() == 0;
			if (is_water() || (first_of_square && h < water)) {
				pos.z = water;
			}
			else {
				pos.z = h;
			}
			if (plan) {
				plan->set_climate_data((climate_byte & ~8) | (plan->get_climate_data() & 8));
			}
		}
	}
	if (file->is_loading() && v <= 112006 && !is_water()) {
		pos.z *= env_t::pak_height_conversion_factor;
		h *= env_t::pak_height_conversion_factor;
	}

	if (file->is_saving()) {
		const char *text = get_text();
		file->rdwr_str(text);
	}
	else {
		plainstring text;
		file->rdwr_str(text);
		if (text && *text) {
			set_text(text);
		}
	}
	if (v < 99007) {
		bool label = false;
		file->rdwr_bool(label);
	}
	if (v <= 99004) {
		sint8 way_owner = -1;
		file->rdwr_byte(way_owner);
	}
	if (v >= 88009) {
		uint8 stored = v <= 112006 ? slope_to_corner_bits(slope) : slope;
		file->rdwr_byte(stored);
		if (file->is_loading()) {
			slope = v <= 112006 ? corner_bits_to_slope(stored) * env_t::pak_height_conversion_factor : stored;
			if (slope > slope_t::max_number) {
				file->report_corrupt("grund_t::rdwr()", "slope %u at %s", slope, pos.get_str());
				slope = slope_t::flat;
			}
			if (!ground_desc_t::double_grounds) {
				slope = single_height(slope);
			}
		}
	}
	else if (file->is_loading()) {
		slope = slope_t::flat;
	}

	if (file->is_loading()) {
		const bool water_below = is_water() && h > water;
		auto corner = [&](uint8 step) { return static_cast<sint8>(water_below ? water : h + step); };
		w->set_grid_hgt(k, corner(slope_t::corner_nw(slope)));
		const bool last_x = k.x == w->get_size().x - 1, last_y = k.y == w->get_size().y - 1;
		if (last_x) {
			w->set_grid_hgt(k + koord(1, 0), corner(slope_t::corner_ne(slope)));
		}
		if (last_y) {
			w->set_grid_hgt(k + koord(0, 1), corner(slope_t::corner_sw(slope)));
		}
		if (last_x && last_y) {
			w->set_grid_hgt(k + koord(1, 1), corner(slope_t::corner_se(slope)));
		}
		w->set_water_hgt(k, water);
	}

	// Ways are kept by their own kinds, which are not built yet: none is written, and none can be read.
	if (file->is_saving()) {
		file->wr_obj_id(-1);
	}
	else {
		const sint16 id = file->rd_obj_id();
		if (id != -1) {
			file->report_corrupt("grund_t::rdwr()", "Error while loading game: Unknown way type '%d'", id);
			return;
		}
	}
	objlist.rdwr(file, pos);
}
