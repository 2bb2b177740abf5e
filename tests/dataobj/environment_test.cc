/*
 * Sends the global preferences of env_t through a savegame stream and back, and checks the
 * record's layout, the values that return and what happens to files that cannot be used. The
 * preferences, the remembered window sizes and the file at the fixture's path are shared state. A
 * test therefore changes them, saves, resets them and loads, so that a value found afterwards must
 * come from the file or be a default. Many checks compare a second save with an expected text,
 * which covers fields that no line names.
 */
#include "dataobj/environment.h"

#include <filesystem>

#include "display/velcolor.h"
#include "gui/velwin.h"
#include "support/stream_fixture.h"
#include "velversion.h"

using namespace testing;

namespace {

void preferences(loadsave_t &file)
{
	env_t::rdwr(&file);
}

class Environment : public stream_test_t {
protected:
	// Moves settings of several kinds off their defaults: numbers, strings, a colour, a window
	// size and parts of the default game settings.
	static void customise()
	{
		env_t::scroll_multi = 3;
		env_t::default_mapmode = 4;
		env_t::language_iso = "pt_BR";
		// Hard to store in XML: "]]>" closes a CDATA section, "&" starts an entity, and the
		// control character 1 is not allowed in XML 1.0 as it stands.
		env_t::nickname = "]]> & \x01";
		env_t::default_theme = "dark.tab";
		env_t::fontname = "big.ttf";
		env_t::tooltip_color_rgb = 0xFEDCBA;
		env_t::follow_convoi_underground = 0;
		remembered_window_sizes().put(magic_convoi_info, {300, 200});
		env_t::default_settings.size_x = 1024;
		env_t::default_settings.map_roughness = 0.55;
		env_t::default_settings.spacing_shift_divisor = 24;
	}

	std::string save_settings()
	{
		EXPECT_TRUE(env_t::save_settings_file(path.c_str()));
		return read_file(path);
	}

	bool load_settings(const std::string &content)
	{
		// Without the reset, a load that did nothing would still find the old values and pass.
		reset_preferences();
		write_file(path, content);
		return env_t::load_settings_file(path.c_str());
	}
};

TEST_F(Environment, TheDefaultRecordKeepsItsLayout)
{
	// Lists the fields in stream order with their types, so a field that is added, moved or given
	// another width shows up here. The i64 -1 near the end closes the list of window sizes, which
	// is empty by default.
	EXPECT_EQ(list_values(save(preferences, loadsave_t::xml)),
	    "i16 -1 bool false i8 0 i32 250 i8 3 bool true i8 0 i32 3 bool true i8 0 bool false i32 383 264 128 0 "
	    "bool true i32 0 25 i16 50 bool false true false false true i8 1 i32 0 bool false false i32 200 10 1000 "
	    "str en i16 127 127 bool false false true i8 1 bool false i32 500 5000 bool false i16 8 bool false i16 5 "
	    "bool true str  bool true false false true false str  bool false "
	    "i32 4210752 3761360 0 14117632 16777215 14540253 i8 25 str font/prop.fnt i8 11 0 i64 -1 i8 2 ");
}

TEST_F(Environment, TheSettingsFileComesBackByteForByte)
{
	customise();
	const std::string first = save_settings();
	EXPECT_THAT(first, HasSubstr("<Velmardon version=\"" SAVEGAME_VERSION "\" pak=\"settings only\">\n <umgebung_t>\n"));
	EXPECT_TRUE(is_well_formed(path));
	// A copy, because load_settings resets the original before reading.
	const settings_t settings = env_t::default_settings;

	ASSERT_TRUE(load_settings(first));
	EXPECT_STREQ(env_t::language_iso, "pt_BR");
	EXPECT_EQ(env_t::nickname, "]]> & \x01");
	EXPECT_EQ(env_t::default_settings.size_x, settings.size_x);
	EXPECT_EQ(save_settings(), first);
}

TEST_F(Environment, LoadingDropsWhatOnlyHeldForOneRunOrCannotWork)
{
	env_t::default_settings.freeplay = true;
	env_t::default_settings.allow_player_change = 0;
	env_t::default_settings.bits_per_month = 99;
	env_t::fps = 0;
	ASSERT_TRUE(load_settings(save_settings()));
	EXPECT_FALSE(env_t::default_settings.freeplay);
	EXPECT_EQ(env_t::default_settings.allow_player_change, 1);
	EXPECT_EQ(env_t::default_settings.bits_per_month, 24);
	EXPECT_EQ(env_t::fps, 1u);
	// A null pointer matches just another null pointer here, so an unset theme must not come back
	// as an empty string.
	EXPECT_STREQ(env_t::default_theme, nullptr);
}

TEST_F(Environment, ADamagedSettingsFileLeavesAllDefaults)
{
	// Taken before customise, as the text that each rejected file must lead back to.
	const std::string defaults = save_settings();
	customise();
	const std::string good = save_settings();

	// The last entry swaps one opening tag near the end for another type, so nearly the whole
	// record is read before the error shows. A reader that applied values as it went would leave
	// some of them behind.
	std::vector<std::string> damaged = {"", "rubbish, not xml", good.substr(0, good.size() - 5),
	    std::string(good).replace(good.rfind("<i64>"), 5, "<i32>")};
	// Cuts the file at 40, 171, 302 characters and so on, and stops before the case where just the
	// last character is lost.
	for (size_t length = 40; length < good.size() - 1; length += 131) {
		damaged.push_back(good.substr(0, length));
	}
	for (const std::string &content : damaged) {
		reset_preferences();
		write_file(path, content);
		const log_capture_t log(log_t::LEVEL_ERROR);
		EXPECT_FALSE(env_t::load_settings_file(path.c_str()));
		EXPECT_THAT(log.text(), HasSubstr("Ignoring " + path));
		// The log level set by the capture must survive a rejected file too.
		EXPECT_EQ(env_t::verbose_debug, log_t::LEVEL_ERROR);
		ASSERT_EQ(save_settings(), defaults) << content.size();
	}
}

TEST_F(Environment, ASettingsFileOfAnUnusableVersionIsSetAside)
{
	EXPECT_FALSE(env_t::load_settings_file(path.c_str()));
	const std::pair<const char *, bool> cases[] = {{"0.121.1.24", false}, {"0.121.0.34", false}, {"0.121.0.33", true}, {"0.121.0.32", true}, {"0.121.0.31", true}, {"0.121.0.30", true},
	    {"0.121.0.29", true},
	    {"0.121.0.28", true}, {"0.121.0.27", true}, {"0.121.0.26", true}, {"0.121.0.25", true}, {"0.120.6", false},
	    {"0.120.5", true}, {"0.120.6.15", true}, {"0.120.9.22", true}};
	for (const auto &[version, usable] : cases) {
		env_t::scroll_multi = 3;
		const std::string content = save(
		    [](loadsave_t &file) {
			    env_t::rdwr(&file);
			    env_t::default_settings.rdwr(&file);
		    },
		    loadsave_t::xml, version);
		// A copy left by an earlier round would make the check for a usable version fail.
		std::filesystem::remove(path + ".newer");
		EXPECT_EQ(load_settings(content), usable) << version;
		EXPECT_EQ(std::filesystem::exists(path), usable) << version;
		// A newer game's file is kept for it, whole, under another name.
		ASSERT_EQ(std::filesystem::exists(path + ".newer"), !usable) << version;
		if (!usable) {
			EXPECT_EQ(read_file(path + ".newer"), content) << version;
		}
		// The value 3 was saved, and -1 is the default that stays when the file is set aside.
		EXPECT_EQ(env_t::scroll_multi, usable ? 3 : -1) << version;
	}
	EXPECT_FALSE(env_t::save_settings_file(dir.path("no/folder").c_str()));
}

TEST_F(Environment, OldRecordsAreConverted)
{
	// Saves in the layout of the given version, resets and loads. The window size that customise
	// adds is cleared at the end, so that it does not reach the next round.
	const auto through = [&](const char *version) {
		customise();
		env_t::tooltip_color_rgb = env_t::background_color_rgb = get_color_rgb(4);
		env_t::sound_distance_scaling = env_t::specific_volume[5] = 7;
		std::ranges::copy(std::array{0, 0x20, 0x421, 0}, env_t::message_flags);
		save(preferences, loadsave_t::binary, version);
		reset_preferences();
		load(preferences);
		EXPECT_EQ(env_t::default_mapmode, 4u) << version;
		EXPECT_EQ(env_t::tooltip_color_rgb, get_color_rgb(4)) << version;
		remembered_window_sizes().clear();
	};

	// The saved flags are 0, 0x20, 0x421, 0. Here bit 0x20 leaves the second and third masks for
	// the first, and 0x400 moves from the third to the second.
	through("0.102.2");
	EXPECT_THAT(env_t::message_flags, ElementsAre(0x20, 0x400, 1, 0));
	// Now just bit 0x400 moves: 0x421 becomes 0x21, and 0x20 becomes 0x420. The background stays
	// at its default instead of taking the saved colour.
	through("0.111.3");
	EXPECT_THAT(env_t::message_flags, ElementsAre(0, 0x420, 0x21, 0));
	EXPECT_EQ(env_t::background_color_rgb, 0x404040u);
	through("0.120.4");
	EXPECT_THAT(env_t::message_flags, ElementsAre(0, 0x20, 0x421, 0));
	EXPECT_EQ(env_t::background_color_rgb, get_color_rgb(4));
	through("0.121.1");
	EXPECT_EQ(env_t::sound_distance_scaling, 7u);
	EXPECT_EQ(env_t::specific_volume[5], 7);
}

TEST_F(Environment, WindowSizesAreKeptUnderFoldedIdentifiersOnly)
{
	const record_t sizes = [](loadsave_t &file) { rdwr_win_settings(&file); };
	// Eleven identifiers go in and seven come out: 30, 204, 212 and 262354 are missing from the
	// list below.
	for (const ptrdiff_t magic : {28, 29, 30, 189, 204, 205, 211, 212, 131283, 262354, 262356}) {
		remembered_window_sizes().put(magic, {1, 2});
	}
	save(sizes);
	// Added after the save, so it must not turn up in the list.
	remembered_window_sizes().put(1, {1, 2});
	load(sizes);
	EXPECT_EQ(list_values(save(sizes, loadsave_t::xml)),
	    "i64 205 i32 1 2 i64 211 i32 1 2 i64 28 i32 1 2 i64 29 i32 1 2 i64 262356 i32 1 2 i64 131283 i32 1 2 "
	    "i64 189 i32 1 2 i64 -1 ");
}

TEST_F(Environment, TheZoomRidesInTheWindowSizesWhenItIsNotTheNeutralOne)
{
	const record_t sizes = [](loadsave_t &file) { rdwr_win_settings(&file); };
	remembered_window_sizes().put(28, {1, 2});
	const struct {
		// The zoom is stored as an entry with key 0 and the level in place of a width. Level 3
		// writes no such entry, while level 0 does, so zero is not taken for unset.
		sint8 saved;
		const char *listed;
	} cases[] = {{3, "i64 28 i32 1 2 i64 -1 "}, {5, "i64 28 i32 1 2 i64 0 i32 5 0 i64 -1 "},
	    {0, "i64 28 i32 1 2 i64 0 i32 0 0 i64 -1 "}};
	for (const auto &[saved, listed] : cases) {
		env_t::zoom_factor = saved;
		EXPECT_EQ(list_values(save(sizes, loadsave_t::xml)), listed) << int(saved);
		save(sizes);
		// A value that no case saves: for level 3 the file holds no zoom, and loading must still
		// bring 3 back.
		env_t::zoom_factor = 7;
		load(sizes);
		EXPECT_EQ(env_t::zoom_factor, saved);
		EXPECT_EQ(remembered_window_sizes().get_count(), 1u) << "the zoom is no window's size";
	}

	// A level that the renderer does not have leaves the neutral zoom.
	save([](loadsave_t &file) {
		// A record made by hand: key 0 with level 12, then the closing -1. The last case above
		// left the zoom at 0, so finding 3 shows that loading set it.
		sint64 zoom_key = 0, end = -1;
		sint32 level = 12, unused = 0;
		file.rdwr(zoom_key);
		file.rdwr(level, unused);
		file.rdwr(end);
	});
	load(sizes);
	EXPECT_EQ(env_t::zoom_factor, 3);
}

} // namespace
