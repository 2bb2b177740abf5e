/*
 * Keeps a player's books: bookings land in row 0 of the current month and year, and calc_row0
 * derives sums, profits and margins from them. Costs are entered as negative amounts, so results
 * come from adding. At a month end new_month completes row 0, shifts the histories back by one row
 * and books maintenance into the fresh one. The TT_ALL entry of row 0 is rebuilt from the other
 * types at each calculation, so a value written to it alone does not last.
 */
#include "player/finance.h"

#include <algorithm>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "veldebug.h"
#include "velworld.h"

finance_t::finance_t(player_t *owner, karte_t *world) : player(owner), world(world)
{
	// A player made outside a world (tools, tests) starts with the default settings.
	const settings_t &sets = world ? world->get_settings() : env_t::default_settings;
	starting_money = sets.get_starting_money(world ? sint16(world->get_last_year()) : sets.starting_year);
	account_balance = starting_money;
	for (int row = 0; row < MAX_PLAYER_HISTORY_YEARS; row++) {
		com_year[row][ATC_CASH] = com_year[row][ATC_NETWEALTH] = starting_money;
		com_month[row][ATC_CASH] = com_month[row][ATC_NETWEALTH] = starting_money;
	}
}

transport_type finance_t::translate_waytype_to_tt(waytype_t wt)
{
	switch (wt) {
		case road_wt: return TT_ROAD;
		case track_wt: return TT_RAILWAY;
		case water_wt: return TT_SHIP;
		case monorail_wt: return TT_MONORAIL;
		case maglev_wt: return TT_MAGLEV;
		case tram_wt: return TT_TRAM;
		case narrowgauge_wt: return TT_NARROWGAUGE;
		case air_wt: return TT_AIR;
		case powerline_wt: return TT_POWERLINE;
		// The result is never TT_ALL, so callers can add to the type and then to the total without
		// counting twice.
		default: return TT_OTHER;
	}
}

namespace {

constexpr const char *RDWR = "finance_t::rdwr()";

/// The profit in hundredths of a percent of the revenue, 0 without revenue. A tiny revenue can give a margin
/// beyond 64 bits, which is cut to their range.
sint64 margin_of(sint64 profit, sint64 revenue)
{
	if (revenue == 0) {
		return 0;
	}
	// A profit of 250 on a revenue of 1000 gives 2500, which is 25.00 percent. The product is
	// formed in 128 bits because 64 bits overflow once the profit passes about 9.2e14.
	const __int128 margin = __int128(profit) * 10000 / revenue;
	return sint64(std::clamp<__int128>(margin, INT64_MIN, INT64_MAX));
}

/// Refuses the record as damaged when one of the values is no possible amount; true when all are.
template <class rows_t>
bool check_amounts(loadsave_t *file, const rows_t &rows, const char *what)
{
	for (size_t row = 0; row < rows.size(); row++) {
		for (size_t column = 0; column < rows[row].size(); column++) {
			if (!loadsave_t::is_possible_amount(rows[row][column])) {
				file->report_corrupt(RDWR, "impossible amount %lld in row %zu, column %zu of the %s",
				    static_cast<long long>(rows[row][column]), row, column, what);
				return false;
			}
		}
	}
	return true;
}

} // namespace

void finance_t::calc_row0(com_history_t &com, veh_history_t &veh, sint64 balance)
{
	const auto margin = [](const std::array<sint64, ATV_MAX> &v) {
		return margin_of(v[ATV_OPERATING_PROFIT], v[ATV_REVENUE]);
	};
	// Order matters, as later lines use the sums above them. Revenues of 500 and 100 with 50 toll
	// received give 600 for transport and 650 in all; costs of -200 and -100 give an expenditure
	// of -300, an operating profit of 350 and a margin of 5384.
	for (int tt = 1; tt < TT_MAX; tt++) {
		auto &v = veh[tt][0];
		v[ATV_REVENUE_TRANSPORT] = v[ATV_REVENUE_PASSENGER] + v[ATV_REVENUE_MAIL] + v[ATV_REVENUE_GOOD];
		v[ATV_REVENUE] = v[ATV_REVENUE_TRANSPORT] + v[ATV_TOLL_RECEIVED];
		v[ATV_EXPENDITURE] =
		    v[ATV_RUNNING_COST] + v[ATV_VEHICLE_MAINTENANCE] + v[ATV_INFRASTRUCTURE_MAINTENANCE] + v[ATV_TOLL_PAID];
		v[ATV_OPERATING_PROFIT] = v[ATV_REVENUE] + v[ATV_EXPENDITURE];
		v[ATV_PROFIT] = v[ATV_OPERATING_PROFIT] + v[ATV_NEW_VEHICLE] + v[ATV_CONSTRUCTION_COST];
		v[ATV_WAY_TOLL] = v[ATV_TOLL_RECEIVED] + v[ATV_TOLL_PAID];
		v[ATV_PROFIT_MARGIN] = margin(v);
		v[ATV_TRANSPORTED] = v[ATV_TRANSPORTED_PASSENGER] + v[ATV_TRANSPORTED_MAIL] + v[ATV_TRANSPORTED_GOOD];
		v[ATV_DELIVERED] = v[ATV_DELIVERED_PASSENGER] + v[ATV_DELIVERED_MAIL] + v[ATV_DELIVERED_GOOD];
	}
	auto &all = veh[TT_ALL][0];
	all.fill(0);
	// Power line income enters the total at ATV_REVENUE, skipping the columns before it, so the
	// total revenue can exceed transport plus toll received.
	for (int tt = 1; tt < TT_MAX; tt++) {
		// Power lines are neither transport revenue nor toll.
		for (int atv = tt == TT_POWERLINE ? ATV_REVENUE : 0; atv < ATV_MAX; atv++) {
			all[atv] += veh[tt][0][atv];
		}
	}
	// The loop has added up the margins, which gives no usable figure, so the total gets its own:
	// 50 of 100 and 90 of 900 make 140 of 1000, which is 1400 and not 5000 + 1000.
	all[ATV_PROFIT_MARGIN] = margin(all);
	com[0][ATC_CASH] = balance;
	com[0][ATC_NETWEALTH] = balance + all[ATV_NON_FINANCIAL_ASSETS];
}

void finance_t::calc_finance_history()
{
	calc_row0(com_month, veh_month, account_balance);
	calc_row0(com_year, veh_year, account_balance);
}

void finance_t::roll(com_history_t &com, veh_history_t &veh)
{
	// Runs from the oldest row down, or row 0 would be copied into all the others.
	for (int row = MAX_PLAYER_HISTORY_YEARS - 1; row > 0; row--) {
		com[row] = com[row - 1];
		for (auto &type : veh) {
			type[row] = type[row - 1];
		}
	}
	// Of the company values only cash and net wealth are cleared. The convoy count and the
	// scenario completion are states, not sums of a period, and carry over into the new row.
	com[0][ATC_CASH] = com[0][ATC_NETWEALTH] = 0;
	for (auto &type : veh) {
		type[0].fill(0);
	}
}

void finance_t::roll_history_month()
{
	roll(com_month, veh_month);
}

void finance_t::roll_history_year()
{
	roll(com_year, veh_year);
}

void finance_t::new_month()
{
	// Row 0 has to be completed before it moves to row 1, where calc_row0 no longer reaches it.
	calc_finance_history();
	roll_history_month();
	if (world && world->get_last_month() == 0) {
		roll_history_year();
	}
	// Booked after the roll, so the cost belongs to the new month. The balance stays as it is
	// here; player_t::new_month takes the money with charge_row0.
	for (int tt = 0; tt < TT_MAX; tt++) {
		const sint64 cost = get_maintenance_with_bits(transport_type(tt));
		veh_month[tt][0][ATV_INFRASTRUCTURE_MAINTENANCE] -= cost;
		veh_year[tt][0][ATV_INFRASTRUCTURE_MAINTENANCE] -= cost;
	}
}

sint64 finance_t::get_maintenance_with_bits(transport_type tt) const
{
	if (tt >= TT_MAX) {
		dbg->fatal("player/finance.cc", "tt<TT_MAX");
	}
	// A shift of 18 leaves the stored value as it is: 100 becomes 400 at a shift of 20 and 25 at
	// 16.
	const int shift = world ? int(world->ticks_per_world_month_shift_value()) : 18;
	// Multiplying keeps the scaling free of a shift of a negative value.
	return shift >= 18 ? maintenance[tt] * (sint64(1) << (shift - 18)) : maintenance[tt] >> (18 - shift);
}

sint64 finance_t::add_maintenance(sint64 change, transport_type tt)
{
	maintenance[tt] += change;
	// TT_ALL holds the sum of the types, so a change aimed at it directly must not be added a
	// second time.
	if (tt != TT_ALL) {
		maintenance[TT_ALL] += change;
	}
	return maintenance[tt];
}

bool finance_t::is_bancrupted() const
{
	// Debt alone is not enough: a single convoy, or maintenance stored or booked this year, keeps
	// the company from counting as bankrupt.
	return get_netwealth() <= 0 && veh_year[TT_ALL][0][ATV_INFRASTRUCTURE_MAINTENANCE] == 0 &&
	       maintenance[TT_ALL] == 0 && com_year[0][ATC_ALL_CONVOIS] == 0;
}

void finance_t::set_assets(const sint64 (&assets)[TT_MAX])
{
	for (int tt = 0; tt < TT_MAX; tt++) {
		veh_month[tt][0][ATV_NON_FINANCIAL_ASSETS] = assets[tt];
		veh_year[tt][0][ATV_NON_FINANCIAL_ASSETS] = assets[tt];
	}
	com_month[0][ATC_NETWEALTH] = com_year[0][ATC_NETWEALTH] = assets[TT_ALL] + account_balance;
}

void finance_t::update_assets(sint64 delta, waytype_t wt)
{
	const transport_type tt = translate_waytype_to_tt(wt);
	for (veh_history_t *veh : {&veh_month, &veh_year}) {
		(*veh)[tt][0][ATV_NON_FINANCIAL_ASSETS] += delta;
		(*veh)[TT_ALL][0][ATV_NON_FINANCIAL_ASSETS] += delta;
	}
	add_netwealth_row0(delta);
}

void finance_t::charge_row0(sint64 amount)
{
	account_balance -= amount;
	set_cash_row0(account_balance);
	add_netwealth_row0(-amount);
}

void finance_t::rdwr(loadsave_t *file)
{
	if (file->get_version_number() <= 112004) {
		rdwr_compatibility(file);
		return;
	}
	if (file->is_saving()) {
		calc_finance_history();
	}
	file->rdwr(account_balance, account_overdrawn, starting_money);
	// The sizes travel with the record. On loading they are replaced by the file's own, and the
	// loops below run to those: with 30 rows in the file, rows 25 to 29 are read only to keep the
	// stream in step, while slots the file lacks keep their values.
	sint8 years = MAX_PLAYER_HISTORY_YEARS, months = MAX_PLAYER_HISTORY_MONTHS, types = TT_MAX, com_cats = ATC_MAX,
	      veh_cats = ATV_MAX;
	file->rdwr(years, months, types, com_cats, veh_cats);
	// Values beyond our sizes are read and dropped.
	const auto value = [file](sint64 *slot) {
		sint64 dropped = 0;
		file->rdwr(slot ? *slot : dropped);
	};
	const auto com = [&](com_history_t &history, sint8 rows) {
		for (int row = 0; row < rows; row++) {
			for (int cat = 0; cat < com_cats; cat++) {
				value(row < MAX_PLAYER_HISTORY_YEARS && cat < ATC_MAX ? &history[row][cat] : nullptr);
			}
		}
	};
	const auto veh = [&](veh_history_t &history, sint8 rows) {
		for (int tt = 0; tt < types; tt++) {
			for (int row = 0; row < rows; row++) {
				for (int cat = 0; cat < veh_cats; cat++) {
					value(tt < TT_MAX && row < MAX_PLAYER_HISTORY_YEARS && cat < ATV_MAX ? &history[tt][row][cat]
					                                                                       : nullptr);
				}
			}
		}
	};
	com(com_year, years);
	com(com_month, months);
	veh(veh_year, years);
	veh(veh_month, months);
	if (file->is_loading() && check_loaded_money(file) && check_amounts(file, com_year, "company years") &&
	    check_amounts(file, com_month, "company months")) {
		for (int tt = 0; tt < TT_MAX; tt++) {
			if (!check_amounts(file, veh_year[tt], "vehicle years") ||
			    !check_amounts(file, veh_month[tt], "vehicle months")) {
				break;
			}
		}
	}
}

bool finance_t::check_loaded_money(loadsave_t *file)
{
	if (!loadsave_t::is_possible_amount(account_balance) || !loadsave_t::is_possible_amount(starting_money)) {
		file->report_corrupt(RDWR, "impossible balance %lld or starting money %lld",
		    static_cast<long long>(account_balance), static_cast<long long>(starting_money));
		return false;
	}
	// A count of month ends, which the next one must still be able to raise.
	if (account_overdrawn < 0 || account_overdrawn == INT32_MAX) {
		file->report_corrupt(RDWR, "overdrawn for an impossible %i months", account_overdrawn);
		return false;
	}
	return true;
}

void finance_t::export_table(const com_history_t &com, const veh_history_t &veh, old_table_t &table)
{
	for (int row = 0; row < OLD_MAX_PLAYER_HISTORY; row++) {
		const auto &v = veh[TT_ALL][row];
		auto &t = table[row];
		t[0] = v[ATV_CONSTRUCTION_COST];
		// The old table has one column for both costs. import_table puts the sum into
		// ATV_RUNNING_COST, so the split is lost after such a save and load.
		t[1] = v[ATV_RUNNING_COST] + v[ATV_VEHICLE_MAINTENANCE];
		t[2] = v[ATV_NEW_VEHICLE];
		t[3] = v[ATV_REVENUE_TRANSPORT];
		t[4] = v[ATV_INFRASTRUCTURE_MAINTENANCE];
		t[5] = v[ATV_NON_FINANCIAL_ASSETS];
		t[6] = com[row][ATC_CASH];
		t[7] = com[row][ATC_NETWEALTH];
		t[8] = v[ATV_PROFIT];
		t[9] = v[ATV_OPERATING_PROFIT];
		t[10] = v[ATV_PROFIT_MARGIN];
		t[11] = v[ATV_TRANSPORTED];
		t[12] = veh[TT_POWERLINE][row][ATV_REVENUE];
		t[13] = v[ATV_DELIVERED_PASSENGER];
		t[14] = v[ATV_DELIVERED_MAIL];
		t[15] = v[ATV_DELIVERED_GOOD];
		t[16] = com[row][ATC_ALL_CONVOIS];
		t[17] = com[row][ATC_SCENARIO_COMPLETED];
		t[18] = v[ATV_WAY_TOLL];
	}
}

void finance_t::import_table(const old_table_t &table, com_history_t &com, veh_history_t &veh)
{
	for (int row = 0; row < OLD_MAX_PLAYER_HISTORY; row++) {
		const auto &t = table[row];
		// The old tables know no transport types, so amounts go to TT_OTHER as well as to the
		// total; with the total alone, the next calc_row0 would wipe them from row 0.
		const auto both = [&](int atv, sint64 v) {
			veh[TT_OTHER][row][atv] = v;
			veh[TT_ALL][row][atv] = v;
		};
		both(ATV_CONSTRUCTION_COST, t[0]);
		both(ATV_RUNNING_COST, t[1]);
		both(ATV_NEW_VEHICLE, t[2]);
		// Filed as goods because calc_row0 rebuilds the transport revenue from its three parts.
		// The transported count below is treated the same way.
		both(ATV_REVENUE_GOOD, t[3]);
		both(ATV_REVENUE_TRANSPORT, t[3]);
		both(ATV_INFRASTRUCTURE_MAINTENANCE, t[4]);
		both(ATV_NON_FINANCIAL_ASSETS, t[5]);
		com[row][ATC_CASH] = t[6];
		com[row][ATC_NETWEALTH] = t[7];
		both(ATV_PROFIT, t[8]);
		both(ATV_OPERATING_PROFIT, t[9]);
		veh[TT_ALL][row][ATV_PROFIT_MARGIN] = t[10];
		both(ATV_TRANSPORTED_GOOD, t[11]);
		both(ATV_TRANSPORTED, t[11]);
		veh[TT_POWERLINE][row][ATV_REVENUE] = t[12];
		both(ATV_DELIVERED_PASSENGER, t[13]);
		both(ATV_DELIVERED_MAIL, t[14]);
		both(ATV_DELIVERED_GOOD, t[15]);
		com[row][ATC_ALL_CONVOIS] = t[16];
		com[row][ATC_SCENARIO_COMPLETED] = t[17];
		both(ATV_WAY_TOLL, t[18]);
		// Just the net toll is known: 70 is entered as received and -40 as paid, so that the two
		// still add up to ATV_WAY_TOLL.
		if (t[18] > 0) {
			both(ATV_TOLL_RECEIVED, t[18]);
		}
		else {
			both(ATV_TOLL_PAID, t[18]);
		}
	}
}

void finance_t::export_to_cost_month(old_table_t &table)
{
	calc_finance_history();
	export_table(com_month, veh_month, table);
}

void finance_t::export_to_cost_year(old_table_t &table)
{
	calc_finance_history();
	export_table(com_year, veh_year, table);
}

void finance_t::import_from_cost_month(const old_table_t &table)
{
	import_table(table, com_month, veh_month);
}

void finance_t::import_from_cost_year(const old_table_t &table)
{
	import_table(table, com_year, veh_year);
}

void finance_t::rdwr_compatibility(loadsave_t *file)
{
	old_table_t month = {}, year = {};
	if (file->is_saving()) {
		export_to_cost_month(month);
		export_to_cost_year(year);
	}
	else {
		for (auto *table : {&month, &year}) {
			for (auto &row : *table) {
				row[6] = row[7] = starting_money;
			}
		}
	}
	const uint32 v = file->get_version_number();
	// Tells which columns a version holds, for saving and loading alike. Version 110006 has 0 to 6
	// and 11 to 17, for example; the gap is recalculated after loading, and column 18 is present
	// only above that version.
	const auto columns = [v](int column) {
		if (v <= 84006) {
			return column <= 8;
		}
		if (v <= 85999) {
			return column <= 9;
		}
		if (v <= 99010) {
			return column <= 11;
		}
		if (v <= 99016) {
			return column <= 12;
		}
		if (v <= 102002) {
			return column <= 17;
		}
		if (v <= 110006) {
			return column <= 6 || (column >= 11 && column <= 17);
		}
		return column <= 6 || column >= 11;
	};
	const auto table = [&](old_table_t &t) {
		for (auto &row : t) {
			for (int column = 0; column < OLD_COST_MAX; column++) {
				if (columns(column)) {
					file->rdwr(row[column]);
				}
			}
		}
	};
	table(year);
	if (v > 84007) {
		table(month);
	}
	if (v >= 102003) {
		file->rdwr(starting_money);
	}
	if (file->is_saving()) {
		return;
	}
	// The balance was read by player_t::rdwr before this call. The check comes before the
	// arithmetic below, which impossible amounts could overflow.
	if (!check_loaded_money(file) || !check_amounts(file, month, "old months") ||
	    !check_amounts(file, year, "old years")) {
		return;
	}
	if (v <= 99017) {
		const sint64 previous = month[1][4];
		month[0][4] -= previous;
		year[0][4] -= previous;
		account_balance -= previous;
	}
	// Derived columns are recalculated in each row, whether the file held them or not. Column 9
	// must precede 8 and 10, which are built from it.
	for (auto *t : {&month, &year}) {
		for (auto &row : *t) {
			row[7] = row[5] + row[6];
			row[9] = row[12] + row[3] + row[1] + row[4] + row[18];
			row[8] = row[0] + row[9] + row[2];
			row[10] = margin_of(row[9], row[3]);
		}
	}
	import_from_cost_month(month);
	import_from_cost_year(year);
}
