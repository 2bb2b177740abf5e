/*
 * Checks how a settings_t is saved, loaded, configured and asked for values that depend on a date.
 * One path writes `s` into a record and reads that into a fresh object with through(); the other
 * parses lines of text into `s` with configure() and hands back the warnings. The tests then
 * compare whole objects with == or single fields with expected numbers. Part of the state lies
 * outside `s`, in env_t, vehicle_base_t and the display tables, so such values must be set before
 * the save, load or parse that uses them.
 */
#include "dataobj/settings.h"

#include <set>

#include "bauer/wegbauer.h"
#include "dataobj/environment.h"
#include "dataobj/tabfile.h"
#include "display/velcolor.h"
#include "network/network.h"
#include "support/stream_fixture.h"
#include "utils/velrandom.h"
#include "vehicle/velvehicle.h"

using namespace testing;

namespace {

// Joins `count` copies of the text, so repeat("255 ", 2) gives "255 255 ". Zero ends the
// recursion, so the count must not be negative.
std::string repeat(const std::string &text, int count)
{
	return count == 0 ? "" : text + repeat(text, count - 1);
}

class Settings : public stream_test_t {
protected:
	// Loading a record sets static step counts in vehicle_base_t, and these outlive the fixture.
	// Passing 724, the multiplier of default settings, for both arguments keeps one test's value
	// from reaching the next.
	~Settings() override { vehicle_base_t::set_diagonal_multiplier(724, 724); }

	// The same callable serves save() and load(), because rdwr() works in the direction of the
	// file it is given. It holds a reference, so the settings must outlive it, and a load
	// overwrites them.
	static record_t record_of(settings_t &settings)
	{
		return [&settings](loadsave_t &file) { settings.rdwr(&file); };
	}

	/// What a file of this version gives back of `s`.
	settings_t through(const char *version, loadsave_t::mode_t mode = loadsave_t::binary)
	{
		save(record_of(s), mode, version);
		// Reading starts from a newly constructed object, so a field that an old version does not
		// store shows a default or something derived while reading, not the value in `s`.
		settings_t loaded;
		load(record_of(loaded));
		return loaded;
	}

	/// Applies a configuration file to `s` and returns the warnings.
	std::string configure(const std::string &lines)
	{
		// Capturing starts before the file is opened, so the warnings of both parsers end up in
		// the returned text.
		const log_capture_t log(log_t::LEVEL_WARNING);
		tabfile_t file;
		// A fatal ASSERT_TRUE cannot stand here: it returns without a value, and this function
		// returns a string.
		EXPECT_TRUE(file.open(dir.write("veluconf.tab", lines).c_str()));
		s.parse_veluconf(file, width, height, fullscreen, pak_path);
		settings_t::parse_colours(file);
		return log.text();
	}

	settings_t s;
	// Three different numbers, so that a parser writing to the wrong one of these references, or
	// writing without being asked, shows up.
	sint16 width = 1, height = 2, fullscreen = 3;
	std::string pak_path;
};

TEST_F(Settings, TheDefaultRecordKeepsItsLayout)
{
	// A type name applies to the values after it until the next type name, so a changed width,
	// order or default alters the text. The repeated groups are table entries, such as ten times
	// year, amount and flag for the starting money. The random seed is inserted from the running
	// program because it is no fixed number.
	EXPECT_EQ(list_values(save(record_of(s), loadsave_t::xml)),
	    "i32 256 33 12 330 16 1600 16 5 1 -2 d1000 160000 600 i32 2 256 i8 1 2 i16 1930 20 bool false i8 1 0 "
	    "i16 0 -3 -2 3 6 8 10 10 7 724 0 0 i32 16 40 20 20 0 400 200 100 i16 33 16 77 i32 330 i16 6 bool false i16 33 "
	    "bool true i32 36 bool false i16 0 0 i32 1000000 9 2000 1500 str en "
	    "bool true i8 1 bool true i8 1 bool false i8 0 bool true i8 3 bool false i8 0 bool false i8 0 bool true i8 2 " +
	        repeat("bool false i8 0 ", 8) + "bool false i64 20000000 " + repeat("i16 0 i64 0 bool false ", 10) +
	        "i32 5000 i64 -50000 -60000 -40000 -300000 -30000 -100000 -100000 -130000 -250000 -500000 -10000 -100000 "
	        "-250000 -500000000 -2000000 -10000 -100000 -500000 -250000 -2000 60 -50000 i32 1 2 6 15 10 8 15 25 "
	        "bool false i8 0 i16 0 16 16 256 bool false false true i32 " +
	        std::to_string(get_random_seed()) +
	        " 25 4 bool true i32 1 4 i8 36 38 16 i16 5 i8 3 i16 0 0 bool false i32 16 2000 4 i16 0 bool false i8 " +
	        repeat("255 ", 32) + "i16 4 bool true i16 0 i32 100 " + repeat("i16 0 i32 0 ", 9) +
	        "bool false false i32 0 0 125 bool true i16 3 0 6 0 40 0 i64 -100000 i8 1 i32 8000 bool true false i32 200 "
	        "bool false i8 24 4 4 1 bool false i16 15 20 100 0 i8 32 -12 bool true i32 2 i8 8 1 i16 1440 ");
}

TEST_F(Settings, TheRecordRestoresAllButThePakSetsAndTheLocalValues)
{
	configure("city_road[0]=a,1900\ncity_road[1]=b\nstarting_money[0]=1900,5,1\nplayer_color[15]=1,2\n"
	          "locality_factor[0]=1950,7\ndiagonal_multiplier=1024\nroutecost_wait=200\ncost_found_city=1e15\n");
	// Set directly, like the file name below, so that more fields than the configured ones differ
	// from a fresh object. A field forgotten by rdwr() would then make the final comparison fail.
	s.player_type[14] = 4;
	s.filename = "game.sve";
	settings_t loaded = through(SAVEGAME_VERSION);
	// The record was written with 1024, yet the loaded object keeps the local 724. The stored
	// value goes into the old step count instead: the numbers fit 131072 / 1024 = 128 for the
	// record and 131072 / 724 = 181, rounded down, for the local one.
	EXPECT_EQ(loaded.diagonal_multiplier, 724);
	EXPECT_EQ(vehicle_base_t::diagonal_vehicle_steps_per_tile, 181);
	EXPECT_EQ(vehicle_base_t::old_diagonal_vehicle_steps_per_tile, 128);
	EXPECT_EQ(loaded.filename, "");
	// The two fields that stay local are made equal first, which leaves the comparison to judge
	// the rest.
	loaded.diagonal_multiplier = s.diagonal_multiplier;
	loaded.filename = s.filename;
	EXPECT_TRUE(loaded == s);
}

TEST_F(Settings, OnlyANetworkClientTakesTheStoredTiming)
{
	env_t::fps = 200;
	env_t::network_frames_per_step = 7;
	env_t::server_frames_ahead = 8;
	// `s` itself was not touched, so the 7 and 8 found after loading show that a save takes its
	// timing from env_t. The rate of 200 comes back as 100.
	save(record_of(s));
	// Without this reset the local values would equal the stored ones, and the two loads below
	// could not be told apart.
	reset_preferences();
	env_t::networkmode = true;
	load(record_of(s));
	EXPECT_EQ(std::tuple(s.frames_per_second, s.frames_per_step, s.server_frames_ahead), std::tuple(100, 7, 8));
	// With a server port set the program counts as the server, so the same record now yields the
	// local 25, 4 and 4 instead of the stored timing.
	network_server_port = 13353;
	load(record_of(s));
	EXPECT_EQ(std::tuple(s.frames_per_second, s.frames_per_step, s.server_frames_ahead), std::tuple(25, 4, 4));
}

TEST_F(Settings, EveryOldVersionReadsWhatItWritesAndWritingChangesNothing)
{
	s.size_y = 64;
	s.rotation = 2;
	s.just_in_time = 2;
	// An amount of 0 leaves the table in charge. That is why version 0.102.2 below, read back as a
	// single amount, gives the 77 of the table entry.
	s.starting_money = 0;
	s.starting_money_table[0] = {1900, 77, false};
	through(SAVEGAME_VERSION);
	// The copy is taken after one write, so the comparison in the loop catches what the writes for
	// old versions change in `s`.
	const settings_t before = s;
	for (const char *version : {"0.85.0", "0.86.0", "0.86.11", "0.91.0", "0.99.4", "0.99.19", "0.101.0", "0.102.1",
	         "0.102.2", "0.102.3", "0.110.1", "0.112.6", "0.120.0", "0.120.5", "0.120.6.16", "0.120.7.21"}) {
		EXPECT_EQ(through(version, loadsave_t::xml).groundwater, -2) << version;
		EXPECT_TRUE(s == before) << version;
	}

	// These versions lack a field or store it differently, so the results differ from `s`: 0.86.0
	// gives a size_y of 256 although 64 was set, and 0.120.0 turns a just_in_time of 2 into 1.
	EXPECT_EQ(through("0.85.0").station_coverage, 3);
	EXPECT_EQ(through("0.86.0").size_y, 256);
	EXPECT_EQ(through("0.88.4").bits_per_month, 18);
	EXPECT_THAT(through("0.100.0").player_type, ElementsAre(1, 1, 2, 3, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0));
	EXPECT_EQ(through("0.102.2").starting_money, 77);
	EXPECT_EQ(through("0.102.2").city_roads.count, 1);
	EXPECT_EQ(through("0.120.0").just_in_time, 1);
	EXPECT_EQ(through("0.120.6.14").world_maximum_height, 32);
	EXPECT_EQ(through("0.120.6.15").world_maximum_height, 64);
	EXPECT_EQ(through("0.120.8.21").allow_merge_distant_halt, 10000u);
	EXPECT_THAT(list_values(save(record_of(s), loadsave_t::xml, "0.120.5")), HasSubstr(" 8 10 12 7 "));

	// Old heights are multiplied by this factor while reading. With 2, the default borders 0, -3,
	// -2, 3, 6, 8, 10, 10 double, the groundwater goes from -2 to -4, the winter snowline from 7
	// to 14 and the clearance from 1 to 2.
	env_t::pak_height_conversion_factor = 2;
	const settings_t doubled = through("0.112.6");
	EXPECT_THAT(doubled.climate_borders, ElementsAre(0, -6, -4, 6, 12, 16, 20, 20));
	EXPECT_EQ(
	    std::tuple(doubled.groundwater, doubled.winter_snowline, doubled.way_height_clearance), std::tuple(-4, 14, 2));
}

TEST_F(Settings, ImpossibleValuesMakeTheRecordCorrupt)
{
	// Gives the number of roads a value that can be found as "<i16>9<" in the text, since the
	// cases below patch the XML by searching for it.
	s.city_roads.count = 9;
	const std::string good = save(record_of(s), loadsave_t::xml);
	// The amounts probe both ends: 4503599627370497 is 2^52 + 1, and the last one is the lowest
	// sint64, which has no positive counterpart, so a check that negates it would overflow.
	const char *cases[][3] = {{"<i16>9<", "<i16>11<", "Too many (11) city roads!"},
	    {"<i16>724<", "<i16>0<", "The diagonal multiplier is 0!"},
	    {"<i64>20000000<", "<i64>4503599627370497<", "Impossible starting money of 4503599627370497!"},
	    {"<i64>20000000<", "<i64>-9223372036854775808<", "Impossible starting money of -9223372036854775808!"}};
	for (const auto &[from, to, error] : cases) {
		// Each case patches its own copy of the good record, at the first match. A search text
		// must therefore occur first at the field that is meant.
		write_file(path, std::string(good).replace(good.find(from), strlen(from), to));
		loadsave_t file;
		ASSERT_TRUE(file.rd_open(path.c_str()));
		// rdwr() returns nothing here; the fault is kept by the file and comes out of close().
		settings_t().rdwr(&file);
		EXPECT_STREQ(file.close(), error);
	}
}

TEST_F(Settings, ARecordHoldsNothingThatTheConfigurationRefuses)
{
	{
		const log_capture_t log(log_t::LEVEL_WARNING);
		EXPECT_TRUE(through(SAVEGAME_VERSION) == s);
		EXPECT_EQ(log.text(), "") << "the defaults are kept without a word";
	}
// SET takes variable arguments because the preprocessor splits at commas inside braces: `{1900,
// 50}` would otherwise count as two arguments. VALUE widens its field to sint64, so that one
// column fits all types.
#define SET(...) [](settings_t &s) { __VA_ARGS__; }
#define VALUE(target) [](const settings_t &s) -> sint64 { return target; }
	// A row puts a refused value into the settings and names what a load makes of it. Some are
	// clamped, as 40 to 24 for bits_per_month, or 40 to 31 for the lowest height, one below the
	// maximum of 32. Others are replaced: a clearance of 9 becomes 1, not 2. A refused locality
	// entry is dropped, which leaves the entry before it or the default of 100.
	const struct {
		const char *what;
		std::function<void(settings_t &)> set;
		std::function<sint64(const settings_t &)> value;
		sint64 expected;
	} cases[] = {
	    {"a negative locality factor", SET(s.locality_factor_table[0] = {0, uint32(-4)}),
	        VALUE(s.get_locality_factor(1930)), 100},
	    {"a locality factor of 0", SET(s.locality_factor_table[0] = {1900, 50}, s.locality_factor_table[1] = {1950, 0}),
	        VALUE(s.get_locality_factor(1990)), 50},
	    {"factory_arrival_periods", SET(s.factory_arrival_periods = 40), VALUE(s.factory_arrival_periods), 16},
	    {"used_vehicle_reduction", SET(s.used_vehicle_reduction = 5000), VALUE(s.used_vehicle_reduction), 1000},
	    {"bits_per_month", SET(s.bits_per_month = 40), VALUE(s.bits_per_month), 24},
	    {"station_coverage", SET(s.station_coverage = -3), VALUE(s.station_coverage), 0},
	    {"spacing_shift_divisor", SET(s.spacing_shift_divisor = 0), VALUE(s.spacing_shift_divisor), 1},
	    {"growthfactor_cities", SET(s.growthfactor_cities = 0), VALUE(s.growthfactor_cities), 1},
	    {"max_road_convoi_length", SET(s.max_road_convoi_length = 0), VALUE(s.max_road_convoi_length), 1},
	    {"world_minimum_height", SET(s.world_minimum_height = 40), VALUE(s.world_minimum_height), 31},
	    {"starting_month", SET(s.starting_month = 14), VALUE(s.starting_month), 11},
	    {"just_in_time", SET(s.just_in_time = 7), VALUE(s.just_in_time), 2},
	    {"player_color", SET(s.default_player_color[2][0] = 99), VALUE(s.default_player_color[2][0]), 27},
	    {"way_height_clearance", SET(s.way_height_clearance = 9), VALUE(s.way_height_clearance), 1},
	};
#undef SET
#undef VALUE
	const settings_t defaults = s;
	for (const auto &[what, set, value, expected] : cases) {
		SCOPED_TRACE(what);
		// Starting again from the defaults keeps the bad value of one row from causing the warning
		// of the next.
		s = defaults;
		set(s);
		const log_capture_t log(log_t::LEVEL_WARNING);
		const settings_t loaded = through(SAVEGAME_VERSION);
		EXPECT_EQ(value(loaded), expected);
		EXPECT_NE(log.text(), "");
	}
	s = defaults;
}

TEST_F(Settings, YearTablesInterpolate)
{
	EXPECT_EQ(s.get_starting_money(1925), 20'000'000);
	EXPECT_EQ(s.get_locality_factor(2500), 100);

	// Entries may be unordered and have gaps, and the one for 1800 has no amount and is dropped,
	// as the result for 1890 shows. The third number lets an entry blend into the next: 1920 gives
	// 1000000 + 1000000 * 20 / 50 = 1400000. The entry of 1950 lacks it, so 1960 still has
	// 2000000. Locality factors are not blended in a straight line, which would give 600 for 1920
	// rather than 369.
	configure("starting_money[0]=1950,2000000\nstarting_money[3]=1900,1000000,1\nstarting_money[4]=1970,5,1\n"
	          "starting_money[5]=1800\nlocality_factor[0]=1940,1100\nlocality_factor[1]=1900,100\n");
	const struct {
		sint16 year;
		sint64 money;
		sint32 factor;
	} cases[] = {{1890, 1'000'000, 100}, {1900, 1'000'000, 100}, {1920, 1'400'000, 369}, {1960, 2'000'000, 1100},
	    {2000, 5, 1100}};
	for (const auto &c : cases) {
		EXPECT_EQ(s.get_starting_money(c.year), c.money) << c.year;
		EXPECT_EQ(s.get_locality_factor(c.year), c.factor) << c.year;
	}

	// Nothing of a longer table from an earlier file remains.
	EXPECT_THAT(configure("starting_money[0]=1900,9\nlocality_factor[0]=1900,50\nlocality_factor[1]=1990,0\n"),
	    HasSubstr("must be larger than zero!"));
	EXPECT_EQ(s.get_starting_money(2000), 9);
	// The entry for 1990 has the factor 0 and is refused with the warning, so the one of 1900
	// still applies.
	EXPECT_EQ(s.get_locality_factor(2000), 50);
}

TEST_F(Settings, InterpolatedStartingMoneyLiesBetweenItsEntriesForAnyAmounts)
{
	// The differences overflow simple arithmetic: the years of the first case lie 64000 apart, too
	// far for a sint16, and the amounts of the others lie 2^64 - 1 apart. Results are cut towards
	// zero: half way from INT64_MAX to INT64_MIN is -0.5 and gives 0, and three quarters of the
	// way up from INT64_MIN is 2^62 - 0.75 and gives 2^62 - 1.
	const struct {
		settings_t::year_money_t from, to;
		sint16 year;
		sint64 money;
	} cases[] = {{{-32000, 0, true}, {32000, sint64(1) << 62, false}, 0, sint64(1) << 61},
	    {{1, INT64_MAX, true}, {3, INT64_MIN, false}, 2, 0},
	    {{1, INT64_MIN, true}, {5, INT64_MAX, false}, 4, (sint64(1) << 62) - 1}};
	for (const auto &[from, to, year, money] : cases) {
		s.starting_money = 0;
		s.starting_money_table = {};
		s.starting_money_table[0] = from;
		s.starting_money_table[1] = to;
		EXPECT_EQ(s.get_starting_money(year), money) << year;
	}
}

TEST_F(Settings, TheNewestRoadOfTheDateIsBuilt)
{
	// Static, because register_desc() is given the address of `way`, which must stay valid after
	// this test. The child pointer leads into the same object, so it must not be copied or moved
	// either.
	static struct named_way_t {
		named_way_t(const char *text, uint16 intro, uint16 retire)
		{
			name.text = text;
			way.children = {&name};
			// Dates count months, hence the factor of 12 here and in the queries.
			way.intro_date = intro * 12;
			way.retire_date = retire * 12;
			way_builder_t::register_desc(&way);
		}
		text_desc_t name;
		way_desc_t way;
	} cobbles("town_cobbles", 1800, 0), tarmac("town_tarmac", 1920, 1990), twin("town_twin", 1920, 2000);

	EXPECT_EQ(s.get_city_road_type(0), nullptr);
	configure("city_road[0]=town_missing\ncity_road[1]=town_cobbles\ncity_road[2]=town_tarmac,1930\n"
	          "city_road[5]=town_twin,1940,1995\nintercity_road_type=town_twin\n");
	// The date of the entry and that of the way both count. In 1925 tarmac exists but its entry
	// begins in 1930, so cobbles are built. In 1950 tarmac and twin were both introduced in 1920,
	// and the one listed first wins. Tarmac retires in 1990, and the entry of twin ends in 1995,
	// which leaves cobbles, whose retire date of 0 sets no end. The missing way is passed over.
	const std::pair<int, const way_desc_t *> cases[] = {{0, &cobbles.way}, {1700, nullptr}, {1925, &cobbles.way},
	    {1930, &tarmac.way}, {1950, &tarmac.way}, {1990, &twin.way}, {1995, &cobbles.way}};
	for (const auto &[year, way] : cases) {
		EXPECT_EQ(s.get_city_road_type(year * 12), way) << year;
	}
	EXPECT_EQ(s.get_intercity_road_type(1700 * 12), &twin.way);
}

TEST_F(Settings, RandomPlayerColorsAvoidTheOtherSlots)
{
	settings_t::colors_in_use_t in_use;
	// Colours run from 0 to 27, so 28 leaves the second colour of slot 2 open and the game picks
	// 5.
	s.set_default_player_color(2, 9, 28);
	EXPECT_THAT(s.choose_player_colors(2, in_use), ElementsAre(9, 5));
	EXPECT_THAT(s.choose_player_colors(4, in_use), ElementsAre(4, 7));

	s.random_player_colors = true;
	in_use[0] = {0, 1};
	// A fixed seed makes the draws the same in each run, and 1000 of them are plenty to meet all
	// 28 colours.
	setvelrand(1, KEEP_SEED);
	std::set<int> first, second;
	for (int i = 0; i < 1000; i++) {
		const settings_t::color_pair_t colors = s.choose_player_colors(4, in_use);
		EXPECT_NE(colors[0], colors[1]);
		first.insert(colors[0]);
		second.insert(colors[1]);
	}
	// Slot 4 may not take the first colour 0, in use by slot 0, nor 9, reserved for slot 2: 28 - 2
	// = 26. For the second colour just 1 is taken, which leaves 27.
	EXPECT_THAT(first, AllOf(SizeIs(26), Each(AllOf(Ne(0), Ne(9), Lt(28)))));
	EXPECT_THAT(second, AllOf(SizeIs(27), Each(AllOf(Ne(1), Lt(28)))));
}

TEST_F(Settings, AnEmptyConfigurationOnlyGivesTheRoadsAndClearsThePakPath)
{
	const record_t preferences = [](loadsave_t &file) { env_t::rdwr(&file); };
	const std::string preferences_before = save(preferences);
	// Costs are configured in units of 100, so -150 would not survive being converted there and
	// back. It shows that a missing key leaves the amount alone.
	s.cost_buy_land = -150;
	settings_t expected = s;
	expected.city_roads = {1, {{{"city_road", 1, 65535}}}};
	expected.intercity_roads = {1, {{{"asphalt_road", 1, 65535}}}};
	pak_path = "old/";

	EXPECT_EQ(configure(""), "");
	EXPECT_TRUE(s == expected);
	EXPECT_EQ(save(preferences), preferences_before);
	EXPECT_EQ(std::tuple(width, height, fullscreen, pak_path), std::tuple(1, 2, 3, ""));
}

TEST_F(Settings, NumbersAreConvertedOrClampedWithAWarning)
{
// Captures by reference, so the field is read when target() is called after the parsing, not when
// the table is built.
#define VALUE(target) [&]() -> sint64 { return target; }
	// Several inputs would look harmless if cut to the field's width first: 65556 for
	// bits_per_month is 20 in 16 bits, and 256 for drive_left is 0 in 8 bits. Months become
	// zero-based, costs are multiplied by -100, and 1e18 stops at the largest multiple of 100 that
	// fits. For player_color[2-3], slot 3 gets 3 * 2 = 6 and 255, together 261.
	const struct {
		const char *lines;
		std::function<sint64()> target;
		sint64 expected;
		bool warns = false;
	} cases[] = {
	    {"Way_Curve = 0x10", VALUE(s.way_curve), 16},
	    {"drive_left=256", VALUE(s.drive_left), 1},
	    {"stop_pedestrians=5", VALUE(s.stop_pedestrians), 1},
	    {"no_lakes=1", VALUE(s.lakes), 0},
	    {"starting_month=3", VALUE(s.starting_month), 2},
	    {"cost_buy_land=250", VALUE(s.cost_buy_land), -25000},
	    {"cost_make_public_months=7", VALUE(s.cost_make_public_months), 7},
	    {"starting_money=5000000000", VALUE(s.starting_money), 5'000'000'000},
	    {"min_factory_spacing=2\nfactory_spacing=3", VALUE(s.min_factory_spacing), 2},
	    {"seperate_halt_capacities=1", VALUE(s.separate_halt_capacities), 1},
	    {"ai_construction_speed=9", VALUE(s.ai_construction_speed + env_t::default_ai_construction_speed), 18},
	    {"city_road[0]=a,1900,1960\ncity_road_type=b", VALUE(s.city_roads.entries[0].retire), 23520},
	    {"player_color[2-3]=<$0*2>,255", VALUE(s.default_player_color[3][0] + s.default_player_color[3][1]), 261},
	    {"saveformat= xml_zstd", VALUE(loadsave_t::save_mode), 18},
	    {"autosaveformat=gzip", VALUE(loadsave_t::autosave_mode), 4},
	    {"display_height=600\n---\ndisplay_height=700", VALUE(height), 600},
	    {"server_port=4000", VALUE(env_t::server_port), 4000},
	    {"way_height_clearance=2", VALUE(s.way_height_clearance), 2},
	    {"world_maximum_height=-20", VALUE(s.world_minimum_height), -21},
	    {"world_maximum_height=9\nworld_minimum_height=9", VALUE(s.world_minimum_height), 8, true},
	    {"way_height_clearance=3", VALUE(s.way_height_clearance), 1, true},
	    {"threads=40", VALUE(env_t::num_threads), 12, true},
	    {"threads=0", VALUE(env_t::num_threads), 1, true},
	    {"script_memory_limit=64", VALUE(env_t::script_memory_limit), 64},
	    {"script_memory_limit=0", VALUE(env_t::script_memory_limit), 1, true},
	    {"just_in_time=256", VALUE(s.just_in_time + env_t::just_in_time), 4, true},
	    {"server_announce_interval=10\nserver_announce_intervall=100", VALUE(env_t::server_announce_interval), 60,
	        true},
	    {"diagonal_multiplier=0", VALUE(s.diagonal_multiplier), 513, true},
	    {"bits_per_month=65556", VALUE(s.bits_per_month), 24, true},
	    {"starting_month=0", VALUE(s.starting_month), 0, true},
	    {"player_color[1]=3,28", VALUE(s.default_player_color[1][1]), 27, true},
	    {"cost_set_slope=1e18", VALUE(s.cost_set_slope), INT64_MAX / 100 * -100, true},
	};
#undef VALUE
	// The rows share one `s` and are not reset, so a row starts with what the earlier ones left.
	// Mind this when adding or moving rows.
	for (const auto &c : cases) {
		EXPECT_EQ(!configure(c.lines).empty(), c.warns) << c.lines;
		EXPECT_EQ(c.target(), c.expected) << c.lines;
	}

	// A network port that is already set wins over the configured 4000.
	network_server_port = 5000;
	configure("server_port=4000");
	EXPECT_EQ(env_t::server_port, 5000);
}

TEST_F(Settings, TextsListsAndColors)
{
	// These display tables are global, so the two entries are remembered here and put back by the
	// exchanges at the end.
	const uint32 day = display_day_lights[14], night = display_night_lights[14];
	// An empty file is enough, as the font name is accepted when the file exists; "missing.bdf"
	// below does not replace it.
	const std::string font = dir.write("font.bdf", "");
	configure("pak_file_path=  pak64/\nserver_name= Our game\nlisten= ::1, 10.0.0.1,::1\nfontname= " + font +
	    "\nriver_type[0]=wide\nriver_type[7]=narrow\nspecial_color[14]=1,2,3,4,5,6\ncity_road_type=street  \n"
	    "background_color=#102030\nenv_t::bottom_window_darkness=40\n");
	EXPECT_EQ(pak_path, "pak64/");
	// The second file tests what may overwrite: a blank server name, a missing font and a colour
	// with three numbers instead of six change nothing, while river type 0 is replaced.
	configure("server_name= \nfontname=missing.bdf\nriver_type[0]=wider\nspecial_color[14]=9,9,9\n");

	EXPECT_EQ(env_t::server_name, "Our game");
	EXPECT_EQ(env_t::fontname, font);
	EXPECT_EQ(std::vector(env_t::listen.begin(), env_t::listen.end()), (std::vector<std::string>{"::1", "10.0.0.1"}));
	// Indices 0 and 7 were given, but the list is closed up, so "narrow" is found at 1.
	EXPECT_EQ(env_t::river_types, 2);
	EXPECT_STREQ(env_t::river_type[0], "wider");
	EXPECT_STREQ(env_t::river_type[1], "narrow");
	EXPECT_EQ(s.city_roads.entries[0].name, "street");
	EXPECT_EQ(env_t::background_color_rgb, 0x102030u);
	EXPECT_EQ(env_t::bottom_window_darkness, 40);
	EXPECT_EQ(std::exchange(display_day_lights[14], day), 0x010203u);
	EXPECT_EQ(std::exchange(display_night_lights[14], night), 0x040506u);
}

} // namespace
