// The game in its window: a click in the theme chooser on a theme whose pak of images is damaged. The game goes on
// with its theme, and a message names the file and what is wrong with it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "descriptor/writer/pak_writer.h"
#include "support/game_window.h"
#include "support/pak_support.h"
#include "support/test_support.h"

namespace {

constexpr scr_size SCREEN = {704, 560};
/// The middle of the first theme's button below the chooser's top.
constexpr scr_coord_val BROKEN_ROW = 56;

class ThemeChoiceGame : public game_window_test_t {
protected:
	ThemeChoiceGame() : game_window_test_t(SCREEN, VELU_PROGRAM_DIR "../test/drawing/game/theme_choice/") {}

	/// A theme beside the standard one whose skin node carries data, and a key for the chooser.
	void write_damaged_theme() const
	{
		dir.write("themes/broken.tab", "name=Broken\nthemeimages=broken.pak\ngui_hspace=9\n");
		pak_node_t divider = skin_node(obj_menu, "Divider", {line_image(0x03E0, 4)});
		divider.add_uint8(1);
		std::vector<pak_node_t> skins;
		skins.push_back(std::move(divider));
		ASSERT_TRUE(write_pak_file(dir.path("themes/broken.pak"), std::move(skins)));

		const std::string menu_path = dir.path("velpak64/config/menuconf.tab");
		std::string menu = read_file(menu_path);
		const size_t line = menu.find("dialog_tool[29]=29\n");
		ASSERT_NE(line, std::string::npos);
		menu.replace(line, strlen("dialog_tool[29]=29\n"), "dialog_tool[29]=29,T\n");
		write_file(menu_path, menu);
	}
};

TEST_F(ThemeChoiceGame, AClickOnADamagedThemeKeepsTheGameAndTheTheme)
{
	ASSERT_FALSE(server.get_display().empty()) << "no Xvfb";
	save_flat_world("themes", 24, 16);
	write_damaged_theme();
	ASSERT_FALSE(HasFailure());
	const auto game = start_game("themes", {SCREEN.w / 2, SCREEN.h / 2});
	ASSERT_FALSE(HasFailure());

	key("T");
	const scr_rect chooser = opened(*game, "Themes");
	ASSERT_GT(chooser.w, 0) << game->output();
	xdotool("sleep 0.5");
	shot("chooser");
	// The themes of the program folder by name: "Broken" above the standard theme.
	const scr_coord broken = {scr_coord_val(chooser.x + chooser.w / 2), scr_coord_val(chooser.y + BROKEN_ROW)};
	// The standard theme's button, shown pressed, and the chooser's lower part, which the message leaves free.
	const scr_coord samples[] = {{broken.x, scr_coord_val(broken.y + 20)},
	    {scr_coord_val(chooser.x + 4), scr_coord_val(chooser.y + chooser.h - 4)},
	    {scr_coord_val(chooser.x + chooser.w / 2), scr_coord_val(chooser.y + chooser.h - 40)}};
	std::vector<uint32> before;
	for (const scr_coord p : samples) {
		before.push_back(server.get_pixel(p));
	}
	const int messages = game->count("create_win():\t\"Message\" at ");
	click(broken);

	const scr_rect message = opened(*game, "Message", messages + 1);
	ASSERT_GT(message.w, 0) << game->output();
	xdotool("sleep 0.5");
	shot("refused");
	const std::string log = game->output();
	EXPECT_NE(log.find("broken.pak refused: menu: it must carry no data"), std::string::npos) << log;
	EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
	EXPECT_EQ(game->count("create_win():\t\"Themes\" at "), 1) << "a refused theme rebuilds no window";
	// The chooser stays as it was drawn, in the theme in use.
	for (size_t i = 0; i < before.size(); i++) {
		EXPECT_EQ(server.get_pixel(samples[i]), before[i]) << samples[i].x << "," << samples[i].y;
	}
	EXPECT_EQ(game->quit(60), 0) << "the game runs on";
}

} // namespace
