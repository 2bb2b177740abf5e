/*
 * Replaces pieces of the GUI theme with small images of one flat colour, so that a pixel read back
 * after drawing names the piece that was drawn. The constructor registers the images and puts them
 * in the static theme tables that controls read while drawing, so it has to run before a control
 * is drawn. The destructor closes the windows, and a free function packs event fields for tests
 * that feed controls by hand.
 */
#include "control_fixture.h"

#include <algorithm>

#include "gui/gui_theme.h"
#include "gui/velwin.h"

namespace {

void fill_tiles(stretch_map_t &tiles, image_id image)
{
	for (auto &column : tiles) {
		std::fill(std::begin(column), std::end(column), image);
	}
}

} // namespace

// Shifting right by one drops the lowest green bit and moves red and green into their 5-5-5
// places, while blue stays: 0x0501 becomes 0x0280 | 0x01 = 0x0281. An odd green would lose that
// bit.
image_id control_test_t::solid_image(scr_size size, PIXVAL color)
{
	// Image data are 5-5-5; the colours of the pieces have an even green, so they come out as given.
	const PIXVAL code = PIXVAL(((color >> 1) & 0x7FE0) | (color & 0x1F));
	return add_image(std::vector<pixels_t>(size_t(size.h), pixels_t(size_t(size.w), code)));
}

control_test_t::control_test_t(scr_size size) : display_test_t(size)
{
	// Must come first, because the image sizes below are read from the theme.
	gui_theme_t::init_gui_defaults();
	for (int s = 0; s < 3; s++) {
		fill_tiles(gui_theme_t::button_tiles[s], solid_image({4, 4}, BUTTON[s]));
		fill_tiles(gui_theme_t::round_button_tiles[s], solid_image({4, 4}, BUTTON[s]));
		gui_theme_t::check_button_img[s] = solid_image(gui_theme_t::gui_checkbox_size, CHECK[s]);
		gui_theme_t::pos_button_img[s] = solid_image(gui_theme_t::gui_pos_button_size, POS[s]);
		gui_theme_t::arrow_button_left_img[s] = solid_image(gui_theme_t::gui_arrow_left_size, ARROW[s]);
		gui_theme_t::arrow_button_right_img[s] = solid_image(gui_theme_t::gui_arrow_right_size, ARROW[s]);
		gui_theme_t::arrow_button_up_img[s] = solid_image(gui_theme_t::gui_arrow_up_size, ARROW[s]);
		gui_theme_t::arrow_button_down_img[s] = solid_image(gui_theme_t::gui_arrow_down_size, ARROW[s]);
	}
	// The coloured button layer stays empty, so that the button's own tiles show.
	fill_tiles(gui_theme_t::button_color_tiles[0], IMG_EMPTY);
	fill_tiles(gui_theme_t::button_color_tiles[1], IMG_EMPTY);
	fill_tiles(gui_theme_t::editfield, solid_image({4, 4}, EDIT));
	fill_tiles(gui_theme_t::listbox, solid_image({4, 4}, LISTBOX));
	fill_tiles(gui_theme_t::windowback, solid_image({4, 4}, BACK));
	fill_tiles(gui_theme_t::divider, solid_image({4, 2}, DIVIDER));
	fill_tiles(gui_theme_t::h_scroll_back_tiles, solid_image({4, 4}, SCROLL_BACK));
	fill_tiles(gui_theme_t::v_scroll_back_tiles, solid_image({4, 4}, SCROLL_BACK));
	fill_tiles(gui_theme_t::h_scroll_knob_tiles, solid_image({4, 4}, SCROLL_KNOB));
	fill_tiles(gui_theme_t::v_scroll_knob_tiles, solid_image({4, 4}, SCROLL_KNOB));
}

control_test_t::~control_test_t()
{
	// Runs before the base class destructor, so the windows go while the display fixture still
	// exists.
	destroy_all_win(true);
}

event_t make_event(event_class_t ev_class, uint64 code, scr_coord mouse, scr_coord click, sint32 buttons, sint32 modifiers)
{
	event_t ev;
	ev.event_class = ev_class;
	ev.event_code = code;
	ev.mouse_x = mouse.x;
	ev.mouse_y = mouse.y;
	ev.click_x = click.x;
	ev.click_y = click.y;
	ev.buttons = buttons;
	ev.modifiers = modifiers;
	return ev;
}
