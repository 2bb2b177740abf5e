// The departure and arrival board of the station window.
#include <cstring>

#include "bauer/goods_manager.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/route.h"
#include "dataobj/schedule.h"
#include "dataobj/translator.h"
#include "descriptor/skin_desc.h"
#include "descriptor/vehicle_desc.h"
#include "gui/gui_theme.h"
#include "gui/halt_info.h"
#include "vehicle/velvehicle.h"
#include "velconvoi.h"
#include "velintr.h"
#include "velline.h"
#include "velskin.h"
#include "velworld.h"

namespace {

/// A convoy whose average speed gives no travel time.
constexpr uint32 NO_ESTIMATE = 0xFFFFFFFFu;

// Compares the convoy alone; station and time are ignored. update_departures() uses it so that a
// convoy met twice in the loading queue gets one entry per list.
bool contains_convoy(const vector_tpl<gui_departure_board_t::dest_info_t> &list, convoihandle_t cnv)
{
	for (const auto &d : list) {
		if (d.cnv == cnv) {
			return true;
		}
	}
	return false;
}

// Inserts d by ascending time with a binary search, so the list must already be sorted. Entries up
// to lo are earlier than d, entries from hi on are not, and the loop ends when the two are
// neighbours. With times 10, 20, 30 and a new 20, mid 1 moves hi to 1, mid 0 moves lo to 0, and d
// goes in at 1, ahead of the old 20. An empty list skips the loop and inserts at 0.
void insert_ordered(vector_tpl<gui_departure_board_t::dest_info_t> &list, const gui_departure_board_t::dest_info_t &d)
{
	sint32 lo = -1, hi = sint32(list.get_count());
	while (hi - lo > 1) {
		const sint32 mid = (lo + hi) / 2;
		if (gui_departure_board_t::compare_hi(d, list[uint32(mid)])) {
			hi = mid;
		}
		else {
			lo = mid;
		}
	}
	list.insert_at(uint32(hi), d);
}

// Only convoys in these states get an estimated time in update_departures(); in other states a
// convoy reaches the board through the loading queue alone.
bool is_on_the_way(convoi_t::states s)
{
	switch (s) {
	case convoi_t::DRIVING:
	case convoi_t::WAITING_FOR_CLEARANCE:
	case convoi_t::WAITING_FOR_CLEARANCE_ONE_MONTH:
	case convoi_t::CAN_START:
	case convoi_t::CAN_START_ONE_MONTH:
	case convoi_t::WAITING_FOR_CLEARANCE_TWO_MONTHS:
	case convoi_t::CAN_START_TWO_MONTHS:
		return true;
	default:
		return false;
	}
}

} // namespace

gui_departure_board_t::gui_departure_board_t()
{
	set_table_layout(3, 0);
}

// Turns the tiles left on the route into ticks by integer steps. A driving convoy with 100 km/h on
// average and 11 tiles left has v 90000, speed 87 and divisor 1113. Two thresholds replace two
// tiles by 3276 + 1638 ticks, the other 9 tiles take 8479, and the result is 13393.
uint32 gui_departure_board_t::calc_ticks_until_arrival(convoihandle_t cnv)
{
	const vehicle_t *front = cnv->front();
	if (!front) {
		return NO_ESTIMATE;
	}
	sint32 tiles = sint32(cnv->get_route()->get_count()) - sint32(front->get_route_index());
	const uint32 v = uint32(cnv->get_average_kmh()) * 900u;
	const sint64 speed = v / 1024;
	const sint64 divisor = (speed * 64) / 5;
	// Averages of 0 and 1 km/h end here: 1 gives v 900, speed 0 and divisor 0, which must not
	// reach the division below.
	if (divisor <= 0) {
		return NO_ESTIMATE;
	}
	uint32 allowance = 0;
	// Each threshold passed trades one tile for a fixed number of ticks. Testing tiles > 1 every
	// time leaves at least one tile for the division.
	if (tiles > 1 && v > 26623) {
		tiles--;
		allowance += 3276;
	}
	if (tiles > 1 && v > 52223) {
		tiles--;
		allowance += 1638;
	}
	if (tiles > 1 && v > 103423) {
		tiles--;
		allowance += 819;
	}
	const sint64 start = cnv->get_state() == convoi_t::DRIVING ? 0 : speed * 25;
	// Widened before the shift, because from 2048 tiles on the product no longer fits a signed
	// 32-bit value.
	const sint64 travel = (sint64(tiles) << 20) / divisor;
	return uint32(travel + start + allowance);
}

void gui_departure_board_t::insert_image(convoihandle_t cnv)
{
	const vehicle_t *front = cnv->front();
	const skin_desc_t *skin = nullptr;
	bool known = true;
	// Without a front vehicle the default case is taken, so the other cases may use front
	// unchecked.
	switch (front ? front->get_waytype() : invalid_wt) {
	case road_wt:
		skin = front->get_desc() && front->get_desc()->get_freight_type() == goods_manager_t::passengers
		    ? skinverwaltung_t::bushaltsymbol
		    : skinverwaltung_t::autohaltsymbol;
		break;
	case track_wt:
		skin = front->get_desc() && front->get_desc()->get_waytype() == tram_wt ? skinverwaltung_t::tramhaltsymbol
		                                                                        : skinverwaltung_t::zughaltsymbol;
		break;
	case water_wt:
		skin = skinverwaltung_t::schiffshaltsymbol;
		break;
	case monorail_wt:
		skin = skinverwaltung_t::monorailhaltsymbol;
		break;
	case maglev_wt:
		skin = skinverwaltung_t::maglevhaltsymbol;
		break;
	case narrowgauge_wt:
		skin = skinverwaltung_t::narrowgaugehaltsymbol;
		break;
	case air_wt:
		skin = skinverwaltung_t::airhaltsymbol;
		break;
	default:
		known = false;
		break;
	}
	// Either branch adds exactly one cell; without it the name would slip into the symbol column
	// of the three-column table.
	if (known) {
		new_component<gui_image_t>(skin ? skin->get_image_id(0) : IMG_EMPTY, 0, 0, true);
	}
	else {
		new_component<gui_empty_t>();
	}
}

void gui_departure_board_t::add_rows(const char *title, const vector_tpl<dest_info_t> &list)
{
	if (list.empty()) {
		return;
	}
	new_component_span<gui_label_t>(3, title);
	vector_tpl<halthandle_t> shown;
	// In this mode a station gets a single row. The lists come sorted by time, so the row kept is
	// the earliest.
	const bool once_per_station = env_t::default_sortmode == 2;
	for (const dest_info_t &d : list) {
		if (once_per_station) {
			if (shown.is_contained(d.halt)) {
				continue;
			}
			shown.append(d.halt);
		}
		auto *time = new_component<gui_label_buf_t>(gui_theme_t::gui_color_text, gui_label_t::right);
		time->buf().printf("%s", tick_to_string(d.time, false));
		time->update();
		insert_image(d.cnv);
		auto *name = new_component<gui_label_buf_t>(gui_theme_t::gui_color_text);
		name->buf().append(d.halt->get_name());
		name->update();
	}
}

void gui_departure_board_t::update_departures(halthandle_t halt)
{
	if (!halt.is_bound()) {
		return;
	}
	// A rebuild sets the counter to 5; the next five calls count it down to 0 and return, and the
	// sixth reaches -1 and rebuilds.
	next_refresh--;
	if (next_refresh >= 0) {
		return;
	}
	// Copied before the lists are cleared, as the old times are needed for smoothing further down.
	vector_tpl<dest_info_t> old_origins(origins);
	destinations.clear();
	origins.clear();

	const karte_t *world = karte_t::world;
	const uint32 now = world ? world->get_ticks() % world->get_ticks_per_world_month() : 0;
	// Times count from the start of the month. If now has dropped below the last value, a new
	// month has begun and the old times have another origin, so they are not averaged in.
	const bool use_old = now >= last_ticks;
	last_ticks = now;

	// Convoys at the station go in first, with time 0. Equal times keep the lists sorted, which
	// insert_ordered() relies on below.
	for (const convoihandle_t cnv : halt->get_loading_queue()) {
		if (!cnv.is_bound() || !cnv->get_schedule() || !cnv->front()) {
			continue;
		}
		const halthandle_t next = cnv->get_schedule()->get_next_halt(cnv->get_owner(), halt);
		if (!next.is_bound()) {
			continue;
		}
		if (!contains_convoy(destinations, cnv)) {
			destinations.append({next, 0, cnv});
		}
		const grund_t *gr = world ? world->lookup(cnv->front()->get_last_stop_pos()) : nullptr;
		const halthandle_t prev = gr ? gr->get_halt() : halthandle_t();
		if (prev.is_bound() && prev != halt && !contains_convoy(origins, cnv)) {
			origins.append({prev, 0, cnv});
		}
	}

	// The convoys of the lines that call here, then those without a line.
	vector_tpl<convoihandle_t> serving;
	for (const linehandle_t &line : halt->get_registered_lines()) {
		if (line.is_bound()) {
			for (const convoihandle_t &cnv : line->get_convoys()) {
				serving.append(cnv);
			}
		}
	}
	for (const convoihandle_t &cnv : halt->get_registered_convoys()) {
		serving.append(cnv);
	}
	for (const convoihandle_t cnv : serving) {
		if (!cnv.is_bound() || !cnv->get_schedule() || !cnv->front() || !is_on_the_way(cnv->get_state())) {
			continue;
		}
		const schedule_t *schedule = cnv->get_schedule();
		// The estimate runs to the end of the convoy's route, so it counts as an arrival here only
		// if the current schedule entry belongs to this station.
		if (haltestelle_t::get_halt(schedule->get_current_entry().pos, cnv->get_owner()) != halt) {
			continue;
		}
		const uint32 ticks = calc_ticks_until_arrival(cnv);
		if (ticks == NO_ESTIMATE) {
			continue;
		}
		sint32 t = sint32(now + ticks); // wraps like the tick counter
		const halthandle_t prev = haltestelle_t::get_halt(cnv->front()->get_last_stop_pos(), cnv->get_owner());
		if (prev.is_bound()) {
			// Damps jumps between refreshes: the old time weighs three parts, the new one a single
			// part. A new 1000 and an old 2000 give 1750.
			if (use_old) {
				for (const dest_info_t &old : old_origins) {
					if (old.cnv == cnv) {
						// In 64 bits: the mean of two 32-bit times always fits, their sum need not.
						t = sint32((sint64(t) + 3 * sint64(old.time)) / 4);
						break;
					}
				}
			}
			insert_ordered(origins, {prev, t, cnv});
		}
		const halthandle_t next = schedule->get_next_halt(cnv->get_owner(), halt);
		if (next.is_bound()) {
			// The departure is set 2000 ticks after the smoothed arrival; the unsigned sum wraps
			// where a signed one would overflow.
			insert_ordered(destinations, {next, sint32(uint32(t) + 2000u), cnv});
		}
	}

	remove_all();
	add_rows("Departures to\n", destinations);
	add_rows("Arrivals from\n", origins);
	set_size(get_min_size());
	next_refresh = 5;
}
