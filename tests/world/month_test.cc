/*
 * Steps the calendar by months or a year and checks what a new month brings: finance history moves
 * on a row, news is posted, games are autosaved and vehicles are announced. The results are read
 * back from the world's history tables, its message list and a temporary folder. The month within
 * the year counts from 0 for January, while the current month counts on through the years. Some
 * tests point global state at local objects, which has to be undone before those objects are gone.
 */
#include <gmock/gmock.h>

#include <filesystem>

#include "bauer/vehicle_builder.h"
#include "descriptor/image.h"
#include "descriptor/image_list.h"
#include "descriptor/skin_desc.h"
#include "descriptor/vehicle_desc.h"
#include "player/velplayer.h"
#include "support/test_support.h"
#include "velmesg.h"
#include "velskin.h"
#include "world/world_support.h"

using namespace testing;

namespace {

class MonthTest : public world_test_t {
protected:
	MonthTest() : world_test_t(8, 8) {}
	// Runs after a failed assertion too, so the settings do not reach the next test. The user
	// folder matters most, since the autosave test points it at a local string.
	~MonthTest() override
	{
		env_t::autosave = 0;
		env_t::user_dir = old_user_dir;
		env_t::networkmode = false;
	}

	// Looks for a part of the message, so a text such as "Rocket" matches different news about it.
	// A message that holds the text twice counts once.
	int news_count(const char *text) const
	{
		int count = 0;
		for (const message_t::node *n : world->get_message()->get_list()) {
			count += strstr(n->msg, text) != nullptr;
		}
		return count;
	}

	// Read while the fixture is built, before a test body can change it.
	const char *old_user_dir = env_t::user_dir;
};

TEST_F(MonthTest, BookingsReachBothTablesAndRollWithTheirMonths)
{
	world->buche(5, karte_t::WORLD_CITYCARS);
	world->buche(2, karte_t::WORLD_CITYCARS);
	EXPECT_EQ(world->get_finance_history_month(0, karte_t::WORLD_CITYCARS), 7);
	EXPECT_EQ(world->get_finance_history_year(0, karte_t::WORLD_CITYCARS), 7);
	// The 7 booked as 5 + 2 moves from row 0 to row 1 of the monthly table.
	world->step_month(1);
	EXPECT_EQ(world->get_finance_history_month(1, karte_t::WORLD_CITYCARS), 7);
	// Row 0 keeps its values until the month's bookings replace them.
	EXPECT_EQ(world->get_finance_history_month(0, karte_t::WORLD_CITYCARS), 7);
	// Without cities every ratio stays 0, and so does the growth of a year after one without citizens.
	for (const auto column : {karte_t::WORLD_PAS_RATIO, karte_t::WORLD_MAIL_RATIO, karte_t::WORLD_GOODS_RATIO,
	         karte_t::WORLD_GROWTH, karte_t::WORLD_TOWNS}) {
		EXPECT_EQ(world->get_finance_history_month(1, column), 0) << int(column);
		EXPECT_EQ(world->get_finance_history_year(0, column), 0) << int(column);
	}
	EXPECT_FATAL(world->buche(1, karte_t::MAX_WORLD_COST), "type < MAX_WORLD_COST");
}

TEST_F(MonthTest, JanuaryStartsTheYearOnce)
{
	const sint32 start = world->get_current_month();
	// From month 9 this gives 3. From January it gives 0, and the step below then takes 12 months,
	// so that a January is entered in either case.
	const int to_january = (12 - world->get_last_month()) % 12;
	world->step_month(sint16(to_january == 0 ? 12 : to_january));
	EXPECT_EQ(world->get_last_month(), 0);
	EXPECT_EQ(world->get_last_year(), world->get_current_month() / 12);
	EXPECT_EQ(news_count("has started"), 1);
	// Eleven months lead from January to December, so no second piece of news may come until the
	// single month after it.
	world->step_month(11);
	EXPECT_EQ(news_count("has started"), 1);
	world->step_month(1);
	EXPECT_EQ(news_count("has started"), 2);
	EXPECT_GT(world->get_current_month(), start);
}

TEST_F(MonthTest, AutosavesEveryFewMonthsButNotInNetworkGames)
{
	temp_dir_t dir;
	const std::string user = dir.path();
	std::filesystem::create_directories(user + "save");
	env_t::user_dir = user.c_str();
	env_t::autosave = 3;
	world->step_month(sint16(12 - world->get_last_month()));
	world->step_month(12);
	std::vector<std::string> names;
	for (const auto &entry : std::filesystem::directory_iterator(user + "save")) {
		names.push_back(entry.path().filename().string());
	}
	// An interval of 3 saves in months 0, 3, 6 and 9, and the file names count from 1. They hold
	// no year, so January, which both steps reach, leaves one file.
	EXPECT_THAT(names, UnorderedElementsAre("autosave01.sve", "autosave04.sve", "autosave07.sve", "autosave10.sve"));
	std::filesystem::remove_all(user + "save");
	std::filesystem::create_directories(user + "save");
	env_t::networkmode = true;
	world->step_month(12);
	EXPECT_TRUE(std::filesystem::is_empty(user + "save"));
}

TEST_F(MonthTest, WithTheTimelineVehiclesAreAnnouncedWhenTheyAppearAndRetire)
{
	text_desc_t name, author;
	name.text = "Rocket";
	vehicle_desc_t rocket;
	rocket.children = {&name, &author};
	rocket.wtype = road_wt;
	rocket.intro_date = uint16(world->get_current_month() + 1);
	rocket.retire_date = uint16(world->get_current_month() + 3);
	vehicle_builder_t::register_desc(&rocket);
	for (const uint8 timeline : {0, 1}) {
		SCOPED_TRACE(int(timeline));
		world->get_settings().use_timeline = timeline;
		world->get_message()->clear();
		// The second pass starts three months after the first, so the dates are set again from the
		// current month. This works after registering because the registry refers to this very
		// object.
		rocket.intro_date = uint16(world->get_current_month() + 1);
		rocket.retire_date = uint16(world->get_current_month() + 3);
		world->step_month(1);
		// The timeline setting doubles as the expected count: 0 without it, 1 with it.
		EXPECT_EQ(news_count("New road vehicle now available:\nRocket\n"), timeline);
		world->step_month(2);
		EXPECT_EQ(news_count("Production of road vehicle has been stopped:\nRocket\n"), timeline);
		EXPECT_EQ(news_count("Rocket"), 2 * timeline) << "once each";
	}
	// The registered vehicle is a local object, so the registry must let go of it before the test
	// returns.
	vehicle_builder_t::reset();
}

TEST_F(MonthTest, AYearAheadBringsTheVehiclesOfThatMonthAndTheirSpeedBonus)
{
	text_desc_t name, author;
	name.text = "Comet";
	vehicle_desc_t comet;
	comet.children = {&name, &author};
	comet.wtype = road_wt;
	comet.topspeed = 250;
	comet.power = 100;
	comet.intro_date = uint16(world->get_current_month() + 12);
	comet.retire_date = uint16(world->get_current_month() + 600);
	vehicle_builder_t::register_desc(&comet);
	world->get_settings().use_timeline = 1;
	world->get_message()->clear();
	// Rules out that the speed was 250 already, which would make the check after the step
	// meaningless.
	ASSERT_NE(world->get_average_speed(0), 250);
	world->step_year();
	EXPECT_EQ(news_count("New road vehicle now available:\nComet\n"), 1);
	EXPECT_EQ(world->get_average_speed(0), 250) << "the bonus counts the new vehicle alone";
	vehicle_builder_t::reset();
}

} // namespace

TEST_F(MonthTest, TheNewsOfTheNewYearShowsTheNewYearSymbol)
{
	constexpr image_id SYMBOL = 700;
	skin_desc_t skin;
	text_desc_t name, copyright;
	name.text = "NewYear";
	image_list_t images;
	image_t image;
	image.imageid = SYMBOL;
	images.count = 1;
	images.children.push_back(&image);
	skin.children = {&name, &copyright, &images};
	const skin_desc_t *kept = skinverwaltung_t::neujahrsymbol;
	skinverwaltung_t::neujahrsymbol = &skin;
	world->step_month(sint16(12 - world->get_last_month()));
	// Put back before the first assertion, because skin is a local object and a failing ASSERT
	// would leave the test early. The news keeps its own image number, so it can still be checked.
	skinverwaltung_t::neujahrsymbol = kept;
	const message_t::node *news = nullptr;
	for (const message_t::node *n : world->get_message()->get_list()) {
		if (strstr(n->msg, "has started")) {
			news = n;
		}
	}
	ASSERT_NE(news, nullptr);
	EXPECT_EQ(news->image, SYMBOL);
}
