// A small theme of its own for the window system's tests: a tab file and a skin pak in a folder.
#pragma once

#include <string>

#include "descriptor/writer/pak_writer.h"
#include "support/test_support.h"

/// Pixel codes (5-5-5) of the skin images and the screen colours they become.
constexpr PIXVAL SKIN_BACK = 0x0210;    // dark cyan window background
constexpr PIXVAL SKIN_GADGET = 0x7C00;  // red gadgets
constexpr PIXVAL SKIN_DIVIDER = 0x03E0; // green
constexpr PIXVAL SKIN_SCROLL = 0x001F;  // blue

/// A solid image; an empty one for a size of 0.
pak_node_t solid_image(int w, int h, PIXVAL code);

struct test_theme_t {
	int button_images = 45; ///< images of the "Button" skin
	bool with_divider = true;
	int divider_height = 2;
	int scroll_back_width = 12; ///< Scrollbar image 19
	int scroll_knob_width = 10; ///< Scrollbar image 22
};

/// Writes "skin.pak" into the folder and returns its path.
std::string write_skin_pak(const temp_dir_t &folder, const test_theme_t &theme = {});
/// Writes a theme tab file "name.tab" with the lines given (one key=value a line), naming skin.pak when `with_images`.
std::string write_theme_file(
    const temp_dir_t &folder, const std::string &name, const std::string &lines, bool with_images = true);
