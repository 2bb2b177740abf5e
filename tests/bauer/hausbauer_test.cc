/*
 * Checks how building kinds are registered, sorted into lists, given tools and chosen by level,
 * date, climate, size and weight. A test registers descriptions, usually calls
 * successfully_loaded() to have them sorted, and then queries the static registry of hausbauer_t.
 * Where a choice is random, the test sets the seed, works out the expected number itself, sets the
 * same seed again and lets hausbauer_t choose. The number of draws is checked as well, because one
 * draw more or less would shift the random numbers that come after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "bauer/hausbauer_support.h"
#include "descriptor/image_list.h"
#include "gui/tool_selector.h"
#include "utils/velrandom.h"
#include "velcity.h"
#include "veltool.h"

namespace {

using enum building_desc_t::btype;

class HouseRegistryTest : public house_test_t {
protected:
	HouseRegistryTest()
	{
		hausbauer_t::reset();
		make_world(8, 8);
	}

	static std::vector<std::string> names(const vector_tpl<const building_desc_t *> *list)
	{
		// Keeps the order of the list, so comparing the result checks the sorting too. The list
		// must not be null.
		std::vector<std::string> out;
		for (const building_desc_t *d : *list) {
			out.push_back(d->get_name());
		}
		return out;
	}

	/// Whether the call draws a number from the synchronous generator.
	template <class call_t>
	static bool draws(call_t call)
	{
		// Starts from a fixed seed, so the answer does not depend on earlier draws; a draw shows
		// as a changed seed.
		setvelrand(1234, KEEP_SEED);
		const uint32 before = get_random_seed();
		call();
		return get_random_seed() != before;
	}
};

TEST_F(HouseRegistryTest, EveryKindIsSortedIntoItsOwnList)
{
	// Registered out of order on purpose: villa has level 1 and comes first, then cottage and hut,
	// both of level 3, by name.
	auto *hut = building("hut", residential, koord(1, 1), 1, 3);
	auto *cottage = building("cottage", residential, koord(1, 1), 1, 3);
	building("villa", residential, koord(2, 1), 1, 1);
	building("shop", commercial, koord(1, 1));
	building("mill", industrial, koord(1, 1));
	building("gate", attraction_city, koord(1, 1), 1, 2);
	building("castle", attraction_land, koord(2, 2));
	building("obelisk", monument, koord(1, 1));
	building("hall", townhall, koord(1, 1));
	auto *office = tooled("office", headquarter, 1);
	auto *booth = tooled("booth", headquarter, 0);
	auto *pier = tooled("pier", harbour, water_wt);
	auto *shed = tooled("shed", depot, road_wt);
	auto *stop = tooled("stop", station, road_wt);
	// Fields may still change after registration, as the sorting reads them only from
	// successfully_loaded() on.
	stop->enables = building_desc_t::ENABLES_PAX;
	shed->capacity = 5;
	pier->capacity = 2;
	building("crate", building_desc_t::btype(99), koord(1, 1));
	EXPECT_TRUE(hausbauer_t::successfully_loaded());
	(void)hut, (void)cottage, (void)office, (void)booth;

	const std::vector<std::string> cities = {"villa", "cottage", "hut"};
	EXPECT_EQ(names(hausbauer_t::get_citybuilding_list(residential)), cities) << "by level, then by name";
	EXPECT_EQ(names(hausbauer_t::get_citybuilding_list(commercial)), std::vector<std::string>{"shop"});
	EXPECT_EQ(names(hausbauer_t::get_citybuilding_list(industrial)), std::vector<std::string>{"mill"});
	EXPECT_EQ(hausbauer_t::get_citybuilding_list(townhall), nullptr);
	EXPECT_EQ(hausbauer_t::largest_city_building_area, 2);

	hausbauer_t::new_world();
	const struct {
		building_desc_t::btype kind;
		std::vector<std::string> expected;
	} cases[] = {
	    {attraction_city, {"gate"}},
	    {attraction_land, {"castle"}},
	    {monument, {"obelisk"}},
	    {townhall, {"hall"}},
	    {headquarter, {"booth", "office"}},
	    // Without goods before passengers; equal goods by capacity.
	    {depot, {"pier", "shed", "stop"}},
	    {station, {"pier", "shed", "stop"}},
	    {harbour, {"pier", "shed", "stop"}},
	};
	for (const auto &[kind, expected] : cases) {
		// Depot, station and harbour give the same mixed list whichever of the three is asked for,
		// so a caller that wants one kind has to filter by type.
		ASSERT_NE(hausbauer_t::get_list(kind), nullptr) << kind;
		EXPECT_EQ(names(hausbauer_t::get_list(kind)), expected) << kind;
	}
	// Residential has no list here, only among the city buildings; with townhall it is the other
	// way round.
	for (const auto kind : {factory, misc, residential, building_desc_t::btype(99)}) {
		EXPECT_EQ(hausbauer_t::get_list(kind), nullptr) << kind;
	}
	EXPECT_NE(hausbauer_t::get_desc("crate"), nullptr) << "an unknown kind stays findable by name";
}

TEST_F(HouseRegistryTest, ACityBuildingOfAreaTenEndsTheProgram)
{
	// The limit goes by area and not by the sides: 1 x 10 and 4 x 3 have areas of 10 and 12 and
	// are refused, while 2 x 4 below passes with 8, although one side is longer than 3. The towers
	// are registered inside the death test's child process, so they do not remain in this registry
	// when the row is loaded.
	for (const koord size : {koord(1, 10), koord(4, 3)}) {
		EXPECT_DEATH(
		    {
			    building("tower", residential, size);
			    hausbauer_t::successfully_loaded();
		    },
		    "maximum city building size is 3x3")
		    << size.x << "x" << size.y;
	}
	building("row", residential, koord(2, 4));
	EXPECT_TRUE(hausbauer_t::successfully_loaded());
	EXPECT_EQ(hausbauer_t::largest_city_building_area, 8);
}

TEST_F(HouseRegistryTest, EveryBuildingToolShowsTheFirstImageOfItsCursorSkin)
{
	const struct {
		const char *name;
		building_desc_t::btype kind;
		uint32 extra;
	} cases[] = {
	    {"stop", station, road_wt},
	    {"pier", harbour, water_wt},
	    {"shed", depot, road_wt},
	    {"office", headquarter, 0},
	};
	for (const auto &[name, kind, extra] : cases) {
		SCOPED_TRACE(name);
		const building_desc_t *desc = tooled(name, kind, extra);
		const tool_t *tool = hausbauer_t::get_builder(desc);
		ASSERT_NE(tool, nullptr);
		EXPECT_EQ(tool->icon, desc->get_cursor().get_image_id(1));
		// Rules out that the next check passes merely because neither side has an image.
		EXPECT_NE(tool->cursor, IMG_EMPTY);
		EXPECT_EQ(tool->cursor, desc->get_cursor().get_image_id(0));
	}
}

TEST_F(HouseRegistryTest, ALaterKindReplacesTheEarlierWithItsToolButNeverAFactoryBuilding)
{
	const building_desc_t *first = tooled("stop", station, road_wt);
	tool_t *old_tool = hausbauer_t::get_builder(first);
	ASSERT_NE(old_tool, nullptr);
	EXPECT_EQ(old_tool->get_id(), hausbauer_t::TOOL_BUILD_STATION);
	EXPECT_STREQ(old_tool->default_param, "stop");
	EXPECT_TRUE(tool_t::general_tool.is_contained(old_tool));
	// The second stop takes over the name, and the first one loses its tool. The first description
	// itself still lives in the store, so its pointer can be used to ask for a builder.
	const building_desc_t *second = tooled("stop", station, road_wt);
	EXPECT_EQ(hausbauer_t::get_desc("stop"), second);
	EXPECT_EQ(hausbauer_t::get_builder(first), nullptr);
	EXPECT_EQ(
	    std::count(tool_t::general_tool.begin(), tool_t::general_tool.end(), hausbauer_t::get_builder(second)), 1);
	EXPECT_EQ(hausbauer_t::get_builder(tooled("shed", depot, road_wt))->get_id(), hausbauer_t::TOOL_BUILD_DEPOT);
	EXPECT_EQ(hausbauer_t::get_builder(tooled("office", headquarter, 0))->get_id(), hausbauer_t::TOOL_HEADQUARTER);
	EXPECT_EQ(hausbauer_t::get_builder(building("plain", station, koord(1, 1))), nullptr) << "no cursor, no tool";

	building_desc_t *mill = make_building("mill", factory, koord(1, 1));
	ASSERT_TRUE(hausbauer_t::register_desc(mill));
	// A name held by a factory's building is refused to a later kind, and the earlier description
	// stays in place.
	EXPECT_FALSE(hausbauer_t::register_desc(make_building("mill", residential, koord(1, 1))));
	EXPECT_EQ(hausbauer_t::get_desc("mill"), mill);
	hausbauer_t::reset();
	EXPECT_FALSE(tool_t::general_tool.is_contained(hausbauer_t::get_builder(second)));
}

TEST_F(HouseRegistryTest, CityBuildingsAreChosenByLevelClimateDateSizeAndCluster)
{
	const koord one(1, 1), big(3, 3);
	struct kind_t {
		const char *name;
		uint16 level;
		koord size;
		climate_bits climates;
		uint8 chance;
		uint32 clusters;
		uint16 intro, retire;
	};
	const kind_t kinds[] = {
	    {"l2 a", 2, one, ALL_CLIMATES, 100, 0, 0, 0},
	    {"l2 b", 2, one, ALL_CLIMATES, 100, 0, 0, 0},
	    {"l3 desert", 3, one, 1 << desert_climate, 100, 0, 0, 0},
	    {"l5 arctic", 5, one, 1 << arctic_climate, 100, 0, 0, 0},
	    {"l7 wide", 7, koord(3, 1), ALL_CLIMATES, 100, 0, 0, 0},
	    {"l8 zero", 8, one, ALL_CLIMATES, 0, 0, 0, 0},
	    {"l10 early", 10, one, ALL_CLIMATES, 100, 0, 0, 1900 * 12},
	    {"l10 late", 10, one, ALL_CLIMATES, 100, 0, 1950 * 12, 0},
	    {"l12 c1", 12, one, ALL_CLIMATES, 1, 1, 0, 0},
	    {"l12 c2", 12, one, ALL_CLIMATES, 1, 2, 0, 0},
	};
	for (const kind_t &k : kinds) {
		building_desc_t *d = make_building(k.name, residential, k.size, 1, k.level);
		d->allowed_climates = k.climates;
		d->chance = k.chance;
		// For city buildings extra_data is a set of cluster bits: "l12 c1" has bit 1 and "l12 c2"
		// bit 2, so the wanted value 4 matches neither.
		d->extra_data = k.clusters;
		// A date of 0 in the table leaves the default of the description; others are months,
		// counted as year * 12.
		if (k.intro) {
			d->intro_date = k.intro;
		}
		if (k.retire) {
			d->retire_date = k.retire;
		}
		hausbauer_t::register_desc(d);
	}
	hausbauer_t::successfully_loaded();
	// A shared cluster bit multiplies a building's chance by this factor, and no shared bit
	// divides the chance by it.
	stadt_t::cluster_factor = 10;
	// Weighed: a choice among several candidates, the only one that asks a site for its clusters.
	const struct {
		// The search starts at the wanted level and moves up by at most 6. Example for level 5,
		// temperate, 1 x 1, time 0: "l5 arctic" has the wrong climate, "l7 wide" is too large, "l8
		// zero" has no chance, so both buildings of level 10 remain. In 1920 neither of those is
		// available and level 12 lies beyond 11, so the choice falls back to the last one passed
		// on the way, "l2 b".
		sint32 level;
		uint16 time;
		climate cl;
		uint32 clusters;
		koord maxsize;
		std::vector<std::string> allowed;
		bool weighed;
	} cases[] = {
	    {0, 0, MAX_CLIMATES, 0, big, {"l2 a", "l2 b"}, true},               // up to the next level with buildings
	    {3, 0, desert_climate, 0, big, {"l3 desert"}, false},               // in its own climate
	    {3, 0, temperate_climate, 0, big, {"l7 wide"}, false},              // past levels whose buildings fail
	    {5, 0, temperate_climate, 0, one, {"l10 early", "l10 late"}, true}, // the level moves up before the filters
	    {5, 1920 * 12, temperate_climate, 0, one, {"l2 b"}, false},         // nothing up to 11: the last one passed
	    {7, 0, MAX_CLIMATES, 0, koord(1, 3), {"l7 wide"}, false},           // fits turned
	    {8, 0, MAX_CLIMATES, 0, big, {"l10 early", "l10 late"}, true},      // chance 0 is never built
	    {10, 1920 * 12, MAX_CLIMATES, 0, big, {"l12 c1", "l12 c2"}, true},  // neither available then
	    {10, 1960 * 12, MAX_CLIMATES, 0, big, {"l10 late"}, false},         // the retired one is left out
	    {12, 0, MAX_CLIMATES, 2, big, {"l12 c2"}, true},                    // c1's weight 1 / 10 is 0
	    {12, 0, MAX_CLIMATES, 4, big, {"l12 c2"}, true},                    // both 0: the later one falls back
	};
	struct site_t {
		uint32 clusters;
		int asked = 0;
	};
	// The site arrives as an untyped pointer. Casting the const away is allowed because the site_t
	// objects passed in are not const themselves.
	const auto ask = [](const void *site) {
		auto *s = static_cast<site_t *>(const_cast<void *>(site));
		s->asked++;
		return s->clusters;
	};
	for (const auto &[level, time, cl, clusters, maxsize, allowed, weighed] : cases) {
		// With several candidates the seed decides, so each of the eight results only has to be
		// among the allowed names.
		for (uint32 seed = 0; seed < 8; seed++) {
			setvelrand(seed, KEEP_SEED);
			const building_desc_t *d = hausbauer_t::get_residential(level, time, cl, clusters, one, maxsize);
			ASSERT_NE(d, nullptr) << level;
			EXPECT_NE(std::ranges::find(allowed, std::string(d->get_name())), allowed.end())
			    << "level " << level << " got " << d->get_name();
			const uint32 after = get_random_seed();
			// The same choice and draws with the clusters asked of the site.
			setvelrand(seed, KEEP_SEED);
			site_t site{clusters};
			EXPECT_EQ(hausbauer_t::get_city_building(residential, level, {time, cl, {ask, &site}, one, maxsize}), d)
			    << "level " << level << " seed " << seed;
			// Equal seeds afterwards show that asking the site for its clusters, instead of
			// passing them, costs no extra draw.
			EXPECT_EQ(get_random_seed(), after) << "level " << level << " seed " << seed;
			EXPECT_EQ(site.asked, weighed ? 1 : 0) << "level " << level;
		}
	}
	EXPECT_EQ(hausbauer_t::get_commercial(0, 0, MAX_CLIMATES, 0, one, big), nullptr);
	// With no commercial or industrial buildings registered there is nothing to weigh, so the site
	// must not be asked.
	site_t site{0};
	EXPECT_EQ(hausbauer_t::get_city_building(commercial, 0, {0, MAX_CLIMATES, {ask, &site}, one, big}), nullptr);
	EXPECT_EQ(hausbauer_t::get_city_building(industrial, 0, {0, MAX_CLIMATES, {ask, &site}, one, big}), nullptr);
	EXPECT_EQ(site.asked, 0);
	// Levels up to 6 above are searched, no further.
	hausbauer_t::reset();
	// From level 1 the search ends at 7 and finds nothing, and no lower building exists to fall
	// back to; from level 3 it just reaches 9.
	building("nine", residential, one, 1, 9);
	hausbauer_t::successfully_loaded();
	EXPECT_EQ(hausbauer_t::get_residential(1, 0, MAX_CLIMATES, 0, one, big), nullptr);
	EXPECT_EQ(hausbauer_t::get_residential(3, 0, MAX_CLIMATES, 0, one, big)->level, 9);
}

TEST_F(HouseRegistryTest, ASingleCandidateIsChosenWithoutARandomNumber)
{
	building("one", residential, koord(1, 1), 1, 1);
	building("two a", residential, koord(1, 1), 1, 2);
	building("two b", residential, koord(1, 1), 1, 2);
	auto *hall = building("hall", townhall, koord(1, 1));
	hall->extra_data = 1000;
	auto *old_hall = building("old hall", townhall, koord(1, 1));
	old_hall->extra_data = 999;
	hausbauer_t::successfully_loaded();
	const koord one(1, 1);
	// Level 1 has one building, so there is nothing to draw for. Level 2 has two, as do the town
	// halls below when one is picked at random, and both cases need a draw. get_special() asks for
	// exactly 1000, which only one hall has.
	EXPECT_FALSE(draws([&] { hausbauer_t::get_residential(1, 0, MAX_CLIMATES, 0, one, one); }));
	EXPECT_TRUE(draws([&] { hausbauer_t::get_residential(2, 0, MAX_CLIMATES, 0, one, one); }));
	EXPECT_FALSE(draws([&] { EXPECT_EQ(hausbauer_t::get_special(1000, townhall, 0, false, MAX_CLIMATES), hall); }));
	EXPECT_TRUE(draws([&] { hausbauer_t::get_random_desc(hausbauer_t::townhalls, 0, false, MAX_CLIMATES); }));
}

TEST_F(HouseRegistryTest, ManyCandidatesOfALevelAreChosenByTheirWeightsWithOneDraw)
{
	const koord one(1, 1);
	stadt_t::cluster_factor = 10;
	// Up to 32 candidates are held on the stack, more in a list: both give the choice of the model.
	for (const uint32 count : {2u, 31u, 32u, 33u, 40u}) {
		SCOPED_TRACE(count);
		hausbauer_t::reset();
		std::vector<uint32> chances, clusters;
		for (uint32 i = 0; i < count; i++) {
			char name[16];
			// Two digits make the order by name the same as the order of the index, so position i
			// in the sums below is building i in the list.
			snprintf(name, sizeof(name), "b%02u", i);
			building_desc_t *d = make_building(name, residential, one, 1, 1);
			// The chances run from 1 to 23 and are never 0, so every building is a candidate; i =
			// 4 gives 28 % 23 = 5 and a chance of 6.
			d->chance = uint8(1 + i * 7 % 23);
			d->extra_data = i % 3;
			chances.push_back(d->chance);
			clusters.push_back(d->extra_data);
			hausbauer_t::register_desc(d);
		}
		building("higher", residential, one, 1, 2);
		hausbauer_t::successfully_loaded();
		for (const uint32 wanted : {0u, 1u}) {
			std::vector<uint32> sums;
			uint32 sum = 0;
			for (uint32 i = 0; i < count; i++) {
				// The division is an integer one, so a chance below 10 without the wanted cluster
				// becomes 0. For wanted 1 the first three weights are 1 / 10 = 0, 8 * 10 = 80 and
				// 15 / 10 = 1, which gives the sums 0, 80 and 81.
				sum += wanted == 0 ? chances[i] : clusters[i] & wanted ? chances[i] * 10 : chances[i] / 10;
				sums.push_back(sum);
			}
			for (uint32 seed = 0; seed < 40; seed++) {
				setvelrand(seed, KEEP_SEED);
				const uint32 r = velrand(sum);
				// The first sum greater than r names the building. With the sums 0, 80, 81 and r =
				// 0 that is index 1, so a weight of 0 is never drawn. The last sum is left out of
				// the search, and the last building is the result when no earlier sum is greater.
				const uint32 expected = uint32(std::ranges::upper_bound(sums.begin(), sums.end() - 1, r) - sums.begin());
				const uint32 after = velrand(1u << 30);
				setvelrand(seed, KEEP_SEED);
				const building_desc_t *d = hausbauer_t::get_residential(1, 0, MAX_CLIMATES, wanted, one, one);
				ASSERT_NE(d, nullptr);
				char name[16];
				snprintf(name, sizeof(name), "b%02u", expected);
				ASSERT_STREQ(d->get_name(), name) << "seed " << seed << " clusters " << wanted;
				// The next number agrees only if the choice moved the generator on by the same one
				// draw as the model.
				ASSERT_EQ(velrand(1u << 30), after) << "one draw, seed " << seed;
			}
		}
	}
}

TEST_F(HouseRegistryTest, SpecialsAndHeadquartersGoByTheirExtraData)
{
	struct kind_t {
		const char *name;
		building_desc_t::btype type;
		uint32 extra;
		climate_bits climates;
		uint16 intro, retire;
	};
	const kind_t kinds[] = {
	    {"hall 999", townhall, 999, ALL_CLIMATES, 0, 0},
	    {"hall 1000", townhall, 1000, 1 << temperate_climate, 0, 1950 * 12},
	    {"gate 1000", attraction_city, 1000, ALL_CLIMATES, 1900 * 12, 0},
	    {"hq 0 new", headquarter, 0, ALL_CLIMATES, 1950 * 12, 0},
	    {"hq 0 old", headquarter, 0, ALL_CLIMATES, 0, 1950 * 12},
	    {"hq 1", headquarter, 1, ALL_CLIMATES, 0, 0},
	};
	for (const kind_t &k : kinds) {
		auto *d = make_building(k.name, k.type, koord(1, 1));
		d->extra_data = k.extra;
		d->allowed_climates = k.climates;
		if (k.intro) {
			d->intro_date = k.intro;
		}
		if (k.retire) {
			d->retire_date = k.retire;
		}
		hausbauer_t::register_desc(d);
	}
	hausbauer_t::successfully_loaded();
	const auto name = [](const building_desc_t *d) { return d ? std::string(d->get_name()) : std::string("-"); };
	const struct {
		// Time 0 and MAX_CLIMATES switch the date and climate filters off: the first row finds a
		// hall that is temperate only and retires in 1950. ignore_retire lifts only the
		// retirement, so the gate of 1900 is not offered in 1899 even with it. The number must
		// match exactly; 1001 finds nothing, though 999 and 1000 exist.
		uint32 bev;
		building_desc_t::btype kind;
		uint16 time;
		bool ignore_retire;
		climate cl;
		const char *expected;
	} specials[] = {
	    {1000, townhall, 0, false, MAX_CLIMATES, "hall 1000"},
	    {1000, townhall, 0, false, desert_climate, "-"},
	    {1000, townhall, 1960 * 12, false, temperate_climate, "-"},
	    {1000, townhall, 1960 * 12, true, temperate_climate, "hall 1000"},
	    {1001, townhall, 0, false, MAX_CLIMATES, "-"},
	    {1000, attraction_city, 1899 * 12, true, MAX_CLIMATES, "-"},
	    {1000, attraction_city, 1900 * 12, false, MAX_CLIMATES, "gate 1000"},
	    {1000, monument, 0, false, MAX_CLIMATES, "-"},
	};
	for (const auto &[bev, kind, time, ignore_retire, cl, expected] : specials) {
		EXPECT_EQ(name(hausbauer_t::get_special(bev, kind, time, ignore_retire, cl)), expected) << bev << " " << time;
	}
	const struct {
		// The level must match exactly too. The two buildings of level 0 change over in 1950, so a
		// date picks one of them, and time 0 leaves both open.
		sint32 level;
		uint16 time;
		const char *expected;
	} headquarters[] = {
	    {0, 0, "hq 0 new"}, // first in list order: both level 0 and level 0, "new" before "old"
	    {0, 1940 * 12, "hq 0 old"},
	    {0, 1960 * 12, "hq 0 new"},
	    {1, 0, "hq 1"},
	    {2, 0, "-"},
	    {-1, 0, "-"},
	};
	for (const auto &[level, time, expected] : headquarters) {
		EXPECT_EQ(name(hausbauer_t::get_headquarters(level, time)), expected) << level << " " << time;
	}
}

TEST_F(HouseRegistryTest, StationsForComputerPlayersPreferSmallLowBuildings)
{
	auto *big = make_building("big", station, koord(3, 3), 1, 2);
	auto *small = make_building("small", station, koord(1, 1), 1, 1);
	auto *mail = make_building("mail", station, koord(1, 1), 1, 1);
	auto *below = make_building("below", station, koord(1, 1), 1, 1);
	auto *rail = make_building("rail", station, koord(1, 1), 1, 1);
	for (building_desc_t *d : {big, small, mail, below, rail}) {
		d->extra_data = road_wt;
		d->enables = building_desc_t::ENABLES_PAX;
		hausbauer_t::register_desc(d);
	}
	// One property each takes these three out of the choice below: the wrong enables bit,
	// underground only, and another way type. Only small and big remain.
	mail->enables = building_desc_t::ENABLES_MAIL;
	below->allow_underground = building_desc_t::UNDERGROUND_ONLY;
	rail->extra_data = track_wt;
	hausbauer_t::successfully_loaded();
	// In list order small (level 1) before big (level 2): weights 15 and 1.
	for (uint32 seed = 0; seed < 40; seed++) {
		setvelrand(seed, KEEP_SEED);
		// The same draw as the one inside get_random_station(): 0 to 14 mean small and 15 means
		// big.
		const uint32 r = velrand(16);
		setvelrand(seed, KEEP_SEED);
		EXPECT_EQ(
		    hausbauer_t::get_random_station(station, road_wt, 0, building_desc_t::ENABLES_PAX), r < 15 ? small : big)
		    << seed;
	}
	// Unlike the city buildings above, a station costs a draw even when there is no choice.
	EXPECT_TRUE(draws([&] { hausbauer_t::get_random_station(station, track_wt, 0, 0); }))
	    << "drawn even for one candidate";
	EXPECT_EQ(hausbauer_t::get_random_station(station, track_wt, 0, 0), rail);
	EXPECT_EQ(hausbauer_t::get_random_station(station, water_wt, 0, 0), nullptr);
	EXPECT_EQ(hausbauer_t::get_random_station(station, invalid_wt, 0, 0), nullptr);
	EXPECT_EQ(hausbauer_t::get_random_station(depot, road_wt, 0, 0), nullptr);
}

TEST_F(HouseRegistryTest, AToolbarGetsTheToolsOfItsKindWayTypeAndDate)
{
	auto *stop = tooled("stop", station, road_wt);
	auto *old_stop = tooled("old stop", station, road_wt);
	// The old stop retires in the current month, which already counts as retired once the timeline
	// is on; without the timeline both stops are offered.
	ASSERT_GT(world->get_current_month(), 0);
	old_stop->retire_date = uint16(world->get_current_month());
	auto *platform = tooled("platform", station, track_wt);
	auto *shed = tooled("shed", depot, road_wt);
	auto *office = tooled("office", headquarter, 3);
	hausbauer_t::successfully_loaded();
	const auto filled = [](building_desc_t::btype kind, waytype_t wt) {
		// A fresh selector for each call, so the count holds only the tools added by this one
		// fill_menu().
		tool_selector_t selector("test", "", 0);
		hausbauer_t::fill_menu(&selector, kind, wt, 0);
		return selector.get_tool_count();
	};
	const struct {
		building_desc_t::btype kind;
		waytype_t wt;
		bool timeline;
		uint32 expected;
	} cases[] = {
	    {station, road_wt, false, 2}, {station, road_wt, true, 1}, {station, track_wt, false, 1},
	    {depot, road_wt, false, 1}, {depot, track_wt, false, 0},
	    {headquarter, invalid_wt, false, 1}, // the way type is not asked of headquarters
	};
	for (const auto &[kind, wt, timeline, expected] : cases) {
		world->get_settings().use_timeline = timeline;
		EXPECT_EQ(filled(kind, wt), expected) << kind << " " << wt << " " << timeline;
	}
	(void)stop, (void)platform, (void)shed, (void)office;
}

} // namespace
