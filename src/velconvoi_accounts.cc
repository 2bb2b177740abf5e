// The convoy's accounts: running costs, tolls, revenue, monthly statistics and speeds.
#include <cstdio>

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/schedule.h"
#include "dataobj/translator.h"
#include "descriptor/vehicle_desc.h"
#include "descriptor/way_desc.h"
#include "obj/wayobj.h"
#include "player/velplayer.h"
#include "utils/cbuffer_t.h"
#include "velconvoi.h"
#include "velconvoi_internal.h"
#include "veldebug.h"
#include "velline.h"
#include "velworld.h"

using namespace convoi_detail;

// Adds the amount to the current month, row 0 of the history, and passes it on to the line, whose
// statistics number their kinds differently, hence the conversion. Costs come in as negative
// amounts. Nothing is summed up here: a caller that changes the profit has to book CONVOI_PROFIT
// as well as the specific kind.
void convoi_t::book(sint64 amount, int cost_type)
{
	assert(cost_type < MAX_CONVOI_COST);
	cold->financial_history[0][cost_type] += amount;
	if (line.is_bound()) {
		line->book(amount, velline_t::convoi_to_line_catgory(cost_type));
	}
}

// Each call charges one step of running costs and counts one unit of distance. Distance and
// sum_speed_limit must grow together here, because their quotient is later the average speed of
// the leg.
void convoi_t::add_running_cost(const weg_t *way)
{
	cold->jahresgewinn += sum_running_costs;
	// The schedule decides the waytype for the player's books; the front vehicle serves only while
	// there is no schedule.
	const waytype_t wt = schedule ? schedule->get_waytype() : (front() ? front()->get_waytype() : ignore_wt);
	karte_t *world = karte_t::world;
	// A toll is due only on a way that belongs to another player; ways without an owner and the
	// convoy's own ways are free.
	if (way && world && way->get_owner() && way->get_owner() != owner) {
		const settings_t &s = world->get_settings();
		// Running costs are negative, so dividing by -100 makes the toll positive: 10 percent of
		// -200 gives 20. The way cost shares below are then added to it.
		sint64 toll = sint64(s.toll_runningcost_percentage) * sum_running_costs / -100;
		if (s.toll_waycost_percentage != 0) {
			if (way->is_electrified() && is_electric) {
				if (const grund_t *gr = ground_at(way->get_pos())) {
					if (const wayobj_t *line = gr->get_wayobj(way->get_waytype())) {
						if (line->get_desc()) {
							toll += sint64(s.toll_waycost_percentage) * line->get_desc()->maintenance / 100;
						}
					}
				}
			}
			if (way->get_desc()) {
				toll += sint64(s.toll_waycost_percentage) * way->get_desc()->maintenance / 100;
			}
		}
		// The way's owner receives the positive toll, while the convoy's side books the same sum
		// negated. A convoy without a player still pays and keeps its own statistics.
		way->get_owner()->book_toll_received(toll, wt);
		if (owner) {
			owner->book_toll_paid(-toll, wt);
		}
		book(-toll, CONVOI_WAYTOLL);
		book(-toll, CONVOI_PROFIT);
	}
	if (owner) {
		owner->book_running_costs(sum_running_costs, wt);
	}
	book(sum_running_costs, CONVOI_OPERATIONS);
	book(sum_running_costs, CONVOI_PROFIT);
	total_distance_traveled++;
	cold->distance_since_last_stop++;
	cold->sum_speed_limit += uint32(speed_to_kmh(std::min(speed_limit, min_top_speed)));
	book(1, CONVOI_DISTANCE);
}

// Closes the leg since the last stop: its average speed enters the month's mean and the counters
// restart. A second call without movement in between changes nothing, as the distance is then
// zero; that test also guards the division.
void convoi_t::fold_average_speed()
{
	if (cold->distance_since_last_stop == 0) {
		return;
	}
	const bool air = front() && front()->get_waytype() == air_wt;
	const sint64 v = air
	    ? cold->speedbonus_kmh
	    : std::min<sint64>(cold->sum_speed_limit / cold->distance_since_last_stop, cold->speedbonus_kmh);
	// Running mean over the month's legs: a mean of 80 after 3 legs and a new leg at 100 give (80
	// * 3 + 100) / 4 = 85.
	const sint64 n = cold->maxspeed_average_count;
	cold->financial_history[0][CONVOI_MAXSPEED] = (cold->financial_history[0][CONVOI_MAXSPEED] * n + v) / (n + 1);
	cold->maxspeed_average_count++;
	cold->distance_since_last_stop = 0;
	cold->sum_speed_limit = 0;
}

void convoi_t::calc_gewinn()
{
	sint64 sum = 0;
	for (uint8 i = 0; i < anz_vehikel; i++) {
		vehicle_t *v = vehicles[i];
		const sint64 leg = v->calc_revenue(v->get_last_stop_pos(), v->get_pos());
		if (owner && leg != 0) {
			// The player's books know three goods classes here: indices 0 and 1 keep their own,
			// everything higher shares 2, and so does a vehicle that is empty.
			const uint8 goods_index = v->get_cargo().empty() ? 2 : v->get_cargo().front().get_index();
			owner->book_revenue(leg, front()->get_pos().get_2d(), schedule ? schedule->get_waytype() : road_wt,
			    std::min<int>(goods_index, 2));
		}
		sum += leg;
		// Moving the start of the next leg here keeps the same distance from being paid twice.
		v->set_last_stop_pos(v->get_pos());
	}
	fold_average_speed();
	cold->distance_since_last_stop = 0;
	cold->sum_speed_limit = 0;
	if (sum != 0) {
		cold->jahresgewinn += sum;
		book(sum, CONVOI_PROFIT);
		book(sum, CONVOI_REVENUE);
	}
}

void convoi_t::new_month()
{
	// Leaving here also protects the code below, which uses front() without a test.
	if (anz_vehikel == 0) {
		dbg->message("convoi_t::new_month()", "no vehicles => self destruct!");
		self_destruct();
		return;
	}
	// No leg was closed this month: take the speed of the one under way, or 0 if the convoy has
	// not moved since its last stop.
	if (cold->maxspeed_average_count == 0) {
		cold->financial_history[0][CONVOI_MAXSPEED] = cold->distance_since_last_stop == 0 ? 0 : get_speedbonus_kmh();
	}
	cold->maxspeed_average_count = 0;
	// Runs from the oldest month down, so that each row is copied before it is overwritten; the
	// former month 11 drops out.
	for (int month = 11; month > 0; month--) {
		for (int kind = 0; kind < MAX_CONVOI_COST; kind++) {
			cold->financial_history[month][kind] = cold->financial_history[month - 1][kind];
		}
	}
	for (int kind = 0; kind < MAX_CONVOI_COST; kind++) {
		cold->financial_history[0][kind] = 0;
	}
	// A state that lasts moves up one stage a month, so the player hears of a blocked convoy only
	// after it has waited for some time.
	switch (state) {
	case NO_ROUTE:
		report_vehicle_problem(*this, front()->get_pos());
		break;
	case WAITING_FOR_CLEARANCE_ONE_MONTH: {
		state = WAITING_FOR_CLEARANCE_TWO_MONTHS;
		// An empty convoy queued behind one of its line that waits for its load is not stuck.
		bool stop_busy = false;
		if (line.is_bound() && loading_level == 0) {
			for (const convoihandle_t &other : line->get_convoys()) {
				stop_busy |= other.is_bound() && other != self && other->state == LOADING &&
				    other->loading_level < other->loading_limit;
			}
		}
		if (!stop_busy) {
			report_vehicle_problem(*this, koord3d::invalid);
		}
		break;
	}
	case WAITING_FOR_CLEARANCE: {
		state = WAITING_FOR_CLEARANCE_ONE_MONTH;
		// Stays -1 unless the check supplies a speed, so akt_speed is otherwise left alone.
		sint32 restart_speed = -1;
		if (front()->can_enter_tile(restart_speed, 0)) {
			state = DRIVING;
		}
		if (restart_speed >= 0) {
			akt_speed = restart_speed;
		}
		break;
	}
	case CAN_START:
		state = CAN_START_ONE_MONTH;
		break;
	case CAN_START_ONE_MONTH:
	case CAN_START_TWO_MONTHS:
		report_vehicle_problem(*this, koord3d::invalid);
		state = CAN_START_TWO_MONTHS;
		break;
	default:
		break;
	}
	const uint16 month = timeline_month(karte_t::world);
	// Once set, the flag stays set here and the vehicles are not searched again.
	if (!has_obsolete && month != 0) {
		for (uint8 i = 0; i < anz_vehikel; i++) {
			has_obsolete |= vehicles[i]->get_desc() && vehicles[i]->get_desc()->is_retired(month);
		}
	}
}

void convoi_t::calc_speedbonus_kmh()
{
	cold->speedbonus_kmh = speed_to_kmh(min_top_speed);
	if (anz_vehikel == 0 || front()->get_waytype() == air_wt) {
		return;
	}
	// Two weights are compared: full assumes a complete load, current is what the vehicles weigh
	// now.
	uint64 full = 0, current = 0;
	for (uint8 i = 0; i < anz_vehikel; i++) {
		const vehicle_t *v = vehicles[i];
		const vehicle_desc_t *d = v->get_desc();
		if (!d) {
			continue;
		}
		full += d->get_weight();
		if (const goods_desc_t *g = d->get_freight_type()) {
			// Goods of category 0 count at full capacity, so 30 units of weight 80 add 2400 even
			// to an empty vehicle; other categories count only the cargo on board.
			full += g->catg != 0 ? v->get_cargo_weight() : uint64(d->get_capacity()) * g->get_weight_per_unit();
		}
		current += v->get_total_weight();
	}
	if (current >= 1) {
		cold->speedbonus_kmh = speed_to_kmh(calc_max_speed(uint64(sum_gear_and_power), full, min_top_speed));
		if (front()->get_overtaker()) {
			max_power_speed = calc_max_speed(uint64(sum_gear_and_power), current, min_top_speed);
		}
	}
}

// Applies the rule of fold_average_speed() to the unfinished leg: 300 summed over 4 tiles gives
// 75, which stands if the stored bonus speed is 90. Aircraft and convoys just at a stop get the
// stored value.
sint32 convoi_t::get_speedbonus_kmh() const
{
	if (cold->distance_since_last_stop > 0 && front() && front()->get_waytype() != air_wt) {
		return std::min<sint32>(sint32(cold->sum_speed_limit / cold->distance_since_last_stop), cold->speedbonus_kmh);
	}
	return cold->speedbonus_kmh;
}

// Unlike the bonus speed, this average is not capped and makes no exception for aircraft.
sint32 convoi_t::get_average_kmh() const
{
	return cold->distance_since_last_stop ? sint32(cold->sum_speed_limit / cold->distance_since_last_stop)
	                                      : cold->speedbonus_kmh;
}

sint64 convoi_t::calc_restwert() const
{
	sint64 sum = 0;
	for (uint8 i = 0; i < anz_vehikel; i++) {
		sum += vehicles[i]->calc_sale_value();
	}
	return sum;
}

// Price when new, whereas calc_restwert() asks each vehicle for its present value. A vehicle
// without a descriptor counts as 0.
sint64 convoi_t::get_purchase_cost() const
{
	sint64 sum = 0;
	for (uint8 i = 0; i < anz_vehikel; i++) {
		sum += vehicles[i]->get_desc() ? vehicles[i]->get_desc()->get_price() : 0;
	}
	return sum;
}

uint32 convoi_t::get_running_cost() const
{
	uint32 sum = 0;
	for (uint8 i = 0; i < anz_vehikel; i++) {
		sum += vehicles[i]->get_desc() ? vehicles[i]->get_desc()->get_running_cost() : 0;
	}
	return sum;
}

uint32 convoi_t::get_fix_cost() const
{
	uint32 sum = 0;
	for (uint8 i = 0; i < anz_vehikel; i++) {
		sum += vehicles[i]->get_desc() ? vehicles[i]->get_desc()->fixed_cost : 0;
	}
	return sum;
}

// Month must be 0 to 11. Money is kept in hundredths and shown in whole units, so 149 becomes 1
// and 150 becomes 2; counts and speeds pass unchanged.
sint64 convoi_t::get_stat_converted(int month, int cost_type) const
{
	const sint64 value = cold->financial_history[month][cost_type];
	switch (cost_type) {
	case CONVOI_REVENUE:
	case CONVOI_OPERATIONS:
	case CONVOI_PROFIT:
	case CONVOI_WAYTOLL:
		return (value + 50) / 100;
	default:
		return value;
	}
}

void convoi_t::info(cbuffer_t &buf) const
{
	if (anz_vehikel == 0) {
		return;
	}
	const vehicle_desc_t *d = front()->get_desc();
	buf.printf("\n %d/%dkm/h (%1.2f$/km)\n", speed_to_kmh(min_top_speed), d ? d->get_topspeed() : 0,
	    get_running_cost() / 100.0);
	buf.printf(" %s: %ikW\n", translator::translate("Leistung"), sum_power);
	// The empty weight comes first; the difference to the total, in brackets, is the load.
	buf.printf(" %s: %i (%i) t\n", translator::translate("Gewicht"), sint32(sum_weight),
	    sint32(sum_total_weight - sum_weight));
	buf.printf(" %s: ", translator::translate("Gewinn"));
	buf.append_money(double(cold->jahresgewinn) / 100.0);
	buf.append("\n");
}
