// How a city grows from its service: the step, the growth accounting, resizing and the statistics.
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "descriptor/factory_desc.h"
#include "utils/velrandom.h"
#include "vehicle/velroadtraffic.h"
#include "velcity.h"
#include "veldebug.h"
#include "velfab.h"
#include "velintr.h"
#include "velworld.h"

namespace {

// Measured in the same units as delta_t. The loop in step() runs while more than this is saved up,
// so a remainder of exactly 21000 waits for the next call.
constexpr uint32 GROWTH_STEP = 21000;

} // namespace

void stadt_t::step(uint32 delta_t)
{
	const karte_t *world = karte_t::world;
	const settings_t &sets = world->get_settings();
	if (factories_pax.ratio_stale) {
		factories_pax.recalc_generation_ratio(sets.factory_worker_percentage, history_month, COL_PAX_GENERATED);
	}
	if (factories_mail.ratio_stale) {
		factories_mail.recalc_generation_ratio(sets.factory_worker_percentage, history_month, COL_MAIL_GENERATED);
	}
	generation_time += delta_t;
	growth_time += delta_t;
	// The added 1 keeps the divisor above zero for a city without buildings. With a passenger
	// factor of 16 and 100 buildings, d is 1601 and the interval 1309, so a larger city generates
	// more often.
	const uint32 d = uint32(sets.passenger_factor) * buildings.get_count() + 1;
	// The interval must stay at 1 or more: with 0 the generation loop below would subtract nothing
	// and not end.
	generation_interval = d <= 2097152 ? 2097152 / d : 1;
	while (growth_time > GROWTH_STEP) {
		calc_growth();
		step_grow_city(false);
		growth_time -= GROWTH_STEP;
	}
	while (generation_time > generation_interval) {
		step_passagiere();
		generation_index++;
		generation_time -= generation_interval;
	}
	// Taken after the growth loop, so that the current rows hold the new population. Growth is the
	// difference to row 1, the period before.
	const sint32 c = get_einwohner();
	for (auto *table : {&history_month, &history_year}) {
		(*table)[0][COL_CITIZENS] = c;
		(*table)[0][COL_GROWTH] = c - (*table)[1][COL_CITIZENS];
		(*table)[0][COL_BUILDINGS] = buildings.get_count();
	}
}

void stadt_t::calc_growth()
{
	// End consumers among the linked factories count their inputs as the goods the city needs.
	for (const factory_entry_t &entry : factories_pax.entries) {
		const fabrik_t *fab = entry.factory;
		if (!fab || !fab->get_lieferziele().empty() || fab->get_suppliers().empty() || !fab->get_desc()) {
			continue;
		}
		const factory_desc_t *desc = fab->get_desc();
		for (uint16 i = 0; i < desc->supplier_count; i++) {
			// Each input counts as one per growth pass, whatever its amount, and counts as
			// received too when some of it is in stock.
			book(COL_GOODS_NEEDED, 1);
			const factory_supplier_desc_t *input = desc->get_supplier(i);
			if (input && fab->input_vorrat_an(input->get_goods()) > 0) {
				book(COL_GOODS_RECEIVED, 1);
			}
		}
	}
	// The goods are booked even for a city that may not grow. Clearing the accumulator keeps saved
	// growth from breaking out at once when growth is enabled again.
	if (!growth_enabled) {
		growth_accumulator = 0;
		return;
	}
	const sint32 g = city_growth_base(6, 16);
	const settings_t &sets = karte_t::world->get_settings();
	// The factor is a divisor, so a larger setting means slower growth, and zero or less means
	// none.
	const sint32 f = population <= 999 ? sets.growthfactor_villages
	    : population <= 9999           ? sets.growthfactor_cities
	                                   : sets.growthfactor_capitals;
	// The accumulator keeps whole citizens above bit 32 and the fraction below. A quotient of 16
	// is thus one citizen: g = 5600 and f = 400 give 14, or 14/16 of a citizen. The division drops
	// its rest, so g below f adds nothing.
	sint64 inc = f > 0 ? sint64(g / f) << 28 : 0;
	const uint32 s = karte_t::world->get_ticks_per_world_month_shift();
	// Each month shift above 18 halves the gain per pass, because a longer month has more passes.
	inc = s < 18 ? inc << (18 - s) : inc >> (s - 18);
	growth_accumulator += inc;
}

void stadt_t::city_growth_get_factors(city_growth_factor_t (&factors)[3], uint32 month) const
{
	const auto &row = history_month[month];
	factors[0] = {row[COL_PAX_GENERATED], row[COL_PAX_TRANSPORTED] + row[COL_PAX_WALKED]};
	factors[1] = {row[COL_MAIL_GENERATED], row[COL_MAIL_TRANSPORTED] + row[COL_MAIL_WALKED]};
	factors[2] = {row[COL_GOODS_NEEDED], row[COL_GOODS_RECEIVED]};
}

// Gives the weighted mean of supply over demand since the last call, times the sum of all weights,
// with rprec fraction bits. With weights 40, 20 and 20 and only passengers new, 50 served of 100,
// the mean is 32768 at 16 bits and the result 2560, which is 80 * 0.5 * 64.
sint32 stadt_t::city_growth_base(uint32 rprec, uint32 cprec)
{
	const settings_t &sets = karte_t::world->get_settings();
	const sint32 weight[3] = {sets.passenger_multiplier, sets.mail_multiplier, sets.goods_multiplier};
	city_growth_factor_t now[3];
	city_growth_get_factors(now, 0);
	sint32 sum = 0, weights = 0;
	for (int k = 0; k < 3; k++) {
		const sint64 dd = now[k].demand - growth_factors[k].demand;
		const sint64 ds = now[k].supply - growth_factors[k].supply;
		// The baseline moves on with every call, so an extra call would swallow traffic that the
		// next growth pass should count.
		growth_factors[k] = now[k];
		if (dd != 0) {
			sum += weight[k] * sint32((ds << cprec) / dd);
			weights += weight[k];
		}
	}
	// Nothing new was demanded since the last call, so the totals of the previous month stand in.
	if (weights == 0) {
		city_growth_factor_t last[3];
		city_growth_get_factors(last, 1);
		for (int k = 0; k < 3; k++) {
			if (last[k].demand != 0) {
				sum += weight[k] * sint32((last[k].supply << cprec) / last[k].demand);
				weights += weight[k];
			}
		}
	}
	if (weights == 0) {
		return 0;
	}
	// Dividing by the weights that took part keeps a kind without demand from lowering the mean.
	return (sum / weights) * (weight[0] + weight[1] + weight[2]) >> (cprec - rprec);
}

// Carries the baseline over the month's end. With a baseline of 90 and a final count of 100 it
// becomes -10; when the new month has counted 5, the difference is 15, the 10 not yet used plus
// the 5 new.
void stadt_t::city_growth_monthly(uint32 month)
{
	city_growth_factor_t row[3];
	city_growth_get_factors(row, month);
	for (int k = 0; k < 3; k++) {
		growth_factors[k].demand -= row[k].demand;
		growth_factors[k].supply -= row[k].supply;
	}
}

void stadt_t::step_grow_city(bool new_town)
{
	if (growth_accumulator < (sint64(1) << 32)) {
		return;
	}
	const sint64 n = growth_accumulator >> 32;
	// The fraction of a citizen stays for later passes.
	growth_accumulator &= 0xFFFFFFFF;
	const int max_builds = new_town ? 1000 : 30;
	for (sint64 i = 0; i < n; i++) {
		population++;
		// A city builds when twice its population exceeds jobs plus homes by more than 100: at 100
		// citizens, 40 jobs and 50 homes, 200 > 190 holds. The cap on calls ends the loop when
		// building adds no room.
		if (2 * population > jobs + homes + 100) {
			int calls = 0;
			do {
				build();
				calls++;
			} while (calls < max_builds && 2 * population > jobs + homes + 100);
		}
		check_bau_spezial(new_town);
		check_bau_townhall(new_town);
		check_bau_factory(new_town);
		interrupt_check("stadt_t::step_grow_city");
	}
}

void stadt_t::change_size(sint64 delta, bool new_town)
{
	dbg->message("stadt_t::change_size()", "%i + %i", population, sint32(delta));
	if (delta > 0) {
		growth_accumulator += delta << 32;
		step_grow_city(new_town);
	}
	else if (delta < 0) {
		// The population does not fall below 1. No house is removed here, and the call below uses
		// up just the growth already saved.
		population = population > -delta ? sint32(population + delta) : 1;
		step_grow_city(new_town);
	}
	dbg->message("stadt_t::change_size()", "%i+%i", population, sint32(delta));
}

void stadt_t::roll_history()
{
	const auto roll = [this](history_t &table) {
		// Runs from the oldest row down, so that each row is copied before it is overwritten.
		for (size_t i = table.size() - 1; i > 0; i--) {
			table[i] = table[i - 1];
		}
		table[0].fill(0);
		table[0][COL_CITIZENS] = get_einwohner();
		table[0][COL_BUILDINGS] = buildings.get_count();
	};
	roll(history_month);
	if (karte_t::world->get_last_month() == 0) {
		roll(history_year);
	}
}

void stadt_t::new_month(bool recalc_attractions)
{
	std::swap(dest_map_previous, dest_map_current);
	dest_map_current = sparse_tpl<uint16>(256, 256);
	dest_map_changes = 0;
	// Must come before roll_history(), which clears the row that this reads.
	city_growth_monthly(0);
	roll_history();
	const settings_t &sets = karte_t::world->get_settings();
	factories_pax.new_month();
	// The history has been rolled by now, so row 1 holds the month just ended.
	factories_pax.recalc_generation_ratio(sets.factory_worker_percentage, history_month, COL_PAX_GENERATED);
	factories_mail.new_month();
	factories_mail.recalc_generation_ratio(sets.factory_worker_percentage, history_month, COL_MAIL_GENERATED);
	recalc_target_cities();
	const koord centre = get_center();
	if (recalc_attractions || centre != attraction_center) {
		attraction_center = centre;
		recalc_target_attractions();
	}
	if (!private_car_t::list_empty() && sets.citycar_level > 0) {
		send_private_cars(sets.citycar_level);
	}
}

void stadt_t::send_private_cars(sint32 level)
{
	// The share of trips that the players' services failed to carry, taken from the worst served kind.
	struct share_t {
		sint64 num, den;
	};
	const auto &last = history_month[1];
	const share_t pax{last[COL_PAX_TRANSPORTED], last[COL_PAX_GENERATED] + 1};
	const share_t mail{last[COL_MAIL_TRANSPORTED], last[COL_MAIL_GENERATED] + 1};
	const share_t goods{last[COL_GOODS_RECEIVED], last[COL_GOODS_NEEDED] + 1};
	// Compares fractions by cross-multiplying. This needs positive denominators, which the added 1
	// above provides.
	const auto less_equal = [](const share_t &a, const share_t &b) { return a.num * b.den <= b.num * a.den; };
	const share_t taken = less_equal(pax, mail) ? mail : !less_equal(goods, pax) ? goods : pax;
	const sint64 v = last[COL_CITIZENS] * (taken.den - taken.num) / taken.den;
	uint16 n = uint16(velrand(log10(uint32(v)) * uint32(level)) >> 4);
	// The planned number is booked first, and the cars that found no place are taken off at the
	// end: 5 planned and 2 left over leave 3.
	history_month[0][COL_CITYCARS] = n;
	history_year[0][COL_CITYCARS] += n;
	const koord p = get_zufallspunkt();
	karte_t *world = karte_t::world;
	for (sint16 y = sint16(p.y - 3); y < p.y + 3 && n > 0; y++) {
		for (sint16 x = sint16(p.x - 3); x < p.x + 3 && n > 0; x++) {
			if (!world->is_within_limits(x, y)) {
				continue;
			}
			grund_t *gr = world->lookup_kartenboden(koord(x, y));
			const weg_t *road = gr->hat_wege() ? static_cast<const weg_t *>(gr->obj_bei(0)) : nullptr;
			if (!road || road->get_waytype() != road_wt || !ribi_t::is_twoway(gr->get_weg_ribi_unmasked(road_wt)) ||
			    gr->suche_obj(obj_t::private_car)) {
				continue;
			}
			auto *car = new private_car_t(gr, koord::invalid);
			if (!gr->obj_add(car)) {
				// The ground did not take the car, so it is still owned here and must be deleted.
				// As n is unchanged, a later tile can get a car instead.
				car->set_flag(obj_t::not_on_map);
				car->set_time_to_life(0);
				delete car;
				continue;
			}
			world->sync_add(car);
			n--;
		}
	}
	history_month[0][COL_CITYCARS] -= n;
	history_year[0][COL_CITYCARS] -= n;
}
