// The windows of the start-up: the file dialog base, the pak set and language choosers and the help window.
#include <cstring>
#include <filesystem>
#include <gmock/gmock.h>

#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "gui/components/control_fixture.h"
#include "gui/help_frame.h"
#include "gui/pakselector.h"
#include "gui/savegame_frame.h"
#include "gui/sprachen.h"
#include "gui/welt.h"
#include "gui/velwin.h"
#include "support/test_support.h"
#include "utils/velstring.h"
#include "velmain.h"
#include "velworld.h"

using namespace testing;

namespace {

// Gives each test a temporary program folder and user folder, points the global paths at them and
// puts the old paths back afterwards.
class start_windows_test_t : public control_test_t {
protected:
	start_windows_test_t()
	{
		saved_program_dir = env_t::program_dir;
		saved_user_dir = env_t::user_dir;
		// program_dir is a fixed array and takes a copy, while user_dir is only a pointer. That is
		// why user_dir below is a member: its characters must stay in place as long as the global
		// points at them.
		tstrncpy(env_t::program_dir, folder.path("program/").c_str(), sizeof(env_t::program_dir));
		user_dir = folder.path("user/");
		env_t::user_dir = user_dir.c_str();
		std::filesystem::create_directories(user_dir);
		std::filesystem::current_path(user_dir);
		// Starts without a chosen pak set, so that a name found here later is the choice made in
		// the test.
		env_t::objfilename.clear();
	}
	~start_windows_test_t() override
	{
		// The windows look their folders up again; none of them may outlive the test's folder.
		std::filesystem::current_path("/");
		tstrncpy(env_t::program_dir, saved_program_dir.c_str(), sizeof(env_t::program_dir));
		env_t::user_dir = saved_user_dir;
	}

	void add_pakset(const std::string &name) const
	{
		// The file ground.Outside.pak is what makes a folder count as a pak set. Its content does
		// not matter to the chooser.
		folder.write("program/" + name + "/ground.Outside.pak", "pak");
	}

	/// Builds the chooser's list as the window manager's opening event does.
	static void open(savegame_frame_t &frame)
	{
		event_t ev = make_event(EVC_WINDOW, WIN_OPEN);
		frame.infowin_event(&ev);
	}

	static std::vector<std::string> entry_texts(const savegame_frame_t &frame)
	{
		std::vector<std::string> texts;
		for (const savegame_frame_t::dir_entry_t *entry : frame.get_entries()) {
			// The list can also hold rows that are no entries, which have to be skipped.
			if (entry->kind == savegame_frame_t::LI_ENTRY) {
				texts.push_back(entry->button_text);
			}
		}
		return texts;
	}

	std::string saved_program_dir;
	const char *saved_user_dir;
	std::string user_dir;
};

} // namespace

TEST(file_dialog, names_and_paths)
{
	struct {
		const char *path, *base, *name, *stem;
	} const names[] = {{"save/game.sve", "save/", "game.sve", "game"}, {"game.sve", "game.sve", "game.sve", "game"},
	    {"a\\b.c.d", "a\\", "b.c.d", "b.c"}, {"dir/", "dir/", "", ""}};
	// Both kinds of slash separate folders, and only the last dot starts the extension. Without a
	// slash get_basename returns the whole name, not an empty string.
	for (auto [path, base, name, stem] : names) {
		EXPECT_EQ(savegame_frame_t::get_basename(path), base) << path;
		EXPECT_EQ(savegame_frame_t::get_filename(path), name) << path;
		EXPECT_EQ(savegame_frame_t::get_filename(path, false), stem) << path;
	}

	struct {
		const char *source;
		size_t max;
		const char *expected;
	} const shortened[] = {{"abcdef", 6, "abcdef"}, {"abcdefghij", 8, "abc...ij"}, {"abcdefghij", 9, "abc...j"},
	    {"abcdefghijklmnop", 3, "..."}};
	// max counts the characters without the closing zero, so 6 still fits "abcdef". For 8 the
	// result is 3 + 3 dots + 2 characters. It may also fall short of max, as the 7 characters for
	// 9 show, and with 3 only the dots are left.
	for (auto [source, max, expected] : shortened) {
		char out[64];
		savegame_frame_t::shorten_path(out, source, max);
		EXPECT_STREQ(out, expected) << source << " " << max;
		EXPECT_LE(strlen(out), max);
	}
}

TEST_F(start_windows_test_t, two_pak_sets_wait_for_a_click_in_order_of_their_paths)
{
	add_pakset("zeta");
	add_pakset("alpha");
	// A folder without the ground file, which must not turn up in the list.
	folder.write("program/notapak/readme", "x");
	pakselector_t *chooser = new pakselector_t();
	open(*chooser);
	EXPECT_THAT(entry_texts(*chooser), ElementsAre("alpha", "zeta"));
	EXPECT_TRUE(env_t::objfilename.empty()) << "more than one: the player chooses";
	for (const savegame_frame_t::dir_entry_t *entry : chooser->get_entries()) {
		if (entry->kind == savegame_frame_t::LI_ENTRY) {
			// The base class's delete button serves here for choosing the pak set with its
			// add-ons.
			EXPECT_FALSE(entry->delete_button->is_enabled()) << "no add-on folder";
		}
	}
	ASSERT_GE(create_win(chooser, w_info, magic_none), 0);

	// The first pak set's button, then its add-on button: each closes the chooser with its choice.
	const savegame_frame_t::dir_entry_t *zeta = nullptr;
	for (const savegame_frame_t::dir_entry_t *entry : chooser->get_entries()) {
		if (entry->button_text == "zeta") {
			zeta = entry;
		}
	}
	ASSERT_NE(zeta, nullptr);
	chooser->action_triggered(zeta->file_button.get(), value_t());
	// The name is stored as a folder, with a slash at its end.
	EXPECT_EQ(env_t::objfilename, "zeta/");
	EXPECT_FALSE(env_t::default_settings.with_private_paks);
}

TEST_F(start_windows_test_t, a_single_pak_set_without_add_ons_is_chosen_at_once)
{
	add_pakset("only");
	// This chooser never becomes a window, so it can live on the stack; building the list is
	// enough to make the choice.
	pakselector_t chooser;
	open(chooser);
	EXPECT_EQ(env_t::objfilename, "only/");
}

TEST_F(start_windows_test_t, a_pak_set_with_add_ons_offers_both)
{
	add_pakset("main");
	// The add-on folder lies in the user folder and bears the pak set's name. It is enough that it
	// exists, even empty.
	std::filesystem::create_directories(user_dir + "addons/main");
	pakselector_t *chooser = new pakselector_t();
	open(*chooser);
	EXPECT_TRUE(env_t::objfilename.empty()) << "the add-on folder makes it a choice";
	const savegame_frame_t::dir_entry_t *entry = nullptr;
	for (const savegame_frame_t::dir_entry_t *e : chooser->get_entries()) {
		if (e->kind == savegame_frame_t::LI_ENTRY) {
			entry = e;
		}
	}
	ASSERT_NE(entry, nullptr);
	EXPECT_TRUE(entry->delete_button->is_enabled());
	ASSERT_GE(create_win(chooser, w_info, magic_none), 0);
	// The same pak set as by the file button, but with the add-ons switched on.
	chooser->action_triggered(entry->delete_button.get(), value_t());
	EXPECT_EQ(env_t::objfilename, "main/");
	EXPECT_TRUE(env_t::default_settings.with_private_paks);
	// The choice also changes the working directory to the program folder. current_path gives no
	// slash at the end, so one is added for the comparison.
	EXPECT_EQ(std::filesystem::current_path().string() + "/", env_t::program_dir);
}

TEST_F(start_windows_test_t, no_pak_set_leaves_the_list_empty)
{
	pakselector_t chooser;
	open(chooser);
	// Looks at all rows, so nothing but entries being absent would not be enough.
	EXPECT_TRUE(chooser.get_entries().empty());
}

TEST(help_window, titles)
{
	struct {
		const char *text, *title;
	} const cases[] = {{"<title>Keys</title>", "Keys"}, {"<title>\nTwo\nwords</title>", "Two words"},
	    {"<title>A <em>b</em></title>", "A b"}, {"<title>No end", ""}, {"no title", ""}};
	// Line breaks at the start are dropped and others become spaces, tags inside the title are
	// removed, and a title without its end tag counts as none.
	for (auto [text, title] : cases) {
		EXPECT_EQ(help_frame_t::extract_title(text), title) << text;
	}
	// A title this long is not cut short but dropped altogether.
	const std::string long_title = "<title>" + std::string(1100, 'x') + "</title>";
	EXPECT_EQ(help_frame_t::extract_title(long_title.c_str()), "");
}

TEST_F(start_windows_test_t, help_files_are_found_by_language_and_converted)
{
	folder.write("program/text/en/mouse.txt", "<title>Mouse</title>click");
	// The byte F6 is the o with two dots in Latin-1. Alone it is not valid UTF-8, and converting
	// it gives the two bytes C3 B6.
	folder.write("program/text/en/latin.txt", "<title>K\xF6ln</title>");
	// The literal is split after the escape because E is a hexadecimal digit and would otherwise
	// be read as part of it.
	folder.write("program/text/en.tab", "\xC2\xA7" "English\n");
	{
		// The language files are loaded from within the program folder. The block ends the change
		// of directory at once, so the rest runs from the user folder again.
		const scoped_chdir_t in_program(env_t::program_dir);
		ASSERT_TRUE(translator::load(""));
	}
	translator::set_language("en");
	ASSERT_STREQ(translator::get_lang()->iso.c_str(), "en");
	EXPECT_EQ(load_help_text("mouse.txt"), "<title>Mouse</title>click");
	EXPECT_EQ(load_help_text("latin.txt"), "<title>K\xC3\xB6ln</title>") << "Latin-1 becomes UTF-8";
	EXPECT_EQ(load_help_text("missing.txt"), "");
	// Starts at a value that neither call returns, so the 1 and the 0 below both come from
	// has_helpfile.
	int found = -1;
	EXPECT_NE(help_frame_t::has_helpfile("mouse.txt", found), nullptr);
	EXPECT_EQ(found, 1) << "English is the own language here";
	EXPECT_EQ(help_frame_t::has_helpfile("missing.txt", found), nullptr);
	EXPECT_EQ(found, 0);
	EXPECT_EQ(std::filesystem::current_path().string() + "/", user_dir) << "back in the user folder";

	help_frame_t text_window;
	// The window's name is taken from the title tag of the text.
	text_window.set_text("<title>Notice</title><p>text</p>", true);
	EXPECT_STREQ(text_window.get_name(), "Notice");

	help_frame_t::open_help_on("mouse.txt");
	help_frame_t *help = dynamic_cast<help_frame_t *>(win_get_magic(magic_mainhelp));
	ASSERT_NE(help, nullptr);
	EXPECT_THAT(help->get_name(), StartsWith("Help - Mouse"));
	// A missing file does not close the window or open another; the same one shows an error
	// instead.
	help_frame_t::open_help_on("missing.txt");
	EXPECT_EQ(win_get_magic(magic_mainhelp), help) << "the open help window is reused";
	EXPECT_THAT(help->get_name(), EndsWith("Error"));
}

namespace {
// A test function for modal_dialogue that ends the dialogue at the first look.
bool always() { return true; }

sint32 autosave_seen;
bool suspended_seen;
// Runs inside the dialogue and notes the settings as they are there. The function takes no
// arguments, so it hands its findings over in the two variables above.
bool note_autosave()
{
	autosave_seen = env_t::autosave;
	suspended_seen = env_t::autosave_suspended;
	return true;
}
} // namespace

TEST_F(start_windows_test_t, a_modal_dialogue_holds_automatic_saves_but_shows_their_setting)
{
	// Sets an interval of 1 and keeps the old one for the end of the test. With 0 the check could
	// not tell a kept setting from one switched off.
	const sint32 before = std::exchange(env_t::autosave, 1);
	pakselector_t *chooser = new pakselector_t();
	modal_dialogue(chooser, magic_none, nullptr, note_autosave);
	// The dialogue returns with its window still open, so the caller has to remove it.
	destroy_win(chooser);
	EXPECT_EQ(autosave_seen, 1) << "a settings window opened in the dialogue shows the real setting";
	EXPECT_TRUE(suspended_seen);
	// The hold is lifted again when the dialogue returns, and the setting itself was never
	// touched.
	EXPECT_FALSE(env_t::autosave_suspended);
	EXPECT_EQ(env_t::autosave, 1);
	env_t::autosave = before;
}

TEST_F(start_windows_test_t, a_modal_dialogue_whose_test_holds_returns_at_once_with_its_window_open)
{
	pakselector_t *chooser = new pakselector_t();
	modal_dialogue(chooser, magic_none, nullptr, always);
	EXPECT_TRUE(win_is_open(chooser));
	destroy_win(chooser);
}

namespace {
// Counts the calls of ends_on_escape; a test has to set it to 0 before it starts its dialogue.
int looks;
/// Ends the dialogue on Escape, as the start's warning does. The key comes right after its second look, while
/// the dialogue draws its window, so that the dialogue's own poll takes it; gives up after 50 looks.
bool ends_on_escape()
{
	if (++looks == 2) {
		event_t key;
		key.event_class = EVC_KEY;
		key.event_code = KEY_ESCAPE;
		// The queue gets an event of its own on the heap, as the local one is gone when the
		// function returns.
		queue_event(new event_t(key));
		return false;
	}
	if (looks > 50) {
		return true;
	}
	event_t ev;
	display_poll_event(&ev);
	if (ev.event_class == EVC_KEY && ev.event_code == KEY_ESCAPE) {
		return true;
	}
	// Polling takes the event out of the queue, so one that is not the Escape goes back for the
	// dialogue to handle.
	if (ev.event_class != EVC_NONE) {
		queue_event(new event_t(ev));
	}
	return false;
}
} // namespace

TEST_F(start_windows_test_t, a_key_that_comes_while_a_modal_dialogue_draws_reaches_its_test)
{
	help_frame_t *warning = new help_frame_t();
	warning->set_text("<p>text</p>", true);
	looks = 0;
	modal_dialogue(warning, magic_none, nullptr, ends_on_escape);
	// The first look finds nothing, the second queues the key and the third takes it. A lost key
	// would run on to 51 looks.
	EXPECT_EQ(looks, 3) << "the Escape ended the dialogue at the next look";
	destroy_win(warning);
}

TEST_F(start_windows_test_t, the_language_chooser_sorts_by_name_and_needs_a_font)
{
	// A comment that a key line lost reads as the translation of the line above: German's name, in English.
	folder.write("program/text/en.tab",
	    "\xC2\xA7" "English\nPROP_FONT_FILE\nmissing.ttf;present.ttf\nDeutsch\n# Pairs of lines\n");
	// The only font in this list does not exist, which is what disables the German button below.
	folder.write("program/text/de.tab", "\xC2\xA7" "Deutsch\nPROP_FONT_FILE\nnone.ttf\n");
	// An empty file will do, since the chooser asks only whether the font exists.
	folder.write("program/font/present.ttf", "");
	{
		const scoped_chdir_t in_program(env_t::program_dir);
		ASSERT_TRUE(translator::load(""));
	}
	translator::set_language("en");
	sprachengui_t chooser;
	// A reference, so that the checks after the click see the buttons as they are then.
	const auto &buttons = chooser.get_buttons();
	ASSERT_EQ(buttons.get_count(), 2u);
	EXPECT_STREQ(buttons[0].button->get_text(), "Deutsch");
	EXPECT_STREQ(buttons[1].button->get_text(), "English");
	EXPECT_STREQ(buttons[0].button->get_shown_text(), "Deutsch") << "each language's name comes from its own file";
	EXPECT_STREQ(buttons[1].button->get_shown_text(), "English");
	EXPECT_FALSE(buttons[0].button->is_enabled()) << "no font of its list exists";
	EXPECT_TRUE(buttons[1].button->is_enabled()) << "the second name of its list exists";
	EXPECT_TRUE(buttons[1].button->pressed) << "the current language";
	EXPECT_FALSE(buttons[0].button->pressed);

	const int german = buttons[0].id;
	// Calling the handler directly passes over the disabled state of the button, so the switch of
	// language can be tested without a German font.
	chooser.action_triggered(buttons[0].button, value_t());
	EXPECT_EQ(translator::get_language(), german);
	EXPECT_TRUE(buttons[0].button->pressed);
	EXPECT_FALSE(buttons[1].button->pressed);
}

TEST_F(start_windows_test_t, the_language_chooser_tells_of_every_language_whose_font_it_found)
{
	folder.write("program/text/en.tab", "\xC2\xA7" "English\nPROP_FONT_FILE\npresent.ttf\n");
	// Only the second name of this list exists, and as a BDF font, so the search has to go on past
	// the first.
	folder.write("program/text/ja.tab", "\xC2\xA7" "Nihongo\nPROP_FONT_FILE\nmissing.ttf;wide.bdf\n");
	folder.write("program/text/de.tab", "\xC2\xA7" "Deutsch\nPROP_FONT_FILE\nnone.ttf\n");
	folder.write("program/font/present.ttf", "");
	folder.write("program/font/wide.bdf", "");
	{
		const scoped_chdir_t in_program(env_t::program_dir);
		ASSERT_TRUE(translator::load(""));
	}
	translator::set_language("en");
	// The capture has to exist before the chooser is built, because the messages are written
	// during its construction.
	const log_capture_t log(log_t::LEVEL_WARNING);
	sprachengui_t chooser;
	const std::string text = log.text();
	for (const auto &[name, told] : {std::pair{"English", true}, {"Nihongo", true}, {"Deutsch", false}}) {
		const std::string line =
		    std::string("Unicode language ") + name + " needs BDF fonts with most likely more than 256 characters!";
		// Checks both ways: the line appears for the two languages with a font and must be missing
		// for the one without.
		EXPECT_EQ(text.find(line) != std::string::npos, told) << name << "\n" << text;
	}
	EXPECT_NE(text.find("no font found for Deutsch"), std::string::npos) << text;
}

namespace {

/// The button with that text anywhere in a window's tables.
button_t *find_button(gui_container_t *container, const char *text)
{
	// Searches depth first and returns the first match, so a text that occurs twice gives the
	// button that comes earlier.
	for (gui_component_t *c : container->get_components()) {
		// A button may have no text, so the pointer is tested before strcmp reads it.
		if (auto *button = dynamic_cast<button_t *>(c); button && button->get_text() && !strcmp(button->get_text(), text)) {
			return button;
		}
		if (auto *inner = dynamic_cast<gui_container_t *>(c)) {
			if (button_t *found = find_button(inner, text)) {
				return found;
			}
		}
	}
	return nullptr;
}

} // namespace

TEST_F(start_windows_test_t, starting_a_new_world_builds_it_from_the_settings_and_keeps_them)
{
	karte_t world;
	settings_t &defaults = env_t::default_settings;
	// A full copy of the global settings, put back at the end, since starting a world changes more
	// than the two sizes set here.
	const settings_t kept = defaults;
	// Two different sizes, so that swapped width and height would be noticed.
	defaults.size_x = 16;
	defaults.size_y = 12;
	welt_gui_t *dialog = new welt_gui_t(&defaults);
	ASSERT_GE(create_win(dialog, w_info, magic_welt_gui_t), 0);
	// The button is looked up by its untranslated text, so the search does not depend on the
	// current language.
	button_t *start = find_button(dialog, "Starte Spiel");
	ASSERT_NE(start, nullptr);
	dialog->action_triggered(start, value_t());
	EXPECT_EQ(world.get_size_x(), 16);
	EXPECT_EQ(world.get_size_y(), 12);
	// Only the pointer's value is used here; the dialog must not be read any more once it has
	// closed.
	EXPECT_FALSE(win_is_open(dialog)) << "starting closes the dialog";
	EXPECT_TRUE(std::filesystem::exists(user_dir + "default.sve")) << "the settings are kept for the next time";
	defaults = kept;
}

TEST_F(start_windows_test_t, quitting_from_the_new_world_dialog_ends_the_game)
{
	// The flag is global, so it is cleared before the click to make the check meaningful and again
	// afterwards to keep later tests from seeing a quit.
	env_t::quit_velmardon = false;
	welt_gui_t *dialog = new welt_gui_t(&env_t::default_settings);
	ASSERT_GE(create_win(dialog, w_info, magic_welt_gui_t), 0);
	button_t *quit = find_button(dialog, "Beenden");
	ASSERT_NE(quit, nullptr);
	dialog->action_triggered(quit, value_t());
	EXPECT_TRUE(env_t::quit_velmardon);
	env_t::quit_velmardon = false;
}
