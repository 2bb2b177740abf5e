/*
 * Books amounts for a company, reads them back from the monthly and yearly tables, and then sends
 * them through saved records of several versions. Bookings enter through player_t or finance_t,
 * calc_finance_history() forms the sums over the transport types, and new_month() moves the rows
 * on. The record tests save a player with rdwr(), read the file into a separate player and compare
 * the two. The limit tests book recognisable amounts, overwrite them in the saved bytes and check
 * that extreme values are either summed correctly or refused.
 */
#include <gmock/gmock.h>

#include "player/finance.h"
#include "player/velplayer.h"
#include "support/flat_world.h"
#include "support/stream_fixture.h"
#include "velworld.h"
#include "world/world_support.h"

using namespace testing;

namespace {

class FinanceTest : public world_test_t {
protected:
	// Tests that call world->init() again fetch the books afterwards, as the players are set up
	// anew.
	finance_t &books(uint8 slot = 0) { return *world->get_player(slot)->get_finance(); }
};

TEST_F(FinanceTest, ANewCompanyShowsItsStartingMoneyInEveryRow)
{
	const finance_t &f = books();
	const sint64 start = world->get_settings().get_starting_money(sint16(world->get_last_year()));
	EXPECT_EQ(f.get_account_balance(), start);
	// The rows for the time before the founding hold the starting money too, not 0; the convoy
	// count does start at 0.
	for (int row = 0; row < finance_t::MAX_PLAYER_HISTORY_MONTHS; row++) {
		EXPECT_EQ(f.get_history_com_month(row, ATC_CASH), start) << row;
		EXPECT_EQ(f.get_history_com_month(row, ATC_NETWEALTH), start) << row;
		EXPECT_EQ(f.get_history_com_year(row, ATC_CASH), start) << row;
		EXPECT_EQ(f.get_history_com_year(row, ATC_NETWEALTH), start) << row;
		EXPECT_EQ(f.get_history_com_year(row, ATC_ALL_CONVOIS), 0) << row;
	}
}

TEST_F(FinanceTest, WaytypesMapToTransportTypes)
{
	// Way types without a transport type of their own, among them overhead lines and even the
	// invalid one, fall to TT_OTHER instead of failing.
	for (const auto &[wt, tt] : {std::pair{road_wt, TT_ROAD}, {track_wt, TT_RAILWAY}, {water_wt, TT_SHIP},
	         {overheadlines_wt, TT_OTHER}, {monorail_wt, TT_MONORAIL}, {maglev_wt, TT_MAGLEV}, {tram_wt, TT_TRAM},
	         {narrowgauge_wt, TT_NARROWGAUGE}, {air_wt, TT_AIR}, {powerline_wt, TT_POWERLINE}, {ignore_wt, TT_OTHER},
	         {any_wt, TT_OTHER}, {invalid_wt, TT_OTHER}}) {
		EXPECT_EQ(finance_t::translate_waytype_to_tt(wt), tt) << int(wt);
	}
}

TEST_F(FinanceTest, PowerLineRevenueIsRevenueButNotTransportRevenue)
{
	player_t &p = *world->get_player(0);
	// Power line revenue comes without a goods category; the road revenue below has category 0,
	// passengers.
	p.book_revenue(500, koord::invalid, powerline_wt);
	p.book_revenue(300, koord::invalid, road_wt, 0);
	p.book_running_costs(-100, road_wt);
	finance_t &f = books();
	// The TT_ALL figures and the derived ones such as profit are formed here, so this has to come
	// before they are read.
	f.calc_finance_history();
	EXPECT_EQ(f.get_history_veh_month(TT_POWERLINE, 0, ATV_REVENUE), 500);
	// 500 + 300 = 800 in all, while the transport revenue leaves out the 500 of the power line.
	EXPECT_EQ(f.get_history_veh_month(TT_ALL, 0, ATV_REVENUE), 800);
	EXPECT_EQ(f.get_history_veh_month(TT_ALL, 0, ATV_REVENUE_TRANSPORT), 300);
	EXPECT_EQ(f.get_history_veh_month(TT_ALL, 0, ATV_REVENUE_GOOD), 0);
	EXPECT_EQ(f.get_history_veh_month(TT_ALL, 0, ATV_REVENUE_PASSENGER), 300);
	// 800 of revenue less 100 of running costs.
	EXPECT_EQ(f.get_history_veh_month(TT_ALL, 0, ATV_OPERATING_PROFIT), 700);
	EXPECT_EQ(f.get_history_veh_year(TT_ALL, 0, ATV_PROFIT), 700);
	// 200 / 300 of road revenue, in hundredths of a percent.
	EXPECT_EQ(f.get_history_veh_month(TT_ROAD, 0, ATV_PROFIT_MARGIN), 6666);
	// Ships earned nothing, and a margin without revenue is 0 rather than a division by zero.
	EXPECT_EQ(f.get_history_veh_month(TT_SHIP, 0, ATV_PROFIT_MARGIN), 0);
}

TEST_F(FinanceTest, BookingsReachTheirCategoriesAndTheBalance)
{
	player_t &p = *world->get_player(0);
	finance_t &f = books();
	const sint64 start = f.get_account_balance();
	p.book_new_vehicle(-1000, koord::invalid, track_wt);
	p.book_toll_paid(-10, track_wt);
	p.book_toll_received(30, road_wt);
	player_t::book_construction_costs(&p, -200, koord::invalid, water_wt);
	// Without a player the costs are charged to nobody: the ship row below shows -200 and not
	// -400.
	player_t::book_construction_costs(nullptr, -200, koord(1, 1), water_wt);
	// Category 1 is counted as mail, and category 9 in the next line as goods. Both are amounts
	// carried and leave the balance alone.
	p.book_transported(7, track_wt, 1);
	p.book_delivered(5, track_wt, 9);
	EXPECT_EQ(f.get_account_balance(), start - 1000 - 10 + 30 - 200);
	f.calc_finance_history();
	EXPECT_EQ(f.get_history_veh_month(TT_RAILWAY, 0, ATV_NEW_VEHICLE), -1000);
	// The price of 1000 leaves the balance but comes back as the value of the vehicle.
	EXPECT_EQ(f.get_history_veh_month(TT_RAILWAY, 0, ATV_NON_FINANCIAL_ASSETS), 1000);
	// Tolls paid and received share one total: -10 + 30 = 20.
	EXPECT_EQ(f.get_history_veh_month(TT_ALL, 0, ATV_WAY_TOLL), 20);
	EXPECT_EQ(f.get_history_veh_year(TT_SHIP, 0, ATV_CONSTRUCTION_COST), -200);
	EXPECT_EQ(f.get_history_veh_month(TT_RAILWAY, 0, ATV_TRANSPORTED_MAIL), 7);
	EXPECT_EQ(f.get_history_veh_month(TT_RAILWAY, 0, ATV_DELIVERED_GOOD), 5);
	EXPECT_EQ(f.get_history_veh_month(TT_ALL, 0, ATV_DELIVERED), 5);
	// The balance drops by the price while the assets rise by it.
	EXPECT_EQ(f.get_history_com_month(0, ATC_NETWEALTH), start - 180 + 1000 - 1000);
}

TEST_F(FinanceTest, AMonthEndRollsTheRowsAndKeepsConvoysAndCompletion)
{
	player_t &p = *world->get_player(0);
	finance_t &f = books();
	f.set_account_balance(100);
	p.book_convoi_number(3);
	p.set_scenario_completion(40);
	p.book_revenue(50, koord::invalid, road_wt);
	ASSERT_TRUE(p.new_month());
	// 100 + 50 = 150. Cash, net worth, convoys and completion describe a state, so the new month
	// takes them over; the revenue further down is an amount per month, moves to row 1 and starts
	// again at 0.
	EXPECT_EQ(f.get_history_com_month(0, ATC_CASH), 150);
	EXPECT_EQ(f.get_history_com_month(0, ATC_NETWEALTH), 150);
	EXPECT_EQ(f.get_history_com_month(0, ATC_ALL_CONVOIS), 3);
	EXPECT_EQ(p.get_scenario_completion(), 40);
	EXPECT_EQ(f.get_history_com_month(1, ATC_CASH), 150);
	EXPECT_EQ(f.get_history_veh_month(TT_ROAD, 1, ATV_REVENUE), 50);
	// The month end has formed the sums over the types itself, without a call to
	// calc_finance_history() here.
	EXPECT_EQ(f.get_history_veh_month(TT_ALL, 1, ATV_PROFIT), 50);
	EXPECT_EQ(f.get_history_veh_month(TT_ROAD, 0, ATV_REVENUE), 0);
	EXPECT_EQ(p.get_player_age(), 1);
}

TEST_F(FinanceTest, MaintenanceScalesWithTheMonthLength)
{
	// The stored upkeep is meant for 18 bits and doubles with each bit more: 20 bits make -5 into
	// -20, and 22 bits make 3 into 48. With 16 bits it is divided by 4 and rounded down, so 5
	// gives 1 but -5 gives -2.
	for (const auto &[bits, stored, used] : {std::tuple{18, sint64(-5), sint64(-5)}, {20, -5, -20}, {16, -5, -2},
	         {16, 5, 1}, {22, 3, 48}}) {
		// The month length is one of the world's settings, so each case sets up the world again.
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 4;
		sets.bits_per_month = sint16(bits);
		world->init(&sets, flat_grid(sets).data());
		player_t &p = *world->get_player(0);
		p.add_maintenance(stored, road_wt);
		// The stored figure stays unscaled, whatever the length of the month.
		EXPECT_EQ(books().get_maintenance(TT_ALL), stored);
		EXPECT_EQ(books().get_maintenance_with_bits(TT_ROAD), used) << bits << " " << stored;
		EXPECT_EQ(books().get_maintenance_with_bits(TT_ALL), used) << bits << " " << stored;
	}
}

TEST_F(FinanceTest, MaintenanceIsChargedAtTheMonthEnd)
{
	player_t &p = *world->get_player(0);
	finance_t &f = books();
	p.add_maintenance(100, road_wt);
	const sint64 before = f.get_account_balance();
	// Taken from the books instead of written as 100, since the charge depends on the month length
	// in the default settings.
	const sint64 charge = f.get_maintenance_with_bits(TT_ALL);
	ASSERT_TRUE(p.new_month());
	EXPECT_EQ(f.get_account_balance(), before - charge);
	// The charge is booked after the rows have moved, so it stands in row 0 of the new month and
	// not with the month that ended.
	EXPECT_EQ(f.get_history_veh_month(TT_ROAD, 0, ATV_INFRASTRUCTURE_MAINTENANCE), -charge);
	EXPECT_EQ(f.get_history_com_month(0, ATC_CASH), before - charge);
}

TEST_F(FinanceTest, BankruptOnlyWithoutMoneyMaintenanceAndConvoys)
{
	finance_t &f = books();
	// A balance of 0 already counts as no money. Each step then breaks one of the three conditions
	// and restores it before the next, so every failure has a single cause.
	f.set_account_balance(0);
	EXPECT_TRUE(f.is_bancrupted());
	f.book_convoi_number(1);
	EXPECT_FALSE(f.is_bancrupted());
	f.book_convoi_number(-1);
	f.add_maintenance(1, TT_ROAD);
	EXPECT_FALSE(f.is_bancrupted());
	f.add_maintenance(-1, TT_ROAD);
	f.set_account_balance(1);
	EXPECT_FALSE(f.is_bancrupted());
}

// This fixture builds on the stream helper and not on world_test_t, so it has to make its own
// world for the players.
class FinanceRecordTest : public stream_test_t {
protected:
	FinanceRecordTest()
	{
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 4;
		world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
	}

	std::unique_ptr<karte_t> world;
};

TEST_F(FinanceRecordTest, RecordsReadBackInEveryVersionBranch)
{
	for (const char *version : {"0.121.0.24", "0.112.4", "0.111.0", "0.105.0", "0.99.17", "0.85.0", "0.84.7", "0.84.0"}) {
		SCOPED_TRACE(version);
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 4;
		// Starts the books afresh, so that the bookings made for one version do not add up with
		// those for the next.
		world->init(&sets, flat_grid(sets).data());
		player_t &p = *world->get_player(0);
		p.book_revenue(1234, koord::invalid, road_wt);
		p.book_construction_costs(&p, -77, koord::invalid, road_wt);
		// Set after the bookings, which have changed the balance; the value to read back is then
		// 5000 whatever the starting money was.
		p.get_finance()->set_account_balance(5000);
		p.set_player_color(16, 40);
		save([&](loadsave_t &file) { p.rdwr(&file); }, loadsave_t::binary, version);
		// A player outside the world's slots but with the same number, so that whatever it holds
		// after loading was read from the record.
		player_t copy(0);
		load([&](loadsave_t &file) { copy.rdwr(&file); });
		const finance_t &a = *p.get_finance(), &b = *copy.get_finance();
		EXPECT_EQ(b.get_account_balance(), 5000);
		EXPECT_EQ(b.get_history_veh_year(TT_ALL, 0, ATV_CONSTRUCTION_COST), -77);
		EXPECT_EQ(b.get_history_com_year(0, ATC_CASH), a.get_history_com_year(0, ATC_CASH));
		EXPECT_EQ(copy.get_player_color1(), 16);
		// Old records keep only the money of transport type "other" and revenue as goods.
		const int tt = loadsave_t::int_version(version).number <= 112004 ? TT_OTHER : TT_ROAD;
		EXPECT_EQ(b.get_history_veh_year(tt, 0, ATV_REVENUE_TRANSPORT), 1234);
	}
}

/// A value that no other value of a record holds, nor a sum of fewer than 128 such values.
constexpr sint64 marked(int index)
{
	// The index lies above the lowest byte: marked(1) is 0x7A0000015B and marked(2) is
	// 0x7A0000025B. Two of them add up to a number that begins with 0xF4, which no mark does.
	return sint64(0x7A) << 32 | sint64(index) << 8 | 0x5B;
}

// The largest amount a record may hold, with either sign: LIMIT itself is read, LIMIT + 1 and
// -LIMIT - 1 are refused.
constexpr sint64 LIMIT = loadsave_t::MAX_AMOUNT;

/// The saved record of the first player with every marked value up to `count` replaced by `value`.
class LimitRecordTest : public FinanceRecordTest {
protected:
	// Changes the bytes after saving, so the writer sees ordinary amounts and just the reader
	// meets the extreme ones.
	void save_with(const char *version, int count, sint64 value)
	{
		player_t &p = *world->get_player(0);
		std::string bytes = save([&](loadsave_t &file) { p.rdwr(&file); }, loadsave_t::binary, version);
		for (int i = 0; i < count; i++) {
			// A mark may stand in several places, such as a month row and a year row. If it is
			// found nowhere, this version does not store the amount and the case would prove
			// nothing.
			EXPECT_GE(replace_stored(bytes, marked(i), value), 1u) << i;
		}
		write_file(path, bytes);
	}

	/// The error text of reading the record back into `copy`, or nothing.
	std::string read_back(player_t &copy)
	{
		loadsave_t file;
		EXPECT_TRUE(file.rd_open(path.c_str()));
		copy.rdwr(&file);
		// Reading does not report damage by itself; close() returns the text, or null if all went
		// well.
		const char *error = file.close();
		return error ? error : "";
	}
};

TEST_F(LimitRecordTest, AmountsAtTheLimitAreReadAndSummedWithoutOverflow)
{
	// The 17 amounts that are booked directly. Totals such as revenue and profit are left out, as
	// they are computed from these.
	const accounting_type_vehicles booked[] = {ATV_REVENUE_PASSENGER, ATV_REVENUE_MAIL, ATV_REVENUE_GOOD,
	    ATV_TOLL_RECEIVED, ATV_RUNNING_COST, ATV_VEHICLE_MAINTENANCE, ATV_INFRASTRUCTURE_MAINTENANCE, ATV_TOLL_PAID,
	    ATV_NEW_VEHICLE, ATV_CONSTRUCTION_COST, ATV_NON_FINANCIAL_ASSETS, ATV_TRANSPORTED_PASSENGER,
	    ATV_TRANSPORTED_MAIL, ATV_TRANSPORTED_GOOD, ATV_DELIVERED_PASSENGER, ATV_DELIVERED_MAIL, ATV_DELIVERED_GOOD};
	// One of each transport type but the total.
	const waytype_t ways[] = {road_wt, track_wt, water_wt, monorail_wt, maglev_wt, tram_wt, narrowgauge_wt, air_wt,
	    ignore_wt, powerline_wt};
	for (const sint64 sign : {1, -1}) {
		SCOPED_TRACE(sign);
		// A copy, because init() sets up the very world these settings are read from.
		settings_t sets = world->get_settings();
		world->init(&sets, flat_grid(sets).data());
		finance_t &f = *world->get_player(0)->get_finance();
		f.set_account_balance(marked(0));
		int count = 1;
		for (const waytype_t wt : ways) {
			for (const accounting_type_vehicles atv : booked) {
				f.book(atv, marked(count++), wt);
			}
		}
		// With the balance there are 1 + 10 * 17 = 171 marks, numbered 0 to 170.
		save_with(SAVEGAME_VERSION, count, sign * LIMIT);
		player_t copy(0);
		ASSERT_EQ(read_back(copy), "");
		finance_t &b = *copy.get_finance();
		b.calc_finance_history();
		// A type's profit sums ten amounts, its revenue four and its operating profit eight.
		EXPECT_EQ(b.get_history_veh_month(TT_ALL, 0, ATV_PROFIT), sign * 100 * LIMIT);
		EXPECT_EQ(b.get_history_veh_year(TT_ALL, 0, ATV_OPERATING_PROFIT), sign * 80 * LIMIT);
		// Eight amounts of operating profit over four of revenue make 200 percent, which is 20000
		// here. Both change sign together, so the negative round gives the same.
		EXPECT_EQ(b.get_history_veh_month(TT_ALL, 0, ATV_PROFIT_MARGIN), 20000);
		// Three delivered categories for each of the ten types.
		EXPECT_EQ(b.get_history_veh_year(TT_ALL, 0, ATV_DELIVERED), sign * 30 * LIMIT);
		// The balance and the assets of ten types, each at the limit.
		EXPECT_EQ(b.get_history_com_month(0, ATC_NETWEALTH), sign * 11 * LIMIT);
	}
}

TEST_F(LimitRecordTest, OldTablesAtTheLimitAreConvertedWithoutOverflow)
{
	// Each of these fills one column of the old tables by itself.
	const std::pair<accounting_type_vehicles, waytype_t> booked[] = {{ATV_CONSTRUCTION_COST, road_wt},
	    {ATV_RUNNING_COST, road_wt}, {ATV_NEW_VEHICLE, road_wt}, {ATV_REVENUE_PASSENGER, road_wt},
	    {ATV_INFRASTRUCTURE_MAINTENANCE, road_wt}, {ATV_NON_FINANCIAL_ASSETS, road_wt},
	    {ATV_TRANSPORTED_PASSENGER, road_wt}, {ATV_REVENUE_PASSENGER, powerline_wt}, {ATV_DELIVERED_PASSENGER, road_wt},
	    {ATV_DELIVERED_MAIL, road_wt}, {ATV_DELIVERED_GOOD, road_wt}, {ATV_TOLL_RECEIVED, road_wt}};
	// Files before 0.110.7 keep no toll, the last of the booked values.
	for (const auto &[version, stored, operating, profit, margin] :
	    {std::tuple{"0.112.4", 13, 5, 7, 50000}, {"0.99.17", 12, 4, 6, 40000}}) {
		SCOPED_TRACE(version);
		settings_t sets = world->get_settings();
		world->init(&sets, flat_grid(sets).data());
		finance_t &f = *world->get_player(0)->get_finance();
		f.set_account_balance(marked(0));
		int count = 1;
		for (const auto &[atv, wt] : booked) {
			f.book(atv, marked(count++), wt);
		}
		// The balance and the twelve bookings. The toll comes last, so leaving out the final mark
		// is enough for the older version.
		ASSERT_EQ(count, 13);
		save_with(version, stored, LIMIT);
		player_t copy(0);
		ASSERT_EQ(read_back(copy), "");
		const finance_t &b = *copy.get_finance();
		// Operating profit: power line revenue, income, running costs, maintenance and toll; profit adds
		// construction and new vehicles.
		EXPECT_EQ(b.get_history_veh_month(TT_ALL, 0, ATV_OPERATING_PROFIT), operating * LIMIT);
		EXPECT_EQ(b.get_history_veh_year(TT_ALL, 0, ATV_PROFIT), profit * LIMIT);
		// The operating profit of five times the limit over an income of one makes 500 percent,
		// 50000; without the toll it is four times, 40000.
		EXPECT_EQ(b.get_history_veh_year(TT_ALL, 0, ATV_PROFIT_MARGIN), margin);
		// The balance plus the value of the vehicles.
		EXPECT_EQ(b.get_history_com_month(0, ATC_NETWEALTH), 2 * LIMIT);
		copy.get_finance()->calc_finance_history();
	}
}

TEST_F(LimitRecordTest, ImpossibleAmountsAreDamageInEveryVersion)
{
	for (const char *version : {SAVEGAME_VERSION, "0.112.4", "0.102.3"}) {
		// The number says which mark to overwrite; the marks are placed by the settings and
		// bookings below.
		for (const auto &[what, index] : {std::pair{"balance", 0}, {"construction", 1}, {"starting money", 2}}) {
			// The first values past the limit on each side, then the ends of the type. INT64_MIN
			// has no positive counterpart, so a check that merely negates the amount would miss
			// it.
			for (const sint64 value : {LIMIT + 1, -LIMIT - 1, INT64_MAX, INT64_MIN}) {
				SCOPED_TRACE(std::string(version) + " " + what + " " + std::to_string(value));
				settings_t sets = world->get_settings();
				// Has to be in the settings before init(), from which the company gets its
				// starting money.
				sets.starting_money = marked(2);
				world->init(&sets, flat_grid(sets).data());
				finance_t &f = *world->get_player(0)->get_finance();
				f.set_account_balance(marked(0));
				f.book(ATV_CONSTRUCTION_COST, marked(1), road_wt);
				player_t &p = *world->get_player(0);
				std::string bytes = save([&](loadsave_t &file) { p.rdwr(&file); }, loadsave_t::binary, version);
				ASSERT_GE(replace_stored(bytes, marked(index), value), 1u);
				write_file(path, bytes);
				player_t copy(0);
				EXPECT_THAT(read_back(copy), HasSubstr("impossible"));
			}
		}
	}
	// A count of months overdrawn is never negative.
	world->get_player(0)->get_finance()->set_account_overdrawn(-3);
	save([&](loadsave_t &file) { world->get_player(0)->rdwr(&file); });
	player_t copy(0);
	EXPECT_THAT(read_back(copy), HasSubstr("overdrawn"));
}

TEST_F(FinanceRecordTest, OldColoursAreDoubled)
{
	player_t &p = *world->get_player(0);
	p.set_player_color(6, 0);
	save([&](loadsave_t &file) { p.rdwr(&file); }, loadsave_t::binary, "0.99.8");
	player_t copy(0);
	load([&](loadsave_t &file) { copy.rdwr(&file); });
	EXPECT_EQ(copy.get_player_color1(), 6);
	// The second colour was 0 when saved and comes back as 30, so an old record does not carry it
	// over unchanged.
	EXPECT_EQ(copy.get_player_color2(), 30);
}

TEST_F(FinanceRecordTest, OldRecordsGiveBackLastMonthsMaintenance)
{
	player_t &p = *world->get_player(0);
	finance_t &f = *p.get_finance();
	p.add_maintenance(400, road_wt);
	// The first month end charges the upkeep once; the second moves that charge to row 1 and books
	// another in row 0.
	ASSERT_TRUE(p.new_month());
	ASSERT_TRUE(p.new_month());
	const sint64 last = f.get_history_veh_month(TT_ALL, 1, ATV_INFRASTRUCTURE_MAINTENANCE);
	// Without a charge last month the comparisons below would hold even if nothing were given
	// back.
	ASSERT_LT(last, 0);
	const sint64 balance = f.get_account_balance();
	const sint64 current = f.get_history_veh_month(TT_ALL, 0, ATV_INFRASTRUCTURE_MAINTENANCE);
	save([&](loadsave_t &file) { p.rdwr(&file); }, loadsave_t::binary, "0.99.17");
	player_t copy(0);
	load([&](loadsave_t &file) { copy.rdwr(&file); });
	// Charges are negative, so subtracting one raises the balance. With -400 in both months the
	// balance grows by 400 and the current row becomes 0.
	EXPECT_EQ(copy.get_finance()->get_account_balance(), balance - last);
	EXPECT_EQ(copy.get_finance()->get_history_veh_month(TT_ALL, 0, ATV_INFRASTRUCTURE_MAINTENANCE), current - last);
}

TEST_F(FinanceRecordTest, PasswordNameAndAgeReadBack)
{
	player_t &p = *world->get_player(0);
	pwd_hash_t hash;
	// One byte other than zero is enough for the company to count as locked.
	hash[3] = 9;
	p.set_password_hash(hash);
	p.set_name("Rails");
	p.set_headquarter(2, koord(1, 2));
	ASSERT_TRUE(p.new_month());
	// This record goes through the XML form, while the version tests above use the binary one.
	save([&](loadsave_t &file) { p.rdwr(&file); }, loadsave_t::xml);
	player_t copy(0);
	load([&](loadsave_t &file) { copy.rdwr(&file); });
	EXPECT_TRUE(copy.is_locked());
	EXPECT_EQ(copy.get_password_hash(), hash);
	EXPECT_STREQ(copy.get_name(), "Rails");
	EXPECT_EQ(copy.get_player_age(), 1);
	EXPECT_EQ(copy.get_headquarter_pos(), koord(1, 2));
	EXPECT_EQ(copy.get_headquarter_level(), 2);
}

} // namespace
