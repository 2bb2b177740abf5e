/*
 * Draws simple images pixel by pixel and puts their ids into the static tables of gui_theme_t. The
 * drawing helpers build rows of 5-5-5 codes and hand them to make_image, which encodes, registers
 * and keeps each image. make_gallery_skin picks the colours and fills table after table. It reads
 * the sizes in gui_theme_t while drawing, so a later change of size does not reach the images.
 */
#include "gallery_skin.h"

#include <memory>
#include <vector>

#include "descriptor/image.h"
#include "display/image_format.h"
#include "display/velgraph16.h"
#include "gui/gui_theme.h"

namespace {

/// A 5-5-5 pixel code of a colour index.
PIXVAL code_of(uint8 index)
{
	// Keeps the top five bits of each 8-bit channel: 255 becomes 31 and 128 becomes 16. Bit 15
	// stays 0, so no colour can equal CLEAR.
	const uint32 rgb = get_color_rgb(index);
	return PIXVAL(((rgb >> 19) & 0x1F) << 10 | ((rgb >> 11) & 0x1F) << 5 | ((rgb >> 3) & 0x1F));
}

constexpr PIXVAL CLEAR = 0xFFFF;

/// The images live as long as the program.
std::vector<std::unique_ptr<image_t>> &images()
{
	// The list holds pointers, so an image keeps the address given to register_image when the list
	// grows.
	static std::vector<std::unique_ptr<image_t>> list;
	return list;
}

/// Registers an image from rows of pixel codes, CLEAR for none.
image_id make_image(const std::vector<std::vector<PIXVAL>> &rows)
{
	// Every row must be as long as the first, which alone sets the width. No rows give a size of 0
	// x 0.
	std::vector<PIXVAL> words;
	for (const auto &row : rows) {
		encode_image_line(row, CLEAR, 0, words);
	}
	image_t &image = *images().emplace_back(std::make_unique<image_t>());
	image.x = image.y = 0;
	image.w = rows.empty() ? 0 : sint32(rows[0].size());
	image.h = sint32(rows.size());
	image.zoomable = false;
	image.alloc(words.size());
	std::copy(words.begin(), words.end(), image.data);
	// Registration waits until size and data are complete, and the id is read after it.
	register_image(&image);
	return image.imageid;
}

image_id solid(int w, int h, PIXVAL code)
{
	return make_image(std::vector<std::vector<PIXVAL>>(size_t(h), std::vector<PIXVAL>(size_t(w), code)));
}

/// A frame of 3 x 3 pieces of 2 x 2 pixels: light top and left, dark bottom and right.
void bevel(stretch_map_t &tiles, PIXVAL light, PIXVAL body, PIXVAL dark)
{
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			// i is the column, j the row. Two corners touch both a light and a dark side: the top
			// right (2, 0) goes dark, the bottom left (0, 2) light.
			const PIXVAL c = (i == 0 || j == 0) && !(i == 2 && j == 0) ? light : (i == 2 || j == 2) ? dark : body;
			tiles[i][j] = solid(2, 2, c);
		}
	}
}

/// A bar made of three pieces along its axis, in the first column (vertical) or the first row (horizontal).
void bar(stretch_map_t &tiles, bool vertical, PIXVAL end, PIXVAL body)
{
	// Only three of the nine pieces get an image, so all are emptied first and none keeps an
	// earlier id.
	for (auto &column : tiles) {
		std::fill(std::begin(column), std::end(column), IMG_EMPTY);
	}
	const int w = vertical ? gui_theme_t::gui_scrollbar_size.w : 2;
	const int h = vertical ? 2 : gui_theme_t::gui_scrollbar_size.h;
	for (int k = 0; k < 3; k++) {
		(vertical ? tiles[0][k] : tiles[k][0]) = solid(w, h, k == 1 ? body : end);
	}
}

/// A square with a triangle pointing in a direction (0 left, 1 right, 2 up, 3 down); its tip is the row of a = 0.
image_id arrow(scr_size size, int direction, PIXVAL back, PIXVAL fore)
{
	std::vector<std::vector<PIXVAL>> rows(size_t(size.h), std::vector<PIXVAL>(size_t(size.w), back));
	// The smaller side sets the scale. For 16 x 16, a runs from 0 to 5, the tip lies 4 pixels in
	// and the base is 2 * 5 + 1 = 11 pixels wide. Below 6 pixels only the background is left.
	const int n = std::min(size.w, size.h);
	for (int a = 0; a < n / 2 - 2; a++) {
		for (int b = -a; b <= a; b++) {
			int x, y;
			const int c = n / 2 + b;
			const int d = n / 4 + a;
			switch (direction) {
			case 0: x = d; y = c; break;
			case 1: x = n - 1 - d; y = c; break;
			case 2: x = c; y = d; break;
			default: x = c; y = n - 1 - d; break;
			}
			if (x >= 0 && y >= 0 && x < size.w && y < size.h) {
				rows[size_t(y)][size_t(x)] = fore;
			}
		}
	}
	return make_image(rows);
}

/// A box with a frame and, when marked, a cross.
image_id check(scr_size size, bool marked, PIXVAL frame, PIXVAL body, PIXVAL mark)
{
	std::vector<std::vector<PIXVAL>> rows(size_t(size.h), std::vector<PIXVAL>(size_t(size.w), body));
	for (int y = 0; y < size.h; y++) {
		for (int x = 0; x < size.w; x++) {
			// The border is tested first, so the cross never covers the frame.
			if (x == 0 || y == 0 || x == size.w - 1 || y == size.h - 1) {
				rows[size_t(y)][size_t(x)] = frame;
			}
			else if (marked && x >= 2 && x < size.w - 2 && (x == y || x == size.w - 1 - y)) {
				rows[size_t(y)][size_t(x)] = mark;
			}
		}
	}
	return make_image(rows);
}

} // namespace

void make_gallery_skin()
{
	const PIXVAL white = code_of(COL_WHITE);
	const PIXVAL light = code_of(COL_LIGHT_GREY);
	const PIXVAL grey = code_of(231);
	const PIXVAL dark = code_of(COL_DARK_GREY);
	const PIXVAL black = code_of(COL_BLACK);
	const PIXVAL blue = code_of(103);

	// Index 0 looks raised; 1 swaps the light and dark edges and looks sunken; 2 has one grey for
	// body and shadow. The arrows and boxes below use the same index.
	bevel(gui_theme_t::button_tiles[0], white, light, dark);
	bevel(gui_theme_t::button_tiles[1], dark, grey, white);
	bevel(gui_theme_t::button_tiles[2], light, grey, grey);
	for (auto &set : gui_theme_t::button_color_tiles) {
		for (auto &column : set) {
			std::fill(std::begin(column), std::end(column), IMG_EMPTY);
		}
	}
	bevel(gui_theme_t::round_button_tiles[0], white, light, dark);
	bevel(gui_theme_t::round_button_tiles[1], dark, grey, white);
	bevel(gui_theme_t::round_button_tiles[2], light, grey, grey);
	bevel(gui_theme_t::editfield, dark, black, white);
	bevel(gui_theme_t::listbox, dark, code_of(232), white);
	bevel(gui_theme_t::windowback, light, grey, dark);
	for (auto &column : gui_theme_t::divider) {
		std::fill(std::begin(column), std::end(column), IMG_EMPTY);
	}
	for (int k = 0; k < 3; k++) {
		// A dark row above a white one reads as a groove.
		gui_theme_t::divider[k][0] = make_image({std::vector<PIXVAL>(2, dark), std::vector<PIXVAL>(2, white)});
	}
	bar(gui_theme_t::h_scroll_back_tiles, false, dark, code_of(232));
	bar(gui_theme_t::v_scroll_back_tiles, true, dark, code_of(232));
	bar(gui_theme_t::h_scroll_knob_tiles, false, white, light);
	bar(gui_theme_t::v_scroll_knob_tiles, true, white, light);

	const PIXVAL state_back[3] = {light, grey, grey};
	const PIXVAL state_fore[3] = {black, black, dark};
	for (int s = 0; s < 3; s++) {
		gui_theme_t::arrow_button_left_img[s] = arrow(gui_theme_t::gui_arrow_left_size, 0, state_back[s], state_fore[s]);
		gui_theme_t::arrow_button_right_img[s] = arrow(gui_theme_t::gui_arrow_right_size, 1, state_back[s], state_fore[s]);
		gui_theme_t::arrow_button_up_img[s] = arrow(gui_theme_t::gui_arrow_up_size, 2, state_back[s], state_fore[s]);
		gui_theme_t::arrow_button_down_img[s] = arrow(gui_theme_t::gui_arrow_down_size, 3, state_back[s], state_fore[s]);
		gui_theme_t::check_button_img[s] = check(gui_theme_t::gui_checkbox_size, s == 1, black, s == 2 ? grey : white, blue);
		gui_theme_t::pos_button_img[s] = check(gui_theme_t::gui_pos_button_size, s == 1, dark, state_back[s], blue);
	}
}
