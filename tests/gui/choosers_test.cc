// The theme and font choosers: what they list, a choice applied at once, and "Cancel" bringing back what was in
// effect when the chooser opened.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <tuple>

#include "gui/loadfont_frame.h"
#include "gui/messagebox.h"
#include "gui/settings_windows_fixture.h"
#include "gui/themeselector.h"
#include "support/pak_support.h"
#include "veltool.h"

namespace fs = std::filesystem;

namespace {

// Drives the theme and font choosers with real clicks and queued events in a program folder made
// for the test, then checks the settings they change. A test body builds that folder first, since
// the expected lists, names and paths depend on the files written there. After a click,
// run_queued_events gives the choice and any closing window their turn. A theme change rebuilds
// the windows, so the chooser has to be looked up again by its window number. The value "Cancel"
// restores sits in static members of the chooser classes and so outlives a single window.
class choosers : public settings_windows_test_t {
protected:
	/// A program folder of the test's own, with the game's theme and fonts beside made-up ones.
	void set_up_program_folder()
	{
		set_up();
		// Ends in a slash, so file names are appended directly.
		program = folder.path() + "/program/";
		fs::create_directories(program + "themes");
		fs::create_directories(program + "font");
		fs::copy_file(VELU_PROGRAM_DIR "themes/themes.tab", program + "themes/standard.tab");
		fs::copy_file(VELU_PROGRAM_DIR "themes/velmardon.pak", program + "themes/velmardon.pak");
		// The blanks around the name have to be trimmed, and the text colour must differ from the
		// standard theme's, as a test compares the two.
		write_file(program + "themes/plain.tab", "name=  Plain  \ngui_color_text=#00FF00\n");
		// Without a name line the theme is still offered, under an empty text, and is told apart
		// by its path.
		write_file(program + "themes/anonymous.tab", "gui_color_text=#0000FF\n");
		write_file(program + "themes/notes.txt", "not a theme\n");
		fs::copy_file(VELU_PROGRAM_DIR "font/DejaVuSans.ttf", program + "font/DejaVuSans.ttf");
		fs::copy_file(VELU_PROGRAM_DIR "font/prop.fnt", program + "font/prop.fnt");
		// The three BDF files differ in registry and character count. Only this one has both
		// ISO10646 and a large count; narrow.bdf fails the Unicode filter by its count, latin.bdf
		// by its registry in spite of 9000 characters.
		write_file(program + "font/wide.bdf", "STARTFONT 2.1\nCHARSET_REGISTRY \"ISO10646\"\nCHARS 7000\n");
		write_file(program + "font/narrow.bdf", "STARTFONT 2.1\nCHARSET_REGISTRY \"ISO10646\"\nCHARS 200\n");
		write_file(program + "font/latin.bdf", "STARTFONT 2.1\nCHARSET_REGISTRY \"ISO8859\"\nCHARS 9000\n");
		write_file(program + "font/old.fon", "MZ");
		write_file(program + "font/broken.ttf", "no font at all");
		strcpy(env_t::program_dir, program.c_str());
		// With both folders the same, the choosers meet one set of files and the expected lists
		// need no duplicates.
		env_t::user_dir = env_t::program_dir;
		standard = program + "themes/standard.tab";
		ASSERT_TRUE(gui_theme_t::themes_init(standard.c_str(), false));
		// The game's own copy, not the one in the test folder. The contents are the same but the
		// paths differ, so choosing the copied DejaVuSans.ttf still shows as a change of
		// env_t::fontname.
		env_t::fontname = VELU_PROGRAM_DIR "font/DejaVuSans.ttf";
	}

	// Button texts in list order. Rows of another kind are left out, so the expected lists hold
	// only real choices.
	template <class T>
	static std::vector<std::string> listed(const T *chooser)
	{
		std::vector<std::string> texts;
		for (const savegame_frame_t::dir_entry_t *e : chooser->get_entries()) {
			if (e->kind == savegame_frame_t::LI_ENTRY) {
				texts.push_back(e->button_text);
			}
		}
		return texts;
	}

	// Searches by full path, because a text can be empty. A miss is recorded as a failure and
	// gives null, so a caller that uses the result at once needs the path to be listed. The entry
	// belongs to the chooser: look it up again after a rebuild.
	static const savegame_frame_t::dir_entry_t *entry_of(const savegame_frame_t *chooser, const std::string &path)
	{
		for (const savegame_frame_t::dir_entry_t *e : chooser->get_entries()) {
			if (e->kind == savegame_frame_t::LI_ENTRY && e->full_path == path) {
				return e;
			}
		}
		ADD_FAILURE() << "no entry " << path;
		return nullptr;
	}

	/// The game loop's turn: queued system events, then the windows waiting to close.
	static void run_queued_events()
	{
		// Four rounds leave room for several queued events. The returned events are dropped, as
		// the tests look only at the effects.
		for (int i = 0; i < 4; i++) {
			event_t ev;
			win_poll_event(&ev);
		}
		event_t none;
		check_pos_win(&none);
	}

	/// Clicks the close gadget of the frame's title bar, as the player closes a window without "Ok" or "Cancel".
	static void close_by_gadget(const gui_frame_t *frame)
	{
		display_all_win();
		for (int i = 0; i < win_get_open_count(); i++) {
			const velwin_t &win = win_get_record(i);
			if (win.gui != frame) {
				continue;
			}
			// Which gadget lies where depends on the window's flags, so the title bar is searched
			// column by column. With the buttons on the right, a window at x = 100, 200 wide, and
			// gadgets 16 wide, first is 284; with them on the left it is 100.
			const scr_coord_val w = frame->get_windowsize().w, gw = gui_theme_t::gui_gadget_size.w;
			const scr_coord_val first = env_t::window_buttons_right ? win.pos.x + w - gw : win.pos.x;
			for (scr_coord_val x = win.pos.x; x < win.pos.x + w; x++) {
				if (decode_gadget_boxes(&win.flags, first, x) == GADGET_CLOSE) {
					// x is the leftmost column of the close box, so half a gadget further is its
					// middle: a box starting at 284 is clicked at 292.
					click_at(scr_coord(x + gw / 2, win.pos.y + gui_theme_t::gui_titlebar_height / 2));
					run_queued_events();
					return;
				}
			}
		}
		// Reached when the frame has no open window or no column of its title bar decodes to the
		// close gadget.
		ADD_FAILURE() << "no close gadget";
	}

	// standard is the path of the theme that set_up_program_folder puts into effect, the one the
	// first "Cancel" must restore.
	std::string program, standard;
};

} // namespace

// Two themes are tried before "Cancel", so restoring the first differs from merely going back one
// step: standard, plain, anonymous, then standard again. The remembered theme has to survive the
// rebuilds in between.
TEST_F(choosers, theme_chooser_lists_each_theme_once_by_its_name_and_cancel_brings_back_the_first)
{
	run_isolated([this] {
		set_up_program_folder();
		const std::unique_ptr<tool_t> tool(create_tool(tool_t::DIALOGE_TOOL | 29));
		world->set_tool(tool.get(), world->get_active_player());
		auto *chooser = dynamic_cast<themeselector_t *>(win_get_magic(3));
		ASSERT_NE(chooser, nullptr);
		display_all_win();
		// The user folder is the program folder: one folder, its heading hidden; names trimmed, ordered by file.
		EXPECT_EQ(listed(chooser), (std::vector<std::string>{"", "Plain", "Velmardon"}));
		EXPECT_TRUE(entry_of(chooser, standard)->file_button->pressed) << "the theme in effect";
		EXPECT_FALSE(entry_of(chooser, program + "themes/plain.tab")->file_button->pressed);
		screenshot("theme_chooser");

		const PIXVAL standard_text = gui_theme_t::gui_color_text;
		click(chooser, entry_of(chooser, program + "themes/plain.tab")->file_button.get());
		run_queued_events();
		EXPECT_STREQ(env_t::default_theme.c_str(), (program + "themes/plain.tab").c_str());
		EXPECT_NE(gui_theme_t::gui_color_text, standard_text) << "the chosen theme is in effect at once";
		// The rebuild replaced the window, so the old pointer must not be used any more.
		chooser = dynamic_cast<themeselector_t *>(win_get_magic(3));
		ASSERT_NE(chooser, nullptr) << "rebuilt with the other windows";
		display_all_win();
		EXPECT_TRUE(entry_of(chooser, program + "themes/plain.tab")->file_button->pressed) << "after the rebuild";

		click(chooser, entry_of(chooser, program + "themes/anonymous.tab")->file_button.get());
		run_queued_events();
		chooser = dynamic_cast<themeselector_t *>(win_get_magic(3));
		ASSERT_NE(chooser, nullptr);
		EXPECT_STREQ(env_t::default_theme.c_str(), (program + "themes/anonymous.tab").c_str());

		click(chooser, "Cancel");
		run_queued_events();
		EXPECT_EQ(win_get_magic(3), nullptr);
		EXPECT_STREQ(env_t::default_theme.c_str(), standard.c_str()) << "the theme of the first opening";
		EXPECT_EQ(gui_theme_t::gui_color_text, standard_text);
		// An empty value means no trial is running, so the next opening can remember its own
		// starting theme.
		EXPECT_TRUE(themeselector_t::undo.empty());
	});
}

TEST_F(choosers, damaged_themes_are_listed_and_refused_with_a_message_that_stays)
{
	run_isolated([this] {
		set_up_program_folder();
		// The round bracket is opened but never closed, which the refusal has to name as its
		// reason.
		write_file(program + "themes/badsum.tab", "name=Sums\ngui_hspace=<(9>\n");
		write_file(program + "themes/badpak.tab", "name=Damaged\nthemeimages=damaged.pak\n");
		// Only the first 900 bytes are kept. The theme file itself is readable and the damage lies
		// in the images it names, so the message must point to damaged.pak and not to badpak.tab.
		write_file(program + "themes/damaged.pak", read_file(program + "themes/velmardon.pak").substr(0, 900));
		const std::unique_ptr<tool_t> tool(create_tool(tool_t::DIALOGE_TOOL | 29));
		world->set_tool(tool.get(), world->get_active_player());
		auto *const chooser = dynamic_cast<themeselector_t *>(win_get_magic(3));
		ASSERT_NE(chooser, nullptr);
		EXPECT_EQ(listed(chooser), (std::vector<std::string>{"", "Damaged", "Sums", "Plain", "Velmardon"}));

		const PIXVAL standard_text = gui_theme_t::gui_color_text;
		// Each row holds the theme to click, the file the message must name and words it must
		// contain.
		for (const auto &[theme, file, reason] : {std::tuple{"badsum.tab", "badsum.tab", "mismatched brackets"},
		         std::tuple{"badpak.tab", "damaged.pak", "node tree"}}) {
			SCOPED_TRACE(theme);
			click(chooser, entry_of(chooser, program + "themes/" + theme)->file_button.get());
			run_queued_events();
			// The same address means the window was not replaced, which is why the pointer can
			// serve both rounds.
			EXPECT_EQ(win_get_magic(3), chooser) << "no rebuild";
			EXPECT_STREQ(env_t::default_theme.c_str(), standard.c_str());
			EXPECT_EQ(gui_theme_t::gui_color_text, standard_text);
			auto *news = dynamic_cast<news_img *>(win_get_top());
			ASSERT_NE(news, nullptr) << "the refusal is told";
			const std::string text = news->get_text_area().get_text();
			EXPECT_NE(text.find(program + "themes/" + file), std::string::npos) << text;
			EXPECT_NE(text.find(reason), std::string::npos) << text;
			display_all_win();
			screenshot("theme_refused_" + std::string(theme).substr(0, strlen(theme) - 4));
			// Closed before the next round, so that the top window found there is the new message.
			destroy_win(news);
			run_queued_events();
		}
	});
}

TEST_F(choosers, font_filter_keeps_what_the_program_can_draw)
{
	run_isolated([this] {
		set_up_program_folder();
		FT_LibraryRec_ *none = nullptr;
		// The columns give the expected answer without and with the Unicode filter. missing.bdf is
		// never written and covers a file that cannot be opened.
		const struct {
			const char *file;
			bool listed, listed_unicode;
		} cases[] = {
		    {"prop.fnt", true, false},
		    {"wide.bdf", true, true},
		    {"narrow.bdf", true, false},
		    {"latin.bdf", true, false},
		    {"old.fon", false, false},
		    {"missing.bdf", false, false},
		};
		for (const auto &[file, plain, unicode] : cases) {
			const std::string path = program + "font/" + file;
			loadfont_frame_t::use_unicode = false;
			EXPECT_EQ(loadfont_frame_t::is_usable_font(path.c_str(), none), plain) << file;
			loadfont_frame_t::use_unicode = true;
			EXPECT_EQ(loadfont_frame_t::is_usable_font(path.c_str(), none), unicode) << file << " with the filter";
		}
		// Without FreeType no outline font can be opened, so none is offered.
		loadfont_frame_t::use_unicode = false;
		// The filter is off here, so it cannot be the cause of the refusal.
		EXPECT_FALSE(loadfont_frame_t::is_usable_font((program + "font/DejaVuSans.ttf").c_str(), none));
	});
}

TEST_F(choosers, font_chooser_tries_fonts_and_sizes_and_cancel_restores_the_first)
{
	run_isolated([this] {
		set_up_program_folder();
		create_win(new loadfont_frame_t(), w_info, 210);
		auto *chooser = dynamic_cast<loadfont_frame_t *>(win_get_magic(210));
		ASSERT_NE(chooser, nullptr);
		display_all_win();
		const std::string ttf = program + "font/DejaVuSans.ttf";
		const auto *outline = entry_of(chooser, ttf);
		ASSERT_NE(outline, nullptr);
		EXPECT_EQ(outline->button_text, "DejaVu Sans") << "an outline font under its family name";
		EXPECT_EQ(entry_of(chooser, program + "font/prop.fnt")->button_text, "prop.fnt");
		for (const char *refused : {"old.fon", "broken.ttf"}) {
			// Compares paths directly, because entry_of would record a failure for an entry that
			// is rightly absent.
			for (const savegame_frame_t::dir_entry_t *e : chooser->get_entries()) {
				EXPECT_NE(e->full_path, program + "font/" + refused);
			}
		}
		// In order of full path, ignoring case.
		std::vector<std::string> ours;
		for (const savegame_frame_t::dir_entry_t *e : chooser->get_entries()) {
			// rfind at position 0 tests for a prefix. Fonts from other folders are skipped, so the
			// result rests on the copied files alone.
			if (e->kind == savegame_frame_t::LI_ENTRY && e->full_path.rfind(program, 0) == 0) {
				ours.push_back(savegame_frame_t::get_filename(e->full_path.c_str()));
			}
		}
		EXPECT_EQ(
		    ours, (std::vector<std::string>{"DejaVuSans.ttf", "latin.bdf", "narrow.bdf", "prop.fnt", "wide.bdf"}));
		screenshot("font_chooser");

		const std::string first_font = env_t::fontname;
		const uint8 first_size = env_t::fontsize;
		click(chooser, outline->file_button.get());
		run_queued_events();
		EXPECT_EQ(env_t::fontname, ttf);
		display_all_win();
		EXPECT_TRUE(entry_of(chooser, ttf)->file_button->pressed) << "the font in use";

		std::vector<gui_numberinput_t *> inputs;
		collect(chooser, inputs);
		ASSERT_EQ(inputs.size(), 1u);
		// The field is set and the chooser told by hand, in place of typing a number.
		inputs[0]->set_value(14);
		chooser->action_triggered(inputs[0], value_t(sint64(14)));
		run_queued_events();
		EXPECT_EQ(env_t::fontsize, 14) << "the size takes effect at once";

		click(chooser, "Cancel");
		run_queued_events();
		EXPECT_EQ(win_get_magic(210), nullptr);
		// One "Cancel" has to undo both changes, the font and its size.
		EXPECT_EQ(env_t::fontname, first_font);
		EXPECT_EQ(env_t::fontsize, first_size);
		EXPECT_TRUE(loadfont_frame_t::old_fontname.empty());
	});
}

// The starting point must move with each opening: plain is chosen and kept, anonymous is tried
// next, and "Cancel" has to return to plain, not to the standard theme.
TEST_F(choosers, a_chooser_closed_by_its_gadget_keeps_its_choice_and_the_next_cancel_comes_back_to_it)
{
	run_isolated([this] {
		set_up_program_folder();
		const std::string plain = program + "themes/plain.tab";
		const std::unique_ptr<tool_t> tool(create_tool(tool_t::DIALOGE_TOOL | 29));
		world->set_tool(tool.get(), world->get_active_player());
		auto *themes = dynamic_cast<themeselector_t *>(win_get_magic(3));
		ASSERT_NE(themes, nullptr);
		click(themes, entry_of(themes, plain)->file_button.get());
		run_queued_events();
		themes = dynamic_cast<themeselector_t *>(win_get_magic(3));
		ASSERT_NE(themes, nullptr);
		close_by_gadget(themes);
		ASSERT_EQ(win_get_magic(3), nullptr);
		EXPECT_STREQ(env_t::default_theme.c_str(), plain.c_str());

		world->set_tool(tool.get(), world->get_active_player());
		themes = dynamic_cast<themeselector_t *>(win_get_magic(3));
		ASSERT_NE(themes, nullptr);
		// Opening it again while it is open raises it and starts no new trial.
		create_win(new themeselector_t(), w_info, 3);
		// The window was raised, not replaced, so the pointer is still good.
		click(themes, entry_of(themes, program + "themes/anonymous.tab")->file_button.get());
		run_queued_events();
		themes = dynamic_cast<themeselector_t *>(win_get_magic(3));
		ASSERT_NE(themes, nullptr);
		click(themes, "Cancel");
		run_queued_events();
		EXPECT_STREQ(env_t::default_theme.c_str(), plain.c_str()) << "the theme in effect when it opened";

		const std::string ttf = program + "font/DejaVuSans.ttf";
		create_win(new loadfont_frame_t(), w_info, 210);
		auto *fonts = dynamic_cast<loadfont_frame_t *>(win_get_magic(210));
		ASSERT_NE(fonts, nullptr);
		display_all_win();
		click(fonts, entry_of(fonts, ttf)->file_button.get());
		run_queued_events();
		ASSERT_EQ(env_t::fontname, ttf);
		close_by_gadget(fonts);
		ASSERT_EQ(win_get_magic(210), nullptr);

		const uint8 size = env_t::fontsize;
		create_win(new loadfont_frame_t(), w_info, 210);
		fonts = dynamic_cast<loadfont_frame_t *>(win_get_magic(210));
		ASSERT_NE(fonts, nullptr);
		display_all_win();
		// A font other than the kept one, so that "Cancel" has something to undo.
		click(fonts, entry_of(fonts, program + "font/prop.fnt")->file_button.get());
		run_queued_events();
		click(fonts, "Cancel");
		run_queued_events();
		EXPECT_EQ(env_t::fontname, ttf) << "the font in effect when it opened";
		EXPECT_EQ(env_t::fontsize, size);
	});
}
