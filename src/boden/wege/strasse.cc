/*
 * Keeps what a road adds to a plain way: booking by axis, a one-way mask, an overtaking mode and
 * the reservation of quarter tiles. Vehicles ask for quarters with the tiles they come from and go
 * to; both are turned into directions, looked up in a table and mirrored for the other lane.
 * Booked convoys decide which axis has priority. Most overrides call the weg_t method first and
 * then treat the road's own fields, so the two sets of data stay in step.
 */
#include "boden/wege/strasse.h"

#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "utils/cbuffer_t.h"
#include "vehicle/velroadtraffic.h"
#include "vehicle/velvehicle.h"
#include "veldebug.h"
#include "velskin.h"
#include "velworld.h"

namespace {

constexpr ribi_t::ribi turn_clockwise(ribi_t::ribi r)
{
	// The bit pushed out at the top comes back at the bottom: 8 becomes 16 | 1, and the mask
	// leaves 1.
	return ((r << 1) | (r >> 3)) & 15;
}

constexpr bool single_or_none(ribi_t::ribi r)
{
	return r == ribi_t::none || ribi_t::is_single(r);
}

} // namespace

strasse_t::strasse_t()
{
	// The call in the weg_t constructor reaches only weg_t's version, because the road part does
	// not exist yet at that time. Without this call the axis counts would start undefined.
	init_statistics();
	set_desc(default_strasse);
}

strasse_t::strasse_t(loadsave_t *file)
{
	init_statistics();
	rdwr(file);
}

void strasse_t::init_statistics()
{
	weg_t::init_statistics();
	for (auto &month : axis_statistics) {
		for (auto &kind : month) {
			kind[0] = kind[1] = 0;
		}
	}
}

void strasse_t::new_month()
{
	weg_t::new_month();
	for (int kind = 0; kind < MAX_WAY_STATISTICS; kind++) {
		for (int axis = 0; axis < 2; axis++) {
			axis_statistics[WAY_STAT_LAST_MONTH][kind][axis] = axis_statistics[WAY_STAT_THIS_MONTH][kind][axis];
			axis_statistics[WAY_STAT_THIS_MONTH][kind][axis] = 0;
		}
	}
}

void strasse_t::book(int amount, way_statistics kind, ribi_t::ribi dir)
{
	weg_t::book(amount, kind);
	// A bend counts as north-south: north-east is 3, and 3 & 5 is not 0. An empty direction falls
	// to the east-west axis.
	const int axis = dir & ribi_t::northsouth ? 0 : 1;
	axis_statistics[WAY_STAT_THIS_MONTH][kind][axis] += amount;
}

ribi_t::ribi strasse_t::get_prior_direction() const
{
	// A tie passes the decision on: with 4 against 4 last month and 3 against 7 this month,
	// east-west wins. Ties in both months give all directions.
	for (int month : {WAY_STAT_LAST_MONTH, WAY_STAT_THIS_MONTH}) {
		const sint16 ns = axis_statistics[month][way_stat_convoys][0];
		const sint16 ew = axis_statistics[month][way_stat_convoys][1];
		if (ns != ew) {
			return ns > ew ? ribi_t::northsouth : ribi_t::eastwest;
		}
	}
	return ribi_t::all;
}

void strasse_t::set_gehweg(bool on)
{
	set_flag_bits(HAS_SIDEWALK, on);
	if (on && get_desc() && get_desc()->get_topspeed() > 50) {
		set_max_speed(50);
	}
}

ribi_t::ribi strasse_t::get_ribi() const
{
	ribi_t::ribi r = weg_t::get_ribi();
	// Relies on the order of the enum: halt (-1) and one-way (0) pass the test, and the higher
	// modes ignore the mask, which stays stored.
	if (overtaking_mode <= overtaking_oneway) {
		r &= ~ribi_mask_oneway;
	}
	return r;
}

void strasse_t::update_ribi_mask_oneway(ribi_t::ribi mask, ribi_t::ribi allow)
{
	// A wrong argument is only logged; the update still runs with it.
	if (!single_or_none(mask)) {
		dbg->error("weg_t::update_ribi_mask_oneway()", "mask is not single or none.");
	}
	if (!single_or_none(allow)) {
		dbg->error("weg_t::update_ribi_mask_oneway()", "allow is not single or none.");
	}
	const ribi_t::ribi r = get_ribi_unmasked();
	const bool straight = r == ribi_t::northsouth || r == ribi_t::eastwest;
	// Closing comes first, opening second, so a direction named in both ends up open. On a
	// north-south road (5) with mask 1 and allow 0, the first step sets 1 and the second clears 4,
	// leaving 1. With mask 0 and allow 1 the result is 4. With both 0, the first step sets 5 and
	// the second clears it again, so the road is open both ways.
	if (mask) {
		ribi_mask_oneway |= mask;
	}
	else if (straight) {
		ribi_mask_oneway |= r & ~allow;
	}
	if (allow) {
		ribi_mask_oneway &= ~allow;
	}
	else if (straight) {
		ribi_mask_oneway &= ~(r & ~mask);
	}
	ribi_mask_oneway &= 15;
}

void strasse_t::rotate90()
{
	weg_t::rotate90();
	// The mask uses the same direction bits as the way and must turn with them, or another
	// direction would be closed after a rotation.
	ribi_mask_oneway = turn_clockwise(ribi_mask_oneway);
}

image_id strasse_t::get_front_image() const
{
	if (show_masked_ribi) {
		return skinverwaltung_t::ribi_arrow ? skinverwaltung_t::ribi_arrow->get_image_id(get_ribi()) : IMG_EMPTY;
	}
	return weg_t::get_front_image();
}

FLAGGED_PIXVAL strasse_t::get_outline_colour() const
{
	constexpr FLAGGED_PIXVAL OUTLINE = 0x680000;
	// One held quarter is enough for the outline, and a reservation hides the colours of the
	// street flags.
	if (show_reservations) {
		for (const vehicle_base_t *v : reserved_by) {
			if (v) {
				return color_idx_to_rgb(131) | OUTLINE;
			}
		}
	}
	if (show_masked_ribi) {
		switch (street_flags & (AVOID_CITYROAD | CITYCAR_NO_ENTRY)) {
			case AVOID_CITYROAD | CITYCAR_NO_ENTRY: return color_idx_to_rgb(155) | OUTLINE;
			case AVOID_CITYROAD: return color_idx_to_rgb(140) | OUTLINE;
			case CITYCAR_NO_ENTRY: return color_idx_to_rgb(63) | OUTLINE;
			default: return 0;
		}
	}
	return 0;
}

// Quarter reservations

uint8 strasse_t::calc_reservation_flag(ribi_t::ribi from, ribi_t::ribi to)
{
	auto index = [](ribi_t::ribi r) {
		switch (r) {
			case ribi_t::north: return 0;
			case ribi_t::east: return 1;
			case ribi_t::south: return 2;
			case ribi_t::west: return 3;
			default: return -1;
		}
	};
	// Rows are the side a vehicle comes from, columns the side it leaves to. North to south gives
	// 5, the two western quarters; north to west gives 1, the north-western one alone; north to
	// east crosses the tile and gives 13.
	static constexpr uint8 table[4][4] = {{0, 13, 5, 1}, {2, 0, 7, 3}, {10, 8, 0, 11}, {14, 12, 4, 0}};
	const int a = index(from), b = index(to);
	return a < 0 || b < 0 ? 0 : table[a][b];
}

uint8 strasse_t::needed_quarters(bool other_lane, koord3d from, koord3d to) const
{
	const koord here = get_pos().get_2d();
	uint8 needed = calc_reservation_flag(ribi_type(from.get_2d() - here), ribi_type(to.get_2d() - here));
	// The table is for right-hand traffic in the own lane. Either left-hand traffic or the other
	// lane alone mirrors the quarters, both together cancel out: 5 ^ 15 is 10, the eastern half. A
	// result of 0 must stay 0, or a vehicle that needs nothing would claim the whole tile.
	if (needed && other_lane != welt()->get_settings().drive_left) {
		needed ^= 15;
	}
	return needed;
}

bool strasse_t::is_reserved_by_others(const vehicle_base_t *v, bool other_lane, koord3d from, koord3d to) const
{
	const uint8 needed = needed_quarters(other_lane, from, to);
	for (int q = 0; q < 4; q++) {
		if ((needed & (1 << q)) && reserved_by[q] && reserved_by[q] != v) {
			return true;
		}
	}
	return false;
}

bool strasse_t::reserve(vehicle_base_t *v, bool other_lane, koord3d from, koord3d to)
{
	const uint8 needed = needed_quarters(other_lane, from, to);
	if (!needed) {
		return true;
	}
	// All quarters are tested before one is taken, so a refusal leaves nothing half reserved.
	// Quarters that the vehicle holds already do not count against it.
	for (int q = 0; q < 4; q++) {
		if ((needed & (1 << q)) && reserved_by[q] && reserved_by[q] != v) {
			return false;
		}
	}
	for (int q = 0; q < 4; q++) {
		if (needed & (1 << q)) {
			reserved_by[q] = v;
		}
	}
	if (show_reservations) {
		set_flag(obj_t::dirty);
	}
	return true;
}

bool strasse_t::unreserve(const vehicle_base_t *v)
{
	bool held = false;
	// Runs through all four without stopping at the first hit, as a vehicle crossing the tile can
	// hold three.
	for (vehicle_base_t *&q : reserved_by) {
		if (q == v) {
			q = nullptr;
			held = true;
		}
	}
	if (held && show_reservations) {
		set_flag(obj_t::dirty);
	}
	return held;
}

void strasse_t::unreserve_all()
{
	// A holder lets go of every tile it holds, so that a jam of vehicles waiting for each other frees.
	for (vehicle_base_t *&q : reserved_by) {
		// The cast of an empty quarter gives null in both branches. The quarter is cleared
		// afterwards in any case, which covers holders of other classes.
		if (auto *vehicle = dynamic_cast<road_vehicle_t *>(q)) {
			vehicle->unreserve_all_tiles();
		}
		else if (auto *car = dynamic_cast<private_car_t *>(q)) {
			car->unreserve_all_tiles();
		}
		q = nullptr;
	}
	if (show_reservations) {
		set_flag(obj_t::dirty);
	}
}

// Record and text

void strasse_t::rdwr(loadsave_t *file)
{
	xml_tag_t tag(file, "strasse_t");
	rdwr_base(file);
	const uint8 edition = file->get_edition_number();
	const uint32 v = file->get_version_number();
	// Each field has the edition that brought it in, and the order is the order in the file. Older
	// records give the defaults on loading, while the axis counts keep the zeros from the
	// constructor.
	if (edition >= 15) {
		file->rdwr_byte(street_flags);
	}
	else if (file->is_loading()) {
		street_flags = 0;
	}
	if (edition >= 14) {
		file->rdwr_byte(reserved_byte);
		for (int month = 0; month < 2; month++) {
			for (int axis = 0; axis < 2; axis++) {
				file->rdwr_short(axis_statistics[month][way_stat_goods][axis]);
			}
		}
		for (int month = 0; month < 2; month++) {
			for (int axis = 0; axis < 2; axis++) {
				file->rdwr_short(axis_statistics[month][way_stat_convoys][axis]);
			}
		}
	}
	if (edition >= 14 || (env_t::previous_MELQ_data && v > 120005)) {
		uint8 mask = ribi_mask_oneway;
		file->rdwr_byte(mask);
		ribi_mask_oneway = mask & 15;
		// Passed through a signed byte because the halt mode is -1. The range is tested before the
		// cast, so a value outside the enum never gets into overtaking_mode.
		sint8 mode = static_cast<sint8>(overtaking_mode);
		file->rdwr_byte(mode);
		if (file->is_loading()) {
			if (mode < overtaking_halt || mode > overtaking_inverted) {
				dbg->error("strasse_t::rdwr()", "Road %s has illegal overtaking mode %d.", get_pos().get_str(), mode);
				mode = overtaking_twoway;
			}
			overtaking_mode = static_cast<overtaking_mode_t>(mode);
		}
	}
	else if (file->is_loading()) {
		ribi_mask_oneway = 0;
		overtaking_mode = overtaking_twoway;
	}
	// The counterpart of rdwr_base(), which finds the sidewalk in the flags from version 89000 on.
	// The two conditions must not overlap.
	if (v < 89000) {
		bool sidewalk = hat_gehweg();
		file->rdwr_bool(sidewalk);
		set_flag_bits(HAS_SIDEWALK, sidewalk);
	}
	if (file->is_saving()) {
		const char *name = get_desc() ? get_desc()->get_name() : "";
		file->rdwr_str(name);
		return;
	}
	char name[128] = {};
	file->rdwr_str(name, sizeof(name));
	const way_desc_t *d = find_saved_desc(name);
	// A name that exists but belongs to another way type is treated like an unknown one.
	if (!d || d->get_waytype() != road_wt) {
		const way_desc_t *replacement = default_strasse;
		dbg->warning("strasse_t::rdwr()", "Unknown street %s replaced by %s (old_max_speed %i)", name,
		    replacement ? replacement->get_name() : "nothing", get_max_speed());
		karte_t::add_missing_paks(name, karte_t::MISSING_WAY);
		d = replacement;
	}
	const uint16 saved_speed = get_max_speed();
	set_desc(d);
	if (saved_speed) {
		set_max_speed(saved_speed);
	}
	// Comes after the saved speed is put back, since a saved 80 would otherwise undo the limit
	// that set_desc() applied for the sidewalk.
	if (hat_gehweg() && d && d->get_topspeed() > 50) {
		set_max_speed(50);
	}
}

void strasse_t::info_road(cbuffer_t &buf) const
{
	static const char *const modes[] = {"halt mode", "oneway", "twoway", "only loading convoi", "prohibited",
	    "inverted"};
	// The names start at the halt mode, -1, hence the + 1; the range test keeps the index between
	// 0 and 5.
	if (overtaking_mode >= overtaking_halt && overtaking_mode <= overtaking_inverted) {
		buf.printf("%s %s\n", translator::translate("Overtaking:"), translator::translate(modes[overtaking_mode + 1]));
	}
	else {
		buf.printf("%s %s %d\n", translator::translate("Overtaking:"), translator::translate("ERROR"),
		    static_cast<int>(overtaking_mode));
	}
	const grund_t *gr = get_ground();
	// The line is left out on tunnels, bridges, roads that are not flat in style and roads that
	// have a sidewalk already.
	if (gr && !gr->ist_tunnel() && !gr->ist_bruecke() && get_desc() && get_desc()->get_styp() == type_flat &&
	    !hat_gehweg()) {
		buf.printf("%s %s\n", translator::translate("Can be cityroad:"),
		    translator::translate(street_flags & AVOID_CITYROAD ? "No" : "Yes"));
	}
	if (street_flags & CITYCAR_NO_ENTRY) {
		buf.printf("%s\n", translator::translate("Citycars are excluded."));
	}
	if (ribi_t::is_threeway(get_ribi_unmasked()) && welt()->get_settings().stop_at_intersection_without_traffic_light) {
		const ribi_t::ribi prior = get_prior_direction();
		buf.printf("%s: %s\n", translator::translate("Prior"),
		    translator::translate(prior == ribi_t::northsouth ? "northsouth"
		                          : prior == ribi_t::eastwest ? "eastwest"
		                                                      : "all"));
	}
}
