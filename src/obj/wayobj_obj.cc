// Way objects on the map: building along a route, images, electrification and removal.
#include <cstring>

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "obj/bruecke.h"
#include "obj/tunnel.h"
#include "obj/wayobj.h"
#include "player/velplayer.h"
#include "veldebug.h"
#include "velworld.h"

namespace {

// The four direction bits form a ring, so 9 becomes (18 | 1) & 15 = 3.
constexpr ribi_t::ribi turn_clockwise(ribi_t::ribi r)
{
	return ((r << 1) | (r >> 3)) & 15;
}

// The reverse turn: 3 becomes (1 | 24) & 15 = 9.
constexpr ribi_t::ribi turn_anticlockwise(ribi_t::ribi r)
{
	return ((r >> 1) | (r << 3)) & 15;
}

// Tram objects look for their way under the track type; other types pass through unchanged.
constexpr waytype_t as_track(waytype_t wt)
{
	return wt == tram_wt ? track_wt : wt;
}

} // namespace

const way_obj_desc_t *wayobj_t::get_overhead_line(waytype_t wt, uint16 time)
{
	for (const auto &[name, desc] : table) {
		if (desc->get_waytype() == wt && desc->is_overhead_line() && desc->is_available(time)) {
			return desc;
		}
	}
	return nullptr;
}

wayobj_t::wayobj_t(koord3d pos, player_t *owner, ribi_t::ribi dir, const way_obj_desc_t *desc) :
    obj_no_info_t(pos), desc(desc), dir(dir & 15)
{
	set_owner(owner);
}

wayobj_t::wayobj_t(loadsave_t *file)
{
	rdwr(file);
}

weg_t *wayobj_t::find_way(const grund_t *gr) const
{
	if (!gr || !desc) {
		return nullptr;
	}
	return gr->get_weg(as_track(desc->get_waytype()));
}

// Takes back what finish_rd() booked and set, then cuts the links to the neighbours. An object
// without a descriptor booked nothing and has nothing to take back.
wayobj_t::~wayobj_t()
{
	if (!desc || !karte_t::world) {
		return;
	}
	if (get_owner_nr() != player_t::PLAYER_UNOWNED) {
		if (player_t *owner = get_owner()) {
			owner->add_maintenance(-static_cast<sint64>(desc->maintenance), desc->get_waytype());
		}
	}
	if (get_flag(not_on_map)) {
		// The ground is going; its ways go with it.
		return;
	}
	grund_t *gr = welt()->lookup(get_pos());
	// A way holds at most one object of its kind, and a load sets the flag only where one stands.
	if (weg_t *way = find_way(gr)) {
		way->set_has_wayobj(false);
	}
	if (desc->is_overhead_line()) {
		if (weg_t *way = find_way(gr)) {
			way->set_electrify(false);
			// Electrification may have lowered the speed limit, so it is worked out again: 50 with
			// a sidewalk, otherwise the way's own top speed. The tunnel or bridge comes last
			// because its limit overrides both.
			if (way->hat_gehweg()) {
				way->set_max_speed(50);
			}
			else if (way->get_desc()) {
				way->set_max_speed(static_cast<uint16>(way->get_desc()->get_topspeed()));
			}
			// In a tunnel or on a bridge the structure's limit holds.
			if (gr->ist_tunnel()) {
				if (const auto *t = static_cast<const tunnel_t *>(gr->get_objlist().suche(obj_t::tunnel, 1));
				    t && t->get_desc()) {
					way->set_max_speed(static_cast<uint16>(t->get_desc()->get_topspeed()));
				}
			}
			else if (gr->ist_bruecke()) {
				if (const auto *b = static_cast<const bruecke_t *>(gr->get_objlist().suche(obj_t::bruecke, 1));
				    b && b->get_desc()) {
					way->set_max_speed(static_cast<uint16>(b->get_desc()->get_topspeed()));
				}
			}
		}
		else {
			dbg->warning("wayobj_t::~wayobj_t()", "ground was not a way!");
		}
	}
	mark_image_dirty(get_front_image(), 0);
	mark_image_dirty(get_image(), 0);
	if (!gr) {
		return;
	}
	for (ribi_t::ribi d : ribi_t::nsew) {
		if (!(dir & d)) {
			continue;
		}
		grund_t *next;
		if (gr->get_neighbour(next, invalid_wt, d)) {
			if (wayobj_t *other = next->get_wayobj(desc->get_waytype())) {
				// The neighbour loses the direction that pointed here, and its image is chosen
				// again because it depends on dir.
				other->dir &= ~ribi_t::backward(d);
				other->calc_image();
				other->set_flag(dirty);
			}
		}
	}
}

void wayobj_t::cleanup(player_t *player)
{
	if (desc) {
		player_t::book_construction_costs(player, -desc->get_price(), get_pos().get_2d(), desc->get_waytype());
	}
}

const char *wayobj_t::is_deletable(const player_t *player)
{
	if (get_owner_nr() == player_t::PUBLIC_PLAYER_NR) {
		return nullptr;
	}
	return obj_t::is_deletable(player);
}

void wayobj_t::rotate90()
{
	obj_t::rotate90();
	// A slope is four base-3 digits, one for each corner. Turning the map moves the lowest digit
	// to the top: 4 (digits 0011) becomes 1 + 1 * 27 = 28 (digits 1001).
	hang = hang / 3 + (hang % 3) * 27;
	dir = turn_clockwise(dir);
}

void wayobj_t::finish_rd()
{
	grund_t *gr = welt()->lookup(get_pos());
	weg_t *way = find_way(gr);
	// 127 is the mark rdwr() leaves for old saves without directions; it cannot be a real value,
	// as those stay within 15. The object then follows the whole way, or gets all directions where
	// there is no way.
	if (dir == 127) {
		dir = way ? way->get_ribi_unmasked() : ribi_t::all;
	}
	if (desc && desc->is_overhead_line()) {
		if (way) {
			for (weg_t *w : {way, second_way(gr)}) {
				if (!w) {
					continue;
				}
				w->set_electrify(true);
				// The limit is only ever lowered here: a line for 100 slows a way of 160 to 100
				// but leaves one of 80 as it is.
				if (desc->get_topspeed() < w->get_max_speed()) {
					w->set_max_speed(static_cast<uint16>(desc->get_topspeed()));
				}
			}
		}
		else {
			dbg->warning("wayobj_t::finish_rd()", "ground was not a way!");
		}
	}
	if (way) {
		way->set_has_wayobj(true);
	}
	if (desc && get_owner_nr() != player_t::PLAYER_UNOWNED) {
		if (player_t *owner = get_owner()) {
			owner->add_maintenance(desc->maintenance, desc->get_waytype());
		}
	}
}

// Applies only to objects of type any_wt on a ground with two ways; the second way is then the
// object at index 1.
weg_t *wayobj_t::second_way(const grund_t *gr) const
{
	if (!gr || !desc || desc->get_waytype() != any_wt || !gr->has_two_ways()) {
		return nullptr;
	}
	return static_cast<weg_t *>(gr->obj_bei(1));
}

ribi_t::ribi wayobj_t::find_next_ribi(const grund_t *gr, ribi_t::ribi dir, waytype_t wt)
{
	grund_t *next;
	if (gr->get_neighbour(next, invalid_wt, dir)) {
		if (const wayobj_t *w = next->get_wayobj(wt)) {
			return w->get_dir();
		}
	}
	return ribi_t::none;
}

void wayobj_t::calc_image()
{
	// The lock also guards the static recursion counter, which all way objects share. It is
	// recursive because neighbours are recomputed from inside the call.
	std::lock_guard<std::recursive_mutex> lock(wayobj_calc_image_mutex);
	static int recursion = 0;
	diagonal = 0;
	const grund_t *gr = karte_t::world ? welt()->lookup(get_pos()) : nullptr;
	if (!gr || !desc) {
		return;
	}
	const weg_t *way = find_way(gr);
	if (!way) {
		// The flag also keeps the error from being logged again at each later call.
		if (!orphaned) {
			dbg->error("wayobj_t::calc_image()", "without way at (%s)", get_pos().get_str());
			orphaned = true;
		}
		return;
	}
	set_yoff(static_cast<sint8>(-gr->get_weg_yoff()));
	ribi_t::ribi way_dirs = way->get_ribi_unmasked();
	if (const weg_t *second = second_way(gr)) {
		way_dirs |= second->get_ribi_unmasked();
	}
	// Directions the way does not have are dropped for good, so callers may add a direction first
	// and let this call trim it.
	dir &= way_dirs;
	hang = gr->get_weg_hang();
	// The diagonal and curve logic below is for flat ground; on a slope diagonal stays 0.
	if (hang != slope_t::flat) {
		return;
	}
	if (ribi_t::is_curve(dir) && (desc->get_images(way_images_t::slope, true).has_image(0) ||
	                                 desc->get_images(way_images_t::slope, false).has_image(0))) {
		// Splits the curve into its two single directions. For 3 the turned value is 9, so
		// anticlockwise is 3 & 9 = 1 and clockwise is 2. This also holds where the ring wraps: 9
		// splits into 8 and 1.
		const ribi_t::ribi anticlockwise = dir & turn_anticlockwise(dir);
		const ribi_t::ribi clockwise = dir & ~anticlockwise;
		const ribi_t::ribi r1 = find_next_ribi(gr, clockwise, desc->get_waytype());
		const ribi_t::ribi r2 = find_next_ribi(gr, anticlockwise, desc->get_waytype());
		const ribi_t::ribi opposite = ribi_t::backward(dir);
		// A diagonal is a staircase of curves, so one neighbour must be the opposite curve. For 3
		// that is 12. A neighbour that bends back the same way makes a U-turn and rules it out:
		// here 9 on the clockwise side or 6 on the anticlockwise side.
		diagonal = (r1 == opposite || r2 == opposite) && r1 != turn_anticlockwise(dir) && r2 != turn_clockwise(dir);
	}
	if (diagonal) {
		// The neighbours' choice depends on this object's directions, so they are recomputed too.
		// The counter stops them from passing the call on across the map.
		if (recursion == 0) {
			recursion++;
			for (ribi_t::ribi d : ribi_t::nsew) {
				grund_t *next;
				if (gr->get_neighbour(next, invalid_wt, d)) {
					if (wayobj_t *other = next->get_wayobj(desc->get_waytype())) {
						other->calc_image();
					}
				}
			}
			recursion--;
		}
		// The curves 3, 6, 9 and 12 map to images 0 to 3 by dir / 3 - 1. Without such an image
		// front or back, the ordinary curve is drawn.
		if (!desc->get_images(way_images_t::diagonal, false).has_image(dir / 3 - 1) &&
		    !desc->get_images(way_images_t::diagonal, true).has_image(dir / 3 - 1)) {
			diagonal = 0;
		}
	}
}

image_id wayobj_t::pick_image(bool front) const
{
	if (!desc) {
		return IMG_EMPTY;
	}
	if (hang != slope_t::flat) {
		const int index = way_slope_index(hang);
		if (index < 0) {
			return IMG_EMPTY;
		}
		const image_list_t &list = desc->get_images(way_images_t::slope, front);
		const image_id found = list.get_image_id(index);
		// A slope index from 4 up without its own image borrows the one four places lower: 6 falls
		// back to 2.
		return found == IMG_EMPTY && index >= 4 ? list.get_image_id(index - 4) : found;
	}
	if (diagonal) {
		// dir can change after diagonal was worked out, and a value such as 1 would give index -1,
		// hence the second test for a curve.
		return ribi_t::is_curve(dir) ? desc->get_images(way_images_t::diagonal, front).get_image_id(dir / 3 - 1)
		                             : IMG_EMPTY;
	}
	return desc->get_images(way_images_t::flat, front).get_image_id(dir);
}

void wayobj_t::extend_wayobj(koord3d pos, player_t *player, ribi_t::ribi dir, const way_obj_desc_t *desc,
    bool keep_existing_faster_way)
{
	grund_t *gr = welt()->lookup(pos);
	if (!gr) {
		return;
	}
	if (wayobj_t *existing = gr->get_wayobj(desc->get_waytype())) {
		// The existing object is merely extended, at no charge, if it is at least as fast and
		// should be kept, belongs to someone the player may not touch, or is already of this kind.
		// With keeping on, a line for 120 survives an order for one of 100.
		if ((existing->desc->get_topspeed() >= desc->get_topspeed() && keep_existing_faster_way) ||
		    !player_t::check_owner(existing->get_owner(), player) || existing->desc == desc) {
			existing->dir |= dir & 15;
			existing->calc_image();
			existing->mark_image_dirty(existing->get_front_image(), 0);
			existing->set_flag(dirty);
			return;
		}
		// The old directions must be read before the delete, so that the replacement keeps its
		// connections.
		dir |= existing->dir;
		gr->set_flag(grund_t::dirty);
		delete existing;
	}
	auto *w = new wayobj_t(pos, player, dir, desc);
	gr->obj_add(w);
	// Has to follow obj_add(): finish_rd() and calc_image() work from the ground and its way.
	w->finish_rd();
	w->calc_image();
	w->mark_image_dirty(w->get_front_image(), 0);
	w->set_flag(dirty);
	player_t::book_construction_costs(player, -desc->get_price(), pos.get_2d(), desc->get_waytype());
	// Joins neighbours that the requested directions left out. Both sides get their bit before
	// either image is chosen, because each looks at the other.
	for (ribi_t::ribi d : ribi_t::nsew) {
		if (w->dir & d) {
			continue;
		}
		grund_t *next;
		if (gr->get_neighbour(next, as_track(desc->get_waytype()), d)) {
			if (wayobj_t *other = next->get_wayobj(desc->get_waytype())) {
				other->dir |= ribi_t::backward(d);
				w->dir |= d;
				other->calc_image();
				other->mark_image_dirty(other->get_front_image(), 0);
				w->calc_image();
				w->mark_image_dirty(w->get_front_image(), 0);
			}
		}
	}
}

void wayobj_t::rdwr(loadsave_t *file)
{
	xml_tag_t tag(file, "wayobj_t");
	obj_t::rdwr(file);
	if (file->get_version_number() < 89000) {
		// Records this old hold neither name nor directions; finish_rd() replaces the 127 once the
		// way can be looked up.
		if (file->is_loading()) {
			desc = default_oberleitung;
			dir = 127;
		}
		return;
	}
	file->rdwr_byte(dir);
	if (file->is_saving()) {
		const char *name = desc ? desc->get_name() : "";
		file->rdwr_str(name);
		return;
	}
	char name[128] = {};
	file->rdwr_str(name, sizeof(name));
	desc = find_desc(name);
	if (desc) {
		return;
	}
	desc = find_desc(translator::compatibility_name(name));
	// The first letter is left out so that the test matches with either a capital or a small one.
	if (!desc && (strstr(name, "atenary") || strstr(name, "electri") || strstr(name, "power"))) {
		desc = default_oberleitung;
	}
	if (desc) {
		dbg->warning("wayobj_t::rdwr()", "wayobj %s at %d,%d replaced by %s", name, get_pos().x, get_pos().y,
		    desc->get_name());
	}
	else {
		dbg->warning("wayobj_t::rdwr()", "description %s for wayobj_t at %d,%d not found, will be removed!", name,
		    get_pos().x, get_pos().y);
		karte_t::add_missing_paks(name, karte_t::MISSING_WAYOBJ);
	}
}
