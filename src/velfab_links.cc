// A factory's links to other factories, stations, worker cities and its transformer; its capacities and demands.
#include "obj/transformer.h"
#include "velcity.h"
#include "velfab_internal.h"
#include "velplan.h"

using namespace velfab;

// Factories

void fabrik_t::insert_by_distance(vector_tpl<koord> &list, koord k) const
{
	// Keeps the list free of duplicates and sorted by distance from this factory, counted as x
	// steps plus y steps. The binary search relies on that order and puts a new entry behind its
	// equals: into distances 2, 5, 5, 9 another 5 goes at index 3.
	if (list.is_contained(k)) {
		return;
	}
	const auto distance = [this](koord c) { return std::abs(c.x - pos.x) + std::abs(c.y - pos.y); };
	const sint32 d = distance(k);
	uint32 lo = 0, hi = list.get_count();
	while (lo < hi) {
		const uint32 mid = (lo + hi) / 2;
		if (distance(list[mid]) <= d) {
			lo = mid + 1;
		}
		else {
			hi = mid;
		}
	}
	list.insert_at(lo, k);
}

// Links both sides: the target enters this list, and this factory enters the consumer's suppliers.
// For a known target the call changes nothing. With no factory at k, the target is listed without
// a counterpart.
void fabrik_t::add_lieferziel(koord k)
{
	if (lieferziele.is_contained(k)) {
		return;
	}
	insert_by_distance(lieferziele, k);
	if (fabrik_t *consumer = get_fab(k)) {
		consumer->add_supplier(pos.get_2d());
	}
}

// Undoes this factory's side alone; the consumer's supplier entry is left to its rem_supplier.
void fabrik_t::rem_lieferziel(koord k)
{
	lieferziele.remove(k);
}

void fabrik_t::raise_transit_limits(koord k)
{
	const fabrik_t *supplier = get_fab(k);
	if (!supplier) {
		return;
	}
	const sint64 pct = settings().maximum_intransit_percentage;
	for (const ware_production_t &out : supplier->output) {
		for (ware_production_t &in : input) {
			if (in.type == out.type) {
				// Each matching output adds a share of the supplier's capacity, plus 1 so that a
				// small share still counts. A capacity of 102400 at 50 percent gives 5120000 >> 10
				// = 5000, then 5000 / 100 + 1 = 51.
				const sint64 step = ((sint64(out.capacity) * pct) >> 10) / 100 + 1;
				const sint64 limit = sint64(in.transit_limit()) + step;
				in.transit_limit() = sint32(std::min<sint64>(limit, 0x7FFFFFFF));
				break;
			}
		}
	}
}

void fabrik_t::add_supplier(koord k)
{
	// Asked before the insertion, after which k is known in any case. A second call for the same
	// supplier must not raise the limits again.
	const bool known = suppliers.is_contained(k);
	insert_by_distance(suppliers, k);
	if (!known && settings().maximum_intransit_percentage != 0 && jit() < 2) {
		raise_transit_limits(k);
	}
}

void fabrik_t::rem_supplier(koord k)
{
	suppliers.remove(k);
	if (settings().maximum_intransit_percentage != 0 && jit() < 2) {
		// What k once added is not recorded, so the limits start over from 0 and the remaining
		// suppliers add their shares again.
		for (ware_production_t &in : input) {
			in.transit_limit() = 0;
		}
		for (const koord s : suppliers) {
			raise_transit_limits(s);
		}
	}
}

bool fabrik_t::add_supplier(fabrik_t *f)
{
	if (!f || f == this) {
		return false;
	}
	for (const ware_production_t &out : f->output) {
		for (const ware_production_t &in : input) {
			if (in.type == out.type) {
				// One goods in common is enough. The link is made from the supplier's side, whose
				// add_lieferziel calls back into add_supplier(koord) here.
				f->add_lieferziel(pos.get_2d());
				return true;
			}
		}
	}
	return false;
}

void fabrik_t::add_all_suppliers()
{
	for (const ware_production_t &in : input) {
		for (fabrik_t *fab : karte_t::world->get_fab_list()) {
			// A factory that supplies several inputs turns up once for each; add_lieferziel
			// ignores the repeats.
			if (fab != this && fab->vorrat_an(in.type) >= 0) {
				fab->add_lieferziel(pos.get_2d());
			}
		}
	}
}

// Stations

void fabrik_t::link_halt(halthandle_t halt)
{
	if (planquadrat_t *plan = karte_t::world->access(pos.get_2d())) {
		plan->add_to_haltlist(halt);
	}
}

void fabrik_t::unlink_halt(halthandle_t halt)
{
	// Unlike link_halt, this also copes with a world that does not exist.
	if (planquadrat_t *plan = karte_t::world ? karte_t::world->access(pos.get_2d()) : nullptr) {
		plan->remove_from_haltlist(halt);
	}
}

// Worker cities

void fabrik_t::add_target_city(stadt_t *city)
{
	if (target_cities.append_unique(city)) {
		recalc_demands_at_target_cities();
	}
}

void fabrik_t::remove_target_city(stadt_t *city)
{
	if (target_cities.remove(city)) {
		// The city is off the list by now, so the new split below does not enter the factory in
		// its sets again.
		city->get_factories_pax().remove_factory(this);
		city->get_factories_mail().remove_factory(this);
		recalc_demands_at_target_cities();
	}
}

void fabrik_t::clear_target_cities()
{
	for (stadt_t *city : target_cities) {
		city->get_factories_pax().remove_factory(this);
		city->get_factories_mail().remove_factory(this);
	}
	// No new split follows, as no city is left to share the demand.
	target_cities.clear();
}

void fabrik_t::recalc_demands_at_target_cities()
{
	static vector_tpl<uint64> weights(8);
	weights.clear();
	if (target_cities.empty()) {
		return;
	}
	// Four fraction bits, so that small demands split among several cities do not all round to nothing.
	const sint64 pax = sint64(scaled_pax_demand) << 4, mail = sint64(scaled_mail_demand) << 4;
	// Without enforced demand each city gets the full amount instead of a share, and so does a
	// single city.
	if (!karte_t::world || target_cities.get_count() == 1 || !settings().factory_enforce_demand) {
		for (stadt_t *city : target_cities) {
			city->get_factories_pax().update_factory(this, sint32(pax));
			city->get_factories_mail().update_factory(this, sint32(mail));
		}
		return;
	}
	const sint64 locality = koord::locality_factor;
	uint64 sum = 0;
	for (const stadt_t *city : target_cities) {
		const sint64 n = city->get_einwohner();
		const koord lo = city->get_linksoben(), ur = city->get_rechtsunten();
		const sint32 dx = std::abs(pos.x - (lo.x / 2 + ur.x / 2)), dy = std::abs(pos.y - (lo.y / 2 + ur.y / 2));
		// Approximates the straight-line distance by diagonal and straight steps, with 181 / 128
		// for the root of 2. For dx 10 and dy 4 it is 6 + ((4 * 181 + 64) >> 7) = 12.
		const sint32 d = std::abs(dx - dy) + ((std::min(dx, dy) * 181 + 64) >> 7);
		// Distances under 4 count as 4, and the added 1 keeps an inhabited city from weighing
		// nothing. With a locality factor of 100, 1000 inhabitants at distance 100 weigh 25600000
		// / 200 + 1 = 128001.
		const uint32 weight = n <= 0 ? 0 : uint32(n * locality * 256 / (locality + std::max(d, 4)) + 1);
		weights.append(weight);
		sum += weight;
	}
	// Cities without inhabitants weigh nothing; when none has any, none is sent to work.
	for (uint32 i = 0; i < target_cities.get_count(); i++) {
		const uint64 w = weights[i];
		// Rounded to the nearest: weights 3 and 1 split 160 into (480 + 2) / 4 = 120 and (160 + 2)
		// / 4 = 40. The test of sum avoids a division by zero.
		const sint32 p = sum == 0 ? 0 : sint32((w * uint64(pax) + sum / 2) / sum);
		const sint32 m = sum == 0 ? 0 : sint32((w * uint64(mail) + sum / 2) / sum);
		target_cities[i]->get_factories_pax().update_factory(this, p);
		target_cities[i]->get_factories_mail().update_factory(this, m);
	}
}

// Capacities and demands

void fabrik_t::recalc_storage_capacities()
{
	if (!desc) {
		return;
	}
	const sint64 productivity = std::max<sint64>(desc->productivity, 1);
	const field_group_desc_t *group = desc->fields ? desc->get_field_group() : nullptr;
	const uint32 slot_count = input.get_count() + output.get_count();
	if (group && slot_count > 0) {
		uint64 storage = 0;
		for (const field_data_t &f : fields) {
			if (const field_class_desc_t *c = group->get_field_class(f.field_class_index)) {
				storage += c->storage_capacity;
			}
		}
		// The fields' storage is spread evenly over inputs and outputs, with ten fraction bits:
		// 300 over 2 slots gives 153600 each, that is 150 goods.
		const uint64 share = (storage << 10) / slot_count;
		for (uint32 j = 0; j < input.get_count(); j++) {
			const factory_supplier_desc_t *s = desc->get_supplier(uint16(j));
			if (s && s->get_goods() == input[j].type) {
				const uint64 c = supplier_consumption(j);
				// Converts to the slot's own units, rounded up. A supplier capacity of 50 plus a
				// share of 150 goods is 204800; at consumption 512 that makes 102400 units, which
				// units_to_goods reads as 200.
				input[j].capacity = sint32((((uint64(s->capacity) << 10) + share) * 256 + c - 1) / c);
			}
		}
		for (uint32 i = 0; i < output.get_count(); i++) {
			const factory_product_desc_t *d = desc->get_product(uint16(i));
			const uint64 f = product_factor(i);
			output[i].capacity = sint32((((uint64(d->capacity) << 10) + share) * 256 + f - 1) / f);
		}
	}
	else {
		for (uint32 j = 0; j < input.get_count(); j++) {
			const factory_supplier_desc_t *s = desc->get_supplier(uint16(j));
			if (s && s->get_goods() == input[j].type) {
				const sint64 c = supplier_consumption(j);
				// Without fields the capacity follows the base production: 100 goods at
				// productivity 50 and base production 100 become 204800 units at consumption 256,
				// that is 200 goods.
				input[j].capacity =
				    sint32((sint64(s->capacity) * base_production * (1 << 18) + c - 1) / (productivity * c));
			}
		}
		for (uint32 i = 0; i < output.get_count(); i++) {
			const factory_product_desc_t *d = desc->get_product(uint16(i));
			const sint64 f = product_factor(i);
			output[i].capacity =
			    sint32((sint64(d->capacity) * base_production * (1 << 18) + f - 1) / (productivity * f));
		}
	}
	for (uint32 i = 0; i < output.get_count(); i++) {
		const uint32 factor = product_factor(i);
		const sint64 g = (sint64(factor) * output[i].capacity) >> 18;
		// A quarter of the capacity in whole goods, held between 1 and 10: 4 gives 1, 20 gives 5
		// and 40 gives 10. The loop has to run after the capacities are set.
		const sint64 shipment = g > 39 ? 10 : g < 5 ? 1 : g / 4;
		output[i].min_shipment() = goods_to_units(shipment, factor);
	}
	if (jit() >= 2) {
		rebuild_inactive_cache();
	}
}

void fabrik_t::update_scaled_electric_demand()
{
	if (!desc) {
		return;
	}
	if (desc->get_electric_demand() == factory_desc_t::DEFAULT_DEMAND) {
		scaled_electric_demand = uint32(base_production) << (desc->is_electricity_producer() ? 12 : 10);
		return;
	}
	const sint64 productivity = std::max<sint64>(desc->productivity, 1);
	// Rounded to a whole number before the shift. At productivity 100, demand 60 with base
	// production 150 gives 90 << 12 = 368640, while demand 1 with base production 40 gives 0, and
	// then the electric boost goes too.
	scaled_electric_demand =
	    uint32(((sint64(desc->get_electric_demand()) * base_production + productivity / 2) / productivity) << 12);
	if (scaled_electric_demand == 0) {
		prodfactor_electric = 0;
	}
}

namespace {

/// The demand for the descriptor's base: unscaled into the arrivals, scaled by the month into the factory.
void scale_worker_demand(
    sint64 d, sint32 base, sint64 productivity, uint32 &arrival_demand, uint32 &scaled, sint64 (*scale)(sint64))
{
	const sint64 v = (d * base + productivity / 2) / productivity;
	arrival_demand = uint32(v);
	scaled = uint32(scale(v));
	// A factory with some demand keeps at least 1, however small the scaled value.
	if (scaled == 0 && d != 0) {
		scaled = 1;
	}
}

} // namespace

void fabrik_t::update_scaled_pax_demand()
{
	if (!desc) {
		return;
	}
	const sint64 d = desc->get_pax_demand() == factory_desc_t::DEFAULT_DEMAND ? desc->level : desc->get_pax_demand();
	scale_worker_demand(d, base_production, std::max<sint64>(desc->productivity, 1), pax_arrivals.scaled_demand,
	    scaled_pax_demand, &fabrik_t::scale_by_month);
}

void fabrik_t::update_scaled_mail_demand()
{
	if (!desc) {
		return;
	}
	const sint64 d =
	    desc->get_mail_demand() == factory_desc_t::DEFAULT_DEMAND ? desc->level >> 2 : desc->get_mail_demand();
	scale_worker_demand(d, base_production, std::max<sint64>(desc->productivity, 1), mail_arrivals.scaled_demand,
	    scaled_mail_demand, &fabrik_t::scale_by_month);
}

// Changes the production and splits the new demands among the cities. finish_rd calls the variant
// below directly when the saved split has to stay.
void fabrik_t::set_base_production(sint32 p)
{
	set_base_production_keeping_city_demands(p);
	recalc_demands_at_target_cities();
}

void fabrik_t::set_base_production_keeping_city_demands(sint32 p)
{
	// Stored first, because the recalculations below read the member and not p.
	base_production = p;
	recalc_storage_capacities();
	update_scaled_electric_demand();
	update_scaled_pax_demand();
	update_scaled_mail_demand();
	update_prodfactor_pax();
	update_prodfactor_mail();
}

// Power

sint64 fabrik_t::get_power() const
{
	// Producers report positive power, rounded down; consumers report negative power, its amount
	// rounded up. 65536 stands for a supply used in full or a demand fully met. With no
	// transformer, or one of the other kind, the cast yields nullptr and the result is 0.
	if (desc && desc->is_electricity_producer()) {
		const auto *pump = dynamic_cast<const pumpe_t *>(transformer);
		return pump ? sint64((uint64(pump->get_power_supply()) * pump->get_power_consumption()) >> 16) : 0;
	}
	const auto *sink = dynamic_cast<const senke_t *>(transformer);
	return sink ? -sint64((uint64(sink->get_power_demand()) * sink->get_power_satisfaction() + 65535) >> 16) : 0;
}

void fabrik_t::set_power_supply(uint32 p)
{
	if (auto *pump = dynamic_cast<pumpe_t *>(transformer)) {
		pump->set_power_supply(p);
	}
}

uint32 fabrik_t::get_power_supply() const
{
	const auto *pump = dynamic_cast<const pumpe_t *>(transformer);
	return pump ? pump->get_power_supply() : 0;
}

uint32 fabrik_t::get_power_consumption() const
{
	const auto *pump = dynamic_cast<const pumpe_t *>(transformer);
	return pump ? pump->get_power_consumption() : 0;
}

void fabrik_t::set_power_demand(uint32 p)
{
	if (auto *sink = dynamic_cast<senke_t *>(transformer)) {
		sink->set_power_demand(p);
	}
}

uint32 fabrik_t::get_power_demand() const
{
	const auto *sink = dynamic_cast<const senke_t *>(transformer);
	return sink ? sink->get_power_demand() : 0;
}

uint32 fabrik_t::get_power_satisfaction() const
{
	const auto *sink = dynamic_cast<const senke_t *>(transformer);
	return sink ? sink->get_power_satisfaction() : 0;
}

sint32 fabrik_t::get_jit2_power_boost() const
{
	if (!transformer || !desc) {
		return 0;
	}
	const uint32 s = get_power_satisfaction();
	const sint32 eboost = desc->get_electric_boost();
	// The boost grows with the satisfaction and is complete at 65536: a boost of 256 at
	// satisfaction 16384 gives 64.
	return s < 65536 ? sint32((uint64(eboost) * s) >> 16) : eboost;
}
