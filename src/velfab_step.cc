// A factory's work: production and consumption by its kind, the boosts, statistics and status.
#include "bauer/goods_manager.h"
#include "obj/transformer.h"
#include "utils/velrandom.h"
#include "velfab_internal.h"
#include "velintr.h"
#include "velplan.h"
#include "velware.h"

using namespace velfab;

// Slots

void ware_production_t::init_stats()
{
	statistics = {};
	weighted_sum_storage = 0;
}

// Closes a month for this slot. The average must be taken before the shift, because it is written
// into entry 0, which then moves to entry 1.
void ware_production_t::roll_stats(uint32 factor, sint64 aggregate_weight)
{
	// With no time booked there is nothing to divide by, so the last storage snapshot stands as
	// the month's figure.
	if (aggregate_weight > 0) {
		statistics[0][GOODS_STAT_STORAGE] = weighted_sum_storage / aggregate_weight;
	}
	// Runs from the oldest month down so that each entry is copied before it is overwritten.
	for (int m = MAX_MONTH - 1; m > 0; m--) {
		statistics[m] = statistics[m - 1];
	}
	// Transit is a running balance of goods still under way, not a monthly flow, so it carries
	// over while the other figures restart at zero.
	const sint64 transit = statistics[0][GOODS_STAT_TRANSIT];
	statistics[0] = {};
	statistics[0][GOODS_STAT_TRANSIT] = transit;
	weighted_sum_storage = 0;
	statistics[0][GOODS_STAT_STORAGE] = sint64(factor) * stock;
}

// Adds stock times duration, so that dividing by the total time in roll_stats gives a
// time-weighted average. The statistics entry itself holds just the latest snapshot until the
// month closes.
void ware_production_t::book_weighted_sum_storage(uint32 factor, sint64 delta_t)
{
	const sint64 v = sint64(factor) * stock;
	weighted_sum_storage += v * delta_t;
	statistics[0][GOODS_STAT_STORAGE] = v;
}

// Full rate until the stock reaches two minimum shipments, then a linear fall towards capacity.
sint32 ware_production_t::calculate_output_production_rate() const
{
	return fabrik_t::calculate_work_rate_ramp(stock, 2 * get_min_shipment(), capacity);
}

sint32 ware_production_t::calculate_demand_production_rate() const
{
	return fabrik_t::calculate_work_rate_ramp(get_demand_buffer(), capacity / 2, capacity);
}

// Returns a fixed-point rate where 1 << precision is full speed. With 16 bits, minimum 50, maximum
// 100 and amount 75, the result is (25 << 16) / 50 = 32768, half speed.
sint32 fabrik_t::calculate_work_rate_ramp(sint32 amount, sint32 minimum, sint32 maximum, uint32 precision)
{
	// Tested before the upper limit, so a range with maximum <= minimum yields full rate even for
	// a full slot. Callers that add to output stock therefore check the free space themselves. It
	// also keeps the divisor below positive.
	if (minimum >= amount || maximum <= minimum) {
		return sint32(1) << precision;
	}
	if (amount >= maximum) {
		return 0;
	}
	const sint64 rate = (sint64(maximum - amount) << precision) / (maximum - minimum);
	// The floor, about 5% of 65536, stops the last stretch from slowing down endlessly: amount 99
	// in a range of 50 to 100 would give 1310 and is raised to 3276.
	return sint32(std::max<sint64>(rate, 3276));
}

// Arrivals

void fabrik_t::arrival_statistics_t::book_arrival(uint16 amount)
{
	// An empty window starts afresh with one active slot, so arrival_boost can scale the demand to
	// the time actually covered.
	if (aggregate_arrival == 0) {
		active_slots = 1;
	}
	slots[current_slot] = uint16(slots[current_slot] + amount);
	aggregate_arrival += amount;
}

// Moves the ring on by one slot, which holds the oldest arrivals and is emptied for reuse. The
// result is a bit set: 1 means arrivals dropped out of the sum, 2 means the count of active slots
// grew.
int fabrik_t::arrival_statistics_t::advance_slot()
{
	int result = 0;
	current_slot = uint16((current_slot + 1) % SLOT_COUNT);
	if (slots[current_slot] != 0) {
		aggregate_arrival -= slots[current_slot];
		slots[current_slot] = 0;
		result = 1;
		if (aggregate_arrival == 0) {
			// Zero also skips the growth below, so the count rests until book_arrival starts it
			// again.
			active_slots = 0;
		}
	}
	if (active_slots >= 1 && active_slots < SLOT_COUNT) {
		active_slots++;
		result |= 2;
	}
	return result;
}

namespace {

/// The boost that the arrivals earn against the demand.
sint32 arrival_boost(const fabrik_t::arrival_statistics_t &arrivals, uint32 boost, uint32 periods)
{
	uint32 demand = arrivals.scaled_demand;
	// Demand grows only once the active slots cover more than 64 / periods. With 4 periods, 16
	// active slots leave it unchanged, 32 double it (4 * 32 / 64) and 64 give the full fourfold,
	// so there is no jump at the threshold.
	if (periods > 1 && uint32(arrivals.active_slots) * periods > 64) {
		demand *= periods;
		if (arrivals.active_slots != 64) {
			demand = (demand * arrivals.active_slots) >> 6;
		}
	}
	if (demand == 0 || arrivals.aggregate_arrival == 0 || boost == 0) {
		return 0;
	}
	if (arrivals.aggregate_arrival >= demand) {
		return sint32(boost);
	}
	// Adding half the demand rounds to nearest: boost 100 with 2 arrivals against a demand of 3
	// gives 201 / 3 = 67. The 64-bit product avoids overflow.
	return sint32((uint64(boost) * arrivals.aggregate_arrival + demand / 2) / demand);
}

uint32 arrival_periods()
{
	// The lower bound of 1 also keeps the arrival period in step above zero, which its catch-up
	// loop needs in order to end.
	return std::clamp<uint32>(settings().factory_arrival_periods, 1, 16);
}

} // namespace

void fabrik_t::update_prodfactor_pax()
{
	prodfactor_pax = desc ? arrival_boost(pax_arrivals, desc->get_pax_boost(), arrival_periods()) : 0;
	statistics[0][FAB_STAT_BOOST_PAX] = prodfactor_pax;
}

void fabrik_t::update_prodfactor_mail()
{
	prodfactor_mail = desc ? arrival_boost(mail_arrivals, desc->get_mail_boost(), arrival_periods()) : 0;
	statistics[0][FAB_STAT_BOOST_MAIL] = prodfactor_mail;
}

void fabrik_t::advance_arrivals()
{
	const uint32 periods = arrival_periods();
	// Lost arrivals always change the boost. A grown slot count matters only where arrival_boost
	// scales the demand by it, so the condition repeats that threshold. The statistics come in by
	// reference and are read after advance_slot has changed them.
	const auto recompute = [&](int result, const arrival_statistics_t &a) {
		return (result & 1) || (periods > 1 && (result & 2) && uint32(a.active_slots) * periods > 64);
	};
	if (recompute(pax_arrivals.advance_slot(), pax_arrivals)) {
		update_prodfactor_pax();
	}
	if (recompute(mail_arrivals.advance_slot(), mail_arrivals)) {
		update_prodfactor_mail();
	}
}

// The step

uint32 fabrik_t::scale_output_production(uint32 product, uint32 amount) const
{
	const ware_production_t &out = output[product];
	if (out.stock >= out.capacity) {
		return 0;
	}
	// Below two minimum shipments the output runs unthrottled. Above that, production shrinks with
	// the free room: capacity 1000, stock 750 and amount 40 give 250 * 40 / 1000 = 10.
	if (out.stock < 2 * out.get_min_shipment()) {
		return amount;
	}
	const uint32 room = uint32(out.capacity - out.stock);
	// Taken when amount times capacity could exceed 31 bits. Both factors lose 5 bits and the
	// capacity 10, so the scale cancels out: room 2^19 of 2^20 with amount 4096 gives 16384 * 128
	// / 1024 = 2048. The lower bound of 1 covers capacities under 1024.
	if (uint32(0x7FFFFFFF) / uint32(out.capacity) < amount) {
		const uint32 p5 = (amount >> 5) & ((1u << 27) - 1);
		return uint32((uint64(room >> 5) * p5) / std::max<uint32>(uint32(out.capacity) >> 10, 1));
	}
	return uint32(room * amount) / uint32(out.capacity);
}

void fabrik_t::update_electric_boost(uint32 delta_t)
{
	// The cast yields null for a missing transformer or one of another kind, and satisfaction then
	// counts as 0.
	const auto *sink = dynamic_cast<const senke_t *>(transformer);
	const uint32 s = sink ? sink->get_power_satisfaction() : 0;
	const sint32 eboost = desc->get_electric_boost();
	if (boost_type == BOOST_POWER) {
		// Satisfaction is a 16-bit fraction, so 65536 and above earn the whole boost.
		const sint32 target = !sink ? 0 : s < 65536 ? sint32((uint64(s) * uint64(eboost)) >> 16) : eboost;
		// The boost climbs gradually, by at least 1 per step (delta_t 256 allows 3), but drops to
		// a lower target at once.
		const uint32 rise = std::max<uint32>(1, (delta_t * 12) >> 10);
		prodfactor_electric =
		    target - prodfactor_electric <= sint32(rise) ? target : prodfactor_electric + sint32(rise);
	}
	else if (boost_type == BOOST_CLASSIC && !desc->is_electricity_producer() && scaled_electric_demand != 0) {
		prodfactor_electric = sint32((uint64(s) * uint64(eboost) + 32768) >> 16);
	}
}

void fabrik_t::step(uint32 delta_t)
{
	if (delta_t == 0 || !desc) {
		return;
	}
	// Must come first, since the total boost below includes the electric part.
	update_electric_boost(delta_t);
	// 256 stands for 100%, and the three boosts add to it.
	const uint32 boost = uint32(prodfactor_electric + prodfactor_pax + 256 + prodfactor_mail);
	// Production is 16-bit fixed point, and the fraction is carried to the next step so that slow
	// factories lose nothing. Base 10, delta_t 100 and boost 256 give 256000: 3 units and
	// remainder 59392. The next step reaches 315392 and yields 4.
	const uint64 prod = uint64(sint64(base_production)) * delta_t * boost + production_remainder;
	production_remainder = uint32(prod & 65535);
	const uint32 p = uint32(prod >> 16);
	sint32 work = 0;
	uint32 demand = 0;
	production_step(p, boost, work, demand);

	if (demand != 0 && !input.empty()) {
		// Each input orders by its own ramp, rounded up and at least 1. Inputs already at capacity
		// are skipped, so inactive_inputs counts each crossing just once.
		if (demand_type == DEMAND_CONSUMER && inactive_inputs < input.get_count()) {
			for (ware_production_t &in : input) {
				if (in.capacity > in.demand_buffer()) {
					const sint32 r = in.calculate_demand_production_rate();
					in.demand_buffer() += sint32(std::max<uint64>(1, (uint64(r) * demand + 65535) >> 16));
					if (in.demand_buffer() >= in.capacity) {
						inactive_inputs++;
					}
				}
			}
		}
		else if (demand_type == DEMAND_PASS_ON && inactive_inputs == 0) {
			for (ware_production_t &in : input) {
				in.demand_buffer() += sint32(demand);
				if (in.demand_buffer() >= in.capacity) {
					inactive_inputs++;
				}
			}
		}
	}
	// Comes after production so that the stock weighted with delta_t is the one this step leaves
	// behind.
	book_weighted_sums(delta_t);

	const bool electric = desc->is_electricity_producer();
	if (auto *sink = dynamic_cast<senke_t *>(transformer)) {
		if (boost_type == BOOST_POWER) {
			// The shift removes 16 bits of work and 8 bits of boost: full work at boost 256 asks
			// for exactly scaled_electric_demand.
			sink->set_power_demand(uint32((uint64(work) * boost * scaled_electric_demand) >> 24));
		}
		else if (boost_type == BOOST_CLASSIC && !electric) {
			sink->set_power_demand(is_producing ? scaled_electric_demand : 0);
		}
	}

	distribution_timer += delta_t;
	if (distribution_timer > 1024) {
		// A long step triggers a single pass and drops the whole intervals missed: 2500 becomes
		// 452. The arrival timer below instead catches up period by period.
		distribution_timer %= 1024;
		distribution_pass();
	}

	arrival_timer += sint32(delta_t);
	const sint32 period = sint32(arrival_periods() * 4096);
	while (arrival_timer > period) {
		advance_arrivals();
		arrival_timer -= period;
	}
}

// Turns p units of possible production into stock changes by control type. It reports work as a
// 16-bit share of full speed, and demand as units to order, which only the JIT types with inputs
// set.
void fabrik_t::production_step(uint32 p, uint32 boost, sint32 &work, uint32 &demand)
{
	const auto produced = [&](uint32 i, uint32 a) {
		output[i].book_stat(sint64(a) * product_factor(i), GOODS_STAT_CONSUMED);
		production_since_smoke += a;
	};
	const auto consumed = [&](uint32 j, uint32 a) {
		input[j].book_stat(sint64(a) * supplier_consumption(j), GOODS_STAT_CONSUMED);
		production_since_smoke += a;
	};
	const uint32 sed = scaled_electric_demand;
	const bool electric = desc->is_electricity_producer();
	auto *pump = dynamic_cast<pumpe_t *>(transformer);
	switch (control_type) {
	case CONTROL_PRODUCER_CLASSIC:
		is_producing = 0;
		for (uint32 i = 0; i < output.get_count(); i++) {
			if (const uint32 a = scale_output_production(i, p)) {
				work = std::max(work, work_from_production(p, a));
				output[i].stock += sint32(a);
				produced(i, a);
				// Counts as producing while an output that has just grown is still under three
				// quarters full: with capacity 1000, 749 qualifies and 750 does not.
				is_producing |= sint64(output[i].stock) * 4 < sint64(output[i].capacity) * 3;
			}
		}
		break;
	case CONTROL_PRODUCER_JIT: {
		// inactive_outputs is the number of full outputs. Without outputs both sides are 0, and
		// leaving here also avoids the division by the count below.
		if (inactive_outputs == output.get_count()) {
			work = 0;
			break;
		}
		is_producing = 1;
		sint64 rates = 0;
		for (uint32 i = 0; i < output.get_count(); i++) {
			ware_production_t &out = output[i];
			const sint32 space = out.capacity - out.stock;
			if (space <= 0) {
				continue;
			}
			const sint32 r = out.calculate_output_production_rate();
			rates += r;
			uint32 a = work_scale_production(p, uint32(r));
			// Reaching the limit exactly also counts as full. Full outputs are skipped above, so
			// none is counted twice.
			if (a >= uint32(space)) {
				a = uint32(space);
				if (++inactive_outputs == output.get_count()) {
					is_producing = 0;
				}
			}
			out.stock += sint32(a);
			produced(i, a);
		}
		// Full outputs add no rate but stay in the divisor, so one full output out of two at most
		// halves the work.
		work = sint32(rates / sint64(output.get_count()));
		break;
	}
	case CONTROL_FACTORY_CLASSIC: {
		is_producing = 0;
		// The scarcest input limits every output.
		sint32 m = INT32_MAX;
		for (const ware_production_t &in : input) {
			m = std::min(m, in.stock);
		}
		uint32 used = 0;
		for (uint32 i = 0; i < output.get_count(); i++) {
			const uint32 a = scale_output_production(i, p);
			const uint32 c = std::min<uint32>(a, uint32(std::max(m, 0)));
			// Inputs are charged once for the largest output, not for the sum of all outputs.
			used = std::max(used, c);
			if (c > 0 && output[i].stock < output[i].capacity) {
				output[i].stock += sint32(c);
				produced(i, c);
				is_producing |= sint64(output[i].stock) * 4 < sint64(output[i].capacity) * 3;
			}
		}
		for (uint32 j = 0; j < input.get_count(); j++) {
			ware_production_t &in = input[j];
			// A remainder of one unit is used up as well: stock 11 with 10 used books 11 and
			// leaves 0.
			if (sint64(in.stock) > sint64(used) + 1) {
				in.stock -= sint32(used);
				consumed(j, used);
			}
			else {
				consumed(j, uint32(std::max(in.stock, 0)));
				in.stock = 0;
			}
		}
		work = work_from_production(p, used);
		break;
	}
	case CONTROL_FACTORY_JIT: {
		if (inactive_outputs == output.get_count()) {
			work = 0;
			break;
		}
		// The slowest input ramp caps all outputs, so production slows down as the demand buffers
		// fill.
		sint32 r_in = 65536, m = INT32_MAX;
		for (const ware_production_t &in : input) {
			r_in = std::min(r_in, in.calculate_demand_production_rate());
			m = std::min(m, in.stock);
		}
		const bool none_empty = empty_inputs == 0;
		uint64 pool = 0, total = 0, d_sum = 0;
		if (none_empty) {
			is_producing = 1;
			// One unit of each input yields one unit of every output, so outputs share a pool and
			// may use what others leave. Smallest stock 10 and two outputs give 20: wishes of 14
			// and 8 get 14 and 6, and each input loses 20 / 2 = 10.
			pool = uint64(std::max(m, 0)) * output.get_count();
		}
		for (uint32 i = 0; i < output.get_count(); i++) {
			ware_production_t &out = output[i];
			const sint32 space = out.capacity - out.stock;
			if (space <= 0) {
				continue;
			}
			const sint32 r = std::min(out.calculate_output_production_rate(), r_in);
			const uint32 a = std::min<uint32>(work_scale_production(p, uint32(r)), uint32(space));
			// Summed before the pool limits it and even when an input is empty, so the factory
			// keeps ordering while it cannot produce.
			d_sum += a;
			if (none_empty) {
				const uint32 t = uint32(std::min<uint64>(a, pool));
				pool -= t;
				total += t;
				out.stock += sint32(t);
				produced(i, t);
				if (t == uint32(space) && ++inactive_outputs == output.get_count()) {
					is_producing = 0;
				}
			}
		}
		demand = uint32(d_sum / output.get_count());
		if (none_empty) {
			const uint32 k = uint32(total / output.get_count());
			for (uint32 j = 0; j < input.get_count(); j++) {
				ware_production_t &in = input[j];
				in.stock -= sint32(k);
				consumed(j, k);
				if (in.stock <= 0) {
					in.stock = 0;
					empty_inputs++;
					is_producing = 0;
				}
			}
			work = work_from_production(p, k);
		}
		else {
			work = 0;
		}
		break;
	}
	case CONTROL_CONSUMER_CLASSIC: {
		is_producing = 0;
		uint64 rates = 0, power = 0;
		// Power output follows the passenger and mail boosts but not the electric one.
		const uint64 full = (uint64(sed) * uint64(256 + prodfactor_pax + prodfactor_mail)) >> 8;
		for (uint32 j = 0; j < input.get_count(); j++) {
			ware_production_t &in = input[j];
			if (sint64(in.stock) > sint64(p) + 1) {
				in.stock -= sint32(p);
				consumed(j, p);
				is_producing = 1;
				rates += 65536;
				if (electric) {
					power += full;
				}
			}
			else {
				const uint32 stock = uint32(std::max(in.stock, 0));
				consumed(j, stock);
				in.stock = 0;
				rates += uint32(work_from_production(p, stock));
				if (electric) {
					// A short input supplies power in proportion to its remaining stock. The added
					// 1 keeps the divisor above zero when p is 0.
					power += full * stock / (uint64(p) + 1);
				}
			}
		}
		work = sint32(rates / input.get_count());
		if (pump) {
			pump->set_power_supply(electric ? uint32(power) : 0);
		}
		break;
	}
	case CONTROL_CONSUMER_JIT: {
		// Set before the early exit, so a consumer that has run dry still orders goods.
		demand = p;
		if (empty_inputs == input.get_count()) {
			work = 0;
			break;
		}
		is_producing = 1;
		uint64 sum = 0;
		for (uint32 j = 0; j < input.get_count(); j++) {
			ware_production_t &in = input[j];
			if (in.stock <= 0) {
				continue;
			}
			const sint32 r = in.calculate_demand_production_rate();
			const uint32 t = std::min<uint32>(work_scale_production(p, uint32(r)), uint32(in.stock));
			in.stock -= sint32(t);
			consumed(j, t);
			sum += t;
			if (in.stock == 0 && ++empty_inputs == input.get_count()) {
				is_producing = 0;
			}
		}
		// Empty inputs lower the average, because the divisor is the count of all inputs.
		work = work_from_production(p, sum / input.get_count());
		if (electric && pump) {
			pump->set_power_supply(uint32((uint64(work) * boost * sed) >> 24));
		}
		break;
	}
	case CONTROL_POWER_PLANT_JIT:
		work = 65536;
		is_producing = 1;
		production_since_smoke += p;
		if (pump) {
			pump->set_power_supply(uint32((uint64(sed) * boost) >> 8));
		}
		break;
	case CONTROL_POWER_PLANT_CLASSIC:
		if (!electric) {
			work = 65536;
			is_producing = 0;
			break;
		}
		is_producing = 1;
		work = 65536;
		if (pump) {
			pump->set_power_supply(uint32((uint64(sed) * uint64(256 + prodfactor_pax + prodfactor_mail)) >> 8));
		}
		break;
	default:
		work = 65536;
		break;
	}
}

void fabrik_t::distribution_pass()
{
	for (uint32 i = 0; i < output.get_count(); i++) {
		// Goods wait until a whole minimum shipment is in stock.
		if (output[i].stock >= output[i].get_min_shipment()) {
			verteile_waren(i);
			interrupt_check("fabrik_t::step");
		}
	}
	for (ware_production_t &in : input) {
		if (demand_type == DEMAND_PASS_ON || demand_type == DEMAND_CONSUMER) {
			// With demand buffers, an input asks for goods as long as some ordered amount is not
			// yet covered by packets under way.
			in.wants_goods = in.get_demand_buffer() > 0;
		}
		else if (demand_type == DEMAND_CLASSIC) {
			// A transit limit of 0 means no limit.
			in.wants_goods = in.stock < in.capacity &&
			    (in.get_transit_limit() == 0 || in.get_transit_limit() > in.statistics[0][GOODS_STAT_TRANSIT]);
		}
	}
	recalc_factory_status();
	const uint32 slots = output.empty() ? input.get_count() : output.get_count();
	// The threshold grows with the number of slots: two outputs need at least 3072 units since the
	// last smoke.
	if ((production_since_smoke >> 10) > slots) {
		smoke();
		// Growth is tried only when the activity counter wraps round to 0.
		if (++activity_count == 0) {
			grow();
		}
		interrupt_check("fabrik_t::step");
		production_since_smoke = 0;
	}
}

void fabrik_t::grow()
{
	// A factory with a field group grows by fields alone. Once it has its maximum, it does not
	// fall back to raising base production.
	if (const field_group_desc_t *group = desc->get_field_group()) {
		if (fields.get_count() < group->max_fields) {
			add_random_field(group->probability);
		}
	}
	else if (expansion_count < desc->expand_times && velrand(10000) < desc->expand_probability) {
		set_base_production(desc->expand_minimum + base_production + sint32(velrand(desc->expand_range)));
		expansion_count++;
	}
}

// Statistics

void fabrik_t::init_stats()
{
	statistics = {};
	weighted_sum_production = weighted_sum_boost_electric = weighted_sum_boost_pax = 0;
	weighted_sum_boost_mail = weighted_sum_power = aggregate_weight = 0;
}

void fabrik_t::compute_production_statistics()
{
	const sint64 prod = sint32(scale_by_month(
	    (sint64(base_production) * (256 + prodfactor_electric + prodfactor_pax + prodfactor_mail)) >> 8));
	statistics[0][FAB_STAT_PRODUCTION] = prod;
	statistics[0][FAB_STAT_BOOST_ELECTRIC] = prodfactor_electric;
	statistics[0][FAB_STAT_BOOST_PAX] = prodfactor_pax;
	statistics[0][FAB_STAT_BOOST_MAIL] = prodfactor_mail;
	statistics[0][FAB_STAT_POWER] = get_power();
}

void fabrik_t::book_weighted_sums(sint64 delta_t)
{
	aggregate_weight += delta_t;
	for (uint32 j = 0; j < input.get_count(); j++) {
		input[j].book_weighted_sum_storage(supplier_consumption(j), delta_t);
	}
	for (uint32 i = 0; i < output.get_count(); i++) {
		output[i].book_weighted_sum_storage(product_factor(i), delta_t);
	}
	// Refreshes the current entry first, because the production and power sums read it.
	compute_production_statistics();
	weighted_sum_production += statistics[0][FAB_STAT_PRODUCTION] * delta_t;
	weighted_sum_boost_electric += sint64(prodfactor_electric) * delta_t;
	weighted_sum_boost_pax += sint64(prodfactor_pax) * delta_t;
	weighted_sum_boost_mail += sint64(prodfactor_mail) * delta_t;
	weighted_sum_power += statistics[0][FAB_STAT_POWER] * delta_t;
}

// The order matters: averages are taken and the slots rolled while aggregate_weight still holds
// the month's time, and only then are the sums cleared.
void fabrik_t::new_month()
{
	if (aggregate_weight > 0) {
		statistics[0][FAB_STAT_PRODUCTION] = weighted_sum_production / aggregate_weight;
		statistics[0][FAB_STAT_BOOST_ELECTRIC] = weighted_sum_boost_electric / aggregate_weight;
		statistics[0][FAB_STAT_BOOST_PAX] = weighted_sum_boost_pax / aggregate_weight;
		statistics[0][FAB_STAT_BOOST_MAIL] = weighted_sum_boost_mail / aggregate_weight;
		statistics[0][FAB_STAT_POWER] = weighted_sum_power / aggregate_weight;
	}
	for (uint32 j = 0; j < input.get_count(); j++) {
		input[j].roll_stats(supplier_consumption(j), aggregate_weight);
	}
	for (uint32 i = 0; i < output.get_count(); i++) {
		output[i].roll_stats(product_factor(i), aggregate_weight);
	}
	lieferziele_active = 0;
	for (int m = MAX_MONTH - 1; m > 0; m--) {
		statistics[m] = statistics[m - 1];
	}
	statistics[0] = {};
	weighted_sum_production = weighted_sum_boost_electric = weighted_sum_boost_pax = 0;
	weighted_sum_boost_mail = weighted_sum_power = aggregate_weight = 0;
	// Fills the new month at once, so it does not show zeros until the next step.
	compute_production_statistics();
	recalc_demands_at_target_cities();
}

// Status

void fabrik_t::rebuild_inactive_cache()
{
	// Recounts from the stocks and buffers what the step otherwise keeps up by single increments.
	// production_step compares these counts with the slot counts, so they must match.
	empty_inputs = inactive_inputs = inactive_outputs = 0;
	for (const ware_production_t &in : input) {
		empty_inputs += in.stock <= 0;
		inactive_inputs += in.get_demand_buffer() >= in.capacity;
	}
	for (const ware_production_t &out : output) {
		inactive_outputs += out.stock >= out.capacity;
	}
}

void fabrik_t::recalc_factory_status()
{
	const planquadrat_t *plan = karte_t::world->access(pos.get_2d());
	const bool station = plan && plan->get_halt_list_count() > 0;
	bool all_full = true, some_full = false, some_low = false;
	sint64 in_sum = 0;
	total_transit = 0;
	for (uint32 j = 0; j < input.get_count(); j++) {
		const ware_production_t &in = input[j];
		total_transit += uint32(in.statistics[0][GOODS_STAT_TRANSIT]);
		in_sum += sint64(supplier_consumption(j)) * in.stock;
		all_full &= in.stock >= in.capacity;
		some_full |= in.stock >= in.capacity;
		some_low |= in.stock < 1024;
	}
	// The shift discards small amounts, so inputs_zero can hold while a little stock remains.
	total_input = uint32(in_sum >> 18);
	const bool inputs_zero = total_input == 0;
	// A scarce input decides the status alone when a station is near. Returning here leaves
	// total_output at its previous value.
	if (some_low && station && !output.empty()) {
		status = 0;
		return;
	}
	bool all_high = !output.empty(), some_high = false, outputs_zero = true;
	sint64 out_sum = 0;
	for (uint32 i = 0; i < output.get_count(); i++) {
		const ware_production_t &out = output[i];
		// The test for stock above 0 keeps an empty output with zero capacity from counting as
		// high.
		const bool high = double(out.stock) >= 0.75 * double(out.capacity) && out.stock > 0;
		all_high &= high;
		some_high |= high;
		outputs_zero &= out.stock <= 0;
		out_sum += sint64(out.stock) * product_factor(i);
	}
	total_output = uint32(out_sum >> 18);
	if (input.empty() && output.empty()) {
		status = 4;
	}
	else if (input.empty()) {
		status = !some_high ? 2 : !station ? 3 : all_high ? 0 : 1;
	}
	else if (output.empty()) {
		status = all_full ? 0 : some_full ? 1 : inputs_zero ? (station ? 0 : 3) : 2;
	}
	else if (all_high && all_full) {
		status = 0;
	}
	else if (all_high || all_full) {
		status = 1;
	}
	else if (inputs_zero && outputs_zero) {
		status = 3;
	}
	else if (!station) {
		status = 2;
	}
	else {
		status = inputs_zero || outputs_zero ? 1 : 2;
	}
}

// Goods in transit

void fabrik_t::update_transit(const ware_t &packet, bool add)
{
	if (packet.get_index() > 2) {
		if (fabrik_t *fab = get_fab(packet.zielpos)) {
			fab->update_transit_intern(packet, add);
		}
	}
}

void fabrik_t::update_transit_intern(const ware_t &packet, bool add)
{
	// Only the first slot of the matching type is booked, and a packet that matches no input
	// changes nothing.
	for (ware_production_t &in : input) {
		if (in.type == packet.get_desc()) {
			in.book_stat(add ? sint64(packet.get_amount()) : -sint64(packet.get_amount()), GOODS_STAT_TRANSIT);
			return;
		}
	}
}

void fabrik_t::apply_transit(const ware_t &packet)
{
	if (packet.get_index() <= 2) {
		return;
	}
	fabrik_t *fab = get_fab(packet.zielpos);
	if (!fab) {
		return;
	}
	for (uint32 j = 0; j < fab->input.get_count(); j++) {
		ware_production_t &in = fab->input[j];
		if (in.type != packet.get_desc()) {
			continue;
		}
		in.book_stat(packet.get_amount(), GOODS_STAT_TRANSIT);
		if (jit() >= 2) {
			// The buffer shrinks by the goods now under way. Comparing before and after lowers
			// inactive_inputs only when the slot leaves the full state: at capacity 1000, a buffer
			// going from 1000 to 700 does, from 900 to 600 does not.
			const bool was_full = in.demand_buffer() >= in.capacity;
			in.demand_buffer() -= goods_to_units(packet.get_amount(), fab->supplier_consumption(j));
			if (was_full && in.demand_buffer() < in.capacity) {
				fab->inactive_inputs--;
			}
		}
		return;
	}
}
