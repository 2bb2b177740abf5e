// The help texts that ship: every file that a window, a toolbar or the help index names, in English and German.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "display/font.h"
#include "gui/gui_test_parts.h"
#include "gui/help_frame.h"
#include "gui/sprachen.h"
#include "gui/window_shot_fixture.h"
#include "support/test_fonts.h"
#include "utils/velstring.h"
#include "veltool.h"

namespace {

// Checks that every help file named in the program's sources and menu configuration exists in
// English and German, and that the help window shows it. The names are gathered by scanning source
// text, so a newly added window or index entry is covered without a change here. The fixture then
// points the program at its real data folder, loads the translations and registers the menu's
// toolbars, and its destructor puts the old state back. File names are appended directly to this
// path, so it must end with a slash.
const std::string program = VELU_PROGRAM_DIR;

/// The literals "name.txt" of a file's lines that hold `marker`.
std::set<std::string> txt_literals(const std::string &path, const std::string &marker)
{
	std::set<std::string> names;
	std::ifstream in(path);
	for (std::string text; std::getline(in, text);) {
		if (text.find(marker) == std::string::npos) {
			continue;
		}
		// Tries each quote as the start of a name, so a line with several literals gives all of
		// them; a closing quote is tried too, but it only counts if a name ending in .txt" follows
		// it.
		for (size_t open = text.find('"'); open != std::string::npos; open = text.find('"', open + 1)) {
			size_t end = open + 1;
			while (end < text.size() && ((text[end] >= 'a' && text[end] <= 'z') || text[end] == '_')) {
				end++;
			}
			// The first test rejects a literal that is only ".txt" with no name before it.
			if (end > open + 1 && text.compare(end, 5, ".txt\"") == 0) {
				// The four added characters are the ending. For "a_b.txt" with the opening quote
				// at 0, end is 4 and the length 4 + 4 - 0 - 1 = 7.
				names.insert(text.substr(open + 1, end + 4 - open - 1));
			}
		}
	}
	return names;
}

/// The toolbars of the default menu with their titles and help files.
std::vector<std::pair<std::string, std::string>> menu_toolbars()
{
	std::vector<std::pair<std::string, std::string>> bars;
	std::ifstream in(program + "velpak64/config/menuconf.tab");
	for (std::string text; std::getline(in, text);) {
		// Keeps only those entries of toolbar 0 that open another toolbar; the one for the last
		// used tools is left out, as window_files() reads its help file from the menu source.
		if (!text.starts_with("toolbar[0][") || text.find("]=toolbar[") == std::string::npos || text.find("LAST_USED") != std::string::npos) {
			continue;
		}
		// toolbar[0][n]=toolbar[m],icon,key,TITLE,help.txt
		const size_t help = text.rfind(',');
		// The title lies between the last two commas, so the fields before it need not be parsed.
		const size_t title = text.rfind(',', help - 1);
		if (text.ends_with(".txt") && title != std::string::npos) {
			bars.emplace_back(text.substr(title + 1, help - title - 1), text.substr(help + 1));
		}
		else {
			// An entry without a help file keeps its whole line in place of the title, so that the
			// failure message in window_files() can show which one it is.
			bars.emplace_back(text, "");
		}
	}
	return bars;
}

/// The files the windows name: their help gadgets, the toolbars and the last used tools.
std::set<std::string> window_files()
{
	std::set<std::string> names;
	for (const auto &entry : std::filesystem::directory_iterator(VELU_SOURCE_DIR "/src/gui")) {
		if (entry.path().extension() == ".h") {
			// Finds a name only when it stands on the same line as get_help_filename in the
			// header.
			names.merge(txt_literals(entry.path().string(), "get_help_filename"));
		}
	}
	names.merge(txt_literals(VELU_SOURCE_DIR "/src/velmenu.cc", "toolbar_last_used_t("));
	for (const auto &bar : menu_toolbars()) {
		EXPECT_FALSE(bar.second.empty()) << "no help file for " << bar.first;
		names.insert(bar.second);
	}
	return names;
}

/// The files the help index lists; keys.txt and general.txt are made by the program.
std::set<std::string> index_files()
{
	// The marker is a single quote character, so every line that holds a literal is searched.
	std::set<std::string> names = txt_literals(VELU_SOURCE_DIR "/src/gui/help_frame.cc", "\"");
	for (const char *made : {"keys.txt", "general.txt", "about.txt"}) {
		names.erase(made);
	}
	return names;
}

class help_texts_test_t : public window_shot_test_t {
protected:
	help_texts_test_t()
	{
		tstrncpy(env_t::program_dir, program.c_str(), sizeof(env_t::program_dir));
		env_t::user_dir = user.c_str();
		// Loading the translations with an empty path depends on the working directory, which is
		// changed only until the constructor ends.
		const scoped_chdir_t in_program(program);
		// Kept in a member because a fatal assertion cannot be used in a constructor; the tests
		// check it first.
		loaded = translator::load("");
		saved_bars = tool_t::toolbar_tool;
		tool_t::toolbar_tool.clear();
		for (const auto &[title, help] : menu_toolbars()) {
			// The identifiers run on from 0x8001, as the size is read before the new toolbar is
			// added. bars owns the toolbars, while the global list holds plain pointers to them.
			bars.push_back(std::make_unique<toolbar_t>(uint16(0x8001 + bars.size()), title, help));
			tool_t::toolbar_tool.append(bars.back().get());
		}
	}
	~help_texts_test_t() override
	{
		// Windows go first, while the folders and toolbars they may refer to are still there; the
		// global list is then restored before bars frees its toolbars.
		destroy_all_win(true);
		tool_t::toolbar_tool = saved_bars;
		tstrncpy(env_t::program_dir, saved_program_dir.c_str(), sizeof(env_t::program_dir));
		env_t::user_dir = saved_user_dir;
	}

	// Member initialisers run before the constructor's body, so this and the next member still
	// catch the values from before the change.
	const std::string saved_program_dir = env_t::program_dir;
	const char *saved_user_dir = env_t::user_dir;
	// env_t::user_dir points into this string, so it must live until the destructor has put the
	// old pointer back.
	const std::string user = folder.path();
	bool loaded = false;
	vector_tpl<toolbar_t *> saved_bars;
	std::vector<std::unique_ptr<toolbar_t>> bars;
};

TEST_F(help_texts_test_t, every_named_file_ships_in_both_languages_and_opens_in_the_help_window)
{
	ASSERT_TRUE(loaded);
	const std::set<std::string> windows = window_files(), index = index_files();
	// Guards against a scan that finds nothing, with which the loops below would pass without
	// checking a single file.
	ASSERT_GE(windows.size(), 50u) << "the windows' help files were found in the sources";
	ASSERT_GE(index.size(), 50u);
	ASSERT_EQ(menu_toolbars().size(), 8u) << "every toolbar of the main menu names its help file";
	std::set<std::string> all = windows;
	all.insert(index.begin(), index.end());
	for (const char *iso : {"en", "de"}) {
		translator::set_language(iso);
		// Makes sure the language was really taken, since otherwise the files of one language
		// could be checked against the window of another.
		ASSERT_EQ(translator::get_lang()->iso, iso);
		for (const std::string &name : all) {
			SCOPED_TRACE(std::string(iso) + "/" + name);
			const std::string path = program + "text/" + iso + "/" + name;
			ASSERT_TRUE(std::filesystem::exists(path));
			const std::string text = read_file(path);
			const std::string title = help_frame_t::extract_title(text.c_str());
			EXPECT_FALSE(title.empty());
			EXPECT_NE(text.find("<h1>" + title + "</h1>"), std::string::npos) << "the title heads the text";
			EXPECT_NE(text.find("<p>"), std::string::npos);
			if (std::string(iso) == "de") {
				// A German file that is a mere copy of the English one fails here.
				EXPECT_NE(text, read_file(program + "text/en/" + name)) << "written in German";
			}
			help_frame_t::open_help_on(name.c_str());
			auto *help = dynamic_cast<help_frame_t *>(win_get_magic(magic_mainhelp));
			ASSERT_NE(help, nullptr);
			EXPECT_EQ(help->get_shown_text(), text);
			// The title must follow the translated word for help and three more characters: after
			// a word of four bytes it starts at index 7.
			EXPECT_EQ(std::string(help->get_name()).find(title), std::string(translator::translate("Help")).size() + 3)
			    << help->get_name();
		}

		// The index links every topic, each in the language of the game.
		destroy_all_win(true);
		help_frame_t::open_help_on("velmardon.txt");
		auto *help = dynamic_cast<help_frame_t *>(win_get_magic(magic_mainhelp));
		ASSERT_NE(help, nullptr);
		std::set<std::string> linked;
		for (const auto &link : help->get_index().get_inner().get_links()) {
			linked.insert(link.target);
		}
		// Every file name found in the index's source must also come out as a link in the index
		// actually shown.
		for (const std::string &name : index) {
			EXPECT_TRUE(linked.contains(name)) << iso << ": the index lacks " << name;
		}
		// The legend "*: only english" aside, no entry carries the star of a text found only in English.
		for (const auto &node : help->get_index().get_inner().get_nodes()) {
			EXPECT_TRUE(node.text.starts_with("*:") || node.text.find('*') == std::string::npos) << iso << ": marked as English only: " << node.text;
			// The legend names the only mark; an indented entry carries none.
			EXPECT_EQ(node.text.find('+'), std::string::npos) << iso << ": a mark the legend does not name: " << node.text;
		}
		destroy_all_win(true);
	}
}

TEST_F(help_texts_test_t, the_help_gadget_of_a_window_shows_its_german_text)
{
	ASSERT_TRUE(loaded);
	// Set before the font is loaded, so that the text is drawn in this size.
	env_t::fontsize = 11;
	ASSERT_NE(display_load_font(TRUETYPE_FONT), 0);
	ASSERT_TRUE(gui_theme_t::themes_init(VELU_PROGRAM_DIR "themes/themes.tab", false));
	env_t::window_buttons_right = false; // the theme's choice; the gadgets below count from the left
	translator::set_language("de");
	auto *chooser = new sprachengui_t();
	create_win(500, 300, chooser, w_info, magic_none);
	// The help gadget follows the close gadget and, on a window that resizes, the size gadget.
	const scr_coord at = win_get_pos(chooser);
	const int w = gui_theme_t::gui_gadget_size.w;
	help_frame_t *help = nullptr;
	// Tries the second gadget place and, if no help opened, the third. The first, k = 0, is the
	// close gadget and is left alone. With a width of 20 the clicks land 30 and then 50 pixels
	// from the window's left edge, each in the middle of a gadget.
	for (int k = 1; k <= 2 && !help; k++) {
		for (const event_class_t c : {EVC_PRESS, EVC_RELEASE}) {
			route(click_event(c, {scr_coord_val(at.x + k * w + w / 2), scr_coord_val(at.y + gui_theme_t::gui_titlebar_height / 2)}));
		}
		help = dynamic_cast<help_frame_t *>(win_get_magic(magic_mainhelp));
	}
	ASSERT_NE(help, nullptr);
	EXPECT_EQ(help->get_shown_text(), read_file(program + "text/de/language.txt"));
	EXPECT_NE(std::string(help->get_name()).find("Sprache"), std::string::npos) << help->get_name();
	EXPECT_EQ(help->get_shown_text().find("Help text not found"), std::string::npos);
	// Raised so that the language window does not cover it in the picture whose text pixels are
	// counted next.
	top_win(help);
	EXPECT_GT(shoot("help_language_de", help, gui_theme_t::gui_color_text), 300) << "its text is drawn";
}

} // namespace
