// The convoy's save record and its repair once the world is loaded.
#include <cstdlib>
#include <cstring>

#include "boden/grund.h"
#include "boden/wege/schiene.h"
#include "dataobj/crossing_logic.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/schedule.h"
#include "descriptor/vehicle_desc.h"
#include "obj/crossing.h"
#include "player/velplayer.h"
#include "vehicle/velvehicle_air.h"
#include "vehicle/velvehicle_internal.h"
#include "vehicle/velvehicle_rail.h"
#include "vehicle/velvehicle_water.h"
#include "velconvoi.h"
#include "velconvoi_internal.h"
#include "veldebug.h"
#include "veldepot.h"
#include "velhalt.h"
#include "vellinemgmt.h"
#include "velplan.h"
#include "velworld.h"

using namespace convoi_detail;

namespace {

/// The object ids under which older games saved the vehicle kinds.
constexpr uint8 OLD_ROAD_VEHICLE = 32;
constexpr uint8 OLD_RAIL_VEHICLE = 33;
constexpr uint8 OLD_WATER_VEHICLE = 34;
constexpr uint8 OLD_AIR_VEHICLE = 35;
constexpr uint8 OLD_MONORAIL_VEHICLE = 36;

// The way types on which track is reserved. rdwr() uses this to drop a reservation index from
// convoys of other kinds.
bool is_rail_waytype(waytype_t wt)
{
	return wt == track_wt || wt == monorail_wt || wt == maglev_wt || wt == narrowgauge_wt || wt == tram_wt;
}

/// Started in its depot and not out of it yet: every vehicle still on the depot's tile, none of them driven.
bool waits_in_depot(const convoi_t &cnv)
{
	// Needs at least one vehicle; finish_rd() has turned empty convoys away before it asks.
	const koord3d at = cnv.front()->get_pos();
	const grund_t *gr = ground_at(at);
	if (cnv.get_state() == convoi_t::INITIAL || !gr || !gr->get_depot()) {
		return false;
	}
	for (uint8 i = 0; i < cnv.get_vehicle_count(); i++) {
		if (cnv.get_vehikel(i)->get_pos() != at) {
			return false;
		}
	}
	return true;
}

// Tells whether the record holds the reserved tiles, lane wishes, coupling and later fields.
// Writing and reading must come to the same answer, or the fields after this point are read out of
// place.
bool has_late_fields(const loadsave_t *file)
{
	return file->get_edition_number() >= 14 || (env_t::previous_MELQ_data && file->get_version_number() > 120005);
}

} // namespace

// Old and current ids lead to the same classes, and the constructor reads the vehicle's data from
// the file. For an unknown id nothing is read and null comes back, so the caller cannot find the
// next vehicle and has to stop.
vehicle_t *convoi_t::read_vehicle(loadsave_t *file, uint8 type, bool first, bool last)
{
	switch (type) {
	case OLD_ROAD_VEHICLE:
	case obj_t::road_vehicle:
		return new road_vehicle_t(file, first, last);
	case OLD_RAIL_VEHICLE:
	case obj_t::rail_vehicle:
		return new rail_vehicle_t(file, first, last);
	case OLD_MONORAIL_VEHICLE:
	case obj_t::monorail_vehicle:
		return new monorail_vehicle_t(file, first, last);
	case obj_t::maglev_vehicle:
		return new maglev_vehicle_t(file, first, last);
	case obj_t::narrowgauge_vehicle:
		return new narrowgauge_vehicle_t(file, first, last);
	case OLD_WATER_VEHICLE:
	case obj_t::water_vehicle:
		return new water_vehicle_t(file, first, last);
	case OLD_AIR_VEHICLE:
	case obj_t::air_vehicle:
		return new air_vehicle_t(file, first, last);
	default:
		return nullptr;
	}
}

// Files before 112003 hold no handle, and cnv is left as it was. An unbound handle is stored as 0.
// When loading, the id is set without a check that a convoy owns it.
void convoi_t::rdwr_convoihandle_t(loadsave_t *file, convoihandle_t &cnv)
{
	if (file->get_version_number() < 112003) {
		return;
	}
	uint16 id = cnv.is_bound() ? cnv.get_id() : 0;
	file->rdwr(id);
	if (file->is_loading()) {
		cnv.set_id(id);
	}
}

// Writes or reads the record with the same sequence of calls, so the order of the fields is the
// format and a new field needs its own version or edition gate. Loading expects a new convoy,
// because vehicles and sums are added to what is there. Bad values are reported and replaced so
// that reading can go on. finish_rd() completes the convoy afterwards.
void convoi_t::rdwr(loadsave_t *file)
{
	const uint32 v = file->get_version_number();
	const char *who = "convoi_t::convoi_t()";
	file->start_tag("convoi_t");
	// The id is written here but not read here: when loading an old file, the caller must already
	// have consumed it.
	if (file->is_saving() && v <= 100999) {
		file->wr_obj_id("Convoi");
	}
	// Done before the first field is written, so whatever the update changes goes into the record
	// as a whole.
	if (file->is_saving() && line_update_pending.is_bound()) {
		check_pending_updates();
	}
	velline_t::rdwr_linehandle_t(file, line);
	if (v >= 112003) {
		uint16 id = self.get_id();
		file->rdwr(id);
		if (file->is_loading()) {
			convoihandle_t probe;
			probe.set_id(id);
			// Other records name this convoy by its id, so the saved one is kept if possible. If
			// it is 0 or taken, the convoy gets a new handle. The handle is needed early, since
			// the vehicles read below reserve track with it.
			if (id == 0 || probe.is_bound()) {
				file->report_corrupt(who, "convoy handle %d is taken or none", id);
				self = convoihandle_t(this);
			}
			else {
				self = convoihandle_t(this, id);
			}
		}
	}
	else if (file->is_loading()) {
		self = convoihandle_t(this);
	}
	// A wide local copy, so a bad count can be seen before use. When loading, anz_vehikel itself
	// grows with the vehicles accepted.
	sint32 count = anz_vehikel;
	file->rdwr(count);
	if (v <= 99013) {
		file->rdwr_placeholder<sint32>();
	}
	file->rdwr(wait_lock);
	if (file->is_loading() && wait_lock > 60000) {
		dbg->warning("convoi_t::sync_prepre()", "Convoi %d: wait lock out of bounds: wait_lock = %d, setting to 60000",
		    self.get_id(), wait_lock);
		wait_lock = 60000;
	}
	bool dummy_bool = false;
	file->rdwr(dummy_bool);
	sint32 owner_nr = owner ? owner->get_player_nr() : 0;
	file->rdwr(owner_nr, akt_speed, akt_speed_soll, sp_soll, state);
	sint32 direction = alte_richtung;
	file->rdwr(direction);
	if (file->is_loading()) {
		owner = karte_t::world ? karte_t::world->get_player(uint8(owner_nr & 15)) : nullptr;
		alte_richtung = ribi_t::ribi(direction & 15);
		sp_soll = std::max(sp_soll, 0);
		// The state later serves as an index into state_names, so it must be in range.
		if (state < 0 || state >= MAX_STATES) {
			file->report_corrupt(who, "convoy state %d", state);
			state = INITIAL;
		}
		// Loading goes on without an owner; the code below tests for one before charging
		// maintenance.
		if (!owner) {
			file->report_corrupt(who, "convoy of the missing player %d", owner_nr);
		}
		// Loops over the vehicles count in eight bits, which sets the limit of 255.
		if (count < 0 || count > 255) {
			file->report_corrupt(who, "%d vehicles in a convoy", count);
			count = 0;
		}
	}
	if (v <= 89003) {
		file->rdwr_placeholder<sint32>();
	}
	route.rdwr(file);

	char stored_name[129] = {};
	if (file->is_saving()) {
		// The part before name_offset is left out of the file.
		const char *plain = cold->name_and_id + cold->name_offset;
		file->rdwr_str(plain);
	}
	else {
		file->rdwr_str(stored_name, sizeof(stored_name));
		set_name(stored_name, true);
	}

	if (file->is_saving()) {
		for (uint8 i = 0; i < anz_vehikel; i++) {
			file->wr_obj_id(sint16(vehicles[i]->get_typ()));
			vehicles[i]->rdwr_from_convoi(file);
			if (v <= 99003) {
				koord3d obsolete = koord3d::invalid;
				obsolete.rdwr(file);
			}
		}
	}
	else {
		const bool ok = !file->has_error();
		// Old games saved monorail trains as trains; the kind follows the first vehicle's descriptor.
		bool as_monorail = false;
		for (sint32 i = 0; ok && i < count && !file->has_error(); i++) {
			const sint16 type = file->rd_obj_id();
			// Once the first vehicle has turned out to be a monorail, the rest are read as
			// monorails whatever their id says. The id is still read to keep the place in the
			// file.
			vehicle_t *veh = as_monorail ? new monorail_vehicle_t(file, i == 0, i + 1 == count)
			                             : read_vehicle(file, uint8(type), i == 0, i + 1 == count);
			if (!veh) {
				file->report_corrupt(who, "Can't load vehicle type %d", type);
				break;
			}
			if (i == 0 && veh->get_typ() == obj_t::rail_vehicle && veh->get_desc() &&
			    veh->get_desc()->get_waytype() == monorail_wt) {
				// The replacement takes over position, descriptor and owner. The first object is
				// marked as off the map before it is deleted, because it was not placed there.
				auto *mono = new monorail_vehicle_t(veh->get_pos(), veh->get_desc(), veh->get_owner(), nullptr);
				veh->discard_cargo();
				veh->set_flag(obj_t::not_on_map);
				delete veh;
				veh = mono;
				as_monorail = true;
			}
			if (!veh->get_desc()) {
				dbg->error(who, "Can't load vehicle and no replacement found!");
				veh->set_flag(obj_t::not_on_map);
				delete veh;
				continue;
			}
			if (v <= 99003) {
				koord3d obsolete;
				obsolete.rdwr(file);
			}
			const vehicle_desc_t *d = veh->get_desc();
			// The vehicles do not come in through add_vehicle(), so the convoy's sums are built up
			// here.
			sum_power += sint32(d->power);
			sum_gear_and_power += sint32(d->power * d->gear);
			sum_weight += d->get_weight();
			sum_running_costs -= d->get_running_cost();
			const uint16 month = timeline_month(karte_t::world);
			// Month 0 means there is no timeline, and then nothing counts as obsolete.
			if (month != 0 && d->is_retired(month)) {
				has_obsolete = true;
			}
			if (owner) {
				owner->add_maintenance(d->fixed_cost, d->get_waytype());
			}
			if (veh->get_pos() == koord3d::invalid) {
				// One vehicle without a position puts the whole convoy back to INITIAL, so the
				// vehicles read after it stay off the map as well.
				state = INITIAL;
				veh->set_flag(obj_t::not_on_map);
			}
			else if (state != INITIAL) {
				karte_t *world = karte_t::world;
				grund_t *gr = world ? world->lookup(veh->get_pos()) : nullptr;
				if (!gr) {
					// No ground at the saved height: the surface of the same map square takes its
					// place. If the square does not exist, the vehicle is dropped and reading of
					// vehicles ends.
					const planquadrat_t *plan = world ? world->access(veh->get_pos().get_2d()) : nullptr;
					if (!plan || plan->get_boden_count() == 0) {
						file->report_corrupt("convoi_t::rdwr()", "invalid position %s for vehicle %s in state %d",
						    veh->get_pos().get_str(), d->get_name(), state);
						veh->set_flag(obj_t::not_on_map);
						delete veh;
						break;
					}
					gr = plan->get_kartenboden();
					dbg->error("convoi_t::rdwr()",
					    "invalid position %s for vehicle %s in state %d (setting to %i,%i,%i)",
					    veh->get_pos().get_str(), d->get_name(), state, gr->get_pos().x, gr->get_pos().y,
					    gr->get_pos().z);
					veh->set_pos(gr->get_pos());
					veh->set_flag(obj_t::dirty);
					// A moved vehicle no longer fits its route, so the convoy becomes one that has
					// not started.
					state = INITIAL;
				}
				// Tested again because the repair above may just have changed the state.
				if (state != INITIAL) {
					if (auto *rail = dynamic_cast<rail_vehicle_t *>(veh)) {
						if (schiene_t *track = rail->track_of(gr)) {
							track->reserve(self, ribi_t::none);
						}
						const weg_t *second = gr->has_two_ways() ? static_cast<const weg_t *>(gr->obj_bei(1)) : nullptr;
						if (second && second->get_desc() && second->get_desc()->get_styp() != type_tram) {
							const auto *cr = static_cast<const crossing_t *>(gr->suche_obj(obj_t::crossing));
							if (crossing_logic_t *logic = cr ? cr->get_logic() : nullptr) {
								// A train saved on a level crossing must be entered there again,
								// or the crossing would not know of it.
								logic->add_to_crossing(veh);
							}
						}
					}
					if (gr->get_objlist().get_top() > 253) {
						dbg->warning(
						    "convoi_t::rdwr()", "cannot put vehicle on ground at (%s)", gr->get_pos().get_str());
					}
					gr->obj_add(veh);
					veh->clear_flag(obj_t::not_on_map);
				}
				else {
					veh->set_flag(obj_t::not_on_map);
				}
			}
			else {
				veh->set_flag(obj_t::not_on_map);
			}
			// The array may have spare slots, so anz_vehikel and not its size is the number of
			// vehicles.
			if (anz_vehikel >= vehicles.get_count()) {
				vehicles.append(nullptr);
			}
			vehicles[anz_vehikel++] = veh;
			note_front();
		}
		// The empty weight for now; files from edition 28 on replace it with the saved total
		// below.
		sum_total_weight = sum_weight;
		note_friction();
	}

	bool has_schedule = schedule != nullptr;
	file->rdwr(has_schedule);
	if (has_schedule) {
		if (file->is_loading()) {
			// The first vehicle decides the kind of schedule. A convoy without vehicles still
			// needs an object to read the saved data into, and gets a train schedule.
			schedule = anz_vehikel ? vehicles[0]->generate_new_schedule() : new train_schedule_t();
		}
		schedule->rdwr(file);
	}
	// Cuts the value to its low 16 bits when saving as well as loading, so both games go on with
	// the same one: 65636 becomes 100.
	sp_soll &= 0xFFFF;
	if (file->is_loading()) {
		smoke_timer = 0;
		calc_loading();
	}

	// The number of statistics the file's version holds per month; kinds beyond it keep the values
	// they had.
	const int blocks = v <= 88003 ? 6 : v <= 102002 ? 5 : v <= 111000 ? 6 : v <= 112007 ? 7 : 8;
	for (int block = 0; block < blocks; block++) {
		int kind = block;
		if (v <= 88003) {
			// The oldest files have six blocks for five kinds. Blocks 0 to 5 map to kinds 0, 1, 2,
			// 2, 3 and 4, so on loading block 3 overwrites what block 2 brought.
			kind = block < 3 ? block : block - 1;
		}
		// Months are stored from 11 down to 0, and the loop must keep that order.
		for (int month = 11; month >= 0; month--) {
			sint64 &value = cold->financial_history[month][kind];
			file->rdwr(value);
			if (file->is_loading() && !loadsave_t::is_possible_amount(value)) {
				file->report_corrupt(who, "impossible amount %lld in the statistics of a convoy",
				    static_cast<long long>(value));
				value = 0;
			}
		}
	}
	if (file->is_loading()) {
		cold->jahresgewinn = 0;
		const int current_month = karte_t::world ? karte_t::world->get_current_month() % 12 : 0;
		// The year's profit is not stored but added up from the history: in the fourth month,
		// number 3, entries 0 to 3 count.
		for (int month = 0; month <= current_month; month++) {
			cold->jahresgewinn += cold->financial_history[month][CONVOI_PROFIT];
		}
	}
	if (v >= 102003) {
		file->rdwr(total_distance_traveled);
		if (file->is_loading() && !loadsave_t::is_possible_amount(total_distance_traveled)) {
			file->report_corrupt(
			    who, "impossible distance %lld of a convoy", static_cast<long long>(total_distance_traveled));
			total_distance_traveled = 0;
		}
	}
	if (v >= 84009 && v <= 99012) {
		file->rdwr_placeholder<sint32>();
	}
	if (v > 84009) {
		home_depot.rdwr(file);
	}
	if (v >= 87001) {
		koord3d last_stop = anz_vehikel ? vehicles[0]->get_last_stop_pos() : koord3d(0, 0, 0);
		last_stop.rdwr(file);
		// Old files have this one position for the whole convoy. In files from 99015 on it is
		// still read, to keep the place, but not used.
		if (file->is_loading() && v < 99015) {
			for (uint8 i = 0; i < anz_vehikel; i++) {
				vehicles[i]->set_last_stop_pos(last_stop);
			}
		}
	}
	else if (file->is_loading()) {
		// Older files keep no last stop; measuring the first fare from the map's corner would pay for a trip
		// nobody made.
		const koord3d last_stop = route.get_count() > 1 ? route.at(0)
		    : anz_vehikel                               ? vehicles[0]->get_pos()
		                                                : koord3d(0, 0, 0);
		for (uint8 i = 0; i < anz_vehikel; i++) {
			vehicles[i]->set_last_stop_pos(last_stop);
		}
	}
	if (v >= 99014) {
		file->rdwr(steps_driven);
	}
	else if (file->is_loading()) {
		// -1 is the value at which finish_rd() checks whether the vehicles need to be put in line
		// again.
		steps_driven = -1;
	}
	if (v >= 99017) {
		const uint32 now = karte_t::world ? karte_t::world->get_ticks() : 0;
		const uint32 month_ticks = karte_t::world ? karte_t::world->get_ticks_per_world_month() : 1u << 20;
		const schedule_entry_t &e = schedule ? schedule->get_current_entry() : schedule_t::dummy_entry;
		const sint8 shift = e.waiting_time_shift;
		uint32 left = 0xFFFFFFFFu;
		if (file->is_saving() && schedule && shift > 0) {
			// Saved as the ticks left to wait, so it does not depend on the clock at loading.
			// Arrived at 5000 with a limit of 8000, at tick 6000 there are 7000 left. Loaded at
			// tick 2000, the arrival becomes 1000, and 7000 are left again. The unsigned
			// arithmetic may wrap and still comes out right.
			left = arrived_time + e.max_waiting_ticks(month_ticks) - now;
		}
		file->rdwr(left);
		if (file->is_loading()) {
			arrived_time = schedule && shift > 0 ? now + left - e.max_waiting_ticks(month_ticks) : 0;
		}
	}
	if (v >= 100001) {
		file->rdwr(tiles_overtaking);
		if (file->is_loading()) {
			prev_tiles_overtaking = tiles_overtaking;
			// Not saved but rebuilt with the sign opposite to the count: 5 gives -1, -5 gives 1
			// and 0 gives 0.
			overtaking_diff = tiles_overtaking > 0 ? -1 : tiles_overtaking < 0 ? 1 : 0;
		}
	}
	if (v >= 102001) {
		file->rdwr(no_load, withdraw);
	}
	if (v >= 111001) {
		file->rdwr(cold->distance_since_last_stop, cold->sum_speed_limit);
	}
	if (v >= 111002) {
		file->rdwr(cold->maxspeed_average_count);
	}
	if (v >= 111003) {
		// Limits the value in the running convoy too, not just in the file, so the saved and the
		// loaded game continue alike.
		if (file->is_saving() && route.get_count() > 0 && next_reservation_index >= route.get_count()) {
			next_reservation_index = uint16(route.get_count() - 1);
		}
		file->rdwr(next_stop_index, next_reservation_index);
		// The descriptor's way type is preferred, with the vehicle's own used if it has no
		// descriptor.
		if (file->is_loading() && next_reservation_index != 0 && front() &&
		    !is_rail_waytype(front()->get_desc() ? front()->get_desc()->get_waytype() : front()->get_waytype())) {
			dbg->warning(who,
			    "next_reservation_index of convoy %d is %d while this is not a rail convoy. next_reservation_index "
			    "is sanitized to 0.",
			    self.get_id(), next_reservation_index);
			next_reservation_index = 0;
		}
	}
	if (has_late_fields(file)) {
		if (file->get_edition_number() >= 18) {
			uint32 reserved = reserved_tiles.get_count();
			file->rdwr(reserved);
			// A damaged count is set to 0 before it can drive the loop below.
			if (file->is_loading() && reserved > 0xFFFF) {
				file->report_corrupt(who, "%u reserved tiles", reserved);
				reserved = 0;
			}
			if (file->is_loading()) {
				reserved_tiles.clear();
			}
			for (uint32 i = 0; i < reserved && !file->has_error(); i++) {
				koord3d k = file->is_saving() ? reserved_tiles[i] : koord3d::invalid;
				k.rdwr(file);
				if (file->is_loading()) {
					reserved_tiles.append(k);
				}
			}
		}
		file->rdwr(yield_until_index, lane_affinity, lane_affinity_end_index);
		if (file->get_edition_number() >= 20) {
			// The file holds this count in 16 bits, so a longer list is cut at 65535 pairs.
			uint16 pairs = uint16(std::min<uint32>(crossing_reservation_index.get_count(), 0xFFFF));
			file->rdwr(pairs);
			if (file->is_loading()) {
				crossing_reservation_index.clear();
			}
			for (uint16 i = 0; i < pairs && !file->has_error(); i++) {
				auto [a, b] = file->is_saving() ? crossing_reservation_index[i] : std::pair<uint16, uint16>(0, 0);
				file->rdwr(a, b);
				if (file->is_loading()) {
					crossing_reservation_index.append({a, b});
				}
			}
		}
		if (file->get_edition_number() >= 22) {
			if (v >= 112003) {
				uint16 coupled = coupling_convoi.is_bound() ? coupling_convoi.get_id() : 0;
				file->rdwr(coupled);
				if (file->is_loading()) {
					// Only the id is set here, as the partner may not have been read yet;
					// finish_rd() checks the chain later.
					coupling_convoi.set_id(coupled);
				}
			}
			file->rdwr(coupling_point_index, coupling_steps, coupling_done, coupling_heading);
		}
		if (file->get_edition_number() >= 24) {
			file->rdwr(departure_ticks);
		}
	}
	// What the acceleration carries from frame to frame: the part of the speed below one unit, and the sums and
	// limits it keeps until something asks for them again. A load that computed them afresh would drive otherwise.
	const bool keeps_physics = file->get_edition_number() >= 28;
	if (keeps_physics) {
		file->rdwr(speed_fraction);
		// Four pending recalculations share one byte, from bit 0 upwards: brake speed and speed
		// limit together give 1 + 4 = 5.
		uint8 pending = uint8(recalc_brake_speed | recalc_data << 1 | recalc_speed_limit << 2 | recalc_min_top_speed << 3);
		file->rdwr(pending, sum_total_weight, sum_friction_weight, speed_limit, brake_speed_limit);
		if (file->is_loading()) {
			// Keeps the fraction below one whole unit, in the range 0 to 4095.
			speed_fraction &= 4095;
			recalc_brake_speed = pending & 1;
			recalc_data = pending & 2;
			recalc_speed_limit = pending & 4;
			recalc_min_top_speed = pending & 8;
			// Downhill friction is negative.
			if (!loadsave_t::is_possible_amount(sum_total_weight) || sum_total_weight < 0 ||
			    !loadsave_t::is_possible_amount(sum_friction_weight)) {
				file->report_corrupt(who, "impossible weights %lld and %lld of a convoy",
				    static_cast<long long>(sum_total_weight), static_cast<long long>(sum_friction_weight));
				sum_total_weight = sum_friction_weight = 0;
			}
			note_friction();
		}
	}
	// The fastest speed since the convoy was made, which it offers as a speed record whenever it drives.
	if (file->get_edition_number() >= 29) {
		file->rdwr(max_record_speed);
		cold->max_record_pos.rdwr(file);
	}
	file->end_tag("convoi_t");
	if (file->is_loading()) {
		if (!file->has_error()) {
			// Comes after all fields, since it needs the route, the state, the recorded tiles and
			// the reservation index. After a read error these may be incomplete, so nothing is
			// reserved.
			reserve_route();
		}
		recalc_catg_index();
		// Files without the saved sums force a new calculation; for newer ones the saved flag
		// stands.
		recalc_data |= !keeps_physics;
		loading_limit = 0;
	}
}

// Until now `line` is no more than the id from the file. It is emptied first and set again when a
// line of the same owner fits the convoy's schedule, which is also when the line learns of the
// convoy. finish_rd() has made sure that there is a schedule.
void convoi_t::join_loaded_line()
{
	linehandle_t candidate = line;
	line = linehandle_t();
	// If the saved id leads nowhere, the owner's line management is asked for a line not yet
	// bound.
	if (!candidate.is_bound() && owner) {
		candidate = owner->get_line_management().get_unbound_line();
	}
	// A saved id may name no line, or another company's.
	if (!candidate.is_bound() || candidate->get_owner() != owner) {
		return;
	}
	// If the line's schedule differs, the owner's lines of the same type are searched and the
	// first match wins. Without a match the convoy stays without a line.
	if (!schedule->matches(karte_t::world, candidate->get_schedule())) {
		vector_tpl<linehandle_t> lines;
		owner->get_line_management().get_lines(schedule->get_type(), &lines);
		candidate = linehandle_t();
		for (const linehandle_t &l : lines) {
			if (schedule->matches(karte_t::world, l->get_schedule())) {
				candidate = l;
				break;
			}
		}
	}
	if (candidate.is_bound()) {
		line = candidate;
		line->add_convoy(self);
		dbg->message("convoi_t::finish_rd()", "%s registers for %d", cold->name_and_id, line.get_id());
	}
}

// Completes a convoy read by rdwr(). Those without a schedule or vehicles are settled first and
// return early, so the rest can rely on both. Then vehicles and positions are put in order, before
// the line, cargo, stops and speeds that build on them.
void convoi_t::finish_rd()
{
	if (!schedule) {
		if (state == INITIAL) {
			for (uint8 i = 0; i < anz_vehikel; i++) {
				vehicles[i]->set_convoi(this);
			}
			// The vehicles were read without add_vehicle(), which keeps the speed up to date; starting from the
			// depot asks for it before the convoy has driven a frame.
			calc_min_top_speed();
			return;
		}
		const grund_t *gr = ground_at(home_depot);
		// A convoy without a schedule cannot drive on, but if its home depot still stands it is
		// put back there as not started.
		if (gr && gr->get_depot()) {
			dbg->warning(
			    "convoi_t::finish_rd()", "No schedule during loading convoi %i: State will be initial!", self.get_id());
			for (uint8 i = 0; i < anz_vehikel; i++) {
				vehicles[i]->set_pos(home_depot);
				vehicles[i]->set_convoi(this);
			}
			state = INITIAL;
			calc_min_top_speed();
			return;
		}
		dbg->error(
		    "convoi_t::finish_rd()", "No schedule during loading convoi %i: Convoi will be destroyed!", self.get_id());
		for (uint8 i = 0; i < anz_vehikel; i++) {
			if (vehicles[i]->get_pos() != koord3d::invalid) {
				// Leaving the tile needs the old position, so that is made invalid afterwards.
				vehicles[i]->leave_tile();
				vehicles[i]->set_flag(obj_t::not_on_map);
				vehicles[i]->set_pos(koord3d::invalid);
			}
		}
		destroy();
		return;
	}
	if (anz_vehikel == 0) {
		dbg->error("convoi_t::finish_rd()", "No vehicles in Convoi %i: will be destroyed!", self.get_id());
		destroy();
		return;
	}
	check_coupling_chain();
	if (is_waypoint(schedule->get_current_entry().pos)) {
		schedule_target = schedule->get_current_entry().pos;
	}
	dbg->message("convoi_t::finish_rd()", "state=%s, next_stop_index=%d", state_names[state], next_stop_index);
	for (uint8 i = 0; i < anz_vehikel; i++) {
		vehicles[i]->set_leading(i == 0);
		vehicles[i]->set_last(i + 1 == anz_vehikel);
		vehicles[i]->calc_height();
		vehicles[i]->set_convoi(this);
	}
	// A convoy that waits in its depot to leave stands as start() left it: its front on the depot's ground, the
	// others off the map until they leave together, no track held. Its vehicles all on one tile are not broken.
	const bool in_depot = steps_driven == -1 && waits_in_depot(*this);
	if (in_depot) {
		grund_t *gr = ground_at(front()->get_pos());
		for (uint8 i = 0; i < anz_vehikel; i++) {
			if (auto *rail = dynamic_cast<rail_vehicle_t *>(vehicles[i])) {
				// Undoes the reservation that rdwr() made when it placed the vehicle on the
				// depot's tile.
				if (schiene_t *track = rail->track_of(gr); track && track->get_reserving_convoy() == self) {
					track->unreserve(self);
				}
			}
			// The front stays on the tile; the flag is set for those that were really in its
			// object list.
			if (i > 0 && gr->obj_remove(vehicles[i])) {
				vehicles[i]->set_flag(obj_t::not_on_map);
			}
		}
	}
	const bool realign = steps_driven == -1 && !in_depot && needs_realignment();
	dbg->message("convoi_t::finish_rd()", "next_stop_index=%d", next_stop_index);
	join_loaded_line();
	bool by_state = true;
	// A single vehicle has no gap that could be wrong.
	if (realign && anz_vehikel > 1) {
		by_state = realign_loaded();
	}
	// A loading convoy keeps its saved wait: a new one from its loading level would let the loaded game run
	// differently from the saved one, and a network client differently from its server.
	if (by_state) {
		if (state == EDIT_SCHEDULE) {
			if (env_t::networkmode) {
				wait_lock = 30000;
			}
			// A schedule that was saved while being edited is closed.
			schedule->finish_editing();
		}
		else if (state == COUPLED || state == COUPLED_LOADING) {
			// The loop above made this front a leading one, but a coupled convoy follows another.
			front()->set_leading(false);
		}
	}
	if (coupling_convoi.is_bound()) {
		// Likewise, with a convoy coupled behind, the back vehicle is not the end of the train.
		back()->set_last(false);
	}
	// The cargo is the one that was saved: its sums stand as the file has them unless the check drops some. A convoy
	// whose freight a coming step checks keeps it until that step, as in the game that was saved.
	if (haltestelle_t::stale_convois.is_contained(self) ||
	    (line.is_bound() && haltestelle_t::stale_lines.is_contained(line))) {
		// The flag is kept across calc_loading(), so that the call cannot alter which
		// recalculation is still due.
		const bool pending_data = recalc_data;
		calc_loading();
		recalc_data = pending_data;
		freight_info_resort = true;
	}
	else {
		check_freight();
	}
	// A convoy that is not driving takes its old direction from the way its front faces now.
	if (state < DRIVING || state == LOADING) {
		alte_richtung = front()->get_direction();
	}
	// A line's stations know it by its line.
	if (!line.is_bound()) {
		register_stops();
	}
	check_electrification();
	calc_min_top_speed();
	calc_speedbonus_kmh();
	show_held_signals();
}

// Two tests: a driving or waiting convoy asks its vehicles, then the spacing along the tiles is
// compared with the vehicle lengths. Convoys not fully on the road yet, or coupled to another,
// skip the second test.
bool convoi_t::needs_realignment() const
{
	const bool waiting = state >= WAITING_FOR_CLEARANCE && state <= CAN_START_TWO_MONTHS && state != SELF_DESTRUCT;
	if (state == DRIVING || waiting) {
		for (uint8 i = 0; i < anz_vehikel; i++) {
			if (vehicles[i]->need_realignment()) {
				return true;
			}
		}
	}
	if (state == INITIAL || state == LEAVING_DEPOT || state == COUPLED || state == COUPLED_LOADING) {
		return false;
	}
	// Each vehicle stands one length behind the one ahead of it, counted in steps along the tiles between them.
	const sint32 diagonal = sint32((130560u / vehicle_base_t::diagonal_multiplier) & 0xFF);
	const auto len = [](const vehicle_t *v) { return sint32(v->get_desc() ? v->get_desc()->get_length() : 0); };
	// Where the next vehicle should be, in steps on its tile. A front at step 50 with length 8
	// gives 50 - 128 = -78; if the next one stands on the straight tile behind, 256 is added and
	// it should be at 178.
	sint32 expected = sint32(front()->get_steps()) - 16 * len(front());
	bool broken = false;
	for (uint8 i = 1; i < anz_vehikel; i++) {
		const vehicle_t *ahead = vehicles[i - 1], *v = vehicles[i];
		if (v->get_pos() != ahead->get_pos()) {
			const koord delta = ahead->get_pos().get_2d() - v->get_pos().get_2d();
			const sint32 d = std::abs(delta.x) + std::abs(delta.y);
			// Sideways neighbours differ by 2 in sum and have one tile between them, so d - 1
			// tiles are counted as diagonal.
			if (d >= 2) {
				expected += (d - 1) * diagonal;
			}
			expected += vehicle_detail::is_diagonal(v->get_direction()) ? diagonal : 256;
		}
		dbg->message("convoi_t::finish_rd()", "v: pos(%s) steps(%d) len=%d ribi=%d prev (%s) step(%d)",
		    v->get_pos().get_str(), v->get_steps(), len(v), v->get_direction(), ahead->get_pos().get_str(),
		    ahead->get_steps());
		// Up to 15 steps off is accepted, just under one unit of length.
		if (std::abs(sint32(v->get_steps()) - expected) > 15) {
			dbg->warning("convoi_t::finish_rd()", "convoi (%s) is broken => realign", get_name());
			broken = true;
		}
		expected -= 16 * len(v);
	}
	return broken;
}

// Stacks the vehicles on the tile of the last one and drives them forward to their proper
// distances. Returns true if finish_rd() should still do what the state calls for, false if the
// state has been dealt with here.
bool convoi_t::realign_loaded()
{
	dbg->warning("convoi_t::finish_rd()", "cnv %i is currently too long.", self.get_id());
	if (route.get_count() < 2) {
		state = NO_ROUTE;
		report_vehicle_problem(*this, koord3d::invalid);
		dbg->error("convoi_t::finish_rd()", "No valid route, but needs realignment at (%s)!",
		    front()->get_pos().get_str());
		return true;
	}
	// One before the last vehicle's index is the tile it stands on.
	uint16 index = back()->get_route_index() ? uint16(back()->get_route_index() - 1) : 0;
	if (index >= route.get_count()) {
		dbg->error("convoi_t::finish_rd()", "Routeindex of last vehicle of (%s) too large!", get_name());
		index = 0;
	}
	const koord3d front_before = front()->get_pos();
	const sint32 length = move_to(index);
	// Only the vehicles are placed here: the front must not ask for the way ahead while it is put back.
	front()->set_leading(false);
	sint32 before = 0;
	for (uint8 i = 0; i < anz_vehikel; i++) {
		vehicle_t *v = vehicles[i];
		v->set_smoke(false);
		// With three vehicles of length 8, move_to() returns 16 and they drive 17, 9 and 1 units.
		// That leaves 8 between neighbours, and the last one moves a little too.
		v->do_drive(uint32(std::max<sint32>(0, length + 1 - before) * 16 * 4096));
		v->set_smoke(true);
		if (auto *rail = dynamic_cast<rail_vehicle_t *>(v)) {
			if (schiene_t *track = rail->track_of(ground_at(v->get_pos()))) {
				// move_to() freed the track under the old positions, so the new ones are reserved
				// again.
				track->reserve(self, v->get_direction());
			}
		}
		before += v->get_desc() ? v->get_desc()->get_length() : 0;
	}
	front()->set_leading(true);
	if (state == INITIAL) {
		return false;
	}
	// If the front ended on another tile, the convoy has to ask for its way again. An open
	// schedule keeps its state, so that finish_rd() can close it.
	if (state != EDIT_SCHEDULE && front()->get_pos() != front_before) {
		state = WAITING_FOR_CLEARANCE;
		return false;
	}
	return true;
}
