/*
 * Registers ways with chosen speeds, dates, icons and system types, then checks what the static
 * registry of way_builder_t makes of them: building tools, menu lists, dated searches, defaults
 * and monthly news. The expectations also count on the ways the base fixture brings along, such as
 * "road", "fast road", "track" and "tram". Registry, tool list and toolbars are static, so a test
 * sees everything registered before its query, and the order of registering, loading and stepping
 * the month matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bauer/wegbauer_support.h"
#include "boden/wege/kanal.h"
#include "boden/wege/maglev.h"
#include "boden/wege/narrowgauge.h"
#include "boden/wege/runway.h"
#include "gui/tool_selector.h"
#include "support/test_support.h"
#include "velmesg.h"

namespace {

// Keeps the order of the list, so that one comparison checks both which ways are in it and how
// they are sorted.
std::vector<std::string> names(const vector_tpl<const way_desc_t *> &list)
{
	std::vector<std::string> out;
	for (const way_desc_t *d : list) {
		out.push_back(d->get_name());
	}
	return out;
}

size_t tools_named(const char *name)
{
	size_t n = 0;
	for (const tool_t *t : tool_t::general_tool) {
		// The null check must come first, as strcmp cannot take a null parameter; the comparison
		// then adds 0 or 1.
		n += t->get_default_param(nullptr) && strcmp(t->get_default_param(nullptr), name) == 0;
	}
	return n;
}

class WayRegistryTest : public builder_test_t {
protected:
	WayRegistryTest() { make_world(8, 8); }

	// Registers a way after its icon and dates are set. The icon has to be there by then, because
	// registering decides whether the way gets a tool. The pointer returned lets a test tell two
	// ways of the same name apart.
	way_desc_t *dated(const char *name, waytype_t wt, sint32 speed, uint16 intro, uint16 retire, bool icon = true,
	    uint8 styp = type_flat)
	{
		way_desc_t *d = descs.way(name, wt, speed, styp);
		if (icon) {
			descs.add_cursor(d, 5);
		}
		d->intro_date = intro;
		d->retire_date = retire;
		way_builder_t::register_desc(d);
		return d;
	}
};

TEST_F(WayRegistryTest, EveryWayWithAMenuIconGetsOneBuildingTool)
{
	way_desc_t *hidden = dated("hidden road", road_wt, 50, 1, 9999, false);
	EXPECT_EQ(way_builder_t::get_builder(hidden), nullptr);
	EXPECT_EQ(way_builder_t::get_desc("hidden road"), hidden) << "found by name all the same";
	tool_t *tool = way_builder_t::get_builder(road);
	ASSERT_NE(tool, nullptr);
	EXPECT_EQ(tool->get_id(), way_builder_t::TOOL_BUILD_WAY);
	EXPECT_STREQ(tool->get_default_param(nullptr), "road");
	EXPECT_NE(tool->get_icon(nullptr), IMG_EMPTY);
	EXPECT_EQ(tools_named("road"), 1u);
	// A later road of the same name takes the place of the first and of its tool.
	way_desc_t *again = dated("road", road_wt, 70, 1, 9999);
	EXPECT_EQ(way_builder_t::get_desc("road"), again);
	EXPECT_EQ(tools_named("road"), 1u);
	// The old tool has left the list and the new one stands at its end, rather than in the old
	// one's place.
	EXPECT_EQ(tool_t::general_tool[tool_t::general_tool.get_count() - 1], way_builder_t::get_builder(again));
	// Replacing a way by one without an icon removes the old tool and adds none, so the count
	// drops to 0.
	dated("road", road_wt, 70, 1, 9999, false);
	EXPECT_EQ(tools_named("road"), 0u);
}

TEST_F(WayRegistryTest, TheToolbarOrdersBySpeedThenDateThenName)
{
	// Registered in the reverse of the expected order, so that an unsorted list would fail. All
	// three run at 40: the date 50 comes before 100, and the two of date 100 go by name. "no icon"
	// and "elevated" at 30 would lead the list if they were not filtered out.
	dated("b slow", road_wt, 40, 100, 9999);
	dated("a slow", road_wt, 40, 100, 9999);
	dated("early slow", road_wt, 40, 50, 9999);
	dated("no icon", road_wt, 30, 1, 9999, false);
	dated("elevated", road_wt, 30, 1, 9999, true, type_elevated);
	EXPECT_EQ(names(way_builder_t::get_menu_ways(road_wt, type_flat)),
	    (std::vector<std::string>{"early slow", "a slow", "b slow", "road", "fast road"}));
	EXPECT_EQ(names(way_builder_t::get_menu_ways(road_wt, type_elevated)), (std::vector<std::string>{"elevated"}));
	EXPECT_EQ(names(way_builder_t::get_menu_ways(track_wt, type_tram)), (std::vector<std::string>{"tram"}));
}

TEST_F(WayRegistryTest, AWaysEntryOfTheMenuShowsTheBuildingToolsOfItsKind)
{
	dated("elevated", road_wt, 30, 1, 9999, true, type_elevated);
	const temp_dir_t folder;
	std::filesystem::create_directories(folder.path("config"));
	// Each entry names a waytype and a system type. The three yield 2 + 1 + 1 tools.
	folder.write("config/menuconf.tab", "toolbar[0][0]=ways(1,0)\ntoolbar[0][1]=ways(1,1)\ntoolbar[0][2]=ways(2,7)\n");
	tool_t::read_menu(folder.path());
	ASSERT_FALSE(tool_t::toolbar_tool.empty());
	// Reading the menu only sets up the toolbar's entries; the tools counted below are looked at
	// after this update for the company.
	tool_t::toolbar_tool[0]->update(company);
	const auto *selector = static_cast<const tool_selector_t *>(tool_t::toolbar_tool[0]->get_tool_selector());
	ASSERT_NE(selector, nullptr);
	// Road and fast road, the elevated road and the tram.
	EXPECT_EQ(selector->get_tool_count(), 4u);
	// The toolbars are static and would otherwise outlive this test.
	tool_t::exit_menu();
}

TEST_F(WayRegistryTest, DatesDecideWhatIsAvailable)
{
	dated("old road", road_wt, 30, 100, 200);
	dated("new road", road_wt, 50, 300, 400);
	const struct {
		uint16 time;
		sint32 speed;
		const char *expected;
	} cases[] = {
	    {0, 50, "new road"},                     // no timeline: every kind, the fastest up to the limit
	    {0, 120, "road"}, {0, 20, "old road"},   // all faster than wanted: the slowest
	    {150, 50, "old road"},                   // only the old road exists, slower than wanted
	    {350, 50, "new road"}, {250, 1, "road"}, // neither dated road: the others are dated from 1900
	};
	// Changed after registering: the registry holds the descriptors themselves, so the searches
	// see the new dates. With these, both roads can be had at 150 and 250 but no longer at 350.
	road->intro_date = fast_road->intro_date = 0;
	road->retire_date = fast_road->retire_date = 260;
	for (const auto &[time, speed, expected] : cases) {
		EXPECT_STREQ(way_builder_t::weg_search(road_wt, speed, time, type_flat)->get_name(), expected) << time;
	}
	// The query at 250 lies past the retirement at 200, while 150 lies between the two dates.
	EXPECT_EQ(way_builder_t::get_desc("old road", 250), nullptr) << "retired";
	EXPECT_NE(way_builder_t::get_desc("old road", 150), nullptr);
	// Earliest and latest go by the introduction date: 0 for "road", 300 for "new road".
	EXPECT_STREQ(way_builder_t::get_earliest_way(road_wt)->get_name(), "road");
	EXPECT_STREQ(way_builder_t::get_latest_way(road_wt)->get_name(), "new road");
	// Time 0 means no timeline, and then even a waytype without a single way counts as available.
	// With a date, some way must exist at that time: at 500 the last road, retired at 400, is
	// gone.
	EXPECT_TRUE(way_builder_t::waytype_available(maglev_wt, 0));
	EXPECT_FALSE(way_builder_t::waytype_available(maglev_wt, 150));
	EXPECT_FALSE(way_builder_t::waytype_available(road_wt, 500));
	EXPECT_TRUE(way_builder_t::waytype_available(road_wt, 150));
}

TEST_F(WayRegistryTest, TheEndOfLoadingChoosesEveryKindsDefault)
{
	dated("town road", road_wt, 50, 1, 9999);
	dated("taxiway", air_wt, 40, 1, 9999);
	dated("slow runway", air_wt, 250, 1, 9999, true, type_runway);
	dated("fast runway", air_wt, 400, 1, 9999, true, type_runway);
	dated("slow canal", water_wt, 8, 1, 9999);
	dated("narrow", narrowgauge_wt, 70, 1, 9999, true, type_elevated);
	// Chooses the defaults. It must run before the table below, which copies the static pointers
	// as they are at that moment.
	ASSERT_TRUE(way_builder_t::successfully_loaded());
	const struct {
		const way_desc_t *chosen;
		const char *expected;
	} cases[] = {
	    {strasse_t::default_strasse, "town road"},      // the fastest up to 50 km/h
	    {schiene_t::default_schiene, "track"},          // 160 km/h, the slowest above 80
	    {runway_t::default_runway, "slow runway"},      // the slowest runway, not a taxiway
	    {kanal_t::default_kanal, "slow canal"},         // the slowest of any system type
	    {narrowgauge_t::default_narrowgauge, "narrow"}, // none flat: any system type
	    {way_builder_t::leitung_desc, "line"},
	};
	for (const auto &[chosen, expected] : cases) {
		ASSERT_NE(chosen, nullptr) << expected;
		EXPECT_STREQ(chosen->get_name(), expected);
	}
	EXPECT_EQ(maglev_t::default_maglev, nullptr) << "a kind without ways has no default";
}

TEST_F(WayRegistryTest, TheMonthsNewAndRetiredWaysAreNews)
{
	world->get_settings().use_timeline = 1;
	// Dates count in months like the world's current month, so this is the month that the first
	// step below enters.
	const uint16 next = uint16(world->get_current_month() + 1);
	dated("brand new road", road_wt, 60, next, next + 100);
	// Introduced and retired in the same month, so that one step has to bring both messages.
	dated("one month road", road_wt, 60, next, next);
	const auto count = [&](const char *text) {
		int n = 0;
		for (const message_t::node *m : world->get_message()->get_list()) {
			// The type is compared as a single shifted bit; a message counts only if both its text
			// and its type fit.
			n += strstr(m->msg, text) != nullptr && m->get_type_shifted() == (1 << message_t::new_vehicle);
		}
		return n;
	};
	// The world's month change brings the news.
	world->step_month(1);
	EXPECT_EQ(count("way brand new road now available:\n"), 1);
	EXPECT_EQ(count("way one month road now available:\n"), 1);
	EXPECT_EQ(count("way one month road cannot longer used:\n"), 1);
	// Emptied so that the next count sees only the second month. "brand new road" retires 100
	// months later and stays silent in it.
	world->get_message()->clear();
	world->step_month(1);
	EXPECT_EQ(count("way "), 0) << "only in the month of the date";

	world->get_settings().use_timeline = 0;
	// Dated for the very month entered next, so it would be announced if the timeline were on.
	dated("late road", road_wt, 60, uint16(world->get_current_month() + 1), 9999);
	world->step_month(1);
	EXPECT_EQ(count("way "), 0) << "no news without the timeline";
}

} // namespace
