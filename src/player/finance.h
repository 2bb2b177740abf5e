#pragma once

#include <array>

#include "veltypes.h"

class karte_t;
class loadsave_t;
class player_t;

/// Transport types of the books; every booking's waytype maps to one.
enum transport_type : uint8 {
	TT_ALL = 0,
	TT_ROAD,
	TT_RAILWAY,
	TT_SHIP,
	TT_MONORAIL,
	TT_MAGLEV,
	TT_TRAM,
	TT_NARROWGAUGE,
	TT_AIR,
	TT_OTHER,
	TT_POWERLINE,
	TT_MAX
};

enum accounting_type_common : uint8 {
	ATC_CASH = 0,
	ATC_NETWEALTH,
	ATC_ALL_CONVOIS,
	ATC_SCENARIO_COMPLETED,
	ATC_MAX
};

enum accounting_type_vehicles : uint8 {
	ATV_REVENUE_PASSENGER = 0,
	ATV_REVENUE_MAIL,
	ATV_REVENUE_GOOD,
	ATV_REVENUE_TRANSPORT,
	ATV_TOLL_RECEIVED,
	ATV_REVENUE,
	ATV_RUNNING_COST,
	ATV_VEHICLE_MAINTENANCE,
	ATV_INFRASTRUCTURE_MAINTENANCE,
	ATV_TOLL_PAID,
	ATV_EXPENDITURE,
	ATV_OPERATING_PROFIT,
	ATV_NEW_VEHICLE,
	ATV_CONSTRUCTION_COST,
	ATV_PROFIT,
	ATV_WAY_TOLL,
	ATV_NON_FINANCIAL_ASSETS,
	ATV_PROFIT_MARGIN,
	ATV_TRANSPORTED_PASSENGER,
	ATV_TRANSPORTED_MAIL,
	ATV_TRANSPORTED_GOOD,
	ATV_TRANSPORTED,
	ATV_DELIVERED_PASSENGER,
	ATV_DELIVERED_MAIL,
	ATV_DELIVERED_GOOD,
	ATV_DELIVERED,
	ATV_MAX
};

/// Columns of the old 12 x 19 tables of saved games up to 112004.
enum old_cost_column : uint8 { OLD_COST_MAX = 19 };

/// The books of one player: balance, 25 years and 25 months of company and vehicle values, and maintenance.
class finance_t {
public:
	static constexpr int MAX_PLAYER_HISTORY_YEARS = 25;
	static constexpr int MAX_PLAYER_HISTORY_MONTHS = 25;
	static constexpr int OLD_MAX_PLAYER_HISTORY = 12;

	typedef std::array<std::array<sint64, OLD_COST_MAX>, OLD_MAX_PLAYER_HISTORY> old_table_t;

	/// Starts with the starting money of the world's current year. Without a world the default settings hold.
	finance_t(player_t *owner, karte_t *world);

	static transport_type translate_waytype_to_tt(waytype_t wt);

	/// Recomputes the derived values of row 0.
	void calc_finance_history();
	/// Rolls the months (and the years in January) and books the maintenance into the histories.
	void new_month();
	void roll_history_month();
	void roll_history_year();

	/// The stored maintenance scaled to the world's month length.
	sint64 get_maintenance_with_bits(transport_type tt) const;
	sint64 get_maintenance(transport_type tt) const { return maintenance[tt]; }
	/// Changes the stored maintenance of a transport type and the total; the new value of the type.
	sint64 add_maintenance(sint64 change, transport_type tt);
	bool is_bancrupted() const;

	/// a[0] the total, a[t] per transport type.
	void set_assets(const sint64 (&assets)[TT_MAX]);
	void update_assets(sint64 delta, waytype_t wt);

	void rdwr(loadsave_t *file);
	void rdwr_compatibility(loadsave_t *file);

	void export_to_cost_month(old_table_t &table);
	void export_to_cost_year(old_table_t &table);
	void import_from_cost_month(const old_table_t &table);
	void import_from_cost_year(const old_table_t &table);

	// Bookings into row 0 of the month and the year of the waytype's transport type.

	void book(accounting_type_vehicles atv, sint64 amount, waytype_t wt)
	{
		const transport_type tt = translate_waytype_to_tt(wt);
		veh_month[tt][0][atv] += amount;
		veh_year[tt][0][atv] += amount;
	}
	void book_account(sint64 amount) { account_balance += amount; }
	void book_convoi_number(sint64 count)
	{
		com_month[0][ATC_ALL_CONVOIS] += count;
		com_year[0][ATC_ALL_CONVOIS] += count;
	}
	void set_scenario_completion(sint64 percent)
	{
		com_month[0][ATC_SCENARIO_COMPLETED] = percent;
		com_year[0][ATC_SCENARIO_COMPLETED] = percent;
	}
	/// Company row 0 of month and year: cash becomes the balance, net wealth drops by the amount.
	void charge_row0(sint64 amount);
	void set_account_balance(sint64 balance) { account_balance = balance; }
	void set_account_overdrawn(sint32 months) { account_overdrawn = months; }
	/// Adds to net wealth of row 0, month and year.
	void add_netwealth_row0(sint64 delta)
	{
		com_month[0][ATC_NETWEALTH] += delta;
		com_year[0][ATC_NETWEALTH] += delta;
	}
	void set_cash_row0(sint64 cash)
	{
		com_month[0][ATC_CASH] = cash;
		com_year[0][ATC_CASH] = cash;
	}

	// Read access

	sint64 get_account_balance() const { return account_balance; }
	sint32 get_account_overdrawn() const { return account_overdrawn; }
	sint64 get_starting_money() const { return starting_money; }
	/// Balance + this month's total non-financial assets.
	sint64 get_netwealth() const { return account_balance + veh_month[TT_ALL][0][ATV_NON_FINANCIAL_ASSETS]; }
	sint64 get_history_com_month(int row, int atc) const { return com_month[row][atc]; }
	sint64 get_history_com_year(int row, int atc) const { return com_year[row][atc]; }
	sint64 get_history_veh_month(int tt, int row, int atv) const { return veh_month[tt][row][atv]; }
	sint64 get_history_veh_year(int tt, int row, int atv) const { return veh_year[tt][row][atv]; }

private:
	typedef std::array<std::array<sint64, ATC_MAX>, MAX_PLAYER_HISTORY_YEARS> com_history_t;
	typedef std::array<std::array<std::array<sint64, ATV_MAX>, MAX_PLAYER_HISTORY_YEARS>, TT_MAX> veh_history_t;
	static_assert(MAX_PLAYER_HISTORY_YEARS == MAX_PLAYER_HISTORY_MONTHS);

	static void roll(com_history_t &com, veh_history_t &veh);
	static void calc_row0(com_history_t &com, veh_history_t &veh, sint64 balance);
	static void export_table(const com_history_t &com, const veh_history_t &veh, old_table_t &table);
	static void import_table(const old_table_t &table, com_history_t &com, veh_history_t &veh);
	/// Refuses the record as damaged when the balance, the starting money or the overdrawn count read from it is
	/// impossible; true when they are all right.
	bool check_loaded_money(loadsave_t *file);

	player_t *player;
	karte_t *world;
	sint64 account_balance;
	sint32 account_overdrawn = 0;
	sint64 starting_money;
	com_history_t com_year = {}, com_month = {};
	veh_history_t veh_year = {}, veh_month = {};
	std::array<sint64, TT_MAX> maintenance = {};
};
