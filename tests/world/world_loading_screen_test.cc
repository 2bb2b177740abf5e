// The loading screens of a save, a load and a teardown of the map: each shows its caption over a bar that is full
// when the work is done. The screenshots go under test/world_loading/.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "display/font.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "gui/gui_theme.h"
#include "support/display_fixture.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "velversion.h"
#include "velworld.h"
#include "world/world_support.h"

namespace {

constexpr scr_coord_val WIDTH = 640, HEIGHT = 480;
// A colour that neither the bar nor the caption uses.
constexpr PIXVAL BACKGROUND = 0x1234;

class WorldLoadingScreen : public display_test_t {
protected:
	WorldLoadingScreen() : display_test_t({WIDTH, HEIGHT}) {}

	/// The caption's pixels across the middle half of the screen, as positions.
	static std::set<int> caption()
	{
		std::set<int> found;
		for (scr_coord_val y = HEIGHT / 2 - 8; y < HEIGHT / 2 + 8; y++) {
			for (scr_coord_val x = WIDTH / 4; x < WIDTH * 3 / 4; x++) {
				if (pixel(x, y) == gui_theme_t::gui_color_text_highlight) {
					found.insert(y * WIDTH + x);
				}
			}
		}
		return found;
	}

	static bool full_bar()
	{
		return pixel(WIDTH / 4 + 2, HEIGHT / 2) == color_idx_to_rgb(147) &&
		       pixel(WIDTH * 3 / 4 - 2, HEIGHT / 2) == color_idx_to_rgb(147);
	}

	static void screenshot(const std::string &name)
	{
		const std::string folder = VELU_PROGRAM_DIR "../test/world_loading/" + name + "/";
		std::filesystem::remove_all(folder);
		std::filesystem::create_directories(folder + "screenshot");
		const scoped_chdir_t in_folder(folder);
		EXPECT_TRUE(display_snapshot(0, 0, WIDTH, HEIGHT));
	}
};

TEST_F(WorldLoadingScreen, SavingLoadingAndTearingDownShowTheirBars)
{
	run_isolated([&] {
		ASSERT_NE(display_load_font(VELU_PROGRAM_DIR "font/DejaVuSans.ttf"), 0);
		settings_t sets = env_t::default_settings;
		sets.size_x = 48;
		sets.size_y = 40;
		use_temperate_lowland(sets);
		ASSERT_NE(gui_theme_t::gui_color_text_highlight, BACKGROUND);
		karte_t world;
		world.init(&sets, flat_grid(sets).data());
		temp_dir_t folder;
		const std::string path = folder.path("game.sve");

		// An automatic or network save is silent: no bar.
		fill_screen(BACKGROUND);
		ASSERT_TRUE(world.save(path.c_str(), true, SAVEGAME_VERSION, true));
		EXPECT_TRUE(caption().empty());
		EXPECT_FALSE(full_bar());

		std::set<int> captions[3];
		const struct {
			const char *name;
			std::function<void()> work;
		} cases[] = {
		    {"saving", [&] { ASSERT_TRUE(world.save(path.c_str(), false, SAVEGAME_VERSION, false)); }},
		    {"loading", [&] { ASSERT_TRUE(world.load(path.c_str())); }},
		    {"destroying", [&] { world.destroy(); }},
		};
		for (int i = 0; i < 3; i++) {
			SCOPED_TRACE(cases[i].name);
			fill_screen(BACKGROUND);
			cases[i].work();
			screenshot(cases[i].name);
			EXPECT_TRUE(full_bar());
			captions[i] = caption();
			EXPECT_GT(captions[i].size(), 30u);
		}
		EXPECT_NE(captions[0], captions[1]) << "each names its work";
		EXPECT_NE(captions[1], captions[2]);
		EXPECT_NE(captions[0], captions[2]);
	});
}

} // namespace
