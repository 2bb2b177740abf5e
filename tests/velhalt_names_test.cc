// Generated station names from a small map with a city, in a language of its own; renaming and names in use.
#include <gmock/gmock.h>

#include <set>
#include <string>

#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "obj/label.h"
#include "support/station_fixture.h"
#include "support/test_support.h"
#include "utils/velstring.h"
#include "velcity.h"

using namespace testing;

namespace {

class HaltNamesTest : public station_world_test_t {
protected:
	HaltNamesTest()
	{
		// The program folder is copied into a fixed array, but the user folder is only a pointer
		// into user_folder. That string must stay unchanged while the test runs.
		tstrncpy(env_t::program_dir, dir.path().c_str(), sizeof(env_t::program_dir));
		env_t::user_dir = user_folder.c_str();
		// Lines alternate between a key and its translation. The patterns with three places take
		// city, direction and stop, as in "Velm West Mitte Halt"; 1center has two and leaves the
		// direction out.
		dir.write("text/xn.tab", "\xC2\xA7Names\n"
		                         "BusStop\nHalt\n"
		                         "land stop %i %s\nFeld %i %s\n"
		                         "nord\nNord\nost\nOst\nsued\nSued\nwest\nWest\n"
		                         "nordwest\nNordwest\nnordost\nNordost\nsuedost\nSuedost\nsuedwest\nSuedwest\n"
		                         "0center\n%s %s Mitte %s\n1center\n%s Zentrum %s\n0suburb\n%s %s Rand %s\n"
		                         "0extern\n%s %s draussen %s\n");
		EXPECT_TRUE(translator::load(""));
		translator::set_language("xn");
		// The street list is static and outlives the test. It is emptied so that names come from
		// the directions unless a test adds streets.
		previous_streets = translator::street_name_list;
		translator::street_name_list.clear();
	}
	~HaltNamesTest() override
	{
		// This body runs before the members are destroyed, so user_dir is reset while the string
		// it points into still exists.
		translator::street_name_list = previous_streets;
		env_t::program_dir[0] = '\0';
		env_t::user_dir = nullptr;
	}

	/// Velm, its area from (4,4) to just before (7,7), its centre at (5,5).
	void add_city()
	{
		auto *city = new stadt_t(nullptr, koord(5, 5), 1000);
		city->set_area(koord(4, 4), koord(7, 7));
		city->set_name("Velm");
		world->add_city(city);
	}

	/// A station at k that takes the name generated for it.
	std::string named_stop(koord k)
	{
		const halthandle_t halt = haltestelle_t::create(k, owner);
		EXPECT_TRUE(halt->add_grund(stop_tile(k.x, k.y, kind)));
		halt->recalc_station_type();
		const std::string name = halt->create_name(k, "BusStop");
		// Setting the name marks it as in use, so the next station has to get a different one.
		halt->set_name(name.c_str());
		return name;
	}

	// Members are initialised in the order declared: in_dir and user_folder both ask dir for its
	// path, so dir has to come first.
	temp_dir_t dir;
	scoped_chdir_t in_dir{dir.path()};
	std::string user_folder = dir.path("user/");
	vector_tpl<std::string> previous_streets;
	const building_tile_desc_t *kind = stop_kind(road_wt, all_goods, 100);
};

TEST_F(HaltNamesTest, NamesFollowThePlaceAroundTheCity)
{
	// Bounds widened by two: inside strictly between 2 and 9, the suburb six further out.
	const struct {
		koord pos;
		bool numbered;
		const char *name;
	} cases[] = {
	    {koord(5, 5), false, "Velm West Mitte Halt"},
	    {koord(4, 5), false, "Velm Zentrum Halt"},
	    {koord(6, 3), false, "Velm Nord Mitte Halt"},
	    {koord(8, 6), false, "Velm Ost Mitte Halt"},
	    {koord(6, 8), false, "Velm Sued Mitte Halt"},
	    {koord(2, 6), false, "Velm West Rand Halt"},
	    {koord(11, 1), false, "Velm Nordost Rand Halt"},
	    {koord(1, 11), false, "Velm Suedwest Rand Halt"},
	    {koord(15, 15), false, "Velm Suedost draussen Halt"},
	    {koord(15, 0), false, "Velm Nordost draussen Halt"},
	    {koord(7, 6), true, "Velm city 1 Halt"},
	    {koord(7, 7), true, "Velm city 2 Halt"},
	    {koord(2, 7), true, "Velm land 1 Halt"},
	};
	add_city();
	// The rows share one world, so their order counts. (4,5) would be "West Mitte" too, but (5,5)
	// has taken that name, and the second centre pattern is used.
	for (const auto &[pos, numbered, name] : cases) {
		world->get_settings().numbered_stations = numbered;
		EXPECT_EQ(named_stop(pos), name) << pos.get_str();
	}
}

TEST_F(HaltNamesTest, DirectionsKeepTheCompassOfTheMapAsCreated)
{
	// A quarter turn later the east of the map was its north, and its north was west.
	const struct {
		koord pos;
		const char *name;
	} cases[] = {{koord(8, 5), "Velm Nord Mitte Halt"}, {koord(6, 1), "Velm West Rand Halt"},
	    {koord(5, 8), "Velm Ost Mitte Halt"}};
	add_city();
	world->get_settings().rotation = 1;
	for (const auto &[pos, name] : cases) {
		EXPECT_EQ(named_stop(pos), name) << pos.get_str();
	}
	world->get_settings().rotation = 0;
}

TEST_F(HaltNamesTest, WithoutACityStationsCountUp)
{
	// The number counts stations across the map, not by place: the distant (9,9) simply gets 3.
	EXPECT_EQ(named_stop(koord(3, 3)), "Feld 1 Halt");
	EXPECT_EQ(named_stop(koord(3, 4)), "Feld 2 Halt");
	EXPECT_EQ(named_stop(koord(9, 9)), "Feld 3 Halt");
}

class HaltStreetNamesTest : public HaltNamesTest, public WithParamInterface<uint32> {};

// A step reaches every street only if it shares no factor with the count. With 19 streets a step
// of 19 would stay on one entry, hence the 31.
TEST_P(HaltStreetNamesTest, EveryStreetIsTriedOnceBeforeTheDirections)
{
	const uint32 count = GetParam();
	add_city();
	std::set<std::string> expected;
	for (uint32 i = 0; i < count; i++) {
		translator::street_name_list.append("%s Gasse " + std::to_string(i) + " %s");
		expected.insert("Velm Gasse " + std::to_string(i) + " Halt");
	}
	// Squares inside the city, one station each.
	std::set<std::string> named;
	for (uint32 i = 0; i < count; i++) {
		// Six squares to a row from (3,3): the last of 35 is (7,8), still inside the city and
		// short of the (8,8) used below. A name given twice would make the set too small.
		named.insert(named_stop(koord(sint16(3 + i % 6), sint16(3 + i / 6))));
	}
	EXPECT_EQ(named, expected);
	EXPECT_EQ(named_stop(koord(8, 8)), "Velm Sued Mitte Halt");
}

// Walked with steps of 31, 19 and 19.
INSTANTIATE_TEST_SUITE_P(Counts, HaltStreetNamesTest, Values(19u, 20u, 35u));

TEST_F(HaltNamesTest, AStreetNameWithOtherArgumentsIsSkipped)
{
	add_city();
	translator::street_name_list.append("%s %d Weg");
	translator::street_name_list.append("%s Allee %s");
	// The pattern with %d does not fit two strings and is passed over. Once the only usable street
	// is taken, the next station gets a direction.
	EXPECT_EQ(named_stop(koord(5, 5)), "Velm Allee Halt");
	EXPECT_EQ(named_stop(koord(4, 5)), "Velm West Mitte Halt");
}

TEST_F(HaltNamesTest, RenamingFreesTheOldNameAndTakesTheNew)
{
	const halthandle_t a = stop({koord(3, 3)});
	const halthandle_t b = stop({koord(9, 9)});
	ASSERT_THAT(haltestelle_t::all_names.access("S3,3"), Pointee(a));
	a->set_name("Markt");
	EXPECT_STREQ(a->get_name(), "Markt");
	EXPECT_EQ(haltestelle_t::all_names.access("S3,3"), nullptr);
	EXPECT_THAT(haltestelle_t::all_names.access("Markt"), Pointee(a));
	// A name taken from another station moves to the new holder.
	b->set_name("Markt");
	EXPECT_THAT(haltestelle_t::all_names.access("Markt"), Pointee(b));
	// Clearing the name of a must not remove the entry for "Markt", which belongs to b by now.
	a->set_name(nullptr);
	EXPECT_STREQ(a->get_name(), "Unknown");
	EXPECT_THAT(haltestelle_t::all_names.access("Markt"), Pointee(b));
}

TEST_F(HaltNamesTest, ALabelKeepsItsTextWhenTheStationIsRenamed)
{
	const halthandle_t halt = stop({koord(4, 4)});
	// With a label on its tile the station keeps showing "S4,4", yet afterwards neither the old
	// name nor the new one is registered.
	surface(4, 4)->obj_add(new label_t(surface(4, 4)->get_pos(), owner, nullptr));
	halt->set_name("Bahnhof");
	EXPECT_STREQ(halt->get_name(), "S4,4");
	EXPECT_EQ(haltestelle_t::all_names.access("S4,4"), nullptr);
	EXPECT_EQ(haltestelle_t::all_names.access("Bahnhof"), nullptr);
}

TEST_F(HaltNamesTest, AStationWithoutTilesHasNoName)
{
	// No tile is added, so there is nothing to carry the name, and the new name must not be
	// registered either.
	const halthandle_t halt = haltestelle_t::create(koord(2, 2), owner);
	halt->set_name("Nirgends");
	EXPECT_STREQ(halt->get_name(), "Unnamed");
	EXPECT_EQ(haltestelle_t::all_names.access("Nirgends"), nullptr);
}

} // namespace
