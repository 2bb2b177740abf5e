// The load and save dialogs over the saved games of a user folder of the test's own, with the helpers that open
// them as the game does and play their controls.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "gui/loadsave_frame.h"
#include "gui/settings_windows_fixture.h"
#include "veltool.h"
#include "velversion.h"

class loadsave_dialog : public settings_windows_test_t {
protected:
	/// A user folder of its own, as the game runs in.
	void set_up_folder()
	{
		set_up();
		std::filesystem::create_directories("save");
		env_t::show_delete_buttons = true;
		env_t::objfilename = "pak.alpha/";
		loadsave_frame_t::get_cache().clear();
	}

	/// A saved game of the running world, made for a pak set and dated.
	void save(const std::string &name, const char *pak, std::time_t when) const
	{
		env_t::objfilename = pak;
		ASSERT_TRUE(world->save(("save/" + name + ".sve").c_str(), false, SAVEGAME_VERSION, true));
		env_t::objfilename = "pak.alpha/";
		set_time("save/" + name + ".sve", when);
	}

	static void set_time(const std::string &path, std::time_t when)
	{
		const auto system = std::chrono::system_clock::from_time_t(when);
		std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::from_sys(system));
	}

	static std::string stamp(std::time_t when)
	{
		char text[32];
		std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", std::localtime(&when));
		return text;
	}

	loadsave_frame_t *open_dialog(bool loading)
	{
		const std::unique_ptr<tool_t> tool(create_tool(tool_t::DIALOGE_TOOL | (loading ? 12 : 13)));
		world->set_tool(tool.get(), world->get_active_player());
		auto *dialog = dynamic_cast<loadsave_frame_t *>(win_get_magic(loading ? magic_load_t : magic_save_t));
		EXPECT_NE(dialog, nullptr);
		display_all_win();
		return dialog;
	}

	static const savegame_frame_t::dir_entry_t *entry(const loadsave_frame_t *dialog, const std::string &name)
	{
		for (const savegame_frame_t::dir_entry_t *e : dialog->get_entries()) {
			if (e->kind == savegame_frame_t::LI_ENTRY && e->button_text == name) {
				return e;
			}
		}
		ADD_FAILURE() << "no entry " << name;
		return nullptr;
	}

	static void type(const char *text)
	{
		event_t ev;
		ev.event_class = EVC_TEXT;
		ev.event_code = reinterpret_cast<uint64>(text);
		route(ev);
	}

	/// The open question about overwriting or deleting; it must stand in front of the dialog that asked.
	static gui_frame_t *question()
	{
		for (int i = win_get_open_count() - 1; i >= 0; i--) {
			gui_frame_t *frame = win_get_record(i).gui;
			if (!dynamic_cast<savegame_frame_t *>(frame)) {
				EXPECT_EQ(frame, win_get_top()) << "in front";
				return frame;
			}
		}
		ADD_FAILURE() << "no question";
		return nullptr;
	}

	/// Closes what waits to be deleted.
	static void settle()
	{
		event_t none;
		check_pos_win(&none);
	}

	static event_t key_event(uint64 code)
	{
		event_t ev;
		ev.event_class = EVC_KEY;
		ev.event_code = code;
		return ev;
	}
};
