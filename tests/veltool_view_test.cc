// The view, screenshot and quit tools: what each switch changes, the picture of the screen and the end of the game.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bauer/wegbauer_support.h"
#include "dataobj/translator.h"
#include "display/velcolor.h"
#include "display/font.h"
#include "display/text_observer.h"
#include "display/velgraph16.h"
#include "gui/gui_frame.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "obj/baum.h"
#include "support/display_fixture.h"
#include "support/screen_picture.h"
#include "velsys.h"
#include "veltool_view.h"

namespace {

/// Underground and tree switches on a small world; every switch is put back afterwards.
class ViewTool : public builder_test_t {
protected:
	ViewTool()
	{
		// Heights 0 and 6 leave room on both sides of level 3, from which the tables step up and
		// down. The sides differ, 6 by 4, so that a rotation shows in the map's size.
		make_world(6, 4, [](sint16 x, sint16) -> sint8 { return x < 3 ? 0 : 6; });
		// The value -128 stands for no remembered slice. The variable is static, so a slice from
		// an earlier test would otherwise come back at the next U.
		tool_show_underground_t::save_underground_level = -128;
		grund_t::set_underground_mode(0, 0);
	}
	~ViewTool() override
	{
		// All of these are static and outlive the world, so each is put back by hand whichever
		// test has run.
		grund_t::set_underground_mode(0, 0);
		tool_show_underground_t::save_underground_level = -128;
		env_t::hide_trees = false;
		env_t::hide_with_transparency = false;
		baum_t::outline_color = 0;
	}

	/// Selects the underground tool with the command, as a toolbar button does.
	bool underground(const char *command)
	{
		// A new tool for each command shows that the view is kept in the static variables and not
		// in the tool. The result is that of init: true would mean that the tool stays selected
		// and waits for a click.
		tool_show_underground_t tool;
		tool.default_param = command;
		return tool.init(company);
	}

	// Mode 0 is the normal view, 1 the full underground view and 2 a slice at the given level.
	// Outside a slice the tests expect a fixed level: 127 in mode 0 and -128 in mode 1.
	static std::pair<int, int> view() { return {grund_t::underground_mode, grund_t::underground_level}; }
};

TEST_F(ViewTool, TheUndergroundCommandsSwitchTheViewsAsTheirTableSays)
{
	const int lo = world->get_minimum_height(), hi = world->get_maximum_height();
	// The rows that go from 3 to 4 and from 3 to 2 need both neighbours within the world's
	// heights; at a limit the level stays where it is, as the rows with hi and lo check.
	ASSERT_LT(lo, 3);
	ASSERT_GT(hi, 3);
	const struct {
		const char *what;
		std::pair<int, int> before;
		const char *command;
		std::pair<int, int> after;
	} cases[] = {
	    {"U from the normal view", {0, 127}, "U", {1, -128}},
	    {"U in a slice", {2, 5}, "U", {1, -128}},
	    {"C in a slice", {2, 5}, "C", {0, 127}},
	    {"K in a slice", {2, 5}, "K", {0, 127}},
	    {"I in a slice", {2, 3}, "I", {2, 4}},
	    {"D in a slice", {2, 3}, "D", {2, 2}},
	    {"I at the highest height", {2, hi}, "I", {2, hi}},
	    {"D at the lowest height", {2, lo}, "D", {2, lo}},
	    {"I outside a slice", {0, 127}, "I", {0, 127}},
	    {"D all underground", {1, -128}, "D", {1, -128}},
	    {"an unknown letter", {2, 5}, "X", {2, 5}},
	};
	for (const auto &[what, before, command, after] : cases) {
		SCOPED_TRACE(what);
		// Sets the view for each row but leaves the remembered slice alone. That slice counts only
		// when U leaves the full underground view, which no row here does.
		grund_t::set_underground_mode(uint8(before.first), sint8(before.second));
		EXPECT_FALSE(underground(command));
		EXPECT_EQ(view(), after);
	}
}

TEST_F(ViewTool, UReturnsFromTheFullUndergroundViewToTheSliceShownBefore)
{
	// The first U remembers level 5 on its way to the full view, and the second one takes it back
	// from there.
	grund_t::set_underground_mode(2, 5);
	underground("U");
	EXPECT_EQ(view(), std::pair(1, -128));
	underground("U");
	EXPECT_EQ(view(), std::pair(2, 5));
	// Without a slice before, U switches between the normal and the full underground view.
	grund_t::set_underground_mode(0, 0);
	// Forgets the slice, so that the second U below has only the normal view to return to.
	tool_show_underground_t::save_underground_level = -128;
	underground("U");
	EXPECT_EQ(view(), std::pair(1, -128));
	underground("U");
	EXPECT_EQ(view(), std::pair(0, 127));
}

TEST_F(ViewTool, CWaitsForAClickThatChoosesTheSliceAndGivesBackTheQueryTool)
{
	tool_show_underground_t tool;
	tool.default_param = "C";
	// From the normal view C changes nothing yet; the slice is chosen by the click, whose height 3
	// becomes the level. Once a slice is shown, the same init leaves it and returns false, as
	// there is nothing to wait for.
	EXPECT_TRUE(tool.init(company)) << "the tool stays selected";
	EXPECT_EQ(view(), std::pair(0, 127));
	EXPECT_EQ(tool.work(company, koord3d(4, 2, 3)), nullptr);
	EXPECT_EQ(view(), std::pair(2, 3));
	EXPECT_TRUE(tool.is_selected());
	EXPECT_FALSE(tool.init(company));
	EXPECT_EQ(view(), std::pair(0, 127));
}

TEST_F(ViewTool, WithoutParameterTheToolIsTheFullUndergroundSwitch)
{
	tool_show_underground_t tool;
	// Tooltip and selection state are asked before init, so both must cope with a tool that has no
	// parameter. Only init writes the U into it.
	EXPECT_STREQ(tool.get_tooltip(company), "underground mode");
	EXPECT_FALSE(tool.is_selected());
	tool.init(company);
	EXPECT_STREQ(tool.default_param, "U");
	EXPECT_TRUE(tool.is_selected());
	const struct {
		const char *command, *tooltip;
	} tips[] = {{"C", "sliced underground mode"}, {"K", "sliced underground mode"},
	    {"I", "increase underground view level"}, {"D", "decrease underground view level"}, {"U", "underground mode"}};
	for (const auto &[command, tooltip] : tips) {
		// Changing the parameter is enough for another tooltip; no init is needed in between.
		tool.default_param = command;
		EXPECT_STREQ(tool.get_tooltip(company), tooltip) << command;
	}
}

TEST_F(ViewTool, GeneralToolThirtyFourIsASecondUndergroundTool)
{
	std::unique_ptr<tool_t> tool(create_general_tool(34));
	// The cast gives null both for a tool of another type and for no tool at all, so one check
	// covers both.
	ASSERT_NE(dynamic_cast<tool_show_underground_t *>(tool.get()), nullptr);
	EXPECT_EQ(tool->get_id(), tool_t::SIMPLE_TOOL | 15);
}

TEST_F(ViewTool, HidingTreesDrawsOutlinesOnlyWhenThePreferenceAsks)
{
	// The constant has no bits among the lower sixteen, so the combination leaves the 16-bit
	// colour whole.
	const uint32 outline = uint32(color_idx_to_rgb(240)) | 0x280000;
	// The pass with outlines comes first, so the second pass would also notice a colour left
	// behind by it.
	for (const bool transparent : {true, false}) {
		SCOPED_TRACE(transparent);
		env_t::hide_with_transparency = transparent;
		tool_show_trees_t tool;
		EXPECT_FALSE(tool.init(company));
		EXPECT_TRUE(env_t::hide_trees);
		EXPECT_TRUE(tool.is_selected());
		EXPECT_EQ(baum_t::outline_color, transparent ? outline : 0u);
		// Leaving the tool is what shows the trees again, and it clears the outline colour in both
		// passes.
		tool.exit(company);
		EXPECT_FALSE(env_t::hide_trees);
		EXPECT_EQ(baum_t::outline_color, 0u);
	}
}

TEST_F(ViewTool, RotationTurnsTheMapOutsideANetworkGameOnly)
{
	tool_rotate90_t tool;
	// Any icon other than IMG_EMPTY will do, so that its loss in a network game can be seen.
	tool.icon = 5;
	EXPECT_FALSE(tool.init(company));
	EXPECT_EQ(world->get_settings().rotation, 1);
	// One quarter turn swaps the sides of the 6 by 4 map.
	EXPECT_EQ(world->get_size(), koord(4, 6));
	EXPECT_STREQ(tool.get_tooltip(company), "Rotate map");
	EXPECT_TRUE(tool.is_init_network_save());

	env_t::networkmode = true;
	// A second turn would make the rotation 2; it stays at 1 because a network game refuses the
	// tool.
	EXPECT_FALSE(tool.init(company));
	EXPECT_EQ(world->get_settings().rotation, 1);
	EXPECT_EQ(tool.get_icon(company), IMG_EMPTY);
	EXPECT_STREQ(tool.get_tooltip(company), "deactivated in online mode");
	EXPECT_FALSE(tool.is_init_network_save());
	EXPECT_FALSE(tool.is_work_network_save());
	// The flag is static, and later tests expect a game without a network.
	env_t::networkmode = false;
}

TEST_F(ViewTool, QuitEndsTheMainLoopAndTheProgram)
{
	tool_quit_t tool;
	EXPECT_FALSE(tool.init(company));
	// The tool ends nothing itself but sets this flag, which has to be cleared again for the tests
	// that follow.
	EXPECT_TRUE(env_t::quit_velmardon);
	env_t::quit_velmardon = false;
}

/// The screen of the display fixture, with the working folder in a temporary user folder.
class ScreenshotTool : public display_test_t {
protected:
	// The tool writes to a path relative to the working folder, so the process moves into the
	// temporary one. The old folder is noted before that move.
	explicit ScreenshotTool(scr_size size = {96, 40}) : display_test_t(size), previous(std::filesystem::current_path())
	{
		std::filesystem::create_directory(folder.path("screenshot"));
		std::filesystem::current_path(folder.path());
	}
	~ScreenshotTool() override
	{
		destroy_all_win(true);
		std::filesystem::current_path(previous);
	}

	std::filesystem::path previous;
};

TEST_F(ScreenshotTool, ItWritesAPictureOfTheWholeScreenThatDecodesToItsSize)
{
	// In a 16-bit pixel of 5, 6 and 5 bits this sets the five red bits and no others.
	constexpr PIXVAL RED = 0xF800;
	fill_screen(RED);
	dr_flush();
	// The control key makes no difference here: both passes save the whole screen, and the second
	// picture takes the next number instead of overwriting the first.
	for (const uint8 flags : {uint8(0), uint8(tool_t::WFL_CTRL)}) {
		SCOPED_TRACE(int(flags));
		tool_screenshot_t tool;
		tool.flags = flags;
		EXPECT_FALSE(tool.init(nullptr));
	}
	for (const char *name : {"screenshot/velscr00.bmp", "screenshot/velscr01.bmp"}) {
		SCOPED_TRACE(name);
		// The deleter frees the surface on an early return from a failed check too.
		const std::unique_ptr<SDL_Surface, void (*)(SDL_Surface *)> picture(SDL_LoadBMP(name), SDL_FreeSurface);
		ASSERT_NE(picture, nullptr) << SDL_GetError();
		EXPECT_EQ(picture->w, display_get_width());
		EXPECT_EQ(picture->h, display_get_height());
		Uint8 r = 0, g = 0, b = 0;
		// The pitch is the length of a row in bytes, padding included, so the rows must be stepped
		// in bytes. With 3 bytes per pixel the pixel at x 7, y 5 starts at 5 * pitch + 21.
		const auto *row = static_cast<const Uint8 *>(picture->pixels) + 5 * picture->pitch;
		Uint32 value = 0;
		// Copies just as many bytes as the file's format uses, as the depth of the saved picture
		// is not taken for granted and the address need not be aligned for a Uint32.
		memcpy(&value, row + 7 * picture->format->BytesPerPixel, picture->format->BytesPerPixel);
		SDL_GetRGB(value, picture->format, &r, &g, &b);
		// Limits instead of exact values, since five bits of red can be widened to eight in more
		// than one way.
		EXPECT_GT(r, 200);
		EXPECT_LT(g, 50);
		EXPECT_LT(b, 50);
	}
}

/// Room for the message window.
class ScreenshotMessage : public ScreenshotTool {
protected:
	ScreenshotMessage() : ScreenshotTool({640, 480})
	{
		// Words, not the fixture's one glyph, so that the lines break where the message's do.
		EXPECT_NE(display_load_font(VELU_PROGRAM_DIR "font/prop.fnt", true), 0);
		gui_theme_t::init_gui_defaults();
	}
};

TEST_F(ScreenshotMessage, SaysWhetherThePictureWasWritten)
{
	// Static because the observer is a plain function pointer: a lambda that captured a local
	// variable could not be converted to it.
	static std::vector<std::string> lines;
	const struct {
		bool folder;
		const char *message;
	} cases[] = {
	    {true, "Screenshot\ngespeichert.\n"},
	    // Where the picture cannot be written the player must not read that it was.
	    {false, "Kann Screenshot\nnicht speichern.\n"},
	};
	for (const auto &[folder, message] : cases) {
		SCOPED_TRACE(folder);
		// The fixture has made this folder, so it must go for the row that cannot write. For the
		// other row an empty folder also means that the numbering starts at 00.
		std::filesystem::remove_all("screenshot");
		if (folder) {
			std::filesystem::create_directory("screenshot");
		}
		tool_screenshot_t tool;
		EXPECT_FALSE(tool.init(nullptr));
		ASSERT_NE(win_get_top(), nullptr);
		lines.clear();
		// Set only around the drawing, so that the list holds just the texts of this one.
		display_text_observer = [](const char *text, size_t len) { lines.emplace_back(text, len); };
		win_display_flush(0);
		display_text_observer = nullptr;
		std::filesystem::create_directories(VELU_PROGRAM_DIR "../test/screenshot_message/");
		EXPECT_TRUE(save_screen_picture(
		    VELU_PROGRAM_DIR "../test/screenshot_message/" + std::string(folder ? "saved" : "not_saved") + ".bmp", 640,
		    480));
		const std::string translated = translator::translate(message);
		// The window draws its text line by line, so only the part before the first break can be
		// found as one entry. The first lines of the two messages differ, which is enough to tell
		// them apart.
		const std::string first_line = translated.substr(0, translated.find('\n'));
		EXPECT_NE(std::ranges::find(lines, first_line), lines.end()) << first_line << testing::PrintToString(lines);
		EXPECT_EQ(std::filesystem::exists("screenshot/velscr00.bmp"), folder);
		// Otherwise the next row could find this message on top instead of its own.
		destroy_all_win(true);
	}
}

} // namespace
