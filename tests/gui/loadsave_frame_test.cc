// The load and save dialogs over the saved games of "save/": the list with its order and descriptions, the cache of
// descriptions, saving with the question before an overwrite, deleting with its question, and loading.
#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>

#include "dataobj/loadsave.h"
#include "gui/loadsave_dialog_fixture.h"
#include "gui/loadsave_frame.h"
#include "gui/messagebox.h"
#include "gui/scenario_frame.h"
#include "gui/settings_windows_fixture.h"
#include "network/network.h"
#include "player/velplayer.h"
#include "support/pak_support.h"
#include "veltool.h"
#include "velversion.h"

namespace fs = std::filesystem;

// Drives the dialogs with typed text, keys and clicks, then checks the window stack, the world and
// the files on disk. Each test body runs through run_isolated and starts with set_up_folder,
// because the paths used afterwards are relative to the user folder. Saved games get fixed
// modification times, so that the order, the descriptions and the question whether a file was
// rewritten can be checked exactly. A click or a key is followed by settle before its effect is
// checked. Dialog and row pointers are used only while their window is open, and a reopened dialog
// is looked up afresh.
TEST_F(loadsave_dialog, lists_the_current_pak_sets_games_newest_first_then_the_others_and_marks_damaged_files)
{
	run_isolated([this] {
		set_up_folder();
		const std::time_t day = 1700000000;
		save("old", "pak.alpha/", day);
		save("new", "pak.alpha/", day + 3600);
		// The newest file of the folder, yet expected third: belonging to the current pak set
		// counts before the time does.
		save("other", "pak.beta/", day + 7200);
		write_file("save/broken.sve", "this is no saved game");
		set_time("save/broken.sve", day);
		write_file("save/notes.txt", "not listed");

		loadsave_frame_t *dialog = open_dialog(true);
		ASSERT_NE(dialog, nullptr);
		std::vector<std::string> names, infos;
		for (const savegame_frame_t::dir_entry_t *e : dialog->get_entries()) {
			// The list also holds entries of other kinds, which are no files and would upset the
			// comparison of names.
			if (e->kind == savegame_frame_t::LI_ENTRY) {
				names.push_back(e->button_text);
				infos.push_back(e->info_text);
			}
		}
		// "pak.beta" comes before "damaged saved game" because the descriptions of the second
		// group descend.
		EXPECT_EQ(names, (std::vector<std::string>{"new", "old", "other", "broken"}))
		    << "this pak set's first, newest first; the others by description, descending";
		// The texts are indexed below, so a wrong count must end the test here.
		ASSERT_EQ(infos.size(), 4u);
		EXPECT_EQ(infos[0], "pak.alpha - " + stamp(day + 3600));
		EXPECT_EQ(infos[2], "pak.beta - " + stamp(day + 7200));
		EXPECT_EQ(infos[3], "damaged saved game - " + stamp(day));
		screenshot("load");

		// Loading the damaged one refuses with a message and keeps the running game.
		world->get_player(0)->set_name("Kept");
		// Counted while the load dialog is still open. The dialog's closing takes one window away,
		// so an equal count afterwards already means that another one was opened.
		const int before = win_get_open_count();
		click(dialog, entry(dialog, "broken")->file_button.get());
		settle();
		EXPECT_EQ(win_get_magic(magic_load_t), nullptr) << "the dialog closes";
		EXPECT_GE(win_get_open_count(), before) << "a message window took its place";
		EXPECT_STREQ(world->get_player(0)->get_name(), "Kept");
	});
}

// The new-world dialog keeps its settings in a file whose pak name is no folder: the list shows it whole.
TEST_F(loadsave_dialog, a_settings_file_is_described_by_its_whole_name)
{
	run_isolated([this] {
		set_up_folder();
		const std::time_t day = 1700000000;
		{
			loadsave_t file;
			// The pak name given here has no trailing slash. The games saved with "pak.alpha/" are
			// described as "pak.alpha", while this text must come through uncut.
			ASSERT_TRUE(file.wr_open("save/settings.sve", loadsave_t::binary, 0, "settings only", SAVEGAME_VERSION));
			env_t::default_settings.rdwr(&file);
			file.close();
		}
		// Set after the file is closed, since writing would replace the time with the current one.
		set_time("save/settings.sve", day);
		loadsave_frame_t *dialog = open_dialog(true);
		ASSERT_NE(dialog, nullptr);
		EXPECT_EQ(entry(dialog, "settings")->info_text, "settings only - " + stamp(day));
		destroy_win(dialog);
	});
}

// Runs the save and the load dialog in turn, each in its own isolated run with a newly set up
// folder, and searches the captured log for "ERROR".
TEST_F(loadsave_dialog, the_dialogs_of_a_fresh_user_folder_log_no_error)
{
	for (const bool loading : {false, true}) {
		SCOPED_TRACE(loading ? "load" : "save");
		run_isolated([this, loading] {
			set_up_folder();
			// A file that is no saved game is listed as damaged, which is no error of the program.
			write_file("save/broken.sve", "this is no saved game");
			// The capture starts after the folder is prepared, so the log holds what the dialog
			// causes from here on.
			const log_capture_t log;
			loadsave_frame_t *dialog = open_dialog(loading);
			ASSERT_NE(dialog, nullptr);
			// Closed before the log is read, so that errors raised while closing count as well.
			destroy_win(dialog);
			EXPECT_EQ(log.text().find("ERROR"), std::string::npos) << log.text();
		});
	}
}

TEST_F(loadsave_dialog, games_saved_within_one_minute_are_listed_newest_first_too)
{
	run_isolated([this] {
		set_up_folder();
		// The seconds 0 to 3 added below stay inside this minute, so an order made from hours and
		// minutes alone could not tell the games apart.
		const std::time_t minute = 1700000040; // 22:14:00
		// By time the names run b, d, a, c, which is neither alphabetical order nor its reverse. A
		// list that falls back on names therefore fails.
		for (const auto &[name, second] : {std::pair{"b", 3}, {"d", 2}, {"a", 1}, {"c", 0}}) {
			save(name, "pak.alpha/", minute + second);
		}
		loadsave_frame_t *dialog = open_dialog(true);
		ASSERT_NE(dialog, nullptr);
		std::vector<std::string> names;
		for (const savegame_frame_t::dir_entry_t *e : dialog->get_entries()) {
			if (e->kind == savegame_frame_t::LI_ENTRY) {
				names.push_back(e->button_text);
			}
		}
		EXPECT_EQ(names, (std::vector<std::string>{"b", "d", "a", "c"}));
	});
}

TEST_F(loadsave_dialog, the_box_for_old_edition_data_explains_itself)
{
	run_isolated([this] {
		set_up_folder();
		loadsave_frame_t *dialog = open_dialog(true);
		ASSERT_NE(dialog, nullptr);
		const char *tip = dialog->get_old_data_button().get_tooltip();
		// The substring check below needs a real string, so a missing tooltip ends the test first.
		ASSERT_NE(tip, nullptr);
		EXPECT_THAT(tip, testing::HasSubstr("12 or 13"));
	});
}

TEST_F(loadsave_dialog, saves_under_a_typed_name_and_loads_it_back)
{
	run_isolated([this] {
		set_up_folder();
		// The player's name marks the state of the game: "Before" goes into the file, "After" is
		// set once the file is written, and finding "Before" again proves that the file was
		// loaded.
		world->get_player(0)->set_name("Before");
		loadsave_frame_t *dialog = open_dialog(false);
		ASSERT_NE(dialog, nullptr);
		// Typed without a click into the dialog first, so the name field must have the keyboard
		// focus as soon as the dialog opens.
		type("mine");
		route(key_event(KEY_ENTER));
		settle();
		EXPECT_TRUE(fs::exists("save/mine.sve"));
		EXPECT_EQ(win_get_magic(magic_save_t), nullptr);
		// The world remembers the path with folder and extension, although just "mine" was typed.
		EXPECT_EQ(world->get_settings().filename, "save/mine.sve");
		EXPECT_TRUE(fs::exists("save/_cached.xml")) << "written when the dialog closes";

		world->get_player(0)->set_name("After");
		dialog = open_dialog(true);
		ASSERT_NE(dialog, nullptr);
		click(dialog, entry(dialog, "mine")->file_button.get());
		settle();
		EXPECT_STREQ(world->get_player(0)->get_name(), "Before");
	});
}

TEST_F(loadsave_dialog, a_new_name_replaces_the_shown_one_and_is_written_once_without_a_question)
{
	run_isolated([this] {
		set_up_folder();
		save("last", "pak.alpha/", 1700000000);
		// Makes "last" the current game, whose name the save dialog then shows. If typing added to
		// it instead of replacing it, "fresh" would end up in a file of a longer name, which the
		// folder listing at the end would reveal.
		world->get_settings().filename = "save/last.sve";
		// The file carries the time given to save above; any write would move it to the present.
		const auto unchanged = [] {
			return fs::last_write_time("save/last.sve") ==
			    fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(1700000000));
		};
		// In turn: a new name is written at once, by the button or by Return; the name of a saved game asks before
		// anything is written. The shown name is selected, so that the typed one takes its place.
		const struct {
			const char *typed;
			bool by_button, asks;
		} cases[] = {{"fresh", true, false}, {"again", false, false}, {"last", true, true}};
		for (const auto &[typed, by_button, asks] : cases) {
			SCOPED_TRACE(typed);
			loadsave_frame_t *dialog = open_dialog(false);
			ASSERT_NE(dialog, nullptr);
			type(typed);
			screenshot(std::string("save_as_") + typed);
			if (by_button) {
				click(dialog, "Ok");
			}
			else {
				route(key_event(KEY_ENTER));
			}
			settle();
			EXPECT_EQ(win_get_magic(magic_save_t), nullptr);
			EXPECT_TRUE(unchanged()) << "nothing written over the last game";
			// Looks for a window that is neither a message nor a save or load dialog; what remains
			// is the question. Messages are passed over because they may be open without anything
			// being asked.
			gui_frame_t *asking = nullptr;
			for (int i = 0; i < win_get_open_count(); i++) {
				gui_frame_t *frame = win_get_record(i).gui;
				if (!dynamic_cast<news_img *>(frame) && !dynamic_cast<savegame_frame_t *>(frame)) {
					asking = frame;
				}
			}
			EXPECT_EQ(asking != nullptr, asks);
			if (asking) {
				// The answer has to be "Cancel", since "last.sve" must keep its time until the end
				// of the test.
				click(asking, "Cancel");
				settle();
			}
			// A window left over from this case could be taken for a question in the next one.
			destroy_all_win(true);
			settle();
		}
		EXPECT_TRUE(fs::exists("save/fresh.sve"));
		std::vector<std::string> saved;
		for (const auto &file : fs::directory_iterator("save")) {
			saved.push_back(file.path().filename().string());
		}
		// The directory iterator gives no fixed order. After sorting, "_cached.xml" leads because
		// the underscore comes before the small letters.
		std::sort(saved.begin(), saved.end());
		// The exact list also rules out stray files, such as a second copy under a joined name.
		EXPECT_EQ(saved, (std::vector<std::string>{"_cached.xml", "again.sve", "fresh.sve", "last.sve"}));
	});
}

TEST_F(loadsave_dialog, overwriting_and_deleting_ask_first)
{
	run_isolated([this] {
		set_up_folder();
		save("kept", "pak.alpha/", 1700000000);
		const auto size = fs::file_size("save/kept.sve");

		// Saving over an existing game waits for the answer; "Cancel" keeps the file.
		loadsave_frame_t *dialog = open_dialog(false);
		ASSERT_NE(dialog, nullptr);
		// Moved away from where windows open by themselves.
		win_set_pos(dialog, display_get_width() - dialog->get_windowsize().w, display_get_height() / 3);
		const scr_coord dialog_at = win_get_pos(dialog);
		const scr_size dialog_size = dialog->get_windowsize();
		click(dialog, entry(dialog, "kept")->file_button.get());
		settle();
		gui_frame_t *asking = question();
		ASSERT_NE(asking, nullptr);
		// The question stands where the dialog stood.
		const scr_coord asked_at = win_get_pos(asking);
		// The question must lie inside the dialog's old area, except that a wider one may stick
		// out on the right. With a dialog 200 wide at x = 500 and a question 300 wide, x + 300 <=
		// 500 + 300 leaves just x = 500, so both share their left edge. The height has no such
		// allowance.
		EXPECT_TRUE(asked_at.x >= dialog_at.x && asked_at.y >= dialog_at.y &&
		    asked_at.x + asking->get_windowsize().w <= dialog_at.x + std::max(dialog_size.w, asking->get_windowsize().w) &&
		    asked_at.y + asking->get_windowsize().h <= dialog_at.y + dialog_size.h)
		    << "the question at " << asked_at.x << "," << asked_at.y << ", the dialog at " << dialog_at.x << ","
		    << dialog_at.y << " of " << dialog_size.w << "x" << dialog_size.h;
		EXPECT_EQ(fs::last_write_time("save/kept.sve"),
		    fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(1700000000)));
		screenshot("save_overwrite");
		click(asking, "Cancel");
		settle();
		EXPECT_EQ(fs::file_size("save/kept.sve"), size);
		EXPECT_EQ(fs::last_write_time("save/kept.sve"),
		    fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(1700000000)));

		// "Ok" writes it.
		dialog = open_dialog(false);
		click(dialog, entry(dialog, "kept")->file_button.get());
		settle();
		click(question(), "Ok");
		settle();
		EXPECT_NE(fs::last_write_time("save/kept.sve"),
		    fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(1700000000)));

		// Deleting hides the row while it asks; "Cancel" brings it back, "Ok" removes the file.
		save("gone", "pak.alpha/", 1700000000);
		dialog = open_dialog(true);
		// The row is kept across the question, which works because the load dialog stays open
		// while it asks and its entries can be looked at again afterwards.
		const savegame_frame_t::dir_entry_t *row = entry(dialog, "kept");
		click(dialog, row->delete_button.get());
		settle();
		EXPECT_FALSE(row->file_button->is_visible());
		click(question(), "Cancel");
		settle();
		EXPECT_TRUE(row->file_button->is_visible());
		EXPECT_TRUE(fs::exists("save/kept.sve"));
		const savegame_frame_t::dir_entry_t *other = entry(dialog, "gone");
		click(dialog, other->delete_button.get());
		settle();
		click(question(), "Ok");
		settle();
		EXPECT_FALSE(fs::exists("save/gone.sve"));
		// The row of a deleted file stays in the list as a hidden entry, so the pointer is still
		// usable here.
		EXPECT_FALSE(other->file_button->is_visible());
		EXPECT_TRUE(fs::exists("save/kept.sve"));
		EXPECT_EQ(win_get_magic(magic_load_t), dialog) << "the dialog stays open";
	});
}

TEST_F(loadsave_dialog, descriptions_come_from_the_cache_until_the_file_changes)
{
	run_isolated([this] {
		set_up_folder();
		const std::time_t day = 1700000000;
		save("game", "pak.alpha/", day);
		// A cache record that matches the file's size and time is believed without reading the file.
		const auto size = sint32(fs::file_size("save/game.sve"));
		// The record names "pak.cached" while the file itself says "pak.alpha", so the description
		// shown tells which of the two was used. The path is the key, and the cache takes
		// ownership of the record.
		loadsave_frame_t::get_cache().set("save/game.sve", std::make_unique<sve_info_t>("pak.cached", day, size));
		loadsave_frame_t *dialog = open_dialog(true);
		ASSERT_NE(dialog, nullptr);
		EXPECT_EQ(entry(dialog, "game")->info_text, "pak.cached - " + stamp(day));
		destroy_win(dialog);
		settle();

		// Written at the close and read by the first dialog of the next run.
		loadsave_frame_t::get_cache().clear();
		dialog = open_dialog(true);
		EXPECT_EQ(entry(dialog, "game")->info_text, "pak.cached - " + stamp(day));
		destroy_win(dialog);
		settle();

		// Changes the time and leaves the contents and the size alone: a different time is enough
		// to make the record outdated.
		set_time("save/game.sve", day + 60);
		dialog = open_dialog(true);
		EXPECT_EQ(entry(dialog, "game")->info_text, "pak.alpha - " + stamp(day + 60)) << "read again";
		// Null if the path has no record. The check that follows must come before the double
		// dereference.
		const std::unique_ptr<sve_info_t> *record = loadsave_frame_t::get_cache().access("save/game.sve");
		ASSERT_NE(record, nullptr);
		EXPECT_EQ((*record)->pak_name, "pak.alpha");
		EXPECT_EQ((*record)->modified, day + 60);
		destroy_win(dialog);
		settle();

		// A damaged cache stays aside and the next close writes a sound one.
		write_file("save/_cached.xml", "garbage");
		loadsave_frame_t::get_cache().clear();
		dialog = open_dialog(true);
		// With neither memory nor cache file to draw on, the description has to come from the
		// saved game.
		EXPECT_EQ(entry(dialog, "game")->info_text, "pak.alpha - " + stamp(day + 60));
		destroy_win(dialog);
		settle();
		loadsave_t reread;
		EXPECT_TRUE(reread.rd_open("save/_cached.xml"));
	});
}

TEST_F(loadsave_dialog, a_server_keeps_its_windows_and_is_warned_that_loading_ends_its_session)
{
	run_isolated([this] {
		set_up_folder();
		// A port of 0 means no server. Both kinds of window are opened with and without one.
		const struct {
			int server;
			int dialog; ///< the load or the scenario window
		} cases[] = {{0, 12}, {0, 30}, {13353, 12}, {13353, 30}};
		for (const auto &[server, dialog] : cases) {
			SCOPED_TRACE(testing::Message() << "server " << server << " dialog " << dialog);
			network_server_port = uint16(server);
			// Opens the save window first, so that its closing can be seen when the other dialog
			// appears.
			open_dialog(false);
			const std::unique_ptr<tool_t> sound(create_tool(tool_t::DIALOGE_TOOL | 8));
			world->set_tool(sound.get(), world->get_active_player());
			ASSERT_NE(win_get_magic(magic_sound_kontroll_t), nullptr);

			const std::unique_ptr<tool_t> load(create_tool(tool_t::DIALOGE_TOOL | dialog));
			world->set_tool(load.get(), world->get_active_player());
			settle();
			EXPECT_EQ(win_get_magic(magic_save_t), nullptr) << "the save window closes";
			// The load and the scenario window share this magic number, so the cast below tells
			// which of them was opened.
			gui_frame_t *frame = win_get_magic(magic_load_t);
			ASSERT_NE(frame, nullptr);
			EXPECT_EQ(dynamic_cast<scenario_frame_t *>(frame) != nullptr, dialog == 30);
			// Stays -1 when no message window is open, which is what a game without a server
			// expects.
			int warning = -1;
			for (int i = 0; i < win_get_open_count(); i++) {
				if (dynamic_cast<news_img *>(win_get_record(i).gui)) {
					warning = i;
				}
			}
			if (!server) {
				EXPECT_EQ(warning, -1);
				EXPECT_EQ(win_get_magic(magic_sound_kontroll_t), nullptr) << "loading replaces what they show";
			}
			else {
				ASSERT_GE(warning, 0);
				const velwin_t &record = win_get_record(warning);
				EXPECT_EQ(record.magic_number, magic_none);
				EXPECT_EQ(record.wt, w_no_overlap);
				EXPECT_EQ(record.pos, win_get_pos(frame) + scr_coord(20, 20));
				EXPECT_TRUE(win_is_top(record.gui)) << "in front of the load window";
				EXPECT_NE(win_get_magic(magic_sound_kontroll_t), nullptr) << "a server keeps its other windows";

				// The warning shows over the load window: its area changes when it closes.
				const scr_size size = record.gui->get_windowsize();
				// Cut to the 800 x 600 screen, so that no pixel outside it is read. A warning 200
				// wide at x = 700 is compared over min(200, 800 - 700) = 100 columns.
				const scr_rect area(record.pos.x, record.pos.y, std::min<scr_coord_val>(size.w, 800 - record.pos.x),
				    std::min<scr_coord_val>(size.h, 600 - record.pos.y));
				ASSERT_GT(area.w, 0);
				ASSERT_GT(area.h, 0);
				win_display_flush(0);
				world_view_screenshot(dialog == 12 ? "server_load_warning" : "server_scenario_warning", 800, 600);
				const pixels_t shown = pixels(area);
				// The size and the area were copied beforehand, so the record is not needed once
				// its window is gone.
				destroy_win(record.gui);
				settle();
				win_display_flush(0);
				EXPECT_NE(pixels(area), shown);
			}
			destroy_all_win(true);
			settle();
		}
		// The last case leaves the port set, and a port other than 0 makes the program count as a
		// server.
		network_server_port = 0;
	});
}

TEST_F(loadsave_dialog, a_file_is_listed_by_its_own_name_in_every_language)
{
	run_isolated([this] {
		set_up_folder();
		{
			// The pak folder is given relative to the program folder, so the working directory
			// changes for the length of this block.
			const scoped_chdir_t in_program_folder(VELU_PROGRAM_DIR);
			ASSERT_TRUE(translator::load("velpak64/"));
		}
		// The "save/" paths below are relative to the user folder.
		std::filesystem::current_path(user_dir);
		// Names that are also keys of the game's texts.
		for (const char *name : {"Farbe", "Setting"}) {
			save(name, "pak.alpha/", 1700000000);
		}
		for (const char *language : {"en", "de"}) {
			SCOPED_TRACE(language);
			translator::set_language(language);
			// Without a translation that differs from the key, a dialog that wrongly translated
			// file names would pass unnoticed.
			ASSERT_STRNE(translator::translate("Farbe"), "Farbe") << "the key is translated";
			for (const bool loading : {true, false}) {
				loadsave_frame_t *dialog = open_dialog(loading);
				ASSERT_NE(dialog, nullptr);
				for (const char *name : {"Farbe", "Setting"}) {
					const savegame_frame_t::dir_entry_t *e = entry(dialog, name);
					ASSERT_NE(e, nullptr);
					EXPECT_STREQ(e->file_button->get_shown_text(), name) << "the file button shows another name";
				}
				destroy_all_win(true);
			}
		}
	});
}
