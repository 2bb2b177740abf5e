// The stop mover: the player's schedules that call at one stop or waypoint call at another instead.
#include "veltool_stop.h"

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/schedule.h"
#include "dataobj/translator.h"
#include "player/velplayer.h"
#include "velconvoi.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "veldebug.h"
#include "veltool_station.h"
#include "velworld.h"

namespace {

/// Whether a way of the ground has the type; any_wt stands for any real way.
bool way_matches(const grund_t *gr, waytype_t t)
{
	const weg_t *first = station_tool_way(gr, 0), *second = station_tool_way(gr, 1);
	// Testing any_wt on the first way is enough, since ground with a second way has a first one
	// too.
	return (first && (first->get_waytype() == t || (t == any_wt && first->get_waytype() > 0))) ||
	    (second && second->get_waytype() == t);
}

bool is_stop_tile_of_type(const karte_t &world, koord3d pos, waytype_t t)
{
	const grund_t *gr = world.lookup(pos);
	return gr && gr->is_halt() && gr->hat_weg(t);
}

/// The tiles of the platform run through the start, for way types whose stops are longer than one tile.
vector_tpl<koord3d> platform_run(const karte_t &world, koord3d start, waytype_t t)
{
	// Walks to the southern or eastern end first and collects on the way back, so each tile is
	// entered once, the start included. For stops at y = 3, 4 and 5 and a start at 4, the run is
	// 5, 4, 3.
	vector_tpl<koord3d> run;
	const grund_t *gr = world.lookup(start);
	const ribi_t::ribi r = gr ? gr->get_weg_ribi_unmasked(t) : ribi_t::none;
	// Whatever is not purely north-south is walked east-west. Without ground or way at the start
	// no direction leads on, and the run is the start tile alone.
	const bool ns = r == ribi_t::northsouth || r == ribi_t::north || r == ribi_t::south;
	const ribi_t::ribi forward = ns ? ribi_t::south : ribi_t::east, backward = ns ? ribi_t::north : ribi_t::west;
	const koord step = ns ? koord(0, 1) : koord(1, 0);
	const auto leads = [&](koord3d p, ribi_t::ribi dir) {
		const grund_t *g = world.lookup(p);
		return g && (g->get_weg_ribi_unmasked(t) & dir);
	};
	koord3d p = start;
	// Bounded by the map's size: a run never leaves it.
	for (sint32 n = 0; n < world.get_size().x + world.get_size().y; n++) {
		const koord3d next(p.get_2d() + step, p.z);
		// Two stop tiles side by side are not enough: the way on the current tile must also lead
		// towards the next one.
		if (!leads(p, forward) || !is_stop_tile_of_type(world, next, t)) {
			break;
		}
		p = next;
	}
	run.append(p);
	for (sint32 n = 0; n < world.get_size().x + world.get_size().y; n++) {
		const koord3d prev(p.get_2d() - step, p.z);
		if (!leads(p, backward) || !is_stop_tile_of_type(world, prev, t)) {
			break;
		}
		p = prev;
		run.append(p);
	}
	return run;
}

} // namespace

const char *tool_stop_mover_t::get_tooltip(const player_t *) const
{
	return translator::translate("replace stop");
}

void tool_stop_mover_t::read_start_position(const player_t *player, koord3d pos)
{
	// Cleared first, so that a position without ground does not leave the values of an earlier
	// call behind.
	start_waytypes[0] = start_waytypes[1] = invalid_wt;
	start_halt = halthandle_t();
	const grund_t *gr = karte_t::world->lookup(pos);
	if (!gr) {
		return;
	}
	if (gr->is_water()) {
		start_waytypes[0] = water_wt;
	}
	else {
		if (const weg_t *first = station_tool_way(gr, 0)) {
			start_waytypes[0] = first->get_waytype();
		}
		if (const weg_t *second = station_tool_way(gr, 1)) {
			start_waytypes[1] = second->get_waytype();
		}
	}
	start_halt = haltestelle_t::get_halt(pos, player);
}

uint8 tool_stop_mover_t::is_valid_pos(player_t *player, const koord3d &pos, const char *&error, const koord3d &start)
{
	error = nullptr;
	const grund_t *gr = karte_t::world->lookup(pos);
	if (!gr) {
		error = "";
		return 0;
	}
	const halthandle_t h = haltestelle_t::get_halt(pos, player);
	if (h.is_bound()) {
		if (!player_t::check_owner(player, h->get_owner())) {
			error = "Das Feld gehoert\neinem anderen Spieler\n";
			return 0;
		}
		// A station can also be found from a tile that is not part of it; this is accepted only on
		// water, for a station with a dock.
		if (!gr->is_halt() && !(gr->is_water() && (h->get_station_type() & haltestelle_t::dock))) {
			error = "No suitable ground!";
			return 0;
		}
	}
	// An invalid start marks the first click, where water or a way of whatever type will do. The
	// checks on the station above hold for both clicks.
	if (start == koord3d::invalid) {
		if (gr->is_water() || gr->hat_wege()) {
			return VALID_TWO;
		}
		error = "No suitable ground!";
		return 0;
	}
	read_start_position(player, start);
	// A stop may only replace a stop and a waypoint a waypoint, so exactly one bound station is
	// refused.
	if (h.is_bound() != start_halt.is_bound()) {
		error = "Can only move from halt to halt or waypoint to waypoint.";
		return 0;
	}
	if (start_waytypes[0] == water_wt && gr->is_water()) {
		return VALID_TWO;
	}
	// One shared way type is enough. From a tile with road and rail to one with rail only, the
	// second test succeeds.
	if ((start_waytypes[0] != invalid_wt && way_matches(gr, start_waytypes[0])) ||
	    (start_waytypes[1] != invalid_wt && way_matches(gr, start_waytypes[1]))) {
		return VALID_TWO;
	}
	error = "No suitable ground!";
	return 0;
}

// Picks how old entries are recognised, by station or by tile, then rewrites the player's convoys
// without a line and after them the player's lines.
bool tool_stop_mover_t::move_entries(player_t *player, waytype_t t, const grund_t *gr, koord3d start, koord3d target)
{
	bool station_mode;
	if (gr->is_water()) {
		if (t != water_wt) {
			return false;
		}
		station_mode = start_halt.is_bound();
	}
	else if (way_matches(gr, t)) {
		// Ships and aircraft are matched by station: an entry at whichever tile of the old station
		// is moved, not just one at the clicked tile.
		station_mode = t != any_wt && (t == air_wt || t == water_wt) && start_halt.is_bound();
	}
	else {
		// The target has no way of this type, so nothing is moved, but the other start type may
		// still fit.
		return true;
	}
	vector_tpl<koord3d> old_positions;
	if (!station_mode) {
		// Waypoints and road stops are matched by the clicked tile alone. For other types an entry
		// may name whichever tile of the platform, so the whole run is collected.
		if (!start_halt.is_bound() || t == road_wt) {
			old_positions.append(start);
		}
		else {
			old_positions = platform_run(*karte_t::world, start, t);
		}
	}
	const halthandle_t new_halt = haltestelle_t::get_halt(target, player);
	// Whether an entry moved; the stations are looked up for the schedule's owner.
	const auto move_stops = [&](schedule_t *schedule, const player_t *owner) {
		bool moved = false;
		for (uint8 i = 0; i < schedule->get_count(); i++) {
			schedule_entry_t &entry = schedule->access_entry(i);
			const bool match = station_mode ? haltestelle_t::get_halt(entry.pos, owner) == start_halt
			                                : old_positions.is_contained(entry.pos);
			if (match) {
				entry.pos = target;
				moved = true;
			}
		}
		// Schedules in which nothing matched are not touched at all.
		if (moved) {
			schedule->cleanup();
		}
		return moved;
	};
	// A line's convoys take its schedule from the line below.
	for (const convoihandle_t cnv : karte_t::world->convoys()) {
		schedule_t *schedule = cnv.is_bound() ? cnv->get_schedule() : nullptr;
		// move_stops() has to stay last in this condition because it changes the schedule; the
		// tests before it keep out convoys of lines, of other players and those that may not stop
		// at the target.
		if (!schedule || cnv->get_line().is_bound() || cnv->get_owner() != player || schedule->empty() ||
		    !schedule->is_stop_allowed(gr) || !move_stops(schedule, cnv->get_owner())) {
			continue;
		}
		// The convoy is registered with stations separately from its schedule, so both stations
		// are told of the change here.
		if (start_halt.is_bound()) {
			start_halt->unregister_convoy(cnv);
		}
		if (new_halt.is_bound()) {
			new_halt->register_convoy(cnv);
		}
		if (!schedule->is_editing_finished()) {
			cnv->set_schedule(schedule);
		}
	}
	vellinemgmt_t &lines = player->get_line_management();
	vector_tpl<linehandle_t> own_lines;
	lines.get_lines(0, &own_lines);
	for (const linehandle_t line : own_lines) {
		schedule_t *schedule = line->get_schedule();
		if (!schedule || schedule->empty() || !schedule->is_stop_allowed(gr) ||
		    !move_stops(schedule, line->get_owner())) {
			continue;
		}
		if (start_halt.is_bound()) {
			start_halt->unregister_line(line);
		}
		// Called only after the entries have been rewritten, and only for lines in which one
		// moved.
		lines.update_line(line);
	}
	return true;
}

const char *tool_stop_mover_t::do_work(player_t *player, const koord3d &start, const koord3d &target)
{
	karte_t *world = karte_t::world;
	// Read again from the map, so the work does not depend on what is_valid_pos() last left in the
	// members.
	read_start_position(player, start);
	const grund_t *gr = world->lookup(target);
	if (!gr) {
		return nullptr;
	}
	for (const waytype_t t : start_waytypes) {
		if (t == invalid_wt) {
			continue;
		}
		// False comes back when the target is water and the type is not water_wt.
		if (!move_entries(player, t, gr, start, target)) {
			break;
		}
	}
	world->set_schedule_counter();
	return nullptr;
}
