/*
 * Holds what the way kinds share: the global list of ways, the owner's maintenance, the images,
 * the flags and the base record. A way enters the list when constructed and leaves it when
 * destroyed; finish_rd() books the maintenance that the destructor takes back. calc_image() works
 * out snow, slope and diagonal from the ground and the neighbours and stores the result in the
 * flags. check_season() later reuses those flags to change only the season, and count_sign()
 * rebuilds the sign and crossing flags from the ground's objects.
 */
#include "boden/wege/weg.h"

#include <cassert>

#include "bauer/wegbauer.h"
#include "boden/brueckenboden.h"
#include "boden/grund.h"
#include "boden/wege/kanal.h"
#include "boden/wege/maglev.h"
#include "boden/wege/monorail.h"
#include "boden/wege/narrowgauge.h"
#include "boden/wege/runway.h"
#include "boden/wege/schiene.h"
#include "boden/wege/strasse.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "descriptor/crossing_desc.h"
#include "obj/crossing.h"
#include "player/velplayer.h"
#include "utils/cbuffer_t.h"
#include "veldebug.h"
#include "velplan.h"
#include "velworld.h"

namespace {

constexpr ribi_t::ribi turn_clockwise(ribi_t::ribi r)
{
	return ((r << 1) | (r >> 3)) & 15;
}

constexpr ribi_t::ribi turn_anticlockwise(ribi_t::ribi r)
{
	// The lowest bit wraps to the top: 1 becomes 8, and a bend of 3 becomes 9.
	return ((r >> 1) | (r << 3)) & 15;
}

/// The place of a junction among the five switch images; -1 for no junction.
int junction_index(ribi_t::ribi r)
{
	switch (r) {
		case 7: return 0;
		case 11: return 1;
		case 13: return 2;
		case 14: return 3;
		case 15: return 4;
		default: return -1;
	}
}

constexpr uint16 SWITCH_FIRST = 16;
constexpr uint16 SWITCH_SECOND = 21;

const image_list_t &list_of(const way_desc_t *d, way_images_t list, bool snow, bool front)
{
	// A descriptor without seasons has its normal images shown in snow too.
	return d->get_images(list, snow && d->seasons != 0, front);
}

} // namespace

weg_t *weg_t::alloc(waytype_t wt)
{
	switch (wt) {
		case road_wt: return new strasse_t();
		// Trams have no class of their own; the object made here answers track_wt when asked for
		// its way type.
		case tram_wt:
		case track_wt: return new schiene_t();
		case water_wt: return new kanal_t();
		case monorail_wt: return new monorail_t();
		case maglev_wt: return new maglev_t();
		case narrowgauge_wt: return new narrowgauge_t();
		case air_wt: return new runway_t();
		default: dbg->fatal("weg_t::alloc()", "no way for waytype %i", wt);
	}
}

const char *weg_t::waytype_to_string(waytype_t wt)
{
	switch (wt) {
		case road_wt: return "road";
		case track_wt: return "track";
		case water_wt: return "water";
		case monorail_wt: return "monorail_track";
		case maglev_wt: return "maglev_track";
		case tram_wt: return "tram_track";
		case narrowgauge_wt: return "narrowgauge_track";
		case air_wt: return "air";
		default: return "invalid waytype";
	}
}

weg_t::weg_t()
{
	init_statistics();
	// The way remembers its place in the list so that the destructor need not search for it. Code
	// that reorders alle_wege must keep list_index in step.
	list_index = alle_wege.size();
	alle_wege.push_back(this);
}

weg_t::~weg_t()
{
	// Swap with the last entry: removal takes constant time however many ways there are.
	assert(list_index < alle_wege.size() && alle_wege[list_index] == this);
	// With five ways and this one at place 2, the way from place 4 moves to 2 and learns its new
	// index before the list shrinks. If this way is the last one, it is swapped with itself.
	weg_t *last = alle_wege.back();
	alle_wege[list_index] = last;
	last->list_index = list_index;
	alle_wege.pop_back();
	// Mirrors the conditions of finish_rd(), with a test for the world added because a way can be
	// destroyed when there is none.
	if (desc && get_owner_nr() != player_t::PLAYER_UNOWNED && karte_t::world) {
		if (player_t *owner = karte_t::world->get_player(get_owner_nr())) {
			owner->add_maintenance(-static_cast<sint64>(desc->maintenance), desc->get_finance_waytype());
		}
	}
}

void weg_t::init_statistics()
{
	for (auto &month : statistics) {
		for (sint16 &count : month) {
			count = 0;
		}
	}
}

void weg_t::new_month()
{
	for (int kind = 0; kind < MAX_WAY_STATISTICS; kind++) {
		statistics[WAY_STAT_LAST_MONTH][kind] = statistics[WAY_STAT_THIS_MONTH][kind];
		statistics[WAY_STAT_THIS_MONTH][kind] = 0;
	}
}

void weg_t::set_desc(const way_desc_t *d)
{
	// The owner's maintenance is not touched here, although the destructor takes off the amount of
	// whichever descriptor is set by then. A null descriptor leaves the speed as it was.
	desc = d;
	if (!d) {
		return;
	}
	max_speed = static_cast<uint16>(d->get_topspeed());
	if (hat_gehweg() && d->get_waytype() == road_wt && max_speed > 50) {
		max_speed = 50;
	}
}

void weg_t::rotate90()
{
	obj_t::rotate90();
	ribi = turn_clockwise(ribi);
	ribi_mask = turn_clockwise(ribi_mask);
}

const char *weg_t::is_deletable(const player_t *player)
{
	// Ways of the public player skip the test in obj_t, whoever asks.
	if (get_owner_nr() == player_t::PUBLIC_PLAYER_NR) {
		return nullptr;
	}
	return obj_t::is_deletable(player);
}

void weg_t::finish_rd()
{
	// Needs the descriptor and the owner, so it belongs after the record has been read. Calling it
	// twice would book the maintenance twice.
	if (!desc || get_owner_nr() == player_t::PLAYER_UNOWNED) {
		return;
	}
	if (player_t *owner = welt()->get_player(get_owner_nr())) {
		owner->add_maintenance(desc->maintenance, desc->get_finance_waytype());
	}
}

grund_t *weg_t::get_ground() const
{
	return welt()->lookup(get_pos());
}

const way_desc_t *weg_t::find_saved_desc(const char *name)
{
	// The current name wins over the compatibility name; null means that neither is known, and the
	// caller picks a replacement.
	if (const way_desc_t *d = way_builder_t::get_desc(name)) {
		return d;
	}
	return way_builder_t::get_desc(translator::compatibility_name(name));
}

// Images

image_id weg_t::flat_image(const way_desc_t *d, ribi_t::ribi r, bool snow, bool front)
{
	return list_of(d, way_images_t::flat, snow, front).get_image_id(r);
}

image_id weg_t::slope_image(const way_desc_t *d, slope_t::type slope, bool snow, bool front)
{
	const int index = way_slope_index(slope);
	if (index < 0) {
		return IMG_EMPTY;
	}
	const image_list_t &list = list_of(d, way_images_t::slope, snow, front);
	const image_id found = list.get_image_id(index);
	// Lists with at most four images have none for the indices from 4 up. Index 5 then borrows
	// image 1 instead of leaving the way invisible.
	if (found == IMG_EMPTY && index >= 4 && list.get_count() <= 4) {
		return list.get_image_id(index - 4);
	}
	return found;
}

image_id weg_t::diagonal_image(const way_desc_t *d, ribi_t::ribi r, bool snow, bool front)
{
	if (!ribi_t::is_curve(r)) {
		return IMG_EMPTY;
	}
	// The four bends 3, 6, 9 and 12 become the images 0, 1, 2 and 3.
	return list_of(d, way_images_t::diagonal, snow, front).get_image_id(r / 3 - 1);
}

image_id weg_t::switch_image(const way_desc_t *d, ribi_t::ribi r, bool snow, bool front, bool second_set)
{
	const image_list_t &list = list_of(d, way_images_t::flat, snow, front);
	const int junction = junction_index(r);
	// Back and front lists are judged separately, so one can give a switch image while the other
	// gives its plain one. Junction 13 has place 2, which is image 18 in the first set and 23 in
	// the second.
	if (list.get_count() <= SWITCH_FIRST || junction < 0) {
		return list.get_image_id(r);
	}
	return list.get_image_id((second_set ? SWITCH_SECOND : SWITCH_FIRST) + junction);
}

bool weg_t::has_switch_images(const way_desc_t *d)
{
	return list_of(d, way_images_t::flat, false, false).get_count() > SWITCH_FIRST ||
	       list_of(d, way_images_t::flat, false, true).get_count() > SWITCH_FIRST;
}

void weg_t::set_images(image_type kind, uint8 value, bool snow, bool second_switch_set)
{
	// Both images are set together in every branch, so back and front stay of the same kind and
	// season.
	if (!desc) {
		image = foreground_image = IMG_EMPTY;
		return;
	}
	switch (kind) {
		case image_slope:
			image = slope_image(desc, value, snow, false);
			foreground_image = slope_image(desc, value, snow, true);
			break;
		case image_diagonal:
			image = diagonal_image(desc, value, snow, false);
			foreground_image = diagonal_image(desc, value, snow, true);
			break;
		case image_switch:
			image = switch_image(desc, value, snow, false, second_switch_set);
			foreground_image = switch_image(desc, value, snow, true, second_switch_set);
			break;
		case image_flat:
			image = flat_image(desc, value, snow, false);
			foreground_image = flat_image(desc, value, snow, true);
			break;
	}
}

bool weg_t::decide_snow(const grund_t *gr) const
{
	// Inside a tunnel no snow lies; a portal is map ground and goes on to the height test.
	if (!gr->ist_karten_boden() && gr->ist_tunnel()) {
		return false;
	}
	const sint8 step = env_t::pak_tile_height_step;
	// The way's pixel offset counts in whole height steps: with a step of 16 and an offset of 16,
	// ground at 5 is judged as 6. The test for 0 avoids a division by zero. Snow begins at the
	// snowline itself, not one step above.
	const sint16 height = gr->get_hoehe() + (step ? gr->get_weg_yoff() / step : 0);
	if (height >= welt()->get_snowline()) {
		return true;
	}
	const planquadrat_t *plan = welt()->access(get_pos().get_2d());
	return plan && plan->get_climate() == arctic_climate;
}

void weg_t::check_diagonal()
{
	flags &= ~IS_DIAGONAL;
	if (!ribi_t::is_curve(ribi)) {
		return;
	}
	const grund_t *gr = get_ground();
	if (!gr) {
		return;
	}
	// The two directions of the bend, in clockwise order: north-east is (north, east), north-west (west, north).
	const ribi_t::ribi anticlockwise = ribi & turn_anticlockwise(ribi);
	const ribi_t::ribi clockwise = ribi & ~anticlockwise;
	auto neighbour_ribi = [&](ribi_t::ribi dir) -> ribi_t::ribi {
		grund_t *to;
		if (gr->get_neighbour(to, get_waytype(), dir)) {
			if (const weg_t *w = to->get_weg(get_waytype())) {
				return w->get_ribi_unmasked();
			}
		}
		return 0;
	};
	const ribi_t::ribi r1 = neighbour_ribi(clockwise);
	const ribi_t::ribi r2 = neighbour_ribi(anticlockwise);
	const ribi_t::ribi opposite = ribi_t::backward(ribi);
	// One neighbour must bend the opposite way, so that the tiles form a staircase. For bend 3
	// that is a 12 to the north or the east. A northern neighbour of 6 or an eastern one of 9
	// would turn back beside this tile, and then the diagonal is refused.
	if ((r1 == opposite || r2 == opposite) && r2 != turn_clockwise(ribi) && r1 != turn_anticlockwise(ribi)) {
		flags |= IS_DIAGONAL;
	}
}

void weg_t::calc_image()
{
	// The lock also guards the static counter below. It must be recursive, because the loop over
	// the neighbours calls this method again in the same thread.
	std::lock_guard<std::recursive_mutex> lock(weg_calc_image_mutex);
	static int recursion = 0;
	grund_t *gr = karte_t::world ? get_ground() : nullptr;
	if (!gr) {
		image = foreground_image = IMG_EMPTY;
		dbg->error("weg_t::calc_image()", "Own way at %s not found!", get_pos().get_str());
		return;
	}
	if (!desc) {
		image = foreground_image = IMG_EMPTY;
		return;
	}
	const image_id old_image = image;
	// The surface tile of a tunnel shows no way in the normal view, nor in the level view while
	// the level lies above the tile. The old image is marked dirty so that it disappears from the
	// screen.
	if (gr->ist_tunnel() && gr->ist_karten_boden() &&
	    (grund_t::underground_mode == grund_t::ugm_none ||
	        (grund_t::underground_mode == grund_t::ugm_level && grund_t::underground_level > gr->get_hoehe()))) {
		image = foreground_image = IMG_EMPTY;
		if (old_image != IMG_EMPTY) {
			mark_image_dirty(old_image, 0);
		}
		return;
	}
	// The first way on a bridge keeps the image it has; check_season() makes the same exception.
	if (gr->ist_bruecke() && gr->obj_bei(0) == this) {
		return;
	}
	const bool snow = decide_snow(gr);
	set_flag_bits(IS_SNOW, snow);
	const slope_t::type way_slope = gr->get_weg_hang();
	if (way_slope != slope_t::flat) {
		set_images(image_slope, way_slope, snow);
	}
	else {
		// The plain image is set first and stays unless the diagonal test below succeeds. It also
		// replaces a switch image that a reservation had chosen.
		set_images(image_flat, ribi, snow);
		// A neighbour's diagonal depends on the directions of this tile, so neighbours with
		// diagonal images are worked out again. Only the outermost call does this; without the
		// counter two neighbours would call each other for ever.
		if (recursion == 0) {
			recursion++;
			for (ribi_t::ribi dir : ribi_t::nsew) {
				grund_t *to;
				if (gr->get_neighbour(to, get_waytype(), dir)) {
					weg_t *w = to->get_weg(get_waytype());
					if (w && w->desc &&
					    (list_of(w->desc, way_images_t::diagonal, false, false).has_image(0) ||
					        list_of(w->desc, way_images_t::diagonal, false, true).has_image(0))) {
						w->calc_image();
					}
				}
			}
			recursion--;
		}
		const bool has_diagonals = list_of(desc, way_images_t::diagonal, false, false).has_image(0) ||
		                           list_of(desc, way_images_t::diagonal, false, true).has_image(0);
		if (has_diagonals) {
			check_diagonal();
			// The flag alone is not enough: a descriptor may lack the image for this bend, and
			// then the flat one remains.
			if (is_diagonal() &&
			    (diagonal_image(desc, ribi, snow, false) != IMG_EMPTY ||
			        diagonal_image(desc, ribi, snow, true) != IMG_EMPTY)) {
				set_images(image_diagonal, ribi, snow);
			}
		}
	}
	if (image != old_image) {
		// Both the old and the new image are marked, as they may cover different pixels.
		mark_image_dirty(old_image, gr->get_weg_yoff());
		mark_image_dirty(image, gr->get_weg_yoff());
	}
}

bool weg_t::check_season(bool calc_only_season_change)
{
	// An empty image means a way hidden by calc_image(), and a change of season must not bring it
	// back. The result is true on every path.
	if (calc_only_season_change || !desc || image == IMG_EMPTY) {
		return true;
	}
	const grund_t *gr = get_ground();
	if (!gr || (gr->ist_bruecke() && gr->obj_bei(0) == this)) {
		return true;
	}
	const bool snow = decide_snow(gr);
	if (snow == is_snow()) {
		return true;
	}
	// Kept from before the flag changes, since the comparison with the switch images below needs
	// the season in which the present image was chosen.
	const bool old_snow = is_snow();
	set_flag_bits(IS_SNOW, snow);
	const slope_t::type way_slope = gr->get_weg_hang();
	if (way_slope != slope_t::flat) {
		set_images(image_slope, way_slope, snow);
	}
	else if (is_diagonal()) {
		set_images(image_diagonal, ribi, snow);
	}
	else if (junction_index(ribi) < 0 || !has_switch_images(desc)) {
		set_images(image_flat, ribi, snow);
	}
	else if (image == switch_image(desc, ribi, old_snow, false, false)) {
		set_images(image_switch, ribi, snow, false);
	}
	else if (image == switch_image(desc, ribi, old_snow, false, true)) {
		set_images(image_switch, ribi, snow, true);
	}
	else {
		set_images(image_flat, ribi, snow);
	}
	return true;
}

void weg_t::count_sign()
{
	// Starts from cleared flags, so a removed sign, signal or crossing disappears with the next
	// call.
	flags &= ~(HAS_SIGN | HAS_SIGNAL | HAS_CROSSING);
	const grund_t *gr = karte_t::world ? get_ground() : nullptr;
	if (!gr) {
		return;
	}
	// Object 0 is a way and is skipped. With two ways that really cross, the search starts behind
	// the first three objects.
	uint8 start = 1;
	if (gr->has_two_ways()) {
		const weg_t *second = static_cast<const weg_t *>(gr->obj_bei(1));
		if (second && second->desc && second->desc->get_styp() != type_tram) {
			flags |= HAS_CROSSING;
			if (const crossing_t *cr = static_cast<const crossing_t *>(gr->suche_obj(obj_t::crossing))) {
				const crossing_desc_t *cd = cr->get_desc();
				// A crossing has a top speed for each of its two way types. The limit only ever
				// lowers max_speed here; removing the crossing does not raise it again.
				const sint32 top = cd->waytype1 == get_waytype() ? cd->topspeed1 : cd->topspeed2;
				if (top < max_speed) {
					max_speed = static_cast<uint16>(top);
				}
			}
			start = 3;
		}
	}
	const waytype_t own = desc ? desc->get_waytype() : get_waytype();
	for (uint8 i = start; i < gr->get_objlist().get_top(); i++) {
		const obj_t *o = gr->obj_bei(i);
		// Tram signs act on the track they stand on.
		const waytype_t acts_on = o->get_waytype() == tram_wt ? track_wt : o->get_waytype();
		if (o->get_typ() == obj_t::roadsign && acts_on == own) {
			flags |= HAS_SIGN;
			// The first match ends the search, so one call sets either the sign flag or the signal
			// flag, not both.
			break;
		}
		if (o->get_typ() == obj_t::signal && acts_on == own) {
			flags |= HAS_SIGNAL;
			break;
		}
	}
}

// Record and text

void weg_t::rdwr_base(loadsave_t *file)
{
	xml_tag_t tag(file, "weg_t");
	const uint32 v = file->get_version_number();
	if (v >= 99006) {
		uint8 owner = get_owner_nr();
		file->rdwr_byte(owner);
		set_owner_nr(owner);
	}
	uint8 r = ribi;
	file->rdwr_byte(r);
	file->rdwr_short(max_speed);
	if (file->is_loading()) {
		// Only the four direction bits are taken over. The mask is not in the record and starts
		// empty after loading.
		ribi = r & 15;
		ribi_mask = 0;
	}
	if (v >= 89000) {
		uint8 f = flags;
		file->rdwr_byte(f);
		if (file->is_loading()) {
			// Of the saved flags only the sidewalk is trusted; snow and diagonal come from
			// calc_image() and the sign flags from count_sign().
			flags = f & HAS_SIDEWALK;
		}
	}
	// The order in the file: goods before convoys, and this month before the last. Counts take 32
	// bits in the record and 16 in memory, hence the detour through a local variable.
	const int order[4][2] = {{WAY_STAT_THIS_MONTH, way_stat_goods}, {WAY_STAT_LAST_MONTH, way_stat_goods},
	    {WAY_STAT_THIS_MONTH, way_stat_convoys}, {WAY_STAT_LAST_MONTH, way_stat_convoys}};
	for (const auto &[month, kind] : order) {
		sint32 count = statistics[month][kind];
		file->rdwr_long(count);
		statistics[month][kind] = static_cast<sint16>(count);
	}
}

void weg_t::rdwr(loadsave_t *file)
{
	rdwr_base(file);
}

void weg_t::info(cbuffer_t &buf) const
{
	obj_t::info(buf);
	buf.printf("%s %u%s", translator::translate("Max. speed:"), max_speed, translator::translate("km/h\n"));
	buf.printf("%s%u", translator::translate("\nRibi (unmasked)"), ribi);
	buf.printf("%s%u\n", translator::translate("\nRibi (masked)"), get_ribi());
	if (get_waytype() == road_wt) {
		// The cast holds because the class that alloc() makes for road_wt is strasse_t; another
		// class answering road_wt would break it.
		static_cast<const strasse_t *>(this)->info_road(buf);
	}
	if (has_sign()) {
		buf.append(translator::translate("\nwith sign/signal\n"));
	}
	buf.append(translator::translate(is_electrified() ? "\nelektrified" : "\nnot elektrified"));
	buf.printf(translator::translate("convoi passed last\nmonth %i\n"),
	    statistics[WAY_STAT_LAST_MONTH][way_stat_convoys]);
	buf.append("\n");
	if (desc && desc->get_author_text()[0]) {
		buf.printf(translator::translate("Constructed by %s"), desc->get_author_text());
		buf.append("\n");
	}
}
