// The city record without a pak set: names, growth accounting and the statistics' roll-over.
#include <gmock/gmock.h>

#include <set>

#include "dataobj/translator.h"
#include "velcity.h"
#include "world/world_support.h"

using namespace testing;

namespace {

// Founds cities on a bare 32 x 32 world through one helper, then drives them by hand with size
// changes, steps and months, and reads the results back from their getters. Since no building can
// be placed here, the figures follow from the calls alone. The name list is static and shared, so
// it is emptied again after each test.
class CityRecord : public world_test_t {
protected:
	CityRecord() : world_test_t(32, 32) {}
	~CityRecord() override { translator::city_name_list.clear(); }

	stadt_t *found(koord pos)
	{
		auto *city = new stadt_t(nullptr, pos, 0);
		world->add_city(city);
		return city;
	}
};

TEST_F(CityRecord, NamesAreTakenOnceUntilTheListRunsOut)
{
	translator::city_name_list.clear();
	for (int i = 0; i < 19; i++) {
		translator::city_name_list.append("Town " + std::to_string(i));
	}
	std::set<std::string> names;
	// The step of 31 is 12 modulo 19, and 12 shares no factor with 19, so the walk meets each
	// index once before it repeats.
	for (int i = 0; i < 19; i++) {
		names.insert(found(koord(sint16(i), 3))->get_name());
	}
	EXPECT_EQ(names.size(), 19u) << "a list of 19 names is walked in steps of 31, which reach every name";
	EXPECT_STREQ(found(koord(20, 3))->get_name(), "velcity");
	translator::city_name_list.clear();
	EXPECT_STREQ(found(koord(21, 3))->get_name(), "velcity");
}

TEST_F(CityRecord, ResizingCountsInhabitantsAndNeverShrinksBelowOne)
{
	stadt_t *city = found(koord(8, 8));
	EXPECT_EQ(city->get_population(), 0) << "no town hall fits: no growth";
	// The rows build on each other: 900 - 1000 would be -100 but is held at 1, so adding 5 gives
	// 6.
	for (const auto &[delta, population] : std::vector<std::pair<sint64, sint32>>{{900, 900}, {-1000, 1}, {5, 6}}) {
		city->change_size(delta, false);
		EXPECT_EQ(city->get_population(), population) << delta;
	}
	EXPECT_EQ(city->get_einwohner(), 6) << "((2 x 6 - 0 - 0) >> 1) with no buildings";
}

TEST_F(CityRecord, TheMonthRollsItsRowsAndTheYearOnlyInJanuary)
{
	stadt_t *city = found(koord(8, 8));
	city->change_size(40, false);
	city->step(10);
	EXPECT_EQ(city->get_finance_history_month(0, stadt_t::COL_CITIZENS), 40);
	EXPECT_EQ(city->get_finance_history_month(0, stadt_t::COL_GROWTH), 40) << "founded with no citizens";
	const int month = world->get_last_month();
	world->step_month(1);
	EXPECT_EQ(city->get_finance_history_month(1, stadt_t::COL_CITIZENS), 40);
	EXPECT_EQ(city->get_finance_history_month(0, stadt_t::COL_CITIZENS), 40);
	EXPECT_EQ(city->get_finance_history_year(1, stadt_t::COL_CITIZENS), month == 11 ? 40 : 0);
	// Steps on to January from whichever month the world began in: from month 4, one step gives 5
	// and 12 - 5 = 7 more reach 0; from 11, twelve more come round to 0 again.
	world->step_month(12 - (month + 1) % 12);
	EXPECT_EQ(world->get_last_month(), 0);
	EXPECT_EQ(city->get_finance_history_year(1, stadt_t::COL_CITIZENS), 40) << "January began a year row";
}

TEST_F(CityRecord, WithoutAnyServiceTheCityDoesNotGrow)
{
	stadt_t *city = found(koord(8, 8));
	city->change_size(10, false);
	for (int i = 0; i < 20; i++) {
		city->step(21000);
	}
	EXPECT_EQ(city->get_population(), 10);
	EXPECT_EQ(city->get_growth_accumulator(), 0);
	EXPECT_EQ(city->city_growth_base(), 0);
}

} // namespace
