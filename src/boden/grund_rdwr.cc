// The common save record of every ground.
#include <cassert>
#include <string>

#include "boden/grund.h"
#include "boden/wege/kanal.h"
#include "boden/wege/maglev.h"
#include "boden/wege/monorail.h"
#include "boden/wege/narrowgauge.h"
#include "boden/wege/runway.h"
#include "boden/wege/schiene.h"
#include "boden/wege/strasse.h"
#include "bauer/wegbauer.h"
#include "dataobj/crossing_logic.h"
#include "obj/crossing.h"
#include "obj/label.h"
#include "player/velplayer.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "descriptor/ground_desc.h"
#include "utils/log.h"
#include "veldebug.h"
#include "velplan.h"
#include "velworld.h"

// Reads and writes the record shared by the ground kinds: heights, climate, text, slope, ways and
// objects, in that order. One method serves both directions, and the file's version decides which
// fields exist and how they are coded. Loading also fills the world's grid and water heights. Then
// rdwr_ways puts the ways into the object list and sets the way flags, on which the check for a
// missing crossing depends. Older files hold a slope as four corner bits, which tell that a corner
// is raised but not how far.
uint8 grund_t::slope_to_corner_bits(slope_t::type s)
{
	return (slope_t::corner_sw(s) ? 1 : 0) | (slope_t::corner_se(s) ? 2 : 0) | (slope_t::corner_ne(s) ? 4 : 0) |
	       (slope_t::corner_nw(s) ? 8 : 0);
}

// Each set bit raises its corner by one step: 6 gives 3 + 9 = 12. Callers multiply the result by
// the height factor, so a factor of 2 makes it 24.
slope_t::type grund_t::corner_bits_to_slope(uint8 bits)
{
	return (bits & 1) + 3 * ((bits >> 1) & 1) + 9 * ((bits >> 2) & 1) + 27 * ((bits >> 3) & 1);
}

namespace {

/// Each raised corner one step high.
slope_t::type single_height(slope_t::type s)
{
	// A corner of height 2 counts as 1, so slope 8 becomes 4.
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
	// Reading takes the water height from the file for every version, and the grid height only when saving.
	const sint8 grid = file->is_saving() ? w->get_grid_hgt(k) : 0;
	sint8 water = file->is_saving() ? w->get_water_hgt(k) : w->get_groundwater();
	sint8 h = pos.z;
	constexpr size_t HEAD_SIZE = 6;
	bool head_read = false;
	uint8 stored_slope = 0;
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
			// Ground not above the water is saved with the height of its bed: water at 0 over a
			// grid of -3 writes h = -3. Loading takes the bed back from h and puts the ground
			// itself at the water height.
			if ((kind == boden || kind == wasser) && !(pos.z > water || grid > water)) {
				h = grid;
			}
		}
		planquadrat_t *plan = w->access(k);
		uint8 climate_byte = plan ? plan->get_climate_data() & ~8 : 0;
		// Nearly every ground of a map has no text: its heights, climate, empty text and slope in one piece.
		if (const char *head = file->is_loading() ? file->peek(HEAD_SIZE) : nullptr; head && !head[3] && !head[4]) {
			// Bytes 3 and 4, both zero, stand for the empty text, which puts the slope at byte 5.
			// Any other head is read field by field.
			h = static_cast<sint8>(head[0]);
			water = static_cast<sint8>(head[1]);
			climate_byte = static_cast<uint8>(head[2]);
			stored_slope = static_cast<uint8>(head[5]);
			file->skip(HEAD_SIZE);
			head_read = true;
		}
		else {
			file->rdwr(h, water, climate_byte);
		}
		if (file->is_loading()) {
			const bool first_of_square = plan && plan->get_ground_count() == 0;
			if (is_water() || (first_of_square && h < water)) {
				pos.z = water;
			}
			else {
				pos.z = h;
			}
			if (plan) {
				// The bit of value 8 keeps what the square already has; the file supplies only the
				// other bits.
				plan->set_climate_data((climate_byte & ~8) | (plan->get_climate_data() & 8));
			}
		}
	}
	// Heights up to version 112006 count in the older steps: height 3 with a factor of 2 becomes
	// 6.
	if (file->is_loading() && v <= 112006 && !is_water()) {
		pos.z *= env_t::pak_height_conversion_factor;
		h *= env_t::pak_height_conversion_factor;
	}

	if (file->is_saving()) {
		const char *text = get_text();
		file->rdwr_str(text);
	}
	else if (!head_read) {
		// Nearly every ground has no text; an empty std::string takes no memory.
		std::string text;
		file->rdwr_str(text);
		if (!text.empty() && file->get_scenery_reading()) {
			file->report_corrupt("grund_t::rdwr()", "a text among the squares noted as scenery");
		}
		else if (!text.empty()) {
			set_text(text.c_str());
		}
	}
	if (v < 99007) {
		// These files keep a label as a flag of its ground.
		bool label = false;
		file->rdwr_bool(label);
		if (file->is_loading() && label) {
			// The label is made with the ground's text, so the text has to be read before it.
			objlist.add(new label_t(pos, w->get_player(0), get_text()));
		}
	}
	sint8 way_owner = -1;
	if (v <= 99004) {
		file->rdwr_byte(way_owner);
	}
	if (v >= 88009) {
		uint8 stored = head_read ? stored_slope : v <= 112006 ? slope_to_corner_bits(slope) : slope;
		if (!head_read) {
			file->rdwr_byte(stored);
		}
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
		// Before version 88009 this record has no slope; tunnel and bridge grounds read theirs
		// after it.
		slope = slope_t::flat;
	}

	if (file->is_loading()) {
		const bool water_below = is_water() && h > water;
		auto corner = [&](uint8 step) { return static_cast<sint8>(water_below ? water : h + step); };
		// A square sets the grid point at its north-west corner. The points along the far edges
		// have no square of their own, so the last column and row set them as well. With h = 2, a
		// slope of 27 gives a north-west point of 3.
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

	// The ways go in before the other objects, because list places 0 and 1 are read as ways
	// wherever the flags say so.
	rdwr_ways(file, way_owner);
	objlist.rdwr(file, pos);
	if (file->is_loading()) {
		add_missing_crossing(file);
	}
}

void grund_t::rdwr_ways(loadsave_t *file, sint8 way_owner)
{
	if (file->is_saving()) {
		for (uint8 i = 0; i < 2; i++) {
			if ((flags & (i == 0 ? has_way1 : has_way2)) && objlist.bei(i) && objlist.bei(i)->get_typ() == obj_t::weg) {
				obj_t *w = objlist.bei(i);
				file->wr_obj_id(w->get_waytype());
				w->rdwr(file);
			}
		}
		file->wr_obj_id(-1);
		return;
	}
	int read = 0;
	for (sint16 id = file->rd_obj_id(); id != -1 && !file->has_error(); id = file->rd_obj_id()) {
		if (file->get_scenery_reading()) {
			file->report_corrupt("grund_t::rdwr()", "a way among the squares noted as scenery");
			return;
		}
		if (++read > 2) {
			// Only an id: nothing follows it.
			continue;
		}
		weg_t *weg = nullptr;
		switch (id) {
			case road_wt: {
				weg = new strasse_t(file);
				break;
			}
			case track_wt: {
				auto *track = new schiene_t(file);
				// A track with a monorail descriptor is rebuilt as a monorail_t. The track was
				// never placed, so it is marked not_on_map before it is deleted.
				if (track->get_desc() && track->get_desc()->get_waytype() == monorail_wt) {
					dbg->warning("grund_t::rdwr()", "converting railroad to monorail at (%i,%i)", pos.x, pos.y);
					auto *mono = new monorail_t();
					mono->set_desc(track->get_desc());
					mono->set_max_speed(track->get_max_speed());
					mono->set_ribi_unmasked(track->get_ribi_unmasked());
					track->set_flag(obj_t::not_on_map);
					delete track;
					weg = mono;
				}
				else {
					weg = track;
				}
				break;
			}
			case water_wt:
				// These files hold a dock under this id. Its byte, short and four longs are read
				// only to reach the next id, and weg stays null.
				if (file->get_version_number() < 87000) {
					uint8 b;
					sint16 s;
					sint32 l;
					file->rdwr_byte(b);
					file->rdwr_short(s);
					for (int k = 0; k < 4; k++) {
						file->rdwr_long(l);
					}
					dbg->message("grund_t::rdwr()", "at (%i,%i) dock ignored", pos.x, pos.y);
				}
				else {
					weg = new kanal_t(file);
				}
				break;
			case monorail_wt: weg = new monorail_t(file); break;
			case maglev_wt: weg = new maglev_t(file); break;
			case tram_wt: {
				auto *track = new schiene_t(file);
				if (!track->get_desc() || track->get_desc()->get_styp() != type_tram) {
					if (const way_desc_t *d = way_builder_t::weg_search(tram_wt, track->get_max_speed(), 0, type_tram)) {
						track->set_desc(d);
					}
				}
				weg = track;
				break;
			}
			case narrowgauge_wt: weg = new narrowgauge_t(file); break;
			case air_wt: weg = new runway_t(file); break;
			default:
				// How much data follows an unknown id cannot be told, so reading the ways ends
				// here.
				file->report_corrupt("grund_t::rdwr()", "invalid waytype %i!", id);
				return;
		}
		if (!weg) {
			continue;
		}
		// The way is thrown away only after its record was read, or its data would be taken for
		// the next id.
		if (get_typ() == fundament) {
			dbg->error("grund_t::rdwr()", "removing way from foundation at %i,%i", pos.x, pos.y);
			weg->set_flag(obj_t::not_on_map);
			delete weg;
			continue;
		}
		if (flags & has_way2) {
			file->report_corrupt("grund_t::rdwr()", "a third way at %s", pos.get_str());
			weg->set_flag(obj_t::not_on_map);
			delete weg;
			continue;
		}
		if (weg->get_pos() != pos) {
			weg->set_pos(pos);
			set_flag(dirty);
		}
		if (way_owner != -1) {
			weg->set_owner_nr(way_owner);
		}
		if (!objlist.add(weg)) {
			weg->set_flag(obj_t::not_on_map);
			delete weg;
			continue;
		}
		// The flag is set only once the list has taken the way, so that flags and list agree.
		set_flag(flags & has_way1 ? has_way2 : has_way1);
	}
	set_flag(dirty);
}

void grund_t::add_missing_crossing(loadsave_t *file)
{
	if (!has_two_ways() || objlist.suche(obj_t::crossing, 2)) {
		return;
	}
	const auto *w1 = static_cast<const weg_t *>(objlist.bei(0));
	const auto *w2 = static_cast<const weg_t *>(objlist.bei(1));
	if (w2->get_desc() && w2->get_desc()->get_styp() == type_tram) {
		return;
	}
	const crossing_desc_t *cd =
	    crossing_logic_t::get_crossing(w1->get_waytype(), w2->get_waytype(), w1->get_max_speed(), w2->get_max_speed(), 0);
	if (!cd) {
		file->report_corrupt("crossing_t::crossing_t()", "requested for waytypes %i and %i but nothing defined!",
		    w1->get_waytype(), w2->get_waytype());
		return;
	}
	// The descriptor's first waytype need not be that of w1, so the way is looked up by type
	// before its direction decides how the crossing lies.
	const weg_t *first_kind = get_weg(static_cast<waytype_t>(cd->waytype1));
	const bool ns = first_kind && (ribi_t::flags[first_kind->get_ribi_unmasked()] & ribi_t::straight_ns);
	auto *cr = new crossing_t(objlist.bei(0)->get_owner(), pos, cd, ns);
	objlist.add(cr);
	// Joins its group in finish_rd, once every ground of the map is in place.
}
