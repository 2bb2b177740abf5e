/*
 * Writes language files into a temporary program folder, loads them with the translator and checks
 * the texts, names and dates that come out. The translator and env_t hold global state, so a test
 * first writes its files, then loads, then chooses a language. Files of the program come first,
 * then those of the pak set and the addons, with later ones overriding earlier ones. The fixture's
 * destructor puts the globals back for the next test.
 */
#include "dataobj/translator.h"

#include <filesystem>
#include <sstream>
#include <gmock/gmock.h>

#include "dataobj/environment.h"
#include "support/test_support.h"
#include "utils/cbuffer_t.h"
#include "utils/velstring.h"

using namespace testing;

namespace {

class Translator : public Test {
protected:
	Translator()
	{
		tstrncpy(env_t::program_dir, dir.path().c_str(), sizeof(env_t::program_dir));
		// env_t keeps a bare pointer into this string, so user_folder must not change while the
		// fixture lives, and the destructor has to clear the pointer.
		env_t::user_dir = user_folder.c_str();
	}

	~Translator() override
	{
		// With the texts gone, load() finds no language and drops the ones of this test. It has to
		// run before program_dir is cleared, as that still names the emptied folder.
		std::filesystem::remove_all(dir.path("text"));
		translator::load("");
		env_t::program_dir[0] = '\0';
		env_t::user_dir = nullptr;
		env_t::language_iso = env_t::DEFAULT_LANGUAGE;
		env_t::default_settings = settings_t();
		env_t::init();
	}

	void load_and_choose(const char *iso)
	{
		// A failed ASSERT leaves this helper but not the test that called it.
		ASSERT_TRUE(translator::load("pak/"));
		translator::set_language(iso);
	}

	temp_dir_t dir;
	// Makes relative paths such as "pak/" lead into the temporary folder. Being declared after
	// `dir`, it is destroyed first, so the program has left the folder by the time that goes.
	scoped_chdir_t in_dir{dir.path()};
	std::string user_folder = dir.path("user/");
};

TEST_F(Translator, EveryEncodingLoadsToUtf8)
{
	// A leading "§" in UTF-8 or a byte order mark shows a UTF-8 file. Otherwise the font named in
	// the file decides: the byte 0xB1 is "±" with prop.fnt and "ą" with prop-latin2.fnt. Without a
	// font line the pairs are not taken, so the key itself comes back.
	const struct {
		const char *file, *name, *value;
	} cases[] = {
	    {"§Südlich\nTür\nöß\n", "Südlich", "öß"},
	    {"\xEF\xBB\xBF§Südlich\r\nTür\r\nöß€\r\n", "Südlich", "öß€"},
	    {"\xEF\xBB\xBFSüdlich\nTür\nöß", "Südlich", "öß"},
	    {"S\xFC"
	     "dlich\n#note\nPROP_FONT_FILE\nprop.fnt\nT\xFCr\n\xF6\xDF\xB1\n",
	        "Südlich", "öß±"},
	    {"\xC8"
	     "esky\r\nPROP_FONT_FILE\r\nprop-latin2.fnt\r\nT\xFCr\r\n\xF6\xDF\xB1\r\n",
	        "Česky", "ößą"},
	    {"No font line\nT\xFCr\nlost\n", "No font line", "T\xFCr"},
	};
	for (const auto &c : cases) {
		dir.write("text/xx.tab", c.file);
		load_and_choose("xx");
		EXPECT_EQ(translator::get_lang()->name, c.name);
		// The key is given in Latin-1 for all files, so keys read from UTF-8 must be found under
		// that form too.
		EXPECT_STREQ(translator::translate("T\xFCr"), c.value);
	}
	dir.write("text/xx.tab", cases[4].file);
	// This file says nothing about its encoding and has to take over that of the program's file:
	// 0xEA becomes "ę", as in Latin-2.
	dir.write("pak/text/xx.tab", "coal\nw\xEAgiel\n");
	load_and_choose("xx");
	EXPECT_STREQ(translator::translate("PROP_FONT_FILE"), "cyr.bdf");
	EXPECT_STREQ(translator::translate("coal"), "węgiel");
}

TEST_F(Translator, PairRules)
{
	dir.write("text/de.tab",
	    "§Deutsch\n# comment\ntwo\\nlines\nzwei\\nZei\tlen\\\ntwice\nerst\ntwice\n#2\n"
	    "%s trains\n%d Züge\nplain\n%s\n%1$s of %2$s\n%2$s von %1$s\n"
	    "long\n" +
	        std::string(5000, 'x') + "\nafter\ndanach\nno value");
	load_and_choose("de");
	// A '#' starts a comment where a key is expected, but "#2" in the place of a value is a text,
	// and the later of two equal keys wins. Tabs are dropped, and a backslash at the end becomes a
	// newline. A translation whose parameters do not fit its key is refused, though numbered ones
	// may change places. Long texts end after 4095 bytes.
	const std::pair<const char *, std::string> cases[] = {{"two\nlines", "zwei\nZeilen\n"}, {"twice", "#2"},
	    {"%s trains", "%s trains"}, {"plain", "plain"}, {"%1$s of %2$s", "%2$s von %1$s"},
	    {"long", std::string(4095, 'x')}, {"after", "danach"}, {"", ""}, {nullptr, "(null)"}};
	for (const auto &[key, text] : cases) {
		EXPECT_EQ(translator::translate(key), text);
	}
	const char *untranslated = "no value";
	// Compares pointers: an unknown key is handed back itself, not as a copy.
	EXPECT_EQ(translator::translate(untranslated), untranslated);
}

TEST_F(Translator, StationNamePatternsAreKeptApartFromTheTexts)
{
	dir.write("text/de.tab", "§Deutsch\n0center\n%s Mitte %s\nZextern\n%s %s draußen %s\n1suburb\n%d Rand %s\n"
	                         "2suburb\n%s %s %s %s\ncenter\n%s Mitte\n0centre\n%s Mitte\nAsuburb\nRand\n");
	load_and_choose("de");
	const struct {
		const char *key;
		const char *pattern; ///< null when refused or not a pattern key
	} cases[] = {
	    {"0center", "%s Mitte %s"},
	    {"Zextern", "%s %s draußen %s"},
	    {"1suburb", nullptr}, // a number where the name goes
	    {"2suburb", nullptr}, // more than three parameters
	    {"center", nullptr},  // not a family key: refused as a text, having a parameter its key lacks
	    {"0centre", nullptr},
	    {"Asuburb", "Rand"},
	};
	for (const auto &[key, pattern] : cases) {
		SCOPED_TRACE(key);
		if (pattern) {
			EXPECT_STREQ(translator::name_pattern(key), pattern);
		}
		else {
			EXPECT_EQ(translator::name_pattern(key), nullptr);
		}
		EXPECT_STREQ(translator::translate(key), key) << "a pattern never reaches translate()";
	}
	// A single language is loaded, so index 0 names the chosen one.
	EXPECT_EQ(translator::name_pattern("0center", 0), translator::name_pattern("0center"));
}

TEST_F(Translator, PakSetAndAddonsOverrideTheProgram)
{
	dir.write("text/pt_BR.tab", "§Português\na\nprogram\nb\nprogram\nc\nprogram\n");
	dir.write("pak/text/pt.tab", "b\npak\nc\npak\n");
	dir.write("pak/text/zz.tab", "a\nno such language\n");
	dir.write("pak/compat.tab", "old\nnew\nH\xFCtte\nH\xE4uschen\n");
	dir.write("user/addons/pak/text/pt_PT.tab", "c\naddon\n");
	dir.write("user/addons/pak/compat.tab", "old\nnewer\n");
	// The second round loads again without the addons, which also shows that nothing of their
	// texts remains from the first.
	for (const bool with_addons : {true, false}) {
		env_t::default_settings.with_private_paks = with_addons;
		load_and_choose("pt");
		EXPECT_STREQ(translator::translate("a"), "program");
		EXPECT_STREQ(translator::translate("b"), "pak");
		EXPECT_STREQ(translator::translate("c"), with_addons ? "addon" : "pak");
		EXPECT_STREQ(translator::compatibility_name("old"), with_addons ? "newer" : "new");
		// Compatibility names keep their Latin-1 bytes and are not converted to UTF-8.
		EXPECT_STREQ(translator::compatibility_name("H\xFCtte"), "H\xE4uschen");
	}
}

TEST_F(Translator, SpeaksEnglishUntilALanguageIsChosen)
{
	EXPECT_FALSE(translator::load("pak/"));
	EXPECT_STREQ(translator::translate("Oktober"), "Oktober");

	dir.write("text/en.tab", "§English\nOktober\nOctober\n");
	dir.write("text/pt_BR.tab", "§Português\nOktober\nOutubro\n");
	load_and_choose("unknown");
	// Two languages have the indices 0 and 1, so 2 is refused like the unknown name before it, and
	// none is chosen.
	translator::set_language(2);
	EXPECT_EQ(translator::get_language(), -1);
	// Months wrap around: 21 % 12 = 9, which is October when counting from 0.
	EXPECT_STREQ(translator::get_month_name(21), "October");

	translator::set_language("pt_PT");
	EXPECT_STREQ(translator::get_month_name(9), "Outubro");
	EXPECT_STREQ(translator::translate("Oktober", translator::get_language("en")), "October");
	EXPECT_STREQ(env_t::language_iso, "pt_BR");
	EXPECT_STREQ(env_t::default_settings.name_language_iso, "pt");
}

TEST_F(Translator, ANetworkGameKeepsItsOwnLanguageForNames)
{
	dir.write("text/en.tab", "§English\n");
	dir.write("text/de.tab", "§Deutsch\n");
	load_and_choose("de");
	// The copy keeps "de" while the next line changes the default settings to "en". In a network
	// game the copy's own language counts, otherwise the current one.
	const settings_t game = env_t::default_settings;
	translator::set_language("en");
	for (const bool networked : {true, false}) {
		env_t::networkmode = networked;
		EXPECT_EQ(game.get_name_language_id(), translator::get_language(networked ? "de" : "en"));
	}
}

TEST_F(Translator, LoadsAtMostFortyLanguages)
{
	// The numbers 10 to 51 make 42 files, two more than fit, which matches the two "not loaded"
	// lines.
	for (int i = 10; i < 52; i++) {
		dir.write(format_string("text/%d.tab", i), "§Name\n");
	}
	const log_capture_t log;
	EXPECT_TRUE(translator::load("pak/"));
	EXPECT_EQ(translator::get_language_count(), 40);
	EXPECT_THAT(log.text(), ContainsRegex("limit reached\n.*tab not loaded\n.*tab not loaded\n"));
}

TEST_F(Translator, NameListsComeFromTheFirstFileOrFromSyllables)
{
	dir.write(
	    "text/de_AT.tab", "§Deutsch\n%A_CITY_SYLL\nUnter\n%0_CITY_SYLL\nOber\n&1_CITY_SYLL\nau\n&Z_CITY_SYLL\nberg\n");
	load_and_choose("de");
	// Two beginnings, marked with '%', times two endings, marked with '&', make four names. They
	// are used since no city list file exists yet.
	EXPECT_THAT(translator::city_name_list, ElementsAre("Oberau", "Oberberg", "Unterau", "Unterberg"));
	EXPECT_TRUE(translator::street_name_list.empty());

	dir.write("text/streetlist_de.txt", "§Hauptstraße\n");
	// The folders are in rising priority, and the files stay in place, so each new one must win
	// over those before it. Its last line names the folder and tells which file was read.
	// Comments, empty lines and trailing blanks are dropped.
	for (const std::string folder : {"text/", "pak/text/", "user/", "user/addons/pak/text/"}) {
		dir.write(folder + "citylist_de.txt", "# cities\nK\xF6ln \r\n\n" + folder);
		translator::set_language("de");
		EXPECT_THAT(translator::city_name_list, ElementsAre("Köln", folder));
		EXPECT_THAT(translator::street_name_list, ElementsAre("Hauptstraße"));
	}
}

TEST_F(Translator, TheProgramsOwnLanguagesKeepEveryText)
{
	// Copied into the temporary folder because program_dir points there, which lets the load below
	// use the same files.
	std::filesystem::copy(VELU_SOURCE_DIR "/data/text", dir.path("text"), std::filesystem::copy_options::recursive);
	int files = 0;
	for (const auto &entry : std::filesystem::directory_iterator(dir.path("text"))) {
		if (entry.path().extension() != ".tab") {
			continue;
		}
		files++;
		// Read here as the file format says, without the translator: the name line, then pairs of lines.
		std::istringstream lines(read_file(entry.path().string()));
		std::string key, value;
		std::getline(lines, key);
		int pairs = 0;
		while (std::getline(lines, key)) {
			if (key.starts_with('#')) {
				continue;
			}
			if (!std::getline(lines, value)) {
				ADD_FAILURE() << entry.path() << ": no translation after " << key;
				break;
			}
			pairs++;
			if (translator::is_name_pattern_key(key)) {
				// The key of a name pattern has no parameters itself, so the pattern is checked
				// against the three strings it may use at most.
				EXPECT_TRUE(cbuffer_t::check_format_strings("%s %s %s", value.c_str()))
				    << entry.path().filename() << ": " << key << " -> " << value;
			}
			else if (key != value) {
				EXPECT_TRUE(cbuffer_t::check_format_strings(key.c_str(), value.c_str()))
				    << entry.path().filename() << ": " << key << " -> " << value;
			}
		}
		// Keeps a file that yields hardly any pairs from passing without having been checked.
		EXPECT_GT(pairs, 100) << entry.path();
	}
	EXPECT_GE(files, 2);

	const log_capture_t log(log_t::LEVEL_WARNING);
	ASSERT_TRUE(translator::load("pak/"));
	EXPECT_THAT(log.text(), Not(HasSubstr("check_format_strings")));
	// The chooser asks before any language is chosen, so English must have its text.
	EXPECT_STRNE(translator::translate("LANG_CHOOSE\n"), "LANG_CHOOSE\n");
}

TEST_F(Translator, Dates)
{
	dir.write("text/en.tab", "§English\n");
	dir.write("text/xx.tab", "§Symbols\nYEAR_SYMBOL\ny\nDAY_SYMBOL\nd\nOktober\nX\n");
	load_and_choose("xx");
	// The rows follow show_month from 0 to 7: on the left with a day and season, on the right
	// without a day, where the season is left out too.
	const char *forms[8][2] = {{"Fall 1950y", "X 1950y"}, {"X, Fall 1950y", "X 1950y"}, {"Fall 1950y X 3d", "1950y X"},
	    {"Fall X 3 1950y", "X 1950y"}, {"Fall 3. X 1950y", "X 1950y"}, {"1950y X 3d", "1950y X"},
	    {"X 3 1950y", "X 1950y"}, {"3. X 1950y", "X 1950y"}};
	for (uint8 form = 0; form < 8; form++) {
		env_t::show_month = form;
		EXPECT_STREQ(translator::get_date(1950, 9, 3, "Fall"), forms[form][0]);
		EXPECT_STREQ(translator::get_date(1950, 9), forms[form][1]);
	}
	translator::set_language("en");
	// The loop leaves show_month at 7. English has no symbols for day and year here, so the day
	// gets a dot and the year stands alone.
	EXPECT_STREQ(translator::get_date(1950, 9, 3, "Fall"), "3. Oktober 1950");
	EXPECT_STREQ(translator::get_short_date(950, 9), "Oct.  950");
}

} // namespace
