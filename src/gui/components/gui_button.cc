/*
 * Draws one clickable control in several kinds, from checkboxes and text boxes to arrows and
 * position buttons, and turns clicks into actions for its listeners. The type word holds the kind
 * in its masked bits and flags beside it; set_typ() derives the text colour, translation and
 * default size from it. infowin_event() follows the left button into pressed and reports on
 * release, or repeatedly for the repeating arrows, while draw() picks the images from enabled and
 * pressed. A position button also carries a map target, which it reports to its listeners and can
 * centre the view on.
 */
#include "gui/components/gui_button.h"

#include "dataobj/translator.h"
#include "display/font.h"
#include "display/velgraph16.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "velevent.h"
#include "velsys.h"
#include "velworld.h"
#include "boden/grund.h"
#include "display/viewport.h"

button_t::button_t()
{
	visible = true;
	focusable = true;
	background_color = color_idx_to_rgb(COL_WHITE);
	init(box, "", scr_coord(0, 0), scr_size::invalid);
}

// A null text stays null, and texts of position buttons or those set with set_own_text() are shown
// as given.
void button_t::translate_texts()
{
	translated_text = no_translate || own_text || !text ? text : translator::translate(text);
	translated_tooltip = tooltip ? translator::translate(tooltip) : nullptr;
}

void button_t::size_checkbox_from_text()
{
	if (kind() == checkbox && translated_text && *translated_text) {
		gui_component_t::set_size(get_min_size());
	}
}

void button_t::init(int new_type, const char *new_text, scr_coord new_pos, scr_size new_size)
{
	tooltip = nullptr;
	translated_tooltip = nullptr;
	no_translate = (new_type & type_mask) == pos_button;
	own_text = false;
	// The type comes before the text, because translation and the checkbox size depend on the
	// kind; a size given by the caller comes last and replaces the default.
	set_typ(new_type);
	set_text(new_text);
	set_pos(new_pos);
	if (!(new_size == scr_size::invalid)) {
		set_size(new_size);
	}
}

void button_t::set_typ(int new_type)
{
	type_flags = new_type;
	text_color = kind() == checkbox ? gui_theme_t::gui_color_checkbox_text
	             : kind() == box    ? gui_theme_t::gui_color_colored_button_text
	                                : gui_theme_t::gui_color_button_text;
	no_translate = kind() == pos_button;
	scr_size s(0, 0);
	switch (kind()) {
	case checkbox:
		s = get_min_size();
		break;
	case box:
	case round_box:
		s = scr_size(gui_theme_t::gui_button_size.w, std::max(gui_theme_t::gui_button_size.h, large_font_total_height));
		break;
	case arrow_left:
	case repeat_arrow_left:
		s = gui_theme_t::gui_arrow_left_size;
		break;
	case arrow_right:
	case repeat_arrow_right:
		s = gui_theme_t::gui_arrow_right_size;
		break;
	case arrow_up:
		s = gui_theme_t::gui_arrow_up_size;
		break;
	case arrow_down:
		s = gui_theme_t::gui_arrow_down_size;
		break;
	case pos_button:
		s = gui_theme_t::gui_pos_button_size;
		break;
	default:
		break;
	}
	// The text is set again because the new kind may translate it differently; set_text() then
	// also sets the size from the label.
	if (kind() == checkbox && translated_text && *translated_text) {
		set_text(text);
	}
	else {
		gui_component_t::set_size(s);
	}
	update_focusability();
}

void button_t::set_text(const char *new_text)
{
	text = new_text;
	translated_text = no_translate || own_text || !text ? text : translator::translate(text);
	size_checkbox_from_text();
}

void button_t::set_own_text(const char *new_text)
{
	own_text = true;
	set_text(new_text);
}

void button_t::set_tooltip(const char *new_tooltip)
{
	tooltip = new_tooltip;
	translated_tooltip = tooltip ? translator::translate(tooltip) : nullptr;
}

scr_size button_t::get_min_size() const
{
	const bool has_text = !no_translate && translated_text && *translated_text;
	const scr_coord_val text_width = has_text ? display_calc_proportional_string_len_width(translated_text) : 0;
	switch (kind()) {
	case checkbox:
		return scr_size(gui_theme_t::gui_checkbox_size.w + (has_text ? gui_theme_t::gui_hspace + text_width : 0),
		    std::max(gui_theme_t::gui_checkbox_size.h, large_font_total_height));
	case box:
	case round_box:
		// A text 90 wide with a gui_hspace of 4 needs 98, which wins over a theme width of 80;
		// short texts keep the theme's width.
		return scr_size(std::max(gui_theme_t::gui_button_size.w, has_text ? text_width + 2 * gui_theme_t::gui_hspace : 0),
		    std::max(gui_theme_t::gui_button_size.h, large_font_total_height));
	case arrow_left:
	case repeat_arrow_left:
		return gui_theme_t::gui_arrow_left_size;
	case arrow_right:
	case repeat_arrow_right:
		return gui_theme_t::gui_arrow_right_size;
	case arrow_up:
		return gui_theme_t::gui_arrow_up_size;
	case arrow_down:
		return gui_theme_t::gui_arrow_down_size;
	case pos_button:
		return gui_theme_t::gui_pos_button_size;
	default:
		return scr_size(0, 0);
	}
}

scr_size button_t::get_max_size() const
{
	const scr_size min = get_min_size();
	// A flexible button reports an unlimited width, so a table may stretch its column; its height
	// remains fixed.
	return is_plain_button() && (type_flags & flexible) ? scr_size(scr_size::inf.w, min.h) : min;
}

// More than a test: a button that does not keep its state is released as soon as a tested point
// lies outside it. draw() runs this test as well for buttons with a tooltip.
bool button_t::getroffen(scr_coord_val x, scr_coord_val y)
{
	const bool hit = gui_component_t::getroffen(x, y);
	if (!hit && pressed && !(type_flags & keeps_state)) {
		pressed = false;
	}
	return hit;
}

// A click counts when it began and ended inside the button. Listeners get 0 for a click or the
// space key and 1 for a repeat while held; a position button passes the address of its target,
// which is valid only as long as the button.
bool button_t::infowin_event(const event_t *ev)
{
	if (ev->event_class == EVC_WINDOW && ev->event_code == WIN_OPEN) {
		translate_texts();
	}
	if (ev->event_class == EVC_KEY) {
		if (ev->event_code == ' ' && get_focus()) {
			notify_listeners(value_t(sint64(0)));
			return true;
		}
		return false;
	}
	if (ev->event_class == EVC_WINDOW_RESIZE || !enabled) {
		return false;
	}
	// The press point and the current point are tested apart: a press that began elsewhere must
	// not push this button when the pointer is dragged over it.
	const bool click_outside = ev->click_x < 0 || ev->click_x >= size.w || ev->click_y < 0 || ev->click_y >= size.h;
	const bool mouse_inside = ev->mouse_x >= 0 && ev->mouse_x < size.w && ev->mouse_y >= 0 && ev->mouse_y < size.h;
	if (!(type_flags & keeps_state) && !click_outside) {
		if (mouse_inside) {
			pressed = ev->buttons == 1;
		}
		else if (ev->event_class == EVC_RELEASE && ev->event_code == BUTTON_LEFT) {
			pressed = ev->buttons == 1;
		}
		else {
			return false;
		}
	}
	if (click_outside || !mouse_inside) {
		return false;
	}
	if (ev->event_class == EVC_REPEAT && ev->event_code == BUTTON_LEFT) {
		if (kind() >= repeat_arrow_left) {
			notify_listeners(value_t(sint64(1)));
		}
		return true;
	}
	if (ev->event_class == EVC_RELEASE && ev->event_code == BUTTON_LEFT) {
		if (kind() == pos_button) {
			notify_listeners(value_t(static_cast<const void *>(&target)));
			// Compares the whole type word, so any further flag turns the jump off; the listeners
			// have been told by then.
			if (type_flags == posbutton_automatic) {
				jump_to_target();
			}
		}
		else {
			if (type_flags & automatic) {
				// Flipped before the listeners are told, so they read the new state.
				pressed = !pressed;
			}
			notify_listeners(value_t(sint64(0)));
		}
		return true;
	}
	return true;
}

// Draws a frame d pixels outside r. Each line stops one pixel short of the corners, which stay
// open: for a width of 20 and d = 1 the upper line runs from r.x for 20 pixels, between the sides
// at r.x - 1 and r.x + 20.
void button_t::draw_focus_rect(scr_rect r, scr_coord_val d)
{
	const PIXVAL c = color_idx_to_rgb(COL_WHITE);
	display_fillbox_wh_clip_rgb(r.x - d + 1, r.y - d, r.w + 2 * d - 2, 1, c, false);
	display_fillbox_wh_clip_rgb(r.x - d + 1, r.y + r.h + d - 1, r.w + 2 * d - 2, 1, c, false);
	display_vline_wh_clip_rgb(r.x - d, r.y - d + 1, r.h + 2 * d - 2, c, false);
	display_vline_wh_clip_rgb(r.x + r.w + d - 1, r.y - d + 1, r.h + 2 * d - 2, c, false);
}

void button_t::draw(scr_coord offset)
{
	if (!visible) {
		return;
	}
	const scr_rect r(offset + pos, size);
	// Index into the image sets: 0 normal, 1 pressed, 2 disabled; disabled wins over pressed.
	const int state = !enabled ? 2 : pressed ? 1 : 0;
	const PIXVAL color = !enabled ? gui_theme_t::gui_color_button_text_disabled
	                     : pressed ? gui_theme_t::gui_color_button_text_selected
	                               : text_color;
	const bool focused = win_get_focus() == this;
	const bool has_text = translated_text && *translated_text;
	switch (kind()) {
	case checkbox: {
		display_img_aligned(gui_theme_t::check_button_img[state], r, align_left | align_center_v, true);
		if (has_text) {
			const scr_coord_val dx = gui_theme_t::gui_hspace + gui_theme_t::gui_checkbox_size.w;
			display_proportional_ellipsis_rgb(scr_rect(r.x + dx, r.y, r.w - dx, r.h), translated_text,
			    align_left | align_center_v | text_clip,
			    enabled ? text_color : gui_theme_t::gui_color_checkbox_text_disabled, true);
		}
		if (focused) {
			draw_focus_rect(scr_rect(scr_coord(r.x, r.y + (r.h - gui_theme_t::gui_checkbox_size.h) / 2),
			    gui_theme_t::gui_checkbox_size));
		}
		break;
	}
	case box:
	case round_box: {
		const bool is_box = kind() == box;
		if (is_box) {
			display_img_stretch(gui_theme_t::button_tiles[state], r);
			display_img_stretch_blend(
			    gui_theme_t::button_color_tiles[pressed && enabled ? 1 : 0], r, background_color | 0x680000);
		}
		else {
			display_img_stretch(gui_theme_t::round_button_tiles[state], r);
		}
		if (has_text) {
			const scr_size lt = is_box ? gui_theme_t::gui_color_button_text_offset : gui_theme_t::gui_button_text_offset;
			const scr_size rb =
			    is_box ? gui_theme_t::gui_color_button_text_offset_right : gui_theme_t::gui_button_text_offset_right;
			const scr_rect area(r.x + lt.w, r.y + lt.h, r.w - lt.w - rb.w, r.h - lt.h - rb.h);
			const PIXVAL c = is_box && pressed ? gui_theme_t::gui_color_colored_button_text_selected : color;
			display_proportional_ellipsis_rgb(area, translated_text, align_center_h | align_center_v | text_clip, c, true);
		}
		if (focused) {
			draw_focus_rect(r);
		}
		break;
	}
	case arrow_left:
	case repeat_arrow_left:
		display_img_aligned(gui_theme_t::arrow_button_left_img[state], r, align_center_h | align_center_v, true);
		break;
	case arrow_right:
	case repeat_arrow_right:
		display_img_aligned(gui_theme_t::arrow_button_right_img[state], r, align_center_h | align_center_v, true);
		break;
	case arrow_up:
		display_img_aligned(gui_theme_t::arrow_button_up_img[state], r, align_center_h | align_center_v, true);
		break;
	case arrow_down:
		display_img_aligned(gui_theme_t::arrow_button_down_img[state], r, align_center_h | align_center_v, true);
		break;
	case pos_button: {
		// Also looks pressed while the view is centred on its target.
		const int i = !enabled ? 2 : pressed ? 1 : shows_target() ? 1 : 0;
		display_img_aligned(gui_theme_t::pos_button_img[i], r, align_center_h | align_center_v, true);
		break;
	}
	default:
		break;
	}
	if (translated_tooltip && getroffen(get_mouse_x() - offset.x, get_mouse_y() - offset.y)) {
		win_set_tooltip(get_mouse_x() + 16, r.y + r.h + 12, translated_tooltip, this, nullptr);
	}
}

// True only when the view sits exactly on the target's ground tile: a scroll offset of a few
// pixels already counts as elsewhere. Without a world, a view or ground it is false.
bool button_t::shows_target() const
{
	const karte_t *world = karte_t::world;
	const viewport_t *view = world ? world->get_viewport() : nullptr;
	if (!view) {
		return false;
	}
	const grund_t *ground = world->lookup_kartenboden(target);
	return ground && view->get_x_off() == 0 && view->get_y_off() == 0 &&
	       view->get_world_position() == view->get_map2d_coord(ground->get_pos());
}

void button_t::jump_to_target()
{
	karte_t *world = karte_t::world;
	viewport_t *view = world ? world->get_viewport() : nullptr;
	// The limits are checked first, so the height is only asked for a tile on the map.
	if (view && world->is_within_limits(target)) {
		view->change_world_position(koord3d(target, world->max_hgt(target)));
	}
}
