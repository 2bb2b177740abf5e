// What leaves a factory through the stations and what arrives in it.
#include "bauer/goods_manager.h"
#include "velfab_internal.h"
#include "velhalt.h"
#include "velplan.h"
#include "velware.h"

using namespace velfab;

namespace {

/// One shipment that could be made: the packet, the station it would leave from and how it ranks.
struct distribute_ware_t {
	ware_t ware;
	halthandle_t halt;
	sint32 space_left = 0;
	sint32 amount_waiting = 0;
	sint32 ratio_free = 0;

	static bool compare(const distribute_ware_t &a, const distribute_ware_t &b)
	{
		// More free room ranks first, and at equal room the smaller amount already waiting. Equal
		// entries also compare as true, so this is no strict order and does not suit std::sort.
		return a.ratio_free > b.ratio_free || (a.ratio_free == b.ratio_free && a.amount_waiting <= b.amount_waiting);
	}
};

/// Before the first existing entry that the new one should precede, found by halving.
void insert_ordered(vector_tpl<distribute_ware_t> &list, const distribute_ware_t &entry)
{
	// Everything before lo stays ahead of the new entry, and everything from hi on comes after it.
	// An entry equal to existing ones lands before them.
	uint32 lo = 0, hi = list.get_count();
	while (lo < hi) {
		const uint32 mid = (lo + hi) / 2;
		if (distribute_ware_t::compare(entry, list[mid])) {
			hi = mid;
		}
		else {
			lo = mid + 1;
		}
	}
	list.insert_at(lo, entry);
}

// The pointer leads into the factory's own array. The index, set only on success, is what
// supplier_consumption() needs for the same slot.
ware_production_t *input_for(fabrik_t *fab, const goods_desc_t *goods, uint32 *index = nullptr)
{
	for (uint32 j = 0; j < fab->get_input().get_count(); j++) {
		if (fab->get_input()[j].type == goods) {
			if (index) {
				*index = j;
			}
			return &fab->get_input()[j];
		}
	}
	return nullptr;
}

} // namespace

// Ranks every pair of station and consumer, takes the best one that has a route, and sends one
// packet. When the station is overfull, goods waiting there for another consumer are redirected
// into the packet.
void fabrik_t::verteile_waren(uint32 product)
{
	const planquadrat_t *plan = karte_t::world->access(pos.get_2d());
	if (!plan) {
		dbg->fatal("fabrik_t::verteile_waren", "%s has not distribution target", get_name());
	}
	const uint8 halt_count = plan->get_halt_list_count();
	if (lieferziele.empty() || halt_count == 0) {
		return;
	}
	// Kept between calls to reuse its memory, and cleared each time.
	static vector_tpl<distribute_ware_t> candidates(16);
	candidates.clear();
	ware_production_t &out = output[product];
	// Moves on with every call, so the search starts at another station and another consumer and
	// pairs of equal rank take turns.
	const uint32 o = ++out.round_robin_offset;
	const uint32 factor = product_factor(product);
	// The smallest shipment in whole goods: 10240 units at a factor of 256 give 10.
	const uint32 n = uint32((sint64(out.get_min_shipment()) * factor) >> 18);
	const uint8 mode = jit();
	for (uint32 k = 0; k < halt_count; k++) {
		const halthandle_t h = plan->get_halt_list()[(o + k) % halt_count];
		if (!h.is_bound() || !h->get_ware_enabled()) {
			continue;
		}
		const sint32 capacity = sint32(h->get_capacity(2));
		for (uint32 m = 0; m < lieferziele.get_count(); m++) {
			const koord c = lieferziele[(o + m) % lieferziele.get_count()];
			fabrik_t *consumer = get_fab(c);
			ware_production_t *in = consumer ? input_for(consumer, out.type) : nullptr;
			if (!in) {
				continue;
			}
			distribute_ware_t entry;
			entry.ware = ware_t(out.type);
			entry.ware.set_amount(n);
			entry.ware.set_to_factory(true);
			entry.ware.zielpos = c;
			entry.halt = h;
			entry.amount_waiting = sint32(h->get_ware_fuer_zielpos(out.type, c));
			if (mode == 0) {
				// In classic mode the room is what the consumer can still store, in its units. In
				// the other modes it is the station's room in goods, and consumers that place no
				// order are skipped.
				entry.space_left = in->capacity - in->stock;
				// The free share in 1/1024, so a quarter free gives 256. The wide product avoids
				// an overflow, and the lower bound of 1 a division by zero.
				entry.ratio_free = sint32(sint64(entry.space_left) * 1024 / std::max(1, in->capacity));
			}
			else {
				if (consumer->is_needed(out.type) <= 0) {
					continue;
				}
				entry.space_left = capacity - sint32(h->get_ware_summe(out.type));
				entry.ratio_free = sint32(sint64(entry.space_left) * 1024 / std::max(1, capacity));
			}
			if (entry.space_left <= 0) {
				// A full target ranks last but stays a candidate, so that it can still be served
				// when nothing better has a route.
				entry.ratio_free = 0;
			}
			insert_ordered(candidates, entry);
		}
	}
	distribute_ware_t *chosen = nullptr;
	for (distribute_ware_t &c : candidates) {
		const int result = haltestelle_t::search_route(&c.halt, 1, settings().no_routing_over_overcrowded, c.ware);
		if (result == haltestelle_t::search_result_found || result == haltestelle_t::search_result_walk) {
			chosen = &c;
			break;
		}
	}
	if (!chosen) {
		return;
	}
	const halthandle_t h = chosen->halt;
	// Here the station's room is needed. In classic mode space_left describes the consumer's
	// store, so the room is worked out afresh.
	const sint32 free =
	    mode == 0 ? sint32(h->get_capacity(2)) - sint32(h->get_ware_summe(out.type)) : chosen->space_left;
	// A packet may overshoot the room by up to 9: with n = 10 and no room left, 9 goods still go.
	// From 9 over capacity on, the factory adds nothing of its own.
	const sint32 a = std::max<sint32>(0, std::min<sint32>(sint32(n), free + 9));
	ware_t packet = chosen->ware;
	packet.set_amount(uint32(a));
	if (free < 0) {
		uint32 w = 0;
		koord q = koord::invalid;
		for (const koord c : lieferziele) {
			const uint32 waiting = h->get_ware_fuer_zielpos(out.type, c);
			if (waiting > w) {
				w = waiting;
				q = c;
			}
		}
		// Redirecting is meant only for a consumer with nothing waiting at this station, and needs
		// goods waiting for another one.
		if (chosen->amount_waiting != 0 || w == 0) {
			return;
		}
		ware_t recalled(out.type);
		recalled.zielpos = q;
		recalled.set_to_factory(true);
		// Takes at most half of the largest waiting amount. With free = -4 and 30 waiting, min(15,
		// 5) = 5 goods change their target.
		if (!h->recall_ware(recalled, std::min<uint32>(w / 2, uint32(1 - free)))) {
			return;
		}
		packet.add_goods(recalled.get_amount());
		if (mode >= 2) {
			if (fabrik_t *other = get_fab(q)) {
				uint32 j = 0;
				if (ware_production_t *in = input_for(other, out.type, &j)) {
					const bool was_below = in->demand_buffer() < in->capacity;
					// The goods will not reach the other factory, so its demand grows by them
					// again, converted with its own consumption factor. If that fills the buffer,
					// the input becomes inactive and the counter has to follow.
					in->demand_buffer() += goods_to_units(recalled.get_amount(), other->supplier_consumption(j));
					if (was_below && in->demand_buffer() >= in->capacity) {
						other->inactive_inputs++;
					}
				}
			}
		}
	}
	// Only the factory's own share a is charged to the stock; recalled goods left the stores with
	// an earlier shipment.
	const sint32 units = goods_to_units(a, factor);
	// Has to be tested before the stock changes: only an output leaving the full state was counted
	// as inactive.
	if (units > 0 && out.stock == out.capacity) {
		inactive_outputs--;
	}
	out.stock -= units;
	h->starte_mit_route(packet);
	h->recalc_status();
	apply_transit(packet);
	const sint32 index = sint32(lieferziele.index_of(packet.zielpos));
	assert(index >= 0);
	// The mask has 32 bits, so the index wraps: target 33 uses bit 1, as target 1 does.
	lieferziele_active |= 1u << (uint32(index) % 32);
	// For an output this column counts what was handed to the station, recalled goods included.
	out.book_stat(packet.get_amount(), GOODS_STAT_RECEIVED);
}

sint32 fabrik_t::liefere_an(const goods_desc_t *goods, sint32 amount)
{
	if (!goods) {
		return -1;
	}
	if (goods == goods_manager_t::passengers || goods == goods_manager_t::mail) {
		const bool pax = goods == goods_manager_t::passengers;
		statistics[0][pax ? FAB_STAT_PAX_ARRIVED : FAB_STAT_MAIL_ARRIVED] += amount;
		(pax ? pax_arrivals : mail_arrivals).book_arrival(uint16(std::clamp(amount, 0, 0xFFFF)));
		pax ? update_prodfactor_pax() : update_prodfactor_mail();
		return amount;
	}
	uint32 j = 0;
	ware_production_t *in = input_for(this, goods, &j);
	if (!in) {
		return -1;
	}
	const uint32 consumption = supplier_consumption(j);
	// The whole amount ends its transit, even if part of it is not accepted below.
	in->book_stat(-sint64(amount), GOODS_STAT_TRANSIT);
	const sint32 u = goods_to_units(amount, consumption);
	// Tested before the stock grows, since the counter covers only inputs that were empty until
	// now.
	if (in->stock <= 0 && empty_inputs > 0) {
		empty_inputs--;
	}
	in->stock += u;
	sint32 accepted = amount;
	if (jit() >= 2) {
		const sint32 x = in->stock - in->capacity;
		if (x > 0) {
			in->stock = in->capacity;
			const bool was_full = in->demand_buffer() >= in->capacity;
			// What exceeds the capacity lowers the demand buffer instead of being stored. If the
			// buffer drops below capacity, the input is active again.
			in->demand_buffer() -= x;
			if (was_full && in->demand_buffer() < in->capacity) {
				inactive_inputs--;
			}
			// Converts the surplus back to goods, rounded: 1024 units at a consumption of 256 are
			// 1 good.
			accepted -= sint32((sint64(x) * consumption + (1 << 17)) >> 18);
		}
	}
	else {
		const sint32 limit = goods_to_units(15000, consumption);
		if (in->stock >= limit && u > 0) {
			const sint64 e = in->stock - limit;
			// Refuses the share of this delivery above the limit. For 100 goods worth 102400 units
			// with 51200 too many, 50 are refused and 50 accepted. The test for u > 0 guards the
			// division.
			accepted -= sint32((e * amount + u / 2) / u);
			in->stock = limit - 1;
		}
	}
	in->book_stat(accepted, GOODS_STAT_RECEIVED);
	return accepted;
}

sint8 fabrik_t::is_needed(const goods_desc_t *goods) const
{
	for (const ware_production_t &in : input) {
		if (in.type == goods) {
			return sint8(in.wants_goods);
		}
	}
	return -1;
}

// k must be one of the links. The bit is found with the same wrap as in verteile_waren(), which
// sets it.
bool fabrik_t::is_active_lieferziel(koord k) const
{
	const sint32 index = sint32(lieferziele.index_of(k));
	assert(index >= 0);
	return (lieferziele_active >> (uint32(index) % 32)) & 1;
}
