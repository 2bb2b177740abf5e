// The loading screen while a pak folder loads: its caption, the full bar at the end, and the pak set's authors above
// it. The screenshots go under test/pak_loading/.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "descriptor/ground_desc.h"
#include "descriptor/reader/obj_reader.h"
#include "display/font.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "gui/gui_theme.h"
#include "support/display_fixture.h"
#include "support/pak_support.h"
#include "support/test_support.h"

namespace {

constexpr scr_coord_val WIDTH = 640, HEIGHT = 480;

class PakLoadingScreen : public display_test_t {
protected:
	PakLoadingScreen() : display_test_t({WIDTH, HEIGHT}) {}

	/// Pixels of the colour in the rows from y0 to y1, across the middle half of the screen.
	static int count(PIXVAL colour, scr_coord_val y0, scr_coord_val y1)
	{
		int n = 0;
		for (scr_coord_val y = y0; y < y1; y++) {
			for (scr_coord_val x = WIDTH / 4; x < WIDTH * 3 / 4; x++) {
				n += pixel(x, y) == colour;
			}
		}
		return n;
	}

	static void screenshot(const std::string &name)
	{
		const std::string folder = VELU_PROGRAM_DIR "../test/pak_loading/" + name + "/";
		std::filesystem::remove_all(folder);
		std::filesystem::create_directories(folder + "screenshot");
		const scoped_chdir_t in_folder(folder);
		ASSERT_TRUE(display_snapshot(0, 0, WIDTH, HEIGHT));
		EXPECT_FALSE(std::filesystem::is_empty("screenshot"));
	}
};

TEST_F(PakLoadingScreen, ThePakSetLoadsUnderABarWithItsAuthors)
{
	const struct {
		const char *name;
		bool default_set;
		bool authors;
	} cases[] = {{"default_set", true, true}, {"without_authors", false, false}};
	for (const auto &[name, default_set, authors] : cases) {
		SCOPED_TRACE(name);
		run_isolated([&] {
			ASSERT_NE(display_load_font(VELU_PROGRAM_DIR "font/DejaVuSans.ttf"), 0);
			temp_dir_t folder;
			const std::string path = default_set ? std::string(VELU_PROGRAM_DIR "velpak64/") : folder.path("pak/");
			if (!default_set) {
				write_minimal_pakset(path);
			}
			fill_screen(0);
			ASSERT_TRUE(obj_reader_t::load(path.c_str(), "Loading paks ..."));
			ASSERT_NE(ground_desc_t::outside, nullptr);
			EXPECT_EQ(*ground_desc_t::outside->get_author_text() != 0, authors);
			screenshot(name);

			// The bar across the middle half of the screen, full; the caption over it.
			const scr_coord_val middle = HEIGHT / 2;
			EXPECT_EQ(pixel(WIDTH / 4 + 2, middle), color_idx_to_rgb(147));
			EXPECT_EQ(pixel(WIDTH * 3 / 4 - 2, middle), color_idx_to_rgb(147));
			EXPECT_GT(count(gui_theme_t::gui_color_text_highlight, middle - 8, middle + 8), 30) << "the caption";
			// The authors' line just above the bar.
			const scr_coord_val box = std::max(large_font_total_height + 10, 20);
			const scr_coord_val top = middle - box / 2;
			const int author_pixels = count(color_idx_to_rgb(215), top - large_font_total_height - 1, top);
			if (authors) {
				EXPECT_GT(author_pixels, 30);
			}
			else {
				EXPECT_EQ(author_pixels, 0);
			}
		});
	}
}

} // namespace
