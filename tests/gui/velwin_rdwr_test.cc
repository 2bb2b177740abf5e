/*
 * Saves the open windows to an XML file, closes them, loads the file and compares what came back.
 * A record holds the saving identifier, position, type, sticky and rolled-up flags, then the
 * frame's own data; UINT32_MAX ends the list. On loading, the identifier picks the restorer that
 * builds a frame, and that frame then reads its data. Records carry no length, so reading has to
 * stop at an identifier that yields no frame, unless its record is known to hold no data.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "dataobj/loadsave.h"
#include "gui/gui_window_fixture.h"
#include "velsys.h"
#include "veltool.h"
#include "velversion.h"

namespace {

constexpr uint32 SAVED_ID = 500000;   ///< restored by the test's restorer
constexpr uint32 CLOSING_ID = 500001; ///< restored, but closes itself while it reads
constexpr uint32 UNKNOWN_ID = 600000; ///< nothing restores it

/// A saved window with one number of its own.
class saved_frame_t : public test_frame_t {
public:
	// rdwr_id decides whether a window is saved; frames that leave it at 0 are passed over.
	explicit saved_frame_t(uint32 id, sint32 value = 0) : test_frame_t("saved"), value(value) { rdwr_id = id; }
	// One method both saves and loads, depending on how the file was opened. The value is read
	// before the frame closes itself, so the stream stands at the next record.
	void rdwr(loadsave_t *file) override
	{
		file->rdwr(value);
		if (file->is_loading() && rdwr_id == CLOSING_ID) {
			destroy_win(this);
		}
	}
	sint32 value;
	static inline int restored = 0;
};

// The frame starts with value 0; its number arrives when rdwr reads the stream.
gui_frame_t *restore(uint32 id)
{
	saved_frame_t::restored++;
	return new saved_frame_t(id);
}

class velwin_rdwr : public window_test_t {
protected:
	velwin_rdwr()
	{
		// The fixture is built anew for each test, but the static makes the registration run once
		// per process.
		static const bool registered = (register_window_restorer(SAVED_ID, CLOSING_ID, restore), true);
		(void)registered;
		saved_frame_t::restored = 0;
	}

	void save(const char *version = SAVEGAME_VERSION)
	{
		loadsave_t file;
		ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::xml, 0, "test/", version));
		rdwr_all_win(&file);
		ASSERT_EQ(file.close(), nullptr);
	}
	void load()
	{
		loadsave_t file;
		ASSERT_TRUE(file.rd_open(path.c_str()));
		rdwr_all_win(&file);
		file.close();
	}
	saved_frame_t *frame_at(int index) { return dynamic_cast<saved_frame_t *>(win_get_record(index).gui); }

	// The base class is constructed first, so folder is ready when this member is initialised.
	const std::string path = folder.path("windows.sve");
};

} // namespace

TEST_F(velwin_rdwr, saved_windows_come_back_with_position_flags_and_data)
{
	create_win(30, 50, new saved_frame_t(SAVED_ID, 11), w_info, magic_none);
	create_win(40, 60, new test_frame_t("news"), w_info, magic_none); // saving identifier 0
	// On loading, both records ask for SAVED_ID as identifier, so this second one is refused
	// although the two can be open together here.
	create_win(300, 200, new saved_frame_t(SAVED_ID + 0, 22), w_info, ptrdiff_t(0x100000));
	route(click_event(EVC_PRESS, {400, 205}, BUTTON_RIGHT)); // rolls the last one up
	save();
	destroy_all_win(true);

	load();
	ASSERT_EQ(win_get_open_count(), 1) << "the second saved window has the identifier of the first";
	EXPECT_EQ(frame_at(0)->value, 11);
	EXPECT_EQ(win_get_pos(frame_at(0)), scr_coord(30, 50));
	EXPECT_EQ(win_get_record(0).magic_number, ptrdiff_t(SAVED_ID));
	EXPECT_EQ(saved_frame_t::restored, 2) << "the refused frame still read its data";
}

TEST_F(velwin_rdwr, flags_and_types_are_restored)
{
	create_win(30, 50, new saved_frame_t(SAVED_ID, 5), w_info, magic_none);
	route(click_event(EVC_PRESS, {100, 55}, BUTTON_RIGHT));
	save();
	destroy_all_win(true);
	load();
	ASSERT_EQ(win_get_open_count(), 1);
	EXPECT_TRUE(win_get_record(0).rollup);
	EXPECT_EQ(win_get_record(0).wt, w_info);
	// The restored frame is the manager's again: closing deletes it.
	int deleted = 0;
	frame_at(0)->deleted = &deleted;
	destroy_all_win(true);
	EXPECT_EQ(deleted, 1);
}

TEST_F(velwin_rdwr, a_window_that_closes_while_reading_gets_no_flags_and_the_rest_follows)
{
	create_win(30, 50, new saved_frame_t(CLOSING_ID, 1), w_info, magic_none);
	create_win(300, 50, new saved_frame_t(SAVED_ID, 2), w_info, magic_none);
	save();
	destroy_all_win(true);
	load();
	ASSERT_EQ(win_get_open_count(), 1);
	// Value 2 shows that the reader stayed in step: the first frame consumed its number before it
	// closed.
	EXPECT_EQ(frame_at(0)->value, 2);
}

TEST_F(velwin_rdwr, unknown_identifier_ends_the_section)
{
	create_win(30, 50, new saved_frame_t(UNKNOWN_ID, 1), w_info, magic_none);
	create_win(300, 50, new saved_frame_t(SAVED_ID, 2), w_info, magic_none);
	save();
	destroy_all_win(true);
	load();
	// The second window could be restored, but its record is behind data of unknown length and is
	// lost.
	EXPECT_EQ(win_get_open_count(), 0);
}

TEST_F(velwin_rdwr, identifiers_of_missing_players_and_toolbars_are_skipped)
{
	const struct {
		uint32 id;
		int expected_open; ///< of the two windows: the one named and a restorable one after it
	} cases[] = {
	    {magic_toolbar + 3, 1},    // no such toolbar: its record holds no data, so reading goes on
	    {magic_finances_t + 3, 0}, // no world, so no player: the frame's data cannot be read
	};
	for (const auto &[id, expected_open] : cases) {
		create_win(30, 50, new saved_frame_t(id, 1), w_info, magic_none);
		create_win(300, 50, new saved_frame_t(SAVED_ID, 2), w_info, magic_none);
		if (id >= magic_toolbar) {
			// A toolbar window keeps no data: write it as the real one would.
			dynamic_cast<saved_frame_t *>(win_get_record(0).gui)->rdwr_id = 0;
			destroy_all_win(true);
			loadsave_t file;
			ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::xml, 0, "test/", SAVEGAME_VERSION));
			// Written by hand in the order the loader reads. With no data after the toolbar's
			// flags, the next identifier follows directly.
			uint32 toolbar = id;
			file.rdwr(toolbar);
			scr_coord pos(5, 40);
			pos.rdwr(&file);
			uint8 type = 7;
			bool sticky = false, rollup = false;
			file.rdwr(type, sticky, rollup);
			uint32 saved = SAVED_ID;
			file.rdwr(saved);
			pos.rdwr(&file);
			type = w_info;
			file.rdwr(type, sticky, rollup);
			sint32 value = 2;
			file.rdwr(value);
			uint32 end = UINT32_MAX;
			file.rdwr(end);
			ASSERT_EQ(file.close(), nullptr);
		}
		else {
			save();
			destroy_all_win(true);
		}
		load();
		EXPECT_EQ(win_get_open_count(), expected_open) << id;
		destroy_all_win(true);
	}
}

TEST_F(velwin_rdwr, old_streams_have_no_window_section)
{
	create_win(30, 50, new saved_frame_t(SAVED_ID, 1), w_info, magic_none);
	save("0.120.7");
	// The window records would put 32-bit numbers into the XML text; finding no such element shows
	// that none were written.
	EXPECT_EQ(read_file(path).find("i32"), std::string::npos) << read_file(path);
}

TEST_F(velwin_rdwr, reload_through_dlgpos_keeps_saved_windows_and_the_folder)
{
	const char *previous_user_dir = env_t::user_dir;
	const std::string user = folder.path("user/");
	std::filesystem::create_directories(user);
	env_t::user_dir = user.c_str();
	create_win(30, 50, new saved_frame_t(SAVED_ID, 7), w_info, magic_none);
	route(click_event(EVC_PRESS, {30 + 16 + 3, 53}));
	route(click_event(EVC_RELEASE, {30 + 16 + 3, 53})); // sticky
	create_win(300, 50, new test_frame_t("gone"), w_info, magic_none);

	char before[4096];
	ASSERT_TRUE(dr_getcwd(before, sizeof(before)));
	// The windows go out to dlgpos.xml in the user folder and are read back from it, so only
	// frames with a saving identifier survive.
	win_reload_all();
	char after[4096];
	ASSERT_TRUE(dr_getcwd(after, sizeof(after)));
	EXPECT_STREQ(before, after);
	EXPECT_TRUE(std::filesystem::exists(user + "dlgpos.xml"));
	ASSERT_EQ(win_get_open_count(), 1);
	EXPECT_EQ(frame_at(0)->value, 7);
	EXPECT_TRUE(win_get_record(0).sticky);
	// user_dir points into the local string user, so it is set back before that string is
	// destroyed.
	env_t::user_dir = previous_user_dir;
}

TEST_F(velwin_rdwr, theme_switch_at_run_time_rebuilds_the_windows)
{
	const char *previous_user_dir = env_t::user_dir;
	const std::string user = folder.path("user/");
	std::filesystem::create_directories(user);
	env_t::user_dir = user.c_str();
	const std::string tall = folder.write("tall.tab", "name=tall\ngui_titlebar_height=24\n");
	// This pointer is dead after the reload, which closes the old frame and builds a new one.
	auto *before = new saved_frame_t(SAVED_ID, 3);
	create_win(30, 50, before, w_info, magic_none);

	ASSERT_TRUE(gui_theme_t::themes_init(tall.c_str(), false));
	auto *reload = new event_t();
	reload->event_class = EVC_SYSTEM;
	reload->event_code = SYS_RELOAD_WINDOWS;
	queue_event(reload);
	event_t ev;
	win_poll_event(&ev);
	EXPECT_EQ(ev.event_class, EVC_NONE);
	ASSERT_EQ(win_get_open_count(), 1);
	saved_frame_t *after = frame_at(0);
	EXPECT_EQ(after->value, 3);
	EXPECT_EQ(after->get_pos().y, 24) << "built with the new theme";
	EXPECT_EQ(win_get_pos(after), scr_coord(30, 50));
	env_t::user_dir = previous_user_dir;
}
