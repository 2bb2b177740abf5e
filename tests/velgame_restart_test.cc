// What the player set in one run of the real program, played in its window, holds at the next start: the zoom and
// the windows that were open. The screenshots go to build/test/restart/.
#include <gmock/gmock.h>

#include <filesystem>
#include <vector>

#include "support/game_window.h"
#include "support/test_support.h"

using namespace testing;

namespace {

constexpr scr_size SCREEN = {704, 560};

class Restart : public game_window_test_t {
protected:
	Restart() : game_window_test_t(SCREEN, VELU_PROGRAM_DIR "../restart/") {}
};

TEST_F(Restart, TheZoomOfTheLastRunIsTakenUpAtTheNextStart)
{
	ASSERT_FALSE(server.get_display().empty()) << "no Xvfb";
	save_flat_world("level", 16, 16);
	ASSERT_FALSE(HasFailure());
	const scr_coord centre = {SCREEN.w / 2, SCREEN.h / 2};
	const std::string zoomed_out = "set_zoom_factor() : set 5 ";
	{
		const auto game = start_game("level", centre);
		EXPECT_THAT(game->output(), Not(HasSubstr("set_zoom_factor()"))) << "a first start shows the pak's own size";
		key("minus");
		key("minus");
		EXPECT_TRUE(game->wait_for(zoomed_out, 60)) << game->output();
		shot("1_zoomed_out");
		EXPECT_EQ(game->quit(60), 0) << game->output();
	}
	{
		const auto game = start_game("level", centre);
		const std::string output = game->output();
		const size_t restored = output.find(zoomed_out), running = output.find("Running world");
		ASSERT_NE(restored, std::string::npos) << output;
		EXPECT_LT(restored, running) << "the zoom is set before the world runs";
		shot("2_restarted");
		// The keys step on from the restored level.
		key("plus");
		EXPECT_TRUE(game->wait_for("set_zoom_factor() : set 4 ", 60)) << game->output();
		EXPECT_EQ(game->quit(60), 0) << game->output();
	}
	EXPECT_TRUE(std::filesystem::exists(user_folder + "settings.xml"));
	const auto game = start_game("level", centre);
	EXPECT_THAT(game->output(), HasSubstr("set_zoom_factor() : set 4 "));
	EXPECT_EQ(game->quit(60), 0) << game->output();
}

TEST_F(Restart, TheWindowsOpenAtQuittingAreOpenAtTheNextStartWhereTheyStood)
{
	ASSERT_FALSE(server.get_display().empty()) << "no Xvfb";
	save_flat_world("level", 16, 16);
	ASSERT_FALSE(HasFailure());
	const scr_coord centre = {SCREEN.w / 2, SCREEN.h / 2};
	// The map, the finances and the player list from the main menu, whose icons are 32 pixels wide.
	const struct {
		const char *title;
		int icon;
	} windows[] = {{"Map", 2}, {"Finances", 3}, {"Players", 5}};
	std::vector<scr_rect> where;
	{
		const auto game = start_game("level", centre);
		for (const auto &[title, icon] : windows) {
			click({scr_coord_val(icon * 32 + 16), 16});
			where.push_back(opened(*game, title));
			EXPECT_GT(where.back().w, 0) << title << " opens";
		}
		xdotool("mousemove 600 500 sleep 0.5");
		shot("3_windows_open");
		EXPECT_EQ(game->quit(60), 0) << game->output();
	}
	ASSERT_TRUE(std::filesystem::exists(autosave()));
	// Without a game to load, the game goes on with the one saved on quitting.
	const auto game = start_game("", centre);
	shot("4_windows_back");
	for (size_t i = 0; i < std::size(windows); i++) {
		const scr_rect back = opened(*game, windows[i].title);
		EXPECT_GT(back.w, 0) << windows[i].title << " is open again\n" << game->output();
		EXPECT_EQ(back.x, where[i].x) << windows[i].title;
		EXPECT_EQ(back.y, where[i].y) << windows[i].title;
	}
	EXPECT_EQ(game->quit(60), 0) << game->output();
}

} // namespace
