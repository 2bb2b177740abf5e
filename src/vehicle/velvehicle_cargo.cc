// A convoy's vehicle and its goods: loading, unloading, the revenue of a leg, weights, value and its record.
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "bauer/goods_manager.h"
#include "bauer/vehicle_builder.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/schedule.h"
#include "dataobj/translator.h"
#include "descriptor/vehicle_desc.h"
#include "player/velplayer.h"
#include "utils/cbuffer_t.h"
#include "vehicle/velvehicle.h"
#include "vehicle/velvehicle_internal.h"
#include "velconvoi.h"
#include "veldebug.h"
#include "velfab.h"
#include "velhalt.h"
#include "velworld.h"

namespace {

/// Whether the station serves the goods: by category when unloading, by goods index when re-targeting.
bool serves(const halthandle_t &halt, uint8 kind)
{
	// Kinds 0 and 1 have their own switches. Any higher value asks the freight switch, so a
	// further kind of goods needs no case here.
	return kind == 0 ? halt->get_pax_enabled() : kind == 1 ? halt->get_mail_enabled() : halt->get_ware_enabled();
}

// The result is unsigned. A caller that subtracts two distances must widen them to a signed type
// first, as calc_revenue() does, or a negative difference would wrap.
uint32 manhattan(koord a, koord b)
{
	return uint32(std::abs(a.x - b.x) + std::abs(a.y - b.y));
}

} // namespace

// Sums the packets afresh and leaves out the vehicle's own weight. Loading and unloading keep
// current_weight up to date by differences; remove_stale_cargo() and the loading of a game rebuild
// it from this sum.
uint32 vehicle_t::get_cargo_weight() const
{
	uint32 weight = 0;
	for (const ware_t &w : cargo) {
		weight += w.get_amount() * w.get_desc()->get_weight_per_unit();
	}
	return weight;
}

const char *vehicle_t::get_cargo_mass() const
{
	const goods_desc_t *freight = desc ? desc->get_freight_type() : nullptr;
	return freight ? freight->get_mass_unit() : "";
}

void vehicle_t::get_cargo_info(cbuffer_t &buf) const
{
	if (cargo.empty()) {
		buf.printf("  %s\n", translator::translate("leer"));
		return;
	}
	for (const ware_t &w : cargo) {
		const goods_desc_t *goods = w.get_desc();
		// A packet may outlive its target station, so the handle is tested before its name is
		// read.
		buf.printf("   %u%s %s > %s\n", unsigned(w.get_amount()), translator::translate(goods->get_mass_unit()),
		    translator::translate(goods->get_name()),
		    w.ziel.is_bound() ? w.ziel->get_name() : translator::translate("Error in Routing"));
	}
}

// The view is fixed to south, whatever way the vehicle faces. The first packet alone picks the
// goods shown, and null stands for an empty vehicle.
image_id vehicle_t::get_loaded_image() const
{
	if (!desc) {
		return IMG_EMPTY;
	}
	return desc->get_image_id(ribi_t::dir_south, cargo.empty() ? nullptr : cargo.front().get_desc());
}

// Assumes every unit of capacity is filled with the heaviest goods of the freight category,
// whatever is aboard now. With 20 units, a heaviest unit of 100 and an own weight of 5000 the
// result is 7000. Without a freight type only the own weight remains. The descriptor must not be
// null.
uint32 vehicle_t::calc_full_load_weight(const vehicle_desc_t *desc)
{
	const goods_desc_t *freight = desc->get_freight_type();
	uint32 heaviest = 0;
	for (const goods_desc_t *g : goods_manager_t::goods) {
		if (freight && g->get_catg_index() == freight->get_catg_index()) {
			heaviest = std::max<uint32>(heaviest, g->get_weight_per_unit());
		}
	}
	return heaviest * desc->get_capacity() + desc->get_weight();
}

uint32 vehicle_t::get_total_weight() const
{
	// The placeholder is a marker and no convoy, so it has to be ruled out before the schedule is
	// asked for.
	const schedule_t *s = cnv && cnv != reserved_placeholder ? cnv->get_schedule() : nullptr;
	if (!s || !s->has_flag(schedule_t::FULL_LOAD_ACCELERATION) || !desc) {
		return current_weight;
	}
	// Descriptors do not change during a run, so their full weights are never recomputed.
	static std::unordered_map<const vehicle_desc_t *, uint32> full_load_weights;
	// try_emplace() adds a zero entry only for a descriptor not met before and reports that in
	// added, so one lookup serves both the test and the store.
	auto [it, added] = full_load_weights.try_emplace(desc, 0);
	if (added) {
		it->second = calc_full_load_weight(desc);
	}
	return it->second;
}

// Takes out the packets that end or change here, or all of them on unload_all, and books them with
// owner, convoy and station. The result counts only what the station took over; packets dropped
// for a lost destination are not in it.
uint16 vehicle_t::unload_cargo(halthandle_t halt, bool unload_all)
{
	if (!halt.is_bound() || !desc || !desc->get_freight_type()) {
		return 0;
	}
	// A station that does not serve the category ends the call before the loop, so everything
	// stays aboard, even with unload_all and even packets whose destination is gone.
	if (!serves(halt, desc->get_freight_type()->get_catg_index())) {
		return 0;
	}
	uint16 unloaded = 0, delivered = 0;
	uint8 goods_index = 0;
	for (auto it = cargo.begin(); it != cargo.end();) {
		ware_t &w = *it;
		if (!w.ziel.is_bound() || !w.zwischenziel.is_bound()) {
			dbg->message("vehicle_t::unload_freight()", "destination of %d %s is no longer reachable", w.get_amount(),
			    translator::translate(w.get_name()));
			// The transit count is corrected while w still refers to the packet; after erase() the
			// reference is dead.
			fabrik_t::update_transit(w, false);
			// The subtraction is capped so that the unsigned count cannot wrap: with 10 counted
			// and a packet of 15 it ends at 0.
			total_freight = uint16(total_freight - std::min<uint32>(total_freight, w.get_amount()));
			current_weight -= w.get_amount() * w.get_desc()->get_weight_per_unit();
			// erase() hands back the following packet, which is why the loop header has no
			// increment and only a kept packet reaches the ++it at the end.
			it = cargo.erase(it);
			continue;
		}
		if (w.ziel == halt || w.zwischenziel == halt || unload_all) {
			const uint32 taken = halt->liefere_an(w);
			total_freight = uint16(total_freight - std::min<uint32>(total_freight, taken));
			current_weight -= w.get_amount() * w.get_desc()->get_weight_per_unit();
			unloaded = uint16(unloaded + taken);
			// Goods that merely change here count as transported but not as delivered. With 30
			// units ending here and 20 changing, unloaded is 50 and delivered is 30.
			if (w.ziel == halt) {
				delivered = uint16(delivered + taken);
			}
			goods_index = w.get_index();
			it = cargo.erase(it);
			continue;
		}
		++it;
	}
	// Booking happens once, after the loop, and is skipped when nothing was handed over, even if
	// unreachable packets were dropped.
	if (unloaded) {
		if (player_t *owner = get_owner()) {
			owner->book_transported(unloaded, desc->get_waytype(), goods_index);
			owner->book_delivered(delivered, desc->get_waytype(), goods_index);
		}
		if (cnv) {
			cnv->book(unloaded, CONVOI_TRANSPORTED_GOODS);
		}
		halt->book(unloaded, 0);
	}
	return unloaded;
}

// Fills the room left with goods for the given destinations and returns the amount added. A full
// vehicle, a missing freight type or an unbound station gives 0 without asking the station for
// goods.
uint16 vehicle_t::load_cargo(halthandle_t halt, const vector_tpl<halthandle_t> &destinations)
{
	if (!halt.is_bound() || !desc || !desc->get_freight_type() || total_freight >= desc->get_capacity()) {
		return 0;
	}
	const uint16 before = total_freight;
	slist_tpl<ware_t> received;
	// The check above guarantees that total_freight is below the capacity, so the room asked for
	// is at least 1 and cannot wrap.
	halt->fetch_goods(received, desc->get_freight_type(), desc->get_capacity() - total_freight, destinations);
	for (const ware_t &w : received) {
		if (w.get_amount() == 0) {
			continue;
		}
		total_freight = uint16(total_freight + w.get_amount());
		current_weight += w.get_amount() * w.get_desc()->get_weight_per_unit();
		bool merged = false;
		for (ware_t &mine : cargo) {
			// Packets join only if nothing is lost by it: same goods, same final station and same
			// factory mark. Factory goods must also share the exact target position, because one
			// station can serve several factories. A packet of 10 and a matching one of 5 become
			// one of 15.
			if (mine.get_index() == w.get_index() && mine.get_to_factory() == w.get_to_factory() &&
			    mine.ziel == w.ziel && (!w.get_to_factory() || mine.zielpos == w.zielpos)) {
				mine.add_goods(w.get_amount());
				merged = true;
				break;
			}
		}
		if (!merged) {
			cargo.append(w);
		}
	}
	return uint16(total_freight - before);
}

// Fits the cargo to the convoy's present schedule: a packet is kept, sent to another stop of the
// schedule, or dropped. Without a schedule every packet goes.
void vehicle_t::remove_stale_cargo()
{
	dbg->message("vehicle_t::remove_stale_cargo()", "called");
	// The count starts at zero and grows by each kept packet, so dropped ones need no subtraction.
	total_freight = 0;
	const schedule_t *s = cnv ? cnv->get_schedule() : nullptr;
	const player_t *owner = cnv ? cnv->get_owner() : get_owner();
	for (auto it = cargo.begin(); it != cargo.end();) {
		ware_t &w = *it;
		bool keep = false;
		// A packet whose transfer station is still on the schedule keeps its routing unchanged.
		if (s && w.zwischenziel.is_bound()) {
			for (const schedule_entry_t &e : s->get_entries()) {
				if (haltestelle_t::get_halt(e.pos, owner) == w.zwischenziel) {
					keep = true;
					break;
				}
			}
		}
		if (!keep && s && !s->empty()) {
			for (uint8 i = 0; i < s->get_count(); i++) {
				// The search starts at the current stop and wraps round, so the goods go to the
				// first serving station ahead. With 4 entries and current stop 3 the order is 3,
				// 0, 1, 2.
				const schedule_entry_t &e = s->get_entry(uint8((s->get_current_stop() + i) % s->get_count()));
				const halthandle_t h = haltestelle_t::get_halt(e.pos, owner);
				if (h.is_bound() && serves(h, w.get_index())) {
					// Only the transfer station is replaced. A final station that still exists is
					// kept, and one that is gone is replaced by the new transfer station, so that
					// both handles are bound for unload_cargo().
					w.zwischenziel = h;
					if (!w.ziel.is_bound()) {
						w.ziel = h;
					}
					keep = true;
					break;
				}
			}
		}
		if (!keep) {
			// No stop of the schedule serves the goods, so the packet is taken out of the transit
			// count before it is erased.
			fabrik_t::update_transit(w, false);
			it = cargo.erase(it);
			continue;
		}
		w.update_factory_target();
		total_freight = uint16(total_freight + w.get_amount());
		++it;
	}
	current_weight = get_cargo_weight() + (desc ? desc->get_weight() : 0);
}

// Empties the vehicle without a station. The transit counts are corrected first, since they need
// the packets that clear() destroys.
void vehicle_t::discard_cargo()
{
	for (const ware_t &w : cargo) {
		fabrik_t::update_transit(w, false);
	}
	cargo.clear();
	total_freight = 0;
	current_weight = desc ? desc->get_weight() : 0;
}

// Adds up distance times factor times amount over the packets for the leg between the two
// positions. The setting pay_for_total_distance decides how the distance is measured. The sum can
// be negative under rules 1 and 2.
sint64 vehicle_t::calc_revenue(const koord3d &from, const koord3d &to) const
{
	if (from == to || cargo.empty() || !cnv || !desc) {
		return 0;
	}
	const sint32 speed = cnv->get_speedbonus_kmh();
	const uint8 rule = karte_t::world ? karte_t::world->get_settings().pay_for_total_distance : 0;
	const koord f = from.get_2d(), t = to.get_2d();
	sint64 sum = 0, factor = 0;
	const goods_desc_t *last_goods = nullptr;
	for (const ware_t &w : cargo) {
		if (w.get_amount() == 0) {
			continue;
		}
		sint64 distance;
		switch (rule) {
		case 0:
			distance = manhattan(f, t);
			break;
		case 1:
			if (w.zwischenziel.is_bound()) {
				const koord via = w.zwischenziel->get_basis_pos();
				// Pays for how much nearer the leg brought the goods to their transfer station.
				// Starting 10 tiles away and ending 4 away gives 6; the opposite leg gives -6 and
				// lowers the sum.
				distance = sint64(manhattan(f, via)) - sint64(manhattan(t, via));
			}
			else {
				distance = manhattan(t, f);
			}
			break;
		case 2:
			// The same measure as in rule 1, but taken to the final target position instead of the
			// transfer station.
			distance = sint64(manhattan(f, w.zielpos)) - sint64(manhattan(t, w.zielpos));
			break;
		default:
			distance = 0;
		}
		// Waytype and speed are fixed for the whole call, so the factor changes only with the
		// goods and is reused while neighbouring packets carry the same.
		if (w.get_desc() != last_goods) {
			last_goods = w.get_desc();
			factor = ware_t::calc_revenue(last_goods, desc->get_waytype(), speed);
		}
		sum += distance * factor * sint64(w.get_amount());
	}
	// Adding half the divisor rounds a positive sum to the nearest whole: 4400 gives 1 and 4500
	// gives 2.
	return (sum + 1500) / 3000;
}

// The price falls once when the vehicle has driven and then by 0.3 percent for each month of age.
// A price of 100000 with a reduction of 150 per mille is 85000, and after 12 months about 81990.
sint64 vehicle_t::calc_sale_value() const
{
	if (!desc) {
		return 0;
	}
	double value = double(desc->get_price());
	if (has_driven) {
		const sint32 reduction = karte_t::world ? karte_t::world->get_settings().used_vehicle_reduction : 0;
		value = value * double(1000 - reduction) / 1000.0;
	}
	const sint32 months = karte_t::world ? karte_t::world->get_current_month() - purchase_month : 0;
	// A purchase month later than the current one counts as age 0, so the value cannot rise above
	// its starting point.
	value *= std::pow(0.997, double(std::max<sint32>(months, 0)));
	return sint64(value);
}

// Tries the name as given, then its compatibility name. If both fail the name is noted as a
// missing vehicle and null returned, so callers must cope with a vehicle without a descriptor.
const vehicle_desc_t *vehicle_t::find_desc(const char *name)
{
	if (const vehicle_desc_t *d = vehicle_builder_t::get_info(name)) {
		return d;
	}
	if (const vehicle_desc_t *d = vehicle_builder_t::get_info(translator::compatibility_name(name))) {
		return d;
	}
	karte_t::add_missing_paks(name, karte_t::MISSING_VEHICLE);
	dbg->warning("vehicle_t::rdwr_from_convoi()", "no vehicle pak for '%s' search for something similar", name);
	return nullptr;
}

// Reads or writes the record with the same statements, so their order is the file format. Each
// version branch must move exactly the fields of that version; one too many or too few would shift
// everything behind it.
void vehicle_t::rdwr_from_convoi(loadsave_t *file)
{
	const uint32 v = file->get_version_number();
	file->start_tag("vehikel_t");
	obj_t::rdwr(file);
	if (v >= 101000) {
		koord3d pos = get_pos();
		pos.rdwr(file);
		if (file->is_loading() && pos != get_pos()) {
			set_pos(pos);
			set_flag(dirty);
		}
	}
	sint32 packets = sint32(cargo.get_count());
	const sint32 step_h = env_t::pak_tile_height_step > 0 ? env_t::pak_tile_height_step : 16;
	sint16 stored_hoff = 0;
	if (file->is_saving()) {
		// The height is blended between the entry and exit heights of the tile by steps. With
		// step_h 16, steps 128, height_in 0 and height_out 2 it is -(16 * 256) / 512 = -8. The
		// next line scales it to a step of 16, so the record does not depend on the pak's step
		// height.
		const sint8 h =
		    sint8(vehicle_detail::floor_div(-(step_h * ((256 - steps) * height_in + steps * height_out)), 512));
		stored_hoff = sint16(h * 16 / step_h);
		if (cargo.empty() && desc && desc->get_freight_type() && desc->get_freight_type() != goods_manager_t::none &&
		    desc->get_capacity() > 0) {
			// An empty vehicle still writes one packet of no amount, so that the record names the
			// type of goods it carries.
			packets = 1;
		}
	}
	if (v <= 86005) {
		sint32 purchase_ticks = 0, dx = 0, dy = 0, hoff = 0, speed = tile_speed_limit, dir = direction,
		       last_dir = last_direction, idx = route_index;
		file->rdwr(purchase_ticks, dx, dy, hoff, speed, dir, last_dir, packets, idx);
		if (file->is_loading()) {
			const uint32 shift = karte_t::world ? karte_t::world->get_ticks_per_world_month_shift() : 20;
			const sint32 start_year = karte_t::world ? karte_t::world->get_settings().starting_year : 1930;
			// The oldest records hold the purchase time in ticks since the start of the game. With
			// a shift of 20 and a start in 1930, 3145728 ticks are 3 months, giving 23163, the
			// fourth month of 1930.
			purchase_month = sint32(uint32(purchase_ticks) >> shift) + start_year * 12;
			dbg->message(
			    "vehicle_t::rdwr_from_convoi()", "bought at %i/%i.", purchase_month % 12 + 1, purchase_month / 12);
			screen_dx = sint8(dx);
			screen_dy = sint8(dy);
			stored_hoff = sint16(hoff);
			tile_speed_limit = speed;
			direction = ribi_t::ribi(dir & 15);
			last_direction = ribi_t::ribi(last_dir & 15);
			route_index = uint16(idx);
		}
	}
	else {
		file->rdwr(purchase_month);
		if (v <= 99017) {
			file->rdwr(screen_dx, screen_dy);
		}
		else {
			file->rdwr(steps, last_step);
			if (file->is_loading() && last_step == uint8(old_diagonal_vehicle_steps_per_tile - 1)) {
				last_step = uint8(diagonal_vehicle_steps_per_tile - 1);
			}
		}
		file->rdwr(stored_hoff);
		sint32 dir = direction, last_dir = last_direction;
		file->rdwr(tile_speed_limit, dir, last_dir, packets);
		file->rdwr(route_index);
		if (file->is_loading()) {
			direction = ribi_t::ribi(dir & 15);
			last_direction = ribi_t::ribi(last_dir & 15);
		}
	}
	if (file->is_loading()) {
		// The screen steps follow from the direction, so they are derived here for all versions
		// and replace those that older records carry.
		screen_dx = dxdy[ribi_t::dirs[direction]][0];
		screen_dy = dxdy[ribi_t::dirs[direction]][1];
	}
	if (v >= 88007) {
		bool reserved = target_halt.is_bound();
		file->rdwr(reserved);
		if (file->is_loading()) {
			// The record says only whether a target station was reserved. The placeholder carries
			// that fact in cnv until set_convoi() puts the real convoy there.
			cnv = reserved ? reserved_placeholder : nullptr;
		}
	}
	else if (file->is_loading()) {
		cnv = nullptr;
	}
	if (v <= 112008) {
		koord3d obsolete = koord3d::invalid;
		obsolete.rdwr(file);
	}
	if (v <= 99004) {
		koord3d obsolete(0, 0, 0);
		obsolete.rdwr(file);
	}
	next_pos.rdwr(file);

	char name[257] = {};
	if (file->is_saving()) {
		const char *n = desc ? desc->get_name() : "";
		file->rdwr_str(n);
	}
	else {
		file->rdwr_str(name, sizeof(name));
		desc = find_desc(name);
	}

	if (file->is_saving()) {
		if (cargo.empty() && packets == 1) {
			// The count is 1 with an empty cargo only when the descriptor and its freight type
			// were found above, so both can be used here without a test.
			ware_t placeholder(desc->get_freight_type());
			placeholder.zielpos = get_pos().get_2d();
			placeholder.rdwr(file);
		}
		else {
			for (ware_t &w : cargo) {
				w.rdwr(file);
			}
		}
	}
	else {
		// The count comes from the file and is checked before the loop relies on it. An impossible
		// one is reported and treated as 0.
		if (packets < 0 || packets > 0xFFFF) {
			file->report_corrupt("vehicle_t::rdwr_from_convoi()", "%i packets", packets);
			packets = 0;
		}
		for (sint32 i = 0; i < packets && !file->has_error(); i++) {
			ware_t w(file);
			// The packet of no amount has done its work once the descriptor is found. Without a
			// descriptor it stays in the cargo, where it still tells the type of goods.
			if (w.get_amount() == 0 && desc) {
				continue;
			}
			const bool known = w.get_desc() != goods_manager_t::none || w.get_index() == 2;
			if (karte_t::world && karte_t::world->is_within_limits(w.zielpos) && known) {
				// In the saved order, so that the loaded game saves to the same bytes.
				cargo.append(w);
				fabrik_t::update_transit(w, true);
			}
			else if (w.get_amount() != 0 && w.get_desc() != goods_manager_t::none) {
				dbg->error("vehicle_t::rdwr_from_convoi()", "%i of %s to %s ignored!", w.get_amount(), w.get_name(),
				    w.zielpos.get_str());
			}
			else if (w.get_amount() != 0) {
				dbg->error("vehicle_t::rdwr_from_convoi()", "%i of unknown to %s ignored!", w.get_amount(),
				    w.zielpos.get_str());
			}
		}
	}
	if (v <= 88006) {
		bool obsolete = false;
		file->rdwr(obsolete, obsolete);
	}
	if (v >= 99015 && v <= 112007) {
		koord k = last_stop_pos.get_2d();
		k.rdwr(file);
		if (file->is_loading()) {
			// These versions stored the stop without its height, which is taken from the ground on
			// the map; with no ground there the position is invalid.
			const grund_t *gr = karte_t::world ? karte_t::world->lookup_kartenboden(k) : nullptr;
			last_stop_pos = gr ? koord3d(k, gr->get_hoehe()) : koord3d::invalid;
		}
	}
	else if (v >= 112008) {
		last_stop_pos.rdwr(file);
	}
	if (v >= 110000) {
		file->rdwr(has_driven);
	}
	else if (file->is_loading()) {
		has_driven = false;
	}
	// The friction of the last hop, which the convoy's sum of friction counts until it is summed again.
	if (file->get_edition_number() >= 28) {
		file->rdwr(current_friction);
	}

	if (file->is_loading()) {
		// Records before this version have no steps, only pixel offsets. The loop counts the pixel
		// steps to the tile's edge as n, and the offset is then moved back to the start of the
		// tile. With n = 4 it goes back 13 steps, and a straight vehicle gets steps = 255 - 16 * 3
		// = 207.
		if (v < 99018) {
			const sint8 h = sint8(stored_hoff * step_h / 16);
			const sint8 y1 = sint8(get_yoff() - h);
			int n = 16;
			for (int i = 1; i <= 16; i++) {
				if (is_about_to_hop(sint8(get_xoff() + i * screen_dx), sint8(y1 + i * screen_dy))) {
					n = i;
					break;
				}
			}
			set_xoff(sint8(get_xoff() - (17 - n) * screen_dx));
			set_yoff(sint8(y1 - (17 - n) * screen_dy));
			const int k = n - 1;
			if (ribi_t::is_single(direction)) {
				steps = uint8(255 - 16 * k);
				last_step = 255;
			}
			else {
				last_step = uint8(diagonal_vehicle_steps_per_tile - 1);
				// A diagonal crosses the tile in half as many pixel steps, hence the divisor of 8
				// in place of 16.
				steps = uint8(last_step - ((k * last_step / 8) % 256));
			}
		}
		leading = last = false;
		// The totals are not in the record; they are rebuilt from the packets accepted above, so
		// rejected ones leave no trace in them.
		total_freight = 0;
		for (const ware_t &w : cargo) {
			total_freight = uint16(total_freight + w.get_amount());
		}
		if (desc) {
			calc_image();
			current_weight = get_cargo_weight() + desc->get_weight();
		}
	}
	file->end_tag("vehikel_t");
}
