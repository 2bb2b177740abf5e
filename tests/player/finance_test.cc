#include <gmock/gmock.h>

#include "player/finance.h"
#include "player/velplayer.h"
#include "support/stream_fixture.h"
#include "velworld.h"
#include "world/world_support.h"

namespace {

class FinanceTest : public world_test_t {
protected:
	finance_t &books(uint8 slot = 0) { return *world->get_player(slot)->get_finance(); }
};

TEST_F(FinanceTest, ANewCompanyShowsItsStartingMoneyInEveryRow)
{
	const finance_t &f = books();
	const sint64 start = world->get_settings().get_starting_money(sint16(world->get_last_year()));
	EXPECT_EQ(f.get_account_balance(), start);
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
	p.book_revenue(500, koord::invalid, powerline_wt);
	p.book_revenue(300, koord::invalid, road_wt, 0);
	p.book_running_costs(-100, road_wt);
	finance_t &f = books();
	f.calc_finance_history();
	EXPECT_EQ(f.get_history_veh_month(TT_POWERLINE, 0, ATV_REVENUE), 500);
	EXPECT_EQ(f.get_history_veh_month(TT_ALL, 0, ATV_REVENUE), 800);
	EXPECT_EQ(f.get_history_veh_month(TT_ALL, 0, ATV_REVENUE_TRANSPORT), 300);
	EXPECT_EQ(f.get_history_veh_month(TT_ALL, 0, ATV_REVENUE_GOOD), 0);
	EXPECT_EQ(f.get_history_veh_month(TT_ALL, 0, ATV_REVENUE_PASSENGER), 300);
	EXPECT_EQ(f.get_history_veh_month(TT_ALL, 0, ATV_OPERATING_PROFIT), 700);
	EXPECT_EQ(f.get_history_veh_year(TT_ALL, 0, ATV_PROFIT), 700);
	// 200 / 300 of road revenue, in hundredths of a percent.
	EXPECT_EQ(f.get_history_veh_month(TT_ROAD, 0, ATV_PROFIT_MARGIN), 6666);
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
	player_t::book_construction_costs(nullptr, -200, koord(1, 1), water_wt);
	p.book_transported(7, track_wt, 1);
	p.book_delivered(5, track_wt, 9);
	EXPECT_EQ(f.get_account_balance(), start - 1000 - 10 + 30 - 200);
	f.calc_finance_history();
	EXPECT_EQ(f.get_history_veh_month(TT_RAILWAY, 0, ATV_NEW_VEHICLE), -1000);
	EXPECT_EQ(f.get_history_veh_month(TT_RAILWAY, 0, ATV_NON_FINANCIAL_ASSETS), 1000);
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
	EXPECT_EQ(f.get_history_com_month(0, ATC_CASH), 150);
	EXPECT_EQ(f.get_history_com_month(0, ATC_NETWEALTH), 150);
	EXPECT_EQ(f.get_history_com_month(0, ATC_ALL_CONVOIS), 3);
	EXPECT_EQ(p.get_scenario_completion(), 40);
	EXPECT_EQ(f.get_history_com_month(1, ATC_CASH), 150);
	EXPECT_EQ(f.get_history_veh_month(TT_ROAD, 1, ATV_REVENUE), 50);
	EXPECT_EQ(f.get_history_veh_month(TT_ALL, 1, ATV_PROFIT), 50);
	EXPECT_EQ(f.get_history_veh_month(TT_ROAD, 0, ATV_REVENUE), 0);
	EXPECT_EQ(p.get_player_age(), 1);
}

TEST_F(FinanceTest, MaintenanceScalesWithTheMonthLength)
{
	for (const auto &[bits, stored, used] : {std::tuple{18, sint64(-5), sint64(-5)}, {20, -5, -20}, {16, -5, -2},
	         {16, 5, 1}, {22, 3, 48}}) {
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 4;
		sets.bits_per_month = sint16(bits);
		world->init(&sets, nullptr);
		player_t &p = *world->get_player(0);
		p.add_maintenance(stored, road_wt);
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
	const sint64 charge = f.get_maintenance_with_bits(TT_ALL);
	ASSERT_TRUE(p.new_month());
	EXPECT_EQ(f.get_account_balance(), before - charge);
	EXPECT_EQ(f.get_history_veh_month(TT_ROAD, 0, ATV_INFRASTRUCTURE_MAINTENANCE), -charge);
	EXPECT_EQ(f.get_history_com_month(0, ATC_CASH), before - charge);
}

TEST_F(FinanceTest, BankruptOnlyWithoutMoneyMaintenanceAndConvoys)
{
	finance_t &f = books();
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

class FinanceRecordTest : public stream_test_t {
protected:
	FinanceRecordTest()
	{
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 4;
		world = std::make_unique<karte_t>();
		world->init(&sets, nullptr);
	}

	std::unique_ptr<karte_t> world;
};

TEST_F(FinanceRecordTest, RecordsReadBackInEveryVersionBranch)
{
	for (const char *version : {"0.121.0.24", "0.112.4", "0.111.0", "0.105.0", "0.99.17", "0.85.0", "0.84.7", "0.84.0"}) {
		SCOPED_TRACE(version);
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 4;
		world->init(&sets, nullptr);
		player_t &p = *world->get_player(0);
		p.book_revenue(1234, koord::invalid, road_wt);
		p.book_construction_costs(&p, -77, koord::invalid, road_wt);
		p.get_finance()->set_account_balance(5000);
		p.set_player_color(16, 40);
		save([&](loadsave_t &file) { p.rdwr(&file); }, loadsave_t::binary, version);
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

TEST_F(FinanceRecordTest, OldColoursAreDoubled)
{
	player_t &p = *world->get_player(0);
	p.set_player_color(6, 0);
	save([&](loadsave_t &file) { p.rdwr(&file); }, loadsave_t::binary, "0.99.8");
	player_t copy(0);
	load([&](loadsave_t &file) { copy.rdwr(&file); });
	EXPECT_EQ(copy.get_player_color1(), 6);
	EXPECT_EQ(copy.get_player_color2(), 30);
}

TEST_F(FinanceRecordTest, OldRecordsGiveBackLastMonthsMaintenance)
{
	player_t &p = *world->get_player(0);
	finance_t &f = *p.get_finance();
	p.add_maintenance(400, road_wt);
	ASSERT_TRUE(p.new_month());
	ASSERT_TRUE(p.new_month());
	const sint64 last = f.get_history_veh_month(TT_ALL, 1, ATV_INFRASTRUCTURE_MAINTENANCE);
	ASSERT_LT(last, 0);
	const sint64 balance = f.get_account_balance();
	const sint64 current = f.get_history_veh_month(TT_ALL, 0, ATV_INFRASTRUCTURE_MAINTENANCE);
	save([&](loadsave_t &file) { p.rdwr(&file); }, loadsave_t::binary, "0.99.17");
	player_t copy(0);
	load([&](loadsave_t &file) { copy.rdwr(&file); });
	EXPECT_EQ(copy.get_finance()->get_account_balance(), balance - last);
	EXPECT_EQ(copy.get_finance()->get_history_veh_month(TT_ALL, 0, ATV_INFRASTRUCTURE_MAINTENANCE), current - last);
}

TEST_F(FinanceRecordTest, PasswordNameAndAgeReadBack)
{
	player_t &p = *world->get_player(0);
	pwd_hash_t hash;
	hash[3] = 9;
	p.set_password_hash(hash);
	p.set_name("Rails");
	p.set_headquarter(2, koord(1, 2));
	ASSERT_TRUE(p.new_month());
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
