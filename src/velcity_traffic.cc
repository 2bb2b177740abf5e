// Passengers and mail of a city: their destinations, the factories they work in, and their hand-over to the
// station network.
#include <algorithm>

#include "bauer/goods_manager.h"
#include "dataobj/loadsave.h"
#include "display/velcolor.h"
#include "obj/gebaeude.h"
#include "utils/velrandom.h"
#include "velcity.h"
#include "veldebug.h"
#include "velfab.h"
#include "velhalt.h"
#include "velintr.h"
#include "velplan.h"
#include "velware.h"
#include "velworld.h"

// The factory sets

void stadt_t::factory_set_t::update_factory(fabrik_t *factory, sint32 demand)
{
	// A factory has at most one entry, so a known one is changed in place and the total moves by
	// the difference: going from demand 40 to 55 adds 15.
	if (factory_entry_t *entry = get_entry(factory)) {
		total_demand += demand - entry->demand;
		entry->demand = demand;
	}
	else {
		// The new entry starts with no supply and nothing remaining. It can't be drawn as a
		// destination until recalc_generation_ratio() has given it a supply.
		entries.append(factory_entry_t{factory, factory->get_pos().get_2d(), demand, 0, 0});
		total_demand += demand;
	}
	// Share and supplies depend on the total demand and the number of entries, so they are marked
	// as outdated here and not computed for each single change.
	ratio_stale = true;
}

// Takes the entry's demand and remaining amount out of the totals before the entry goes, since
// get_random_entry() needs the totals to match the entries. An unknown factory changes nothing.
void stadt_t::factory_set_t::remove_factory(fabrik_t *factory)
{
	for (uint32 i = 0; i < entries.get_count(); i++) {
		if (entries[i].factory == factory) {
			total_demand -= entries[i].demand;
			total_remaining -= entries[i].remaining;
			entries.remove_at(i);
			ratio_stale = true;
			return;
		}
	}
}

// Linear search by pointer. The result points into the list, so don't keep it across a change of
// the list.
stadt_t::factory_entry_t *stadt_t::factory_set_t::get_entry(const fabrik_t *factory)
{
	for (factory_entry_t &entry : entries) {
		if (entry.factory == factory) {
			return &entry;
		}
	}
	return nullptr;
}

// Shares the search of the other overload. The cast is harmless because the search writes nothing.
const stadt_t::factory_entry_t *stadt_t::factory_set_t::get_entry(const fabrik_t *factory) const
{
	return const_cast<factory_set_t *>(this)->get_entry(factory);
}

// Draws an entry with a chance proportional to its remaining amount. With amounts 3, 0 and 5 and a
// draw of 4, the first entry leaves 1, the second is skipped and the third brings r to -4, so the
// third is taken.
stadt_t::factory_entry_t *stadt_t::factory_set_t::get_random_entry()
{
	// Null means that no factory wants anything more for now. The test also keeps the draw from
	// getting a range of zero.
	if (total_remaining < 1) {
		return nullptr;
	}
	sint32 r = sint32(velrand(uint32(total_remaining)));
	for (factory_entry_t &entry : entries) {
		if (entry.remaining <= 0) {
			continue;
		}
		r -= entry.remaining;
		if (r < 0) {
			return &entry;
		}
	}
	// Reached only when total_remaining is larger than the sum of the positive amounts. Whoever
	// changes an entry's remaining amount must change the total by the same amount.
	dbg->fatal("stadt_t::factory_set_t::get_random_entry()", "remaining amounts do not add up");
	return nullptr;
}

// Works out which share of all trips goes to factories, as a percentage with 25 fractional bits,
// and then how much each factory is supplied. Clearing ratio_stale marks both as up to date.
void stadt_t::factory_set_t::recalc_generation_ratio(sint32 default_percent, const history_t &history, sint32 column)
{
	ratio_stale = false;
	const sint64 g1 = history[1][size_t(column)], g2 = history[2][size_t(column)], g3 = history[3][size_t(column)];
	sint64 average = 0;
	// Averages rows 1 to 3 of the history, but stops at the first row without a value: 600, 300, 0
	// gives 450, while 600, 0, 900 gives 600. If row 1 is empty, the average stays 0.
	if (g1 > 0) {
		average = g2 <= 0 ? g1 : g3 > 0 ? (g1 + g2 + g3) / 3 : (g1 + g2) / 2;
	}
	// The total demand scaled by 9/128 and rounded up: 1000 gives 9127 >> 7 = 71. The supply of
	// each entry below uses the same scale.
	const sint64 t = (sint64(total_demand) * 9 + 127) >> 7;
	const bool enforce = karte_t::world->get_settings().factory_enforce_demand;
	if (total_demand == 0) {
		// A share of 0 makes the comparison in find_destination() fail, so all trips go to
		// attractions and cities.
		generation_ratio = 0;
	}
	else if (average == 0 || !enforce) {
		// Without an average to measure against, or without enforcement, the configured percentage
		// applies as it is. 100 percent is 3355443200 here, which fits uint32 but not sint32.
		generation_ratio = uint32(default_percent) << 25;
	}
	else {
		// The share of the average that covers the demand, capped at the configured percentage.
		// The entry count makes up for rounding up each supply, and lowering the average by a
		// sixteenth leaves some reserve; the 1 rules out a division by zero. Three factories with
		// t = 71 and an average of 1600 give 74 * 100 / 1501, about 4.9 percent.
		generation_ratio = uint32(std::min<sint64>(sint64(default_percent) << 25,
		    (sint64(entries.get_count()) + t) * (sint64(100) << 25) / (average - (average >> 4) + 1)));
	}
	// f tells in 1024ths how much of the demand can be met once the share has hit its cap. With 33
	// percent, an average of 1000 and t = 660 it is 337920 / 660 = 512, so each factory gets about
	// half.
	sint64 f = 1024;
	if (enforce && total_demand > 0 && average > 0 && (generation_ratio >> 25) == uint32(default_percent) && t > 0) {
		f = (sint64(default_percent) * average * 1024 / 100) / t;
	}
	for (factory_entry_t &entry : entries) {
		// The shift by 17 undoes both scales, 7 bits for the demand and 10 for f, and rounds up. A
		// demand of 1000 yields 71 in full and 36 with f = 512.
		const sint32 supply = f <= 1023 ? sint32((sint64(entry.demand) * 9 * f + 131071) >> 17)
		                                : sint32((sint64(entry.demand) * 9 + 127) >> 7);
		// The remaining amount moves along with the supply, so what was already used stays used.
		// With supply 71 and 20 remaining, a new supply of 60 leaves 9. A new supply of 40 would
		// leave -11, so it stops at 0 and the total loses just the 20.
		if (supply != entry.supply) {
			const sint32 delta = supply - entry.supply;
			if (delta > 0 || entry.remaining + delta >= 0) {
				entry.remaining += delta;
				total_remaining += delta;
			}
			else {
				total_remaining -= entry.remaining;
				entry.remaining = 0;
			}
			entry.supply = supply;
		}
	}
}

// Demands stay, while supplies and remaining amounts start from zero, so that the next
// recalc_generation_ratio() sees the whole supply as an increase and grants it afresh. Until then
// total_remaining is 0 and find_destination() picks no factory.
void stadt_t::factory_set_t::new_month()
{
	for (factory_entry_t &entry : entries) {
		entry.supply = entry.remaining = 0;
	}
	total_remaining = total_generated = 0;
	ratio_stale = true;
}

// Sets the factory pointers from the stored positions, as rdwr() loads positions and no pointers.
// An entry whose position has no factory is dropped with its part of the totals. The index stays
// put after a removal because the next entry has moved into that place.
void stadt_t::factory_set_t::resolve_factories()
{
	for (uint32 i = 0; i < entries.get_count();) {
		factory_entry_t &entry = entries[i];
		entry.factory = fabrik_t::get_fab(entry.pos);
		if (!entry.factory) {
			total_demand -= entry.demand;
			total_remaining -= entry.remaining;
			entries.remove_at(i);
		}
		else {
			i++;
		}
	}
}

void stadt_t::factory_set_t::rdwr(loadsave_t *file)
{
	// Older saves hold no such block; reading on would take bytes that belong to the data after
	// it.
	if (file->get_version_number() < 110005) {
		return;
	}
	uint32 count = entries.get_count();
	file->rdwr_long(count);
	if (file->is_loading()) {
		// Cleared before the count is checked, so a refused file leaves an empty set with matching
		// totals.
		entries.clear();
		total_demand = total_remaining = 0;
		// An entry takes at least 16 bytes; a count beyond every factory a map can hold is damage.
		if (count > 65536) {
			file->report_corrupt("stadt_t::factory_set_t::rdwr()", "%u linked factories", count);
			return;
		}
	}
	// Summed wide: the totals of a damaged file must not overflow.
	sint64 demand_sum = 0, remaining_sum = 0;
	// The error test in each round ends the loop early when the file breaks off, instead of
	// appending entries up to the announced count.
	for (uint32 i = 0; i < count && !file->has_error(); i++) {
		// Saving works on a copy, so one sequence of calls serves both directions and the order of
		// the fields can't drift apart.
		factory_entry_t entry = file->is_saving() ? entries[i] : factory_entry_t{};
		koord pos = file->is_saving() && entry.factory ? entry.factory->get_pos().get_2d() : entry.pos;
		pos.rdwr(file);
		file->rdwr(entry.demand, entry.supply, entry.remaining);
		if (file->is_loading()) {
			// get_random_entry() skips a negative remaining amount that the total would still
			// include, so such entries are refused.
			if (entry.demand < 0 || entry.remaining < 0) {
				file->report_corrupt("stadt_t::factory_set_t::rdwr()", "linked factory with demand %d, remaining %d",
				    entry.demand, entry.remaining);
				return;
			}
			demand_sum += entry.demand;
			remaining_sum += entry.remaining;
			if (demand_sum > INT32_MAX || remaining_sum > INT32_MAX) {
				file->report_corrupt("stadt_t::factory_set_t::rdwr()", "linked factories with a total demand of %lld",
				    (long long)std::max(demand_sum, remaining_sum));
				return;
			}
			entry.pos = pos;
			entries.append(entry);
			// The totals are written together with each appended entry, so they fit the list even
			// when a later entry ends the loading.
			total_demand = sint32(demand_sum);
			total_remaining = sint32(remaining_sum);
		}
	}
	file->rdwr_long(total_generated);
	// The share as the month's start computed it: computed again from today's sums it could come out otherwise.
	if (file->get_edition_number() >= 29) {
		file->rdwr(generation_ratio, ratio_stale);
	}
	else if (file->is_loading()) {
		ratio_stale = true;
	}
}

// Destinations

namespace {

// Approximates the straight distance without a root: the longer side minus the shorter, plus the
// shorter times 181/128, about 1.414. For sides 3 and 4 this is 1 + 4 = 5.
uint32 distance(koord a, koord b)
{
	const uint32 dx = uint32(std::abs(a.x - b.x)), dy = uint32(std::abs(a.y - b.y));
	const uint32 lo = std::min(dx, dy), hi = std::max(dx, dy);
	return hi - lo + ((lo * 181 + 64) >> 7);
}

// The weight grows with the size and falls with the distance. Distances below 4 count as 4, so the
// closest destinations don't dominate, and the added 1 keeps a small or far one from dropping to
// zero. At a distance equal to the locality factor, if that is 4 or more, the weight is size * 128
// + 1.
uint32 destination_weight(sint64 size, uint32 d)
{
	const sint64 l = koord::locality_factor;
	return uint32((size * l * 256) / (std::max<sint64>(d, 4) + l) + 1);
}

/// The first halt of the square that handles the goods, or none.
halthandle_t first_enabled_halt(koord k, const goods_desc_t *goods)
{
	const planquadrat_t *square = karte_t::world->access(k);
	if (!square) {
		return halthandle_t();
	}
	// The order of the square's halt list decides. Overcrowding isn't tested here, so a caller can
	// tell a full station from none at all.
	for (uint8 i = 0; i < square->get_halt_list_count(); i++) {
		const halthandle_t halt = square->get_halt_list()[i];
		if (halt->is_enabled(goods)) {
			return halt;
		}
	}
	return halthandle_t();
}

} // namespace

void stadt_t::add_target_city(stadt_t *city)
{
	// A listed city keeps the weight it was added with.
	if (target_cities.is_contained(city)) {
		return;
	}
	const sint32 c = city->get_einwohner();
	// The added 1 gives a city with no inhabitants a small chance too. A city may be its own
	// target; its distance of 0 then counts as 4.
	target_cities.append(
	    city, c < 0 ? 0 : destination_weight(sint64(c) + 1, distance(get_center(), city->get_center())));
}

void stadt_t::add_target_attraction(gebaeude_t *attraction)
{
	if (!attraction) {
		dbg->fatal("stadt_t::add_target_attraction()", "no attraction");
	}
	if (target_attractions.is_contained(attraction)) {
		return;
	}
	// An attraction of level 0 is listed with weight 0. A list made up of such entries has no
	// weight at all, which is why find_destination() tests the sum and not the count.
	const sint64 p = sint64(attraction->get_passagier_level()) * 16;
	target_attractions.append(
	    attraction, p <= 0 ? 0 : destination_weight(p, distance(get_center(), attraction->get_pos().get_2d())));
}

// Emptied first because add_target_city() skips cities already listed and would leave them with
// weights from older populations and positions.
void stadt_t::recalc_target_cities()
{
	target_cities.clear();
	for (stadt_t *city : karte_t::world->get_cities()) {
		add_target_city(city);
	}
}

void stadt_t::recalc_target_attractions()
{
	target_attractions.clear();
	for (gebaeude_t *attraction : karte_t::world->get_attractions()) {
		add_target_attraction(attraction);
	}
}

void stadt_t::init_pax_destinations()
{
	dest_map_previous = sparse_tpl<uint16>(256, 256);
	dest_map_current = sparse_tpl<uint16>(256, 256);
	dest_map_changes = 0;
}

// Marks the destination in a grid of 256 by 256 cells spread over the whole world, whatever its
// size. On a world 1024 wide, x = 300 lands in column 75.
void stadt_t::merke_passagier_ziel(koord k, uint16 colour)
{
	const karte_t *world = karte_t::world;
	dest_map_changes++;
	const uint32 x = uint32(sint32(k.x) * 256 / world->get_size_x()) & 255;
	const uint32 y = uint32(sint32(k.y) * 256 / world->get_size_y()) & 255;
	// The map holds at most 32768 cells; a new cell beyond them is dropped.
	if (dest_map_current.get_count() >= 32768 && dest_map_current.get(x, y) == 0) {
		return;
	}
	dest_map_current.set(x, y, colour);
}

// Picks one destination and sets all three output parameters on each path. Factories come first
// while they are behind their share, then attractions, then cities. Only a factory trip yields an
// entry, and the caller must take the amount sent off that entry and its set.
koord stadt_t::find_destination(factory_set_t &set, sint64 generated, pax_return_type &will_return,
    factory_entry_t *&factory_entry, stadt_t *&dest_city)
{
	factory_entry = nullptr;
	// Compares the factories' part of the month's trips with the wanted share. With 30 of 999
	// generated, the part is 30 * 100 / 1000 = 3 percent, so a share of 4.9 percent sends this
	// trip to a factory. The added 1 avoids dividing by zero while nothing is generated yet.
	if (set.total_remaining > 0 &&
	    (sint64(set.total_generated) * (sint64(100) << 25)) / (generated + 1) < sint64(set.generation_ratio)) {
		factory_entry = set.get_random_entry();
		will_return = factory_return;
		dest_city = this;
		// Before resolve_factories() has run, an entry may have only its stored position.
		return factory_entry->factory ? factory_entry->factory->get_pos().get_2d() : factory_entry->pos;
	}
	// The draw covers what the factories leave of 100 percent, so that tourists keep roughly their
	// percentage of all trips: with a factory share of 30 and 16 percent tourists, 16 of 70 draws
	// go to an attraction.
	const sint16 r = sint16(velrand(100 - (set.generation_ratio >> 25)));
	if (r < karte_t::world->get_settings().tourist_percentage && target_attractions.get_sum_weight() > 0) {
		const gebaeude_t *attraction = pick_any_weighted(target_attractions);
		will_return = tourist_return;
		// An attraction outside any city has its return trips booked to this city.
		dest_city = attraction->get_stadt() ? attraction->get_stadt() : this;
		return attraction->get_pos().get_2d();
	}
	if (target_cities.empty()) {
		// A city outside the world's list knows no destinations yet: its passengers stay at home.
		will_return = no_return;
		dest_city = this;
		return get_zufallspunkt();
	}
	dest_city = pick_any_weighted(target_cities);
	// A trip within the city has no return trip, so the caller books nothing for the way back.
	will_return = dest_city == this ? no_return : city_return;
	return dest_city->get_zufallspunkt();
}

// Generation

void stadt_t::step_passagiere()
{
	karte_t *world = karte_t::world;
	const settings_t &sets = world->get_settings();
	// One run in four handles mail, the others passengers. The choice fixes the goods, the factory
	// set and the statistics columns for the whole run.
	const bool is_mail = velrand(4) == 3;
	const goods_desc_t *goods = is_mail ? goods_manager_t::mail : goods_manager_t::passengers;
	factory_set_t &set = is_mail ? factories_mail : factories_pax;
	const int col_generated = is_mail ? COL_MAIL_GENERATED : COL_PAX_GENERATED;
	const int col_transported = is_mail ? COL_MAIL_TRANSPORTED : COL_PAX_TRANSPORTED;
	const int col_walked = is_mail ? COL_MAIL_WALKED : COL_PAX_WALKED;
	// The index is wrapped here but not moved on, and buildings may have been removed since the
	// last run. Wrapping comes before the test for an empty list, so it is reset in that case too.
	if (generation_index >= buildings.get_count()) {
		generation_index = 0;
		if (buildings.empty()) {
			return;
		}
	}
	if (!goods) {
		return;
	}
	const gebaeude_t *gb = buildings[generation_index];
	const building_desc_t *desc = gb->get_tile()->building;
	const koord origin = gb->get_pos().get_2d();
	// Rounds the building's level to an amount: level 20 gives 28 >> 3 = 3 mail or 26 >> 2 = 6
	// passengers. Level 0 still gives 1 of either.
	const sint32 num = is_mail ? (desc->get_mail_level() + 8) >> 3 : (desc->level + 6) >> 2;
	if (!is_mail && sets.random_pedestrians) {
		haltestelle_t::generate_pedestrians(gb->get_pos(), num);
	}
	// Static so that its storage is reused from run to run. It must be cleared because it still
	// holds the halts of the previous building.
	static vector_tpl<halthandle_t> start_halts(16);
	start_halts.clear();
	const planquadrat_t *square = world->access(origin);
	for (uint8 i = 0; i < square->get_halt_list_count(); i++) {
		const halthandle_t halt = square->get_halt_list()[i];
		// Full stations are left out, so an empty list means either no suitable station or nothing
		// but overcrowded ones.
		if (halt->is_enabled(goods) && !halt->is_overcrowded(goods->goods_index)) {
			start_halts.append(halt);
		}
	}
	// The outbound amount is booked once for the whole building. What is booked to this column
	// further down belongs to return trips.
	book(col_generated, num);
	const auto stats_of = [&](stadt_t *city, int column, sint64 amount) { city->book(column, amount); };
	const int fab_generated = is_mail ? FAB_STAT_MAIL_GENERATED : FAB_STAT_PAX_GENERATED;
	const int fab_departed = is_mail ? FAB_STAT_MAIL_DEPARTED : FAB_STAT_PAX_DEPARTED;
	// Accepts a missing entry or an unresolved factory, so the calls below need no test of their
	// own for trips to other destinations.
	const auto fab_stat = [](const factory_entry_t *entry, int column, sint64 amount) {
		if (entry && entry->factory) {
			entry->factory->book_stat(amount, column);
		}
	};

	if (start_halts.empty()) {
		bool overcrowded = false;
		// No halt passed the test above, so one that handles the goods here must be overcrowded.
		if (const halthandle_t halt = first_enabled_halt(origin, goods); halt.is_bound()) {
			halt->add_pax_unhappy(num);
			overcrowded = true;
		}
		pax_return_type will_return;
		factory_entry_t *entry;
		stadt_t *dest_city;
		// One destination is drawn for the whole amount, so that the demand shows up in the
		// statistics and on the destination map although nobody can leave.
		const koord dest =
		    find_destination(set, history_month[0][size_t(col_generated)], will_return, entry, dest_city);
		if (entry) {
			// Charges the factory with one packet at most. With enforced demand the amount also
			// stops at what remains: 12 passengers and 5 remaining charge 5. Entry and total must
			// fall together.
			sint32 a = std::min<sint32>(num, 7);
			if (sets.factory_enforce_demand) {
				a = std::min(a, entry->remaining);
				entry->remaining -= a;
				set.total_remaining -= a;
			}
			set.total_generated += a;
			fab_stat(entry, fab_generated, a);
		}
		if (will_return != no_return) {
			// Mail to factories and attractions brings back three times the amount, so 3 out means
			// 9 back. Passengers return in equal number.
			const sint32 ret =
			    is_mail && (will_return == factory_return || will_return == tourist_return) ? 3 * num : num;
			stats_of(dest_city, col_generated, ret);
			fab_stat(entry, fab_generated, ret);
			if (const halthandle_t halt = first_enabled_halt(dest, goods); halt.is_bound()) {
				if (overcrowded) {
					halt->add_pax_unhappy(ret);
				}
				else {
					halt->add_pax_no_route(ret);
				}
			}
		}
		merke_passagier_ziel(dest, color_idx_to_rgb(COLOR_OVERCROWDED));
		return;
	}
	if (num == 0) {
		return;
	}
	for (sint32 sent = 0; sent < num;) {
		// Splits the amount into packets of up to 7, each with its own destination: 16 leaves as
		// 7, 7 and 2.
		sint32 amount = num - sent < 8 ? num - sent : 7;
		pax_return_type will_return;
		factory_entry_t *entry;
		stadt_t *dest_city;
		const koord dest =
		    find_destination(set, history_month[0][size_t(col_generated)], will_return, entry, dest_city);
		if (entry) {
			if (sets.factory_enforce_demand) {
				// The packet shrinks to what the factory still wants, and the rest gets a new
				// destination in the next round. With 7 to send and 3 remaining, 3 go to the
				// factory and 4 elsewhere.
				amount = std::min(amount, entry->remaining);
				entry->remaining -= amount;
				set.total_remaining -= amount;
			}
			set.total_generated += amount;
			fab_stat(entry, fab_generated, amount);
		}
		ware_t packet(goods);
		packet.set_amount(uint32(std::max(amount, 0)));
		packet.zielpos = dest;
		packet.set_to_factory(entry != nullptr);
		ware_t return_packet(goods);
		// One search serves both directions: it fills in the route of the packet and prepares the
		// return packet.
		const int result = haltestelle_t::search_route(start_halts.begin(), uint16(start_halts.get_count()),
		    sets.no_routing_over_overcrowded, packet, &return_packet);
		// The return packet's target is the halt the outbound packet starts from. When the search
		// set none, the first start halt takes the booking.
		const halthandle_t start = return_packet.ziel.is_bound() ? return_packet.ziel : start_halts[0];
		switch (result) {
		case haltestelle_t::search_result_found:
			start->starte_mit_route(packet);
			start->add_pax_happy(amount);
			book(col_transported, amount);
			merke_passagier_ziel(dest, color_idx_to_rgb(COLOR_ROUTE));
			break;
		case haltestelle_t::search_result_walk:
			if (entry && entry->factory) {
				// Walkers never pass through a station, so the factory receives them at once.
				entry->factory->liefere_an(goods, amount);
			}
			start->add_pax_walked(amount);
			book(col_walked, amount);
			break;
		case haltestelle_t::search_result_overcrowded:
			start->add_pax_unhappy(amount);
			merke_passagier_ziel(dest, color_idx_to_rgb(COLOR_OVERCROWDED));
			break;
		default:
			start_halts[0]->add_pax_no_route(amount);
			merke_passagier_ziel(dest, color_idx_to_rgb(COLOR_NO_ROUTE));
			break;
		}
		// The way back is settled now, from the result of the way out, and not when the passengers
		// arrive.
		if (will_return != no_return) {
			const sint32 ret =
			    is_mail && (will_return == factory_return || will_return == tourist_return) ? 3 * amount : amount;
			stats_of(dest_city, col_generated, ret);
			fab_stat(entry, fab_generated, ret);
			const halthandle_t there = packet.ziel;
			switch (result) {
			case haltestelle_t::search_result_found:
				// The way back needs room at the far station as well. If that is full, the return
				// trip counts as generated but neither as departed nor as transported.
				if (there.is_bound() && there->is_overcrowded(goods->goods_index)) {
					there->add_pax_unhappy(ret);
				}
				else if (there.is_bound()) {
					fab_stat(entry, fab_departed, ret);
					return_packet.set_amount(uint32(ret));
					// The route back leads to the starting halt, and the final position is the
					// building the trip came from.
					return_packet.zielpos = origin;
					there->starte_mit_route(return_packet);
					there->add_pax_happy(ret);
					stats_of(dest_city, col_transported, ret);
				}
				break;
			case haltestelle_t::search_result_walk:
				fab_stat(entry, fab_departed, ret);
				start->add_pax_walked(ret);
				stats_of(dest_city, col_walked, ret);
				break;
			case haltestelle_t::search_result_overcrowded:
				// The search may have left the target halt unset; then a station at the
				// destination itself takes the complaint, if there is one.
				if (there.is_bound()) {
					there->add_pax_unhappy(ret);
				}
				else if (const halthandle_t halt = first_enabled_halt(dest, goods); halt.is_bound()) {
					halt->add_pax_unhappy(ret);
				}
				break;
			default:
				if (const halthandle_t halt = first_enabled_halt(dest, goods); halt.is_bound()) {
					halt->add_pax_no_route(ret);
				}
				break;
			}
		}
		// Called between packets, when all amounts of the current one are booked.
		interrupt_check("stadt_t::step_passagiere");
		// Counting at least 1 guarantees that the loop ends even if a packet came out empty.
		sent += std::max(amount, sint32(1));
	}
}

void stadt_t::verbinde_fabriken()
{
	const karte_t *world = karte_t::world;
	const settings_t &sets = world->get_settings();
	// Linking runs once per city, on empty sets; a second run would offer the city again to
	// factories that already have it.
	if (!factories_pax.entries.empty() || !factories_mail.entries.empty()) {
		dbg->fatal("stadt_t::verbinde_fabriken()", "%s is already linked to factories", name.c_str());
	}
	dbg->message("stadt_t::verbinde_fabriken()", "search factories near %s (center at %i,%i)", name.c_str(),
	    townhall_pos.x, townhall_pos.y);
	for (fabrik_t *fab : world->get_fab_list()) {
		// Factories are asked in the order of the world's list. One that already serves its
		// maximum of towns, or lies at the radius or beyond, is passed over. The casts keep the
		// comparison signed, so a negative setting links nothing.
		if (sint32(fab->get_target_cities().get_count()) < sets.factory_worker_maximum_towns &&
		    sint32(koord_distance(fab->get_pos().get_2d(), townhall_pos)) < sets.factory_worker_radius) {
			fab->add_target_city(this);
		}
	}
	dbg->message("stadt_t::verbinde_fabriken()", "is connected with %i/%i factories (total demand=%i/%i) for pax/mail.",
	    factories_pax.entries.get_count(), factories_mail.entries.get_count(), factories_pax.total_demand,
	    factories_mail.total_demand);
}
