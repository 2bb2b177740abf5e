// A 1024 x 768 display in the theme whose screens a test saves under windows/.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "display/velgraph16.h"
#include "gui/gui_window_fixture.h"
#include "support/test_support.h"

class window_shot_test_t : public window_test_t {
protected:
	window_shot_test_t() : window_test_t({1024, 768}) {}

	/// Saves the screen as windows/<name>.bmp and reports the count of pixels of a colour inside a window.
	static int shoot(const std::string &name, gui_frame_t *frame, PIXVAL colour)
	{
		win_display_flush(0);
		const std::string dir = VELU_PROGRAM_DIR "../windows/";
		const std::string work = dir + "shot-" + name;
		std::error_code error;
		std::filesystem::remove_all(work, error);
		std::filesystem::create_directories(work + "/screenshot", error);
		{
			const scoped_chdir_t in(work);
			EXPECT_TRUE(display_snapshot(0, 0, 1024, 768));
		}
		// The snapshot takes the next free number of its folder: the only file there.
		for (const auto &entry : std::filesystem::directory_iterator(work + "/screenshot", error)) {
			std::filesystem::rename(entry.path(), dir + name + ".bmp", error);
		}
		std::filesystem::remove_all(work, error);
		EXPECT_TRUE(std::filesystem::exists(dir + name + ".bmp"));
		const scr_coord p = win_get_pos(frame);
		const scr_size s = frame->get_windowsize();
		int count = 0;
		for (scr_coord_val y = p.y; y < p.y + s.h; y++) {
			for (scr_coord_val x = p.x; x < p.x + s.w; x++) {
				count += pixel(x, y) == colour;
			}
		}
		return count;
	}
};
