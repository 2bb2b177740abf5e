// The default pak set and program folder that the build makes from the sources in data/sources/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "bauer/brueckenbauer.h"
#include "bauer/fabrikbauer.h"
#include "bauer/goods_manager.h"
#include "bauer/hausbauer.h"
#include "bauer/tunnelbauer.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/settings.h"
#include "dataobj/tabfile.h"
#include "dataobj/translator.h"
#include "descriptor/ground_desc.h"
#include "descriptor/reader/obj_reader.h"
#include "display/font.h"
#include "network/pakset_info.h"
#include "obj/roadsign.h"
#include "obj/wayobj.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "velskin.h"

namespace fs = std::filesystem;

namespace {

// Checks the program folder and pak set that the build leaves behind, as plain files and through
// the game's own readers. The helpers come first: some read folders and tab files into maps, sets
// and lists, and the rest form a small text scanner that finds translation keys in C++ source. The
// tests that fill static tables or settings are ISOLATED_TEST, while the plain ones read files,
// keep what they load in local objects or build into temporary folders. Within a test, ASSERT
// guards what later lines dereference or index, and EXPECT lets the remaining cases run.
const std::string PROGRAM = VELU_PROGRAM_DIR;
// Paths are made by plain appending, so PROGRAM has to end in a slash, and so does this folder.
const std::string PAKSET = PROGRAM + "velpak64/";
const fs::path SOURCES = fs::path(VELU_SOURCE_DIR) / "data/sources";

/// The values of a tab file by key, in the tab file reader's own reading.
std::map<std::string, std::string> read_tab(const std::string &path, const std::vector<std::string> &keys)
{
	tabfile_t file;
	// A function that returns a value cannot use ASSERT, so a file that does not open is recorded
	// as a failure and the reading goes on.
	EXPECT_TRUE(file.open(path.c_str())) << path;
	tabfileobj_t object;
	file.read(object);
	std::map<std::string, std::string> values;
	for (const std::string &key : keys) {
		std::string value = object.get(key.c_str());
		// Only leading spaces go. For a value that is empty or all spaces the search gives npos,
		// and erasing that many characters leaves an empty string.
		value.erase(0, value.find_first_not_of(' '));
		values[key] = value;
	}
	return values;
}

// Whole contents by path relative to the folder, so that the maps of two builds in different
// folders can be compared directly, names and contents at once.
std::map<std::string, std::string> files_below(const fs::path &folder)
{
	std::map<std::string, std::string> files;
	for (const auto &entry : fs::recursive_directory_iterator(folder)) {
		if (entry.is_regular_file()) {
			files[fs::relative(entry.path(), folder).string()] = read_file(entry.path().string());
		}
	}
	return files;
}

/// The names of the objects of a kind, from the files that the builder writes one object each ("KIND.NAME.pak").
std::vector<std::string> objects_of_kind(const std::string &kind)
{
	std::vector<std::string> names;
	for (const auto &entry : fs::directory_iterator(PAKSET)) {
		const std::string file = entry.path().filename().string();
		if (file.starts_with(kind + ".") && file.ends_with(".pak")) {
			// The 5 is the dot after the kind and the four characters of ".pak". For kind
			// "factory", "factory.coal_mine.pak" has 21 characters, so 21 - 7 - 5 = 9 are taken
			// from position 8: "coal_mine".
			names.push_back(file.substr(kind.size() + 1, file.size() - kind.size() - 5));
		}
	}
	// A directory iterator gives its entries in no fixed order; sorting makes the result the same
	// on every run.
	std::sort(names.begin(), names.end());
	return names;
}

int run(const std::string &command)
{
	// The value is the status that system() reports, not the bare exit code, so callers only
	// compare it with 0. The command goes through a shell, which expands wildcards in it and
	// splits it at spaces.
	return std::system((command + " > /dev/null 2>&1").c_str());
}

/// The keys of a language's text file, which must hold pairs of lines after its language's name.
std::set<std::string> text_keys(const std::string &path)
{
	std::ifstream file(path);
	std::string line;
	std::getline(file, line);
	EXPECT_TRUE(line.starts_with("§")) << path << " begins with its language's name";
	std::set<std::string> keys;
	std::vector<std::string> lines;
	while (std::getline(file, line)) {
		// Comment lines drop out before the pairs are counted. Empty lines stay, because an empty
		// line can be one half of a pair; a stray one therefore shifts all pairs after it.
		if (!line.starts_with("#")) {
			lines.push_back(line);
		}
	}
	EXPECT_EQ(lines.size() % 2, 0u) << path << " holds pairs of lines";
	// Even positions are keys and odd ones their texts, so only every second line is looked at.
	// With an odd number of lines the last one still counts as a key and nothing is read past the
	// end.
	for (size_t i = 0; i < lines.size(); i += 2) {
		EXPECT_TRUE(keys.insert(lines[i]).second) << lines[i] << " twice in " << path;
	}
	return keys;
}

/// The string literal at `at`, adjacent literals joined, as the text files write it: a \n stays a backslash and
/// an n. Empty when there is none, when an escape has no such writing, or when an expression goes on after it.
std::string literal_key_at(const std::string &text, size_t at)
{
	// Moves the parameter `at` itself, which the whole function shares as its reading position.
	const auto skip_space = [&] {
		while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
			at++;
		}
	};
	std::string key;
	bool literal = false;
	// One round for each adjacent literal: after a closing quote the spaces and line breaks are
	// skipped, and another quote there continues the same key. `"a" "b")` gives ab.
	for (skip_space(); at < text.size() && text[at] == '"'; skip_space()) {
		literal = true;
		for (at++; at < text.size() && text[at] != '"'; at++) {
			if (text[at] != '\\') {
				key += text[at];
				continue;
			}
			// A backslash as the very last character yields a zero here, which falls through to
			// the empty result instead of reading past the text.
			const char escaped = ++at < text.size() ? text[at] : '\0';
			if (escaped == 'n') {
				key += "\\n";
			}
			else if (escaped == '"' || escaped == '\'') {
				// Quotes lose their backslash, while \n above keeps it as two characters, since a
				// key in a text file has to fit on one line.
				key += escaped;
			}
			else {
				return "";
			}
		}
		at++;
	}
	// The literal has to be the whole argument or element. A comma or bracket ends an argument, a
	// semicolon ends a `return "..."`, and a brace ends a list; `"a" + x` stops at the plus sign
	// and gives no key.
	return literal && at < text.size() && std::strchr(",);}", text[at]) ? key : "";
}

bool is_name_char(char c)
{
	// The cast matters for bytes above 127, as in UTF-8 text: a negative char passed to isalnum()
	// is undefined behaviour.
	return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

/// Past the string literal that begins at `at`.
size_t past_literal(const std::string &text, size_t at)
{
	for (at++; at < text.size() && text[at] != '"'; at++) {
		// A backslash takes the next character with it, so an escaped quote does not end the
		// literal. For `"a\"b"` beginning at 0 the result is 6. A literal without an end gives a
		// position beyond the text, so callers compare with the size before they read.
		at += text[at] == '\\';
	}
	return at + 1;
}

/// The literals written between the brace at `open` and the next closing brace, joined as literal_key_at() joins
/// them; elements that are no literal are left out.
std::vector<std::string> braced_keys(const std::string &text, size_t open)
{
	std::vector<std::string> keys;
	for (size_t at = open + 1; at < text.size() && text[at] != '}';) {
		if (text[at] != '"') {
			at++;
			continue;
		}
		// An element that begins with a literal but is no plain key goes in as an empty string,
		// which the key check later passes over.
		keys.push_back(literal_key_at(text, at));
		while (at < text.size() && text[at] == '"') {
			// literal_key_at() has already joined the adjacent literals, so all of them are
			// stepped over here; otherwise `"a" "b"` would give ab and then b again. At the end of
			// the text the position becomes npos, which ends both loops.
			at = text.find_first_not_of(" \t\n", past_literal(text, at));
		}
	}
	return keys;
}

/// The literals of the array that `text` defines as `name[...] = {...}`: an argument `name[i]` stands for each.
std::vector<std::string> array_keys(const std::string &text, const std::string &name)
{
	for (size_t at = text.find(name + "["); at != std::string::npos; at = text.find(name + "[", at + 1)) {
		// Without this, looking for `x[` would also stop at `other_x[`.
		if (at > 0 && is_name_char(text[at - 1])) {
			continue;
		}
		const size_t close = text.find(']', at);
		// npos has to be passed on by hand: npos + 1 wraps round to 0, and the search would start
		// again at the top of the text.
		const size_t equals = close == std::string::npos ? close : text.find_first_not_of(" \t\n", close + 1);
		const size_t open = equals == std::string::npos || text[equals] != '='
		    ? std::string::npos
		    : text.find_first_not_of(" \t\n", equals + 1);
		// Uses such as `names[i]` and declarations without a list fail here and the search goes
		// on, so the first place with a braced list decides.
		if (open != std::string::npos && text[open] == '{') {
			return braced_keys(text, open);
		}
	}
	return {};
}

/// The literals of each `for (const char *item : {...})` whose body translates `item`, with where the loop begins.
std::vector<std::pair<size_t, std::string>> loop_keys(const std::string &text)
{
	std::vector<std::pair<size_t, std::string>> keys;
	const std::string opening = "for (const char *";
	for (size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at + 1)) {
		const size_t name = at + opening.size();
		size_t list = name;
		while (list < text.size() && is_name_char(text[list])) {
			list++;
		}
		// The text is matched exactly, with one space on each side of the colon. A loop over a
		// named container or one laid out differently is passed over.
		if (list == name || text.compare(list, 4, " : {") != 0) {
			continue;
		}
		// From the space after the item's name to the opening brace of the list. The name's length
		// is therefore `list - 3 - name` further down.
		list += 3;
		const size_t list_end = text.find('}', list);
		const size_t body = list_end == std::string::npos ? list_end : text.find_first_not_of(" \t\n", list_end + 2);
		// The list must be followed directly by the loop's closing bracket, and the body must be
		// in braces; a single statement without them is not searched.
		if (body == std::string::npos || text.compare(list_end, 2, "})") != 0 || text[body] != '{') {
			continue;
		}
		size_t end = body;
		// The first character is the body's opening brace, so the depth is 1 after the first round
		// and returns to 0 only at the matching brace.
		for (int depth = 0; end < text.size(); end++) {
			if (text[end] == '"') {
				// Braces inside literals must not count. The position goes to the closing quote,
				// and the loop's own step moves past it.
				end = past_literal(text, end) - 1;
				continue;
			}
			depth += text[end] == '{' ? 1 : text[end] == '}' ? -1 : 0;
			if (depth == 0) {
				break;
			}
		}
		// With the closing bracket included, an item named `item` does not match
		// `translate(item2)`. Since this is a plain search, `translator::translate(item)` matches
		// as well.
		const std::string translated = "translate(" + text.substr(name, list - 3 - name) + ")";
		if (text.substr(body, end - body).find(translated) != std::string::npos) {
			for (const std::string &key : braced_keys(text, list)) {
				// Every key carries the place of the loop, so a missing one is reported at the
				// loop's line and not at the list element's.
				keys.emplace_back(at, key);
			}
		}
	}
	return keys;
}

/// Where the argument after the next `count` commas of a call begins; npos when the call ends or a nested call
/// comes first.
size_t skip_arguments(const std::string &text, size_t at, int count)
{
	// With a count of 0 the loop does not run and `at` comes back unchanged. For `1, "a, b", x`
	// and a count of 2 the comma inside the literal is skipped, and the result is the place right
	// after the second real comma, with the space still before the argument.
	for (; count > 0 && at < text.size(); at++) {
		if (text[at] == '"') {
			at = past_literal(text, at) - 1;
		}
		else if (std::strchr("();", text[at])) {
			return std::string::npos;
		}
		// The bound is tested again because an unterminated literal can have moved `at` past the
		// end within this round.
		count -= at < text.size() && text[at] == ',';
	}
	return count == 0 ? at : std::string::npos;
}

} // namespace

ISOLATED_TEST(DefaultPakset, LoadsAndPassesEveryCheckAfterLoading)
{
	ASSERT_TRUE(obj_reader_t::load(PAKSET.c_str(), ""));
	ASSERT_TRUE(obj_reader_t::finish_loading());
	pakset_info_t::calculate_checksum();

	ASSERT_NE(ground_desc_t::outside, nullptr);
	EXPECT_EQ(ground_desc_t::outside->get_images().get_image(0, 0)->w, 64) << "tiles are 64 pixels wide";
	ASSERT_NE(ground_desc_t::shore, nullptr) << "the one optional ground is there too";
	EXPECT_EQ(ground_desc_t::water_animation_stages, 4);
	EXPECT_GE(ground_desc_t::water_depth_levels, 4);

	// Vehicles of every way kind, each with an image for all eight directions.
	for (const char *name :
	    {"city_bus", "coal_truck", "steel_truck", "grain_truck", "tram_car", "steam_engine", "electric_engine",
	        "passenger_car", "mail_car", "coal_wagon", "steel_wagon", "grain_wagon", "cargo_ship", "propeller_plane"}) {
		const vehicle_desc_t *desc = vehicle_builder_t::get_info(name);
		ASSERT_NE(desc, nullptr) << name;
		for (uint8 direction = 0; direction < 8; direction++) {
			EXPECT_NE(desc->get_image_id(direction, nullptr), IMG_EMPTY) << name << " " << int(direction);
		}
	}
	// The supply chain: mines and a farm with fields feed the mill and the factory, whose goods a city store takes;
	// a power station burns coal alone.
	const struct {
		const char *factory;
		std::vector<std::string> inputs, outputs;
	} chain[] = {
	    {"coal_mine", {}, {"Coal"}},
	    {"iron_mine", {}, {"Iron ore"}},
	    {"grain_farm", {}, {"Grain"}},
	    {"steel_mill", {"Coal", "Iron ore"}, {"Steel"}},
	    {"goods_factory", {"Steel"}, {"Goods"}},
	    {"department_store", {"Goods", "Grain"}, {}},
	    {"Coal Power Plant", {"Coal"}, {}},
	};
	for (const auto &[name, inputs, outputs] : chain) {
		const factory_desc_t *desc = factory_builder_t::get_desc(name);
		ASSERT_NE(desc, nullptr) << name;
		// The two counts are compared before the loops, which index `inputs` and `outputs` by the
		// factory's own counts. The order counts too: the steel mill has to list coal first and
		// iron ore second.
		ASSERT_EQ(desc->supplier_count, inputs.size()) << name;
		ASSERT_EQ(desc->product_count, outputs.size()) << name;
		for (uint16 i = 0; i < desc->supplier_count; i++) {
			EXPECT_STREQ(desc->get_supplier(i)->get_goods()->get_name(), inputs[i].c_str()) << name;
		}
		for (uint16 i = 0; i < desc->product_count; i++) {
			EXPECT_STREQ(desc->get_product(i)->get_goods()->get_name(), outputs[i].c_str()) << name;
		}
	}
	const field_group_desc_t *fields = factory_builder_t::get_desc("grain_farm")->get_field_group();
	ASSERT_NE(fields, nullptr);
	ASSERT_EQ(fields->field_classes, 1);
	EXPECT_NE(fields->get_field_class(0)->get_images(), nullptr) << "the field skin is found";

	// Signs: four directions, a traffic light two phases of eight posts, a signal four aspects of four directions.
	const struct {
		const char *name;
		uint32 images;
		bool traffic_light, simple_signal, pre_signal;
	} signs[] = {
	    {"one_way_sign", 4, false, false, false},
	    {"traffic_light", 16, true, false, false},
	    {"block_signal", 16, false, true, false},
	    {"pre_signal", 16, false, false, true},
	};
	for (const auto &[name, images, traffic_light, simple_signal, pre_signal] : signs) {
		const roadsign_desc_t *desc = roadsign_t::find_desc(name);
		ASSERT_NE(desc, nullptr) << name;
		EXPECT_EQ(desc->get_images().get_count(), images) << name;
		EXPECT_EQ(desc->is_traffic_light(), traffic_light) << name;
		EXPECT_EQ(desc->is_simple_signal(), simple_signal) << name;
		EXPECT_EQ(desc->is_pre_signal(), pre_signal) << name;
		EXPECT_TRUE(desc->get_cursor().get_images().has_image(1)) << name << " has a tool";
	}

	// The icons of every tool that the menu configuration names.
	EXPECT_EQ(skinverwaltung_t::tool_icons_general->get_count(), 42u);
	EXPECT_EQ(skinverwaltung_t::tool_icons_simple->get_count(), 39u);
	EXPECT_EQ(skinverwaltung_t::tool_icons_dialoge->get_count(), 34u);
	EXPECT_EQ(skinverwaltung_t::cursor_general->get_count(), 42u);
	EXPECT_NE(skinverwaltung_t::biglogosymbol, nullptr);
	EXPECT_NE(skinverwaltung_t::tunnel_texture, skinverwaltung_t::fussweg) << "the pak set has its own tunnel texture";
}

ISOLATED_TEST(DefaultPakset, EveryGoodOfTheChainsHasAVehicleAndEveryLandClimateAnAttraction)
{
	ASSERT_TRUE(obj_reader_t::load(PAKSET.c_str(), ""));
	ASSERT_TRUE(obj_reader_t::finish_loading());
	// What a new world offers in its first month.
	const uint16 start = uint16(settings_t().starting_year * 12);

	std::set<std::string> chain_goods;
	// A factory's file name is its name with the characters a file name may not hold replaced.
	const std::vector<std::string> files = objects_of_kind("factory");
	ASSERT_GE(files.size(), 6u);
	const auto &factories = factory_builder_t::get_factory_table();
	// Names taken from file names may differ from the real ones, so the files are only counted and
	// the loaded table is walked instead. A factory that is dropped while loading makes the table
	// shorter than the list of files.
	ASSERT_EQ(factories.get_count(), files.size()) << "each factory file holds a factory that loads";
	for (const auto &[name, desc] : factories) {
		for (uint16 i = 0; i < desc->supplier_count; i++) {
			chain_goods.insert(desc->get_supplier(i)->get_goods()->get_name());
		}
		for (uint16 i = 0; i < desc->product_count; i++) {
			chain_goods.insert(desc->get_product(i)->get_goods()->get_name());
		}
	}
	// The comparison works both ways: a good that no factory uses any more fails, and so does a
	// new one until it is added here.
	EXPECT_EQ(chain_goods, (std::set<std::string>{"Coal", "Goods", "Grain", "Iron ore", "Steel"}));
	for (const std::string &name : chain_goods) {
		const goods_desc_t *good = goods_manager_t::get_info(name.c_str());
		ASSERT_NE(good, nullptr) << name;
		std::vector<std::string> carriers;
		for (const waytype_t wt :
		    {road_wt, track_wt, tram_wt, water_wt, air_wt, monorail_wt, maglev_wt, narrowgauge_wt}) {
			for (const vehicle_desc_t *vehicle : vehicle_builder_t::get_info(wt)) {
				const goods_desc_t *freight = vehicle->get_freight_type();
				// The null test has to come first. A vehicle without capacity does not count as a
				// carrier, and neither does one that is not yet, or no longer, on offer at the
				// start.
				if (freight && vehicle->get_capacity() > 0 && freight->is_interchangeable(good) &&
				    vehicle->is_available(start)) {
					carriers.push_back(vehicle->get_name());
				}
			}
		}
		EXPECT_FALSE(carriers.empty()) << "no vehicle carries " << name;
	}

	// Map creation draws the climate of each attraction it places, so every land climate needs one.
	static const char *const climate_names[] = {
	    "water", "desert", "tropic", "mediterranean", "temperate", "tundra", "rocky", "arctic"};
	const std::vector<std::string> buildings = objects_of_kind("building");
	for (uint8 cl = desert_climate; cl <= arctic_climate; cl++) {
		int attractions = 0;
		for (const std::string &name : buildings) {
			const building_desc_t *desc = hausbauer_t::get_desc(name.c_str());
			// Here the file name is used as the object's name, so a building whose name has
			// characters replaced in its file name would not be found.
			ASSERT_NE(desc, nullptr) << name;
			// The shift binds tighter than the &, so this tests bit `cl`: for 4 it is the bit of
			// value 16. Each building that meets all three conditions adds 1.
			attractions += desc->type == building_desc_t::attraction_land && (desc->allowed_climates >> cl & 1) &&
			    desc->is_available(start);
		}
		EXPECT_GT(attractions, 0) << "no land attraction in the " << climate_names[cl] << " climate";
	}
}

TEST(DefaultPakset, BuildsTheSameFilesFromTheSourcesEveryTime)
{
	const temp_dir_t first, second;
	const std::string builder =
	    PROGRAM + "../tools/velmakeobj/velmakeobj /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ";
	// The wildcard is left for the shell, which expands it in run().
	const std::string sources = (SOURCES / "pakset").string() + "/*.tab";
	ASSERT_EQ(run(builder + first.path() + " " + sources), 0);
	ASSERT_EQ(run(builder + second.path() + " " + sources), 0);
	const auto built = files_below(first.path());
	EXPECT_GT(built.size(), 100u);
	// Comparing inside EXPECT_TRUE keeps the binary contents of over a hundred files out of a
	// failure message, which EXPECT_EQ would print.
	EXPECT_TRUE(built == files_below(second.path())) << "two builds differ";
	// What the build put into the program folder is the same.
	for (const auto &[name, content] : built) {
		// Goes by the names just built, so a file that only the program folder has is not
		// compared.
		EXPECT_TRUE(read_file(PAKSET + name) == content) << name;
	}
}

TEST(DefaultPakset, BuilderRefusesABrokenSource)
{
	const temp_dir_t folder;
	const std::string source = folder.write("broken.tab", "obj=vehicle\n-\n");
	const std::string builder =
	    PROGRAM + "../tools/velmakeobj/velmakeobj /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ";
	EXPECT_NE(run(builder + folder.path() + "out " + source), 0);
	// The folder "out" is only named here and not created, so its absence shows that the builder
	// stopped before making any output.
	EXPECT_FALSE(fs::exists(folder.path() + "out")) << "nothing is written from a broken source";
}

ISOLATED_TEST(DefaultPakset, TheShippedConfigurationSavesInZstdAndEveryMonth)
{
	tabfile_t file;
	ASSERT_TRUE(file.open((PROGRAM + "config/veluconf.tab").c_str()));
	sint16 width = 0, height = 0, fullscreen = 0;
	std::string pak_path;
	// The width, height, full screen flag and path are only there to receive values. What the test
	// looks at ends up in static members of loadsave_t and env_t.
	env_t::default_settings.parse_veluconf(file, width, height, fullscreen, pak_path);
	EXPECT_EQ(loadsave_t::save_mode, loadsave_t::zstd);
	EXPECT_EQ(loadsave_t::autosave_mode, loadsave_t::zstd);
	EXPECT_EQ(loadsave_t::save_level, 1);
	EXPECT_EQ(env_t::autosave, 1) << "a game is saved every month";
}

TEST(DefaultPakset, ProgramFolderNamesThePaksetAndHoldsWhatStartUpReads)
{
	EXPECT_EQ(read_tab(PROGRAM + "config/veluconf.tab", {"pak_file_path"})["pak_file_path"], "velpak64/");
	for (const char *file : {"ground.Outside.pak", "symbol.BigLogo.pak", "config/veluconf.tab", "config/menuconf.tab",
	         "config/cityrules.tab", "config/speedbonus.tab", "sound/sound.tab", "music/music.tab"}) {
		EXPECT_TRUE(fs::exists(PAKSET + file)) << file;
	}
	for (const char *file :
	    {"text/en.tab", "text/de.tab", "font/prop.fnt", "font/DejaVuSans.ttf", "themes/themes.tab"}) {
		EXPECT_TRUE(fs::exists(PROGRAM + file)) << file;
	}
	const std::string theme_pak = read_tab(PROGRAM + "themes/themes.tab", {"themeimages"})["themeimages"];
	EXPECT_TRUE(fs::exists(PROGRAM + "themes/" + theme_pak)) << theme_pak;
	EXPECT_FALSE(fs::exists(PROGRAM + "sources")) << "the object sources are built, not copied";
}

TEST(DefaultPakset, SoundsAndTunesThatTheListsNameExist)
{
	std::vector<std::string> keys;
	// Numbers 0 to 15 must all be present: a gap in the list reads as an empty value and stops the
	// test with its key.
	for (int i = 0; i < 16; i++) {
		keys.push_back("sound[" + std::to_string(i) + "]");
	}
	for (const auto &[key, file] : read_tab(PAKSET + "sound/sound.tab", keys)) {
		ASSERT_FALSE(file.empty()) << key;
		const std::string wave = read_file(PAKSET + "sound/" + file);
		// A WAV file begins with these four letters, so an empty file or one of another format
		// fails even though it exists.
		EXPECT_EQ(wave.substr(0, 4), "RIFF") << file;
	}
	for (const char *ambient : {"beaches.wav", "forest.wav", "Water.wav", "desert.wav", "tropic.wav", "mediterran.wav",
	         "temperate.wav", "tundra.wav", "rocky.wav", "arctic.wav"}) {
		// Upper and lower case count on a case-sensitive file system, as in "Water.wav" with its
		// capital letter.
		EXPECT_TRUE(fs::exists(PAKSET + "sound/" + ambient)) << ambient;
	}
	// Pairs of a file and a title after the comments; the last title ends with a line break.
	std::ifstream list(PAKSET + "music/music.tab");
	std::vector<std::string> lines;
	for (std::string line; std::getline(list, line);) {
		if (!line.starts_with("#")) {
			lines.push_back(line);
		}
	}
	ASSERT_GE(lines.size(), 6u);
	ASSERT_EQ(lines.size() % 2, 0u);
	for (size_t i = 0; i < lines.size(); i += 2) {
		// The standard MIDI header. Unlike the sound list, whose names are relative to sound/,
		// this list gives paths from the pak set's folder.
		EXPECT_EQ(read_file(PAKSET + lines[i]).substr(0, 4), "MThd") << lines[i];
	}
	// Reading by lines gives the same result with or without a final line break, so the raw file
	// is looked at for this.
	EXPECT_TRUE(read_file(PAKSET + "music/music.tab").ends_with("\n"));
}

TEST(DefaultPakset, MenuConfigurationFitsTheToolsAndTheirIcons)
{
	tabfile_t file;
	ASSERT_TRUE(file.open((PAKSET + "config/menuconf.tab").c_str()));
	tabfileobj_t menu;
	ASSERT_TRUE(file.read(menu));
	// atoi() stops at the first character that is no digit, so a value such as "12,x" gives 12.
	const auto first_number = [](const std::string &value) { return std::atoi(value.c_str()); };
	for (const auto &[group, count] : {std::pair{"general_tool", 42}, {"simple_tool", 39}, {"dialog_tool", 34}}) {
		for (int n = 0; n < count; n++) {
			const std::string key = std::string(group) + "[" + std::to_string(n) + "]";
			const std::string value = menu.get(key.c_str());
			// The number stays as a gap, so the tools after it keep theirs and the count remains
			// 39.
			if (std::string(group) == "simple_tool" && n == 27) {
				EXPECT_TRUE(value.empty()) << "simple tool 27 is retired";
				continue;
			}
			ASSERT_FALSE(value.empty()) << key;
			EXPECT_EQ(first_number(value), n) << "each tool shows its own icon: " << key;
		}
	}
	// Toolbars are created in ascending order by the toolbars before them, and each toolbar has entries.
	int toolbars = 1;
	// The bound grows while the loop runs. Toolbar 0 is there from the start; if it names toolbars
	// 1 and 2, `toolbars` goes from 1 to 3 and both are visited in turn.
	for (int t = 0; t < toolbars; t++) {
		int entries = 0;
		for (int e = 0;; e++) {
			const std::string value =
			    menu.get(("toolbar[" + std::to_string(t) + "][" + std::to_string(e) + "]").c_str());
			// Entries must be numbered without gaps, since the first missing one ends the toolbar.
			if (value.empty()) {
				break;
			}
			entries++;
			if (value.starts_with("toolbar[") && value.find("LAST_USED") == std::string::npos) {
				// The 8 is the length of "toolbar[", so the number up to the closing bracket is
				// read. It must be the next unused one: this rules out skipped numbers, a second
				// mention and a reference back to an earlier toolbar.
				EXPECT_EQ(first_number(value.substr(8)), toolbars) << value;
				toolbars++;
			}
		}
		EXPECT_GT(entries, 0) << "toolbar " << t;
	}
	EXPECT_EQ(toolbars, 9);
}

TEST(DefaultPakset, LanguagesTranslateTheSameKeys)
{
	const std::set<std::string> english = text_keys(PROGRAM + "text/en.tab"),
	                            german = text_keys(PROGRAM + "text/de.tab");
	EXPECT_GT(english.size(), 150u);
	// Both directions are checked so that the message names the language that lacks the text.
	for (const std::string &key : english) {
		EXPECT_TRUE(german.contains(key)) << key << " lacks a German text";
	}
	for (const std::string &key : german) {
		EXPECT_TRUE(english.contains(key)) << key << " lacks an English text";
	}
	EXPECT_TRUE(english.contains("ROADTOOLS")) << "toolbar titles are translated";
}

TEST(DefaultPakset, FindsTheKeysOfArraysAndLoops)
{
	// An array name finds the array's literals; no name, those of the loops that translate their item.
	const struct {
		const char *source, *array;
		std::vector<std::string> keys;
	} cases[] = {
	    {"const char *const names[N] = {\"Ops Profit\", \"\", \"Cash\"};\nf(names[i]);", "names",
	        {"Ops Profit", "", "Cash"}},
	    {"const char *x[] = {\"a\" \"b\",\n    \"Departures to\\n\"};", "x", {"ab", "Departures to\\n"}},
	    {"int x[2];\nconst char *x[] = {\"a\"};", "x", {"a"}},
	    {"const char *other_x[] = {\"a\"};", "x", {}},
	    {"for (const char *item : {\"a\", \"b\"}) {\n\tadd(translator::translate(item));\n}", "", {"a", "b"}},
	    {"for (const char *item : {\"a\"}) {\n\tif (x) {\n\t\ty(\"}\");\n\t}\n\tput(translate(item));\n}", "", {"a"}},
	    {"for (const char *folder : {\"maps\"}) {\n\tmake(folder);\n}\nput(translate(folder));", "", {}},
	};
	// Besides the plain forms, the cases hold the traps: an `int x[2]` ahead of the real array, a
	// longer name that ends in the wanted one, a closing brace inside a literal, and a translate()
	// that comes only after the loop's end.
	for (const auto &[source, array, keys] : cases) {
		std::vector<std::string> found = *array ? array_keys(source, array) : std::vector<std::string>();
		for (const auto &[at, key] : loop_keys(source)) {
			found.push_back(key);
		}
		EXPECT_EQ(found, keys) << source;
	}
}

TEST(DefaultPakset, EnglishTranslatesEveryKeyOfTheSource)
{
	const std::set<std::string> english = text_keys(VELU_SOURCE_DIR "/data/text/en.tab");
	// Calls that translate a literal argument: the opening, and how many arguments come before the key.
	const struct {
		std::string_view opening;
		// For the `button_t::` forms the rest of the constant's name is the first argument, so one
		// comma is skipped to reach the text. An opening may be listed twice with different
		// counts, as its key can stand at either place.
		int skipped;
	} forms[] = {
	    {"translator::translate(", 0},
	    {"gui_label_t>(", 0},
	    {"new_component_span<gui_label_t>(", 1},
	    {"price(", 0},
	    {"news_img(", 0},
	    {"set_text(", 0},
	    {"set_tooltip(", 0},
	    {".init(button_t::", 1},
	    {"->init(button_t::", 1},
	    {"check_box(", 1},
	    {"add_check_box(", 2},
	    {"tooltip() const override { return ", 0},
	    {"post_news(", 0},
	    {"simple_number_input_frame_t(", 0},
	    {"simple_number_input_frame_t(", 1},
	    {"r.number(", 0},
	    {"r.check(", 0},
	    {"number_converted(", 0},
	    {"check_converted(", 0},
	};
	size_t checked = 0;
	// Gathers every missing key with its file and line, so one run shows them all.
	std::string missing;
	for (const auto &entry : fs::recursive_directory_iterator(fs::path(VELU_SOURCE_DIR) / "src")) {
		const std::string extension = entry.path().extension().string();
		if (!entry.is_regular_file() || (extension != ".cc" && extension != ".h")) {
			continue;
		}
		const std::string text = read_file(entry.path().string());
		const auto check = [&](size_t at, const std::string &key) {
			// An empty string is what literal_key_at() gives where no plain literal stands, and
			// text made only of spaces needs no translation.
			if (key.find_first_not_of(' ') == std::string::npos) {
				return;
			}
			// Counts places and not different keys, so a key used three times adds three.
			checked++;
			if (!english.contains(key)) {
				const auto line = std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n') + 1;
				missing += "\"" + key + "\" from " + fs::relative(entry.path(), VELU_SOURCE_DIR).string() + ":" +
				    std::to_string(line) + "\n";
			}
		};
		for (const auto &[opening, skipped] : forms) {
			for (size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at + 1)) {
				// An opening that begins with a letter must not be the tail of a longer name:
				// "check_box(" would otherwise match inside "add_check_box(" and skip one argument
				// instead of two. Openings such as ".init(" begin with a sign, and what comes
				// before them does not matter.
				const bool word_start =
				    at == 0 || !std::isalpha(static_cast<unsigned char>(opening[0])) || !is_name_char(text[at - 1]);
				size_t argument = skip_arguments(text, at + opening.size(), skipped);
				if (!word_start || argument == std::string::npos) {
					continue;
				}
				check(at, literal_key_at(text, argument));
				// An element of an array of keys, such as `names[i]`.
				argument = text.find_first_not_of(" \t\n", argument);
				// If only space was left, `argument` is npos; then no name is read and the
				// condition below is false.
				size_t name_end = argument;
				while (name_end < text.size() && is_name_char(text[name_end])) {
					name_end++;
				}
				// A literal begins with a quote and an array with a name, so at most one of the
				// two ways finds a key at the same argument. The array is looked up in this file's
				// text only; one defined elsewhere gives no keys.
				if (name_end > argument && !std::isdigit(static_cast<unsigned char>(text[argument])) &&
				    name_end < text.size() && text[name_end] == '[') {
					for (const std::string &key : array_keys(text, text.substr(argument, name_end - argument))) {
						check(at, key);
					}
				}
			}
		}
		for (const auto &[at, key] : loop_keys(text)) {
			check(at, key);
		}
	}
	// Guards the scanner itself: if the listed forms no longer matched the source, nothing would
	// be missing and the last check would pass without having looked at anything.
	EXPECT_GT(checked, 600u) << "the search finds the keys of the source";
	EXPECT_EQ(missing, "") << "keys without an English text";
}

ISOLATED_TEST(DefaultPakset, SwitchesBetweenItsTwoLanguages)
{
	const scoped_chdir_t in_program_folder(PROGRAM);
	ASSERT_TRUE(translator::load(PAKSET));
	ASSERT_GE(translator::get_language_count(), 2);
	const struct {
		const char *iso, *key, *text;
	} cases[] = {
	    {"en", "ROADTOOLS", "Road tools"},
	    {"de", "ROADTOOLS", "Straßenbau"},
	    {"en", "Passagiere", "Passengers"},
	    {"de", "Passagiere", "Fahrgäste"},
	    {"de", "steam_engine", "Dampflok"},
	    {"en", "Oktober", "October"},
	};
	for (const auto &[iso, key, text] : cases) {
		// The cases change the language back and forth, so a text kept from the language before
		// would show.
		translator::set_language(iso);
		EXPECT_STREQ(translator::translate(key), text) << iso << " " << key;
	}
	// Each language names a font that the program folder holds.
	translator::set_language("de");
	const std::string fonts = translator::translate("PROP_FONT_FILE");
	// The entry may list several fonts separated by semicolons, and the first is checked. Without
	// a semicolon the search gives npos and the whole text is the name.
	EXPECT_TRUE(fs::exists(PROGRAM + "font/" + fonts.substr(0, fonts.find(';')))) << fonts;
}

ISOLATED_TEST(DefaultPakset, ThemePakHoldsEveryWindowElement)
{
	ASSERT_TRUE(obj_reader_t::read_file((PROGRAM + "themes/velmardon.pak").c_str()));
	const struct {
		const skin_desc_t *const &skin;
		uint16 images;
	} skins[] = {
	    {skinverwaltung_t::button, 45},
	    {skinverwaltung_t::round_button, 27},
	    {skinverwaltung_t::check_button, 3},
	    {skinverwaltung_t::posbutton, 3},
	    {skinverwaltung_t::scrollbar, 24},
	    {skinverwaltung_t::divider, 3},
	    {skinverwaltung_t::editfield, 9},
	    {skinverwaltung_t::listbox, 9},
	    {skinverwaltung_t::back, 9},
	    {skinverwaltung_t::gadget, 9},
	};
	for (const auto &[skin, images] : skins) {
		// Stops before the count is asked of a skin that the theme did not supply.
		ASSERT_NE(skin, nullptr);
		EXPECT_EQ(skin->get_count(), images) << skin->get_name();
		for (uint16 i = 0; i < images; i++) {
			EXPECT_NE(skin->get_image_id(i), IMG_EMPTY) << skin->get_name() << " " << i;
		}
	}
}

TEST(DefaultPakset, BuiltBitmapFontIsTheDisplaysDefault)
{
	// The display falls back to font/prop.fnt; the build makes it a bitmap font.
	const std::string font = read_file(PROGRAM + "font/prop.fnt");
	ASSERT_TRUE(font.starts_with("STARTFONT")) << "read as BDF, not as the old format";
	size_t glyphs = 0;
	// The glyphs are counted by hand to compare them with the number that the font's own header
	// states.
	for (size_t at = font.find("STARTCHAR"); at != std::string::npos; at = font.find("STARTCHAR", at + 1)) {
		glyphs++;
	}
	const size_t chars = font.find("\nCHARS ");
	ASSERT_NE(chars, std::string::npos);
	// The 7 is the length of the searched text with its line break, which ties the match to the
	// start of a line. stoul() then reads the digits and stops at the end of the line.
	EXPECT_EQ(std::stoul(font.substr(chars + 7)), glyphs);
	EXPECT_GT(glyphs, 300u) << "Latin letters with their accents";
	// The line break at the end keeps a longer code such as 2280 from matching.
	EXPECT_NE(font.find("ENCODING 228\n"), std::string::npos) << "a-umlaut for the German texts";

	// The game's own reader takes it as a bitmap font with the letters of both languages.
	font_t loaded;
	ASSERT_TRUE(load_font(&loaded, (PROGRAM + "font/prop.fnt").c_str()));
	EXPECT_GE(loaded.height, 10);
	EXPECT_LE(loaded.height, 23);
	// Beyond two plain letters these are ä, ß and the euro sign, whose code lies outside the first
	// 256.
	for (utf32 c : {utf32('A'), utf32('g'), utf32(0xE4), utf32(0xDF), utf32(0x20AC)}) {
		ASSERT_TRUE(loaded.has_glyph(c)) << c;
		EXPECT_GT(loaded.get_glyph(c)->width, 0) << c;
	}
	EXPECT_GT(loaded.screen_width['W'], loaded.screen_width['i']) << "a proportional font";
}

ISOLATED_TEST(DefaultPakset, ToolSkinsHoldIconAndCursorWhereEachToolLooks)
{
	ASSERT_TRUE(obj_reader_t::load(PAKSET.c_str(), ""));
	ASSERT_TRUE(obj_reader_t::finish_loading());
	// A cursor's arrow begins in the top left corner of its image; an icon's rounded plate does not.
	const auto is_cursor = [](const skin_desc_t &skin, uint32 i) {
		const image_t *image = skin.get_image(i);
		// The offsets are those of the drawn part within the image, so both are 0 only when
		// something is drawn in the first column and in the first row. Without an image the answer
		// is no.
		return image && image->x == 0 && image->y == 0;
	};
	const struct {
		const char *object;
		const skin_desc_t &skin;
		// The position differs by kind of object: the ways, bridges, tunnels and buildings listed
		// have the cursor first, the overhead line and the sign have it second.
		uint32 cursor;
	} tools[] = {
	    {"road", way_builder_t::get_desc("road")->get_cursor(), 0},
	    {"overheadline", wayobj_t::find_desc("overheadline")->get_cursor(), 1},
	    {"one_way_sign", roadsign_t::find_desc("one_way_sign")->get_cursor(), 1},
	    {"road_bridge", bridge_builder_t::get_desc("road_bridge")->get_cursor(), 0},
	    {"rail_tunnel", tunnel_builder_t::get_desc("rail_tunnel")->get_cursor(), 0},
	    {"bus_stop", hausbauer_t::get_desc("bus_stop")->get_cursor(), 0},
	    {"train_depot", hausbauer_t::get_desc("train_depot")->get_cursor(), 0},
	};
	for (const auto &[object, skin, cursor] : tools) {
		// With exactly two images, `1 - cursor` is always the other one: 0 gives 1 and 1 gives 0.
		ASSERT_EQ(skin.get_count(), 2) << object;
		EXPECT_TRUE(is_cursor(skin, cursor)) << object;
		EXPECT_FALSE(is_cursor(skin, 1 - cursor)) << object;
	}
}
