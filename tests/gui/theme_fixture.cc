/*
 * Builds skin paks and theme tab files for tests out of single-coloured images, so that a pixel on
 * the screen tells which skin it came from. Images are encoded into nodes, gathered into named
 * skins and written as one pak. The tab file names that pak without a folder, so both belong in
 * the same one.
 */
#include "gui/theme_fixture.h"

#include <gtest/gtest.h>

#include <vector>

#include "descriptor/writer/image_encoder.h"

pak_node_t solid_image(int w, int h, PIXVAL code)
{
	// An empty size still yields an image, a single clear pixel, so the images after it in a skin
	// keep their numbers.
	if (w <= 0 || h <= 0) {
		return image_node(*encode_image(std::vector<PIXVAL>(1, CLEAR_PIXEL), 1));
	}
	return image_node(*encode_image(std::vector<PIXVAL>(size_t(w * h), code), size_t(w)));
}

namespace {

std::vector<pak_node_t> images(int count, int w, int h, PIXVAL code)
{
	std::vector<pak_node_t> list;
	for (int i = 0; i < count; i++) {
		list.push_back(solid_image(w, h, code));
	}
	return list;
}

} // namespace

std::string write_skin_pak(const temp_dir_t &folder, const test_theme_t &theme)
{
	std::vector<pak_node_t> skins;
	skins.push_back(skin_node(obj_menu, "Back", images(9, 4, 4, SKIN_BACK)));
	std::vector<pak_node_t> gadgets;
	for (int i = 0; i < 9; i++) {
		// The image number is added to the pixel code, so gadget 3 has the code 0x7C03 and can be
		// told from its neighbours. Image 7 differs by its smaller size and keeps the plain code.
		gadgets.push_back(i == 7 ? solid_image(10, 10, SKIN_GADGET) : solid_image(12, 12, SKIN_GADGET + PIXVAL(i)));
	}
	skins.push_back(skin_node(obj_menu, "Gadget", std::move(gadgets)));
	// Without a divider the skin is left out of the pak altogether, not written with empty images.
	if (theme.with_divider) {
		std::vector<pak_node_t> divider;
		divider.push_back(solid_image(2, theme.divider_height, SKIN_DIVIDER));
		divider.push_back(solid_image(4, theme.divider_height, SKIN_DIVIDER));
		divider.push_back(solid_image(2, theme.divider_height, SKIN_DIVIDER));
		skins.push_back(skin_node(obj_menu, "Divider", std::move(divider)));
	}
	skins.push_back(skin_node(obj_menu, "Button", images(theme.button_images, 4, 4, 0x4210)));
	skins.push_back(skin_node(obj_menu, "Roundbutton", images(27, 4, 4, 0x4210)));
	skins.push_back(skin_node(obj_menu, "Checkbutton", images(3, 12, 11, 0x4210)));
	skins.push_back(skin_node(obj_menu, "Posbutton", images(3, 13, 9, 0x4210)));
	skins.push_back(skin_node(obj_menu, "Editfield", images(9, 4, 4, 0x4210)));
	skins.push_back(skin_node(obj_menu, "Listbox", images(9, 4, 4, 0x4210)));
	std::vector<pak_node_t> scroll;
	// Images are 15 by 15 unless their number is singled out below; a theme width of 0 makes image
	// 19 or 22 empty.
	for (int i = 0; i < 24; i++) {
		int w = 15, h = 15;
		if (i == 19) {
			w = theme.scroll_back_width;
		}
		if (i == 22) {
			w = theme.scroll_knob_width;
		}
		if (i == 9 || i == 11) {
			w = 5; // the knob ends give the least width
		}
		if (i == 21 || i == 23) {
			h = 6;
		}
		scroll.push_back(solid_image(w, h, SKIN_SCROLL));
	}
	skins.push_back(skin_node(obj_menu, "Scrollbar", std::move(scroll)));
	const std::string path = folder.path("skin.pak");
	EXPECT_TRUE(write_pak_file(path, std::move(skins)));
	return path;
}

std::string write_theme_file(
    const temp_dir_t &folder, const std::string &name, const std::string &lines, bool with_images)
{
	std::string text = "name=" + name + "\n";
	if (with_images) {
		text += "themeimages=skin.pak\n";
	}
	// The lines are appended as they stand, after the name and the pak, so they bring their own
	// line ends.
	text += lines;
	return folder.write(name + ".tab", text);
}
