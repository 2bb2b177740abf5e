/*
 * Runs a text field between two arrows, with a list that opens below or above it. While
 * ready_to_open is set, clicks go to the arrows or open the list; afterwards they go to the list.
 * A choice made there is held in choice_pending until close_box reports it, whereas step reports
 * at once. Typed text lives in edit_text beside shown_text, the name last loaded, and comparing
 * them decides whether the selected item is renamed.
 */
#include "gui/components/gui_combobox.h"

#include <algorithm>
#include <cstring>

#include "dataobj/loadsave.h"
#include "display/font.h"
#include "gui/gui_frame.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "utils/log.h"
#include "utils/velstring.h"
#include "veldebug.h"
#include "velevent.h"

namespace {

} // namespace

gui_combobox_t::gui_combobox_t(gui_scrolled_list_t::compare_function_t compare)
    : gui_component_t(true), drop_list(gui_scrolled_list_t::listskin, compare)
{
	text_field.set_text(edit_text, 0);
	prev_arrow.init(button_t::arrow_left, nullptr, scr_coord(0, 2));
	next_arrow.init(button_t::arrow_right, nullptr);
	drop_list.set_visible(false);
	text_field.add_listener(this);
	drop_list.add_listener(this);
	open_limit = scr_size(0, 10 * large_font_total_height);
	size_closed = size;
}

bool gui_combobox_t::selected_is_editable() const
{
	const auto *item = drop_list.get_selected_item();
	return item && item->is_editable();
}

void gui_combobox_t::set_selection(int index)
{
	// The typed name belongs to the entry selected so far, so it is stored before the selection
	// moves; the field is reloaded last, from the new entry.
	rename_selected_item();
	if (!drop_list.is_visible() || choice_pending) {
		drop_list.set_selection(index);
	}
	else {
		drop_list.show_selection(index);
	}
	reset_selected_item_name();
}

// Stores the typed text only if it was changed and the item still bears the name that was loaded.
// With "Depot" loaded and "Depot 2" typed, the item becomes "Depot 2"; had it been renamed to
// "Yard" elsewhere meanwhile, the typed text would be ignored.
void gui_combobox_t::rename_selected_item()
{
	auto *item = drop_list.get_selected_item();
	if (item && item->is_valid() && item->is_editable() && item->get_text() &&
	    std::strncmp(item->get_text(), shown_text, 127) == 0 && std::strncmp(edit_text, shown_text, 127) != 0) {
		item->set_text(edit_text);
	}
}

void gui_combobox_t::reset_selected_item_name()
{
	const auto *item = drop_list.get_selected_item();
	if (!item) {
		edit_text[0] = '\0';
		text_field.set_text(edit_text, 0);
	}
	else if (item->is_valid() && item->get_text() && std::strncmp(item->get_text(), shown_text, 127) != 0) {
		tstrncpy(edit_text, item->get_text(), sizeof edit_text);
		text_field.set_text(edit_text, sizeof edit_text);
	}
	tstrncpy(shown_text, edit_text, sizeof shown_text);
}

bool gui_combobox_t::action_triggered(gui_action_creator_t *creator, value_t value)
{
	if (creator == &drop_list) {
		dbg->message("gui_combobox_t::infowin_event()", "scroll selected %i", int(value.i));
		// Set before set_selection, which would otherwise only call show_selection while the list
		// is visible. The listeners wait for notify_pending.
		choice_pending = true;
		set_selection(int(value.i));
	}
	else if (creator == &text_field) {
		rename_selected_item();
	}
	return false;
}

void gui_combobox_t::notify_pending()
{
	if (choice_pending) {
		// The flag falls after the call, so a listener that calls set_selection while the list is
		// still open reaches the list's own set_selection.
		notify_listeners(value_t(sint64(drop_list.get_selection())));
		choice_pending = false;
	}
}

void gui_combobox_t::close_box()
{
	notify_pending();
	drop_list.set_visible(false);
	gui_component_t::set_size(size_closed);
	ready_to_open = true;
}

void gui_combobox_t::step(bool forward)
{
	const int count = drop_list.get_count();
	const int s = drop_list.get_selection();
	int next;
	if (forward) {
		// With five entries, a step forward from 4 goes to 0 if wraps_around is set and stays at 4
		// otherwise. The listeners are told in either case.
		next = s < count - 1 ? s + 1 : wraps_around ? 0 : count - 1;
	}
	else {
		next = s > 0 ? s - 1 : wraps_around ? count - 1 : 0;
	}
	set_selection(next);
	notify_listeners(value_t(sint64(drop_list.get_selection())));
}

void gui_combobox_t::open_box()
{
	ready_to_open = false;
	drop_list.set_visible(true);
	const gui_frame_t *top = win_get_top();
	const scr_coord_val title = gui_theme_t::gui_titlebar_height;
	const scr_coord_val vspace = gui_theme_t::gui_vspace;
	const scr_coord_val client_height = top ? top->get_windowsize().h - title : display_get_height();
	const scr_coord_val y = last_draw_offset.y + pos.y - (top ? win_get_pos(top).y : 0) - title;
	const scr_coord_val above = y - vspace;
	const scr_coord_val below = client_height - text_field.get_size().h - y - vspace;
	const scr_coord_val limit = std::min(open_limit.h - size_closed.h, drop_list.get_max_size().h);
	const scr_coord_val height = std::min(std::max(above, below), limit);
	const scr_size list_size = drop_list.request_size(scr_size(size.w, height));
	// The base method is called because this class's set_size would record the open height in
	// size_closed.
	gui_component_t::set_size(scr_size(size.w, list_size.h + (size_closed.h + vspace) / 2));
	// Upward only if the list does not fit below and there is more room above. With a client
	// height of 400, y = 300, a field of 20 and a vspace of 4, above is 296 and below 76, so a
	// list of 150 opens upward.
	opens_upward = list_size.h > below && above > below;
	// The shift is zero, so the field stays; the call places the list anew by its size and
	// opens_upward, which must be set by now.
	set_pos(pos);
	const int s = drop_list.get_selection();
	const auto *item = drop_list.get_element(s);
	drop_list.show_selection(item && item->is_valid() ? s : 0);
}

void gui_combobox_t::set_pos(scr_coord p)
{
	text_field.set_pos(text_field.get_pos() + (p - pos));
	gui_component_t::set_pos(p);
	const scr_coord_val list_x = p.x + (size.w - drop_list.get_size().w) / 2;
	const scr_coord_val list_y = opens_upward ? p.y - drop_list.get_size().h + gui_theme_t::gui_vspace / 4
	                                          : p.y + text_field.get_size().h;
	drop_list.set_pos(scr_coord(list_x, list_y));
}

void gui_combobox_t::set_size(scr_size new_size)
{
	size_closed = new_size;
	gui_component_t::set_size(new_size);
	drop_list.request_size(scr_size(new_size.w, drop_list.get_size().h));
	text_field.set_size(scr_size(new_size.w - prev_arrow.get_size().w - next_arrow.get_size().w - gui_theme_t::gui_hspace,
	    size_closed.h - gui_theme_t::gui_vspace / 2));
	// Each part is centred on the one before: the first arrow in the box, the field on that arrow,
	// the second arrow on the field. The order must stay.
	prev_arrow.set_pos(scr_coord(0, (new_size.h - gui_theme_t::gui_pos_button_size.h) / 2));
	// The field lies in the parent's coordinates, the arrows in the combo box's.
	const scr_coord_val hspace2 = gui_theme_t::gui_hspace / 2;
	const scr_coord_val arrow_mid = prev_arrow.get_pos().y + prev_arrow.get_size().h / 2;
	text_field.set_pos(scr_coord(pos.x + prev_arrow.get_size().w + hspace2, pos.y + arrow_mid - text_field.get_size().h / 2));
	const scr_coord_val field_mid = text_field.get_pos().y - pos.y + text_field.get_size().h / 2;
	next_arrow.set_pos(scr_coord(text_field.get_pos().x - pos.x + text_field.get_size().w + hspace2,
	    field_mid - next_arrow.get_size().h / 2));
	set_pos(pos);
}

void gui_combobox_t::set_max_size(scr_size max)
{
	open_limit = max;
	drop_list.request_size(scr_size(size.w, max.h - size_closed.h));
	if (drop_list.is_visible()) {
		gui_component_t::set_size(scr_size(drop_list.get_size().w, size_closed.h + drop_list.get_size().h));
	}
}

scr_size gui_combobox_t::get_min_size() const
{
	const scr_size list_min = drop_list.get_min_size();
	const scr_size a = prev_arrow.get_min_size();
	const scr_size b = next_arrow.get_min_size();
	const scr_size t = text_field.get_min_size();
	// The list's own least width is capped by its pane; the closed box must still show its widest entry whole.
	scr_coord_val widest = 0;
	for (int i = 0; i < drop_list.get_count(); i++) {
		widest = std::max(widest, drop_list.get_element(i)->get_min_size().w);
	}
	// An infinite least width of the list gives no usable minimum, so the field's own is taken
	// instead of the widest entry.
	const scr_coord_val w = list_min.w == scr_size::inf.w
	    ? gui_theme_t::gui_hspace + a.w + b.w + t.w
	    : std::max(gui_theme_t::gui_hspace + a.w + b.w + widest, list_min.w);
	return scr_size(w, std::max({t.h, a.h, b.h}));
}

scr_size gui_combobox_t::get_max_size() const
{
	return scr_size(drop_list.get_max_size().w, get_min_size().h);
}

bool gui_combobox_t::infowin_event(const event_t *ev)
{
	const bool left = ev->event_code == BUTTON_LEFT;
	if (ready_to_open) {
		dbg->message("event", "%d,%d", ev->click_x, ev->click_y);
		for (button_t *arrow : {&prev_arrow, &next_arrow}) {
			if (arrow->getroffen(ev->click_x, ev->click_y)) {
				if (arrow == &prev_arrow) {
					dbg->message("event", "HOWDY!");
				}
				arrow->pressed = (ev->buttons & 1) != 0;
				// The step comes on release; until then the arrow only looks pressed.
				if (ev->event_class == EVC_RELEASE && left) {
					arrow->pressed = false;
					step(arrow == &next_arrow);
				}
				return true;
			}
		}
	}
	switch (ev->event_class) {
	case EVC_KEY:
		if (ev->event_code == KEY_UP || ev->event_code == KEY_DOWN) {
			step(ev->event_code == KEY_DOWN);
			return true;
		}
		if (!ready_to_open && (ev->event_code == KEY_ENTER || ev->event_code == KEY_TAB)) {
			close_box();
			// Tab closes the list but is reported as unhandled, so that the caller can still use
			// it.
			return ev->event_code == KEY_ENTER;
		}
		break;
	case EVC_PRESS:
		if (!ready_to_open && (ev->event_code == WHEEL_UP || ev->event_code == WHEEL_DOWN)) {
			drop_list.infowin_event(ev);
			return true;
		}
		[[fallthrough]];
	case EVC_RELEASE:
	case EVC_DRAG:
	case EVC_REPEAT:
		if (!left) {
			break;
		}
		if (ready_to_open) {
			if (!drop_list.is_visible() &&
			    (ev->click_x < 0 || ev->click_x > size.w || ev->click_y < 0 || ev->click_y > size.h)) {
				return false;
			}
			// Opening waits for the release. If the press opened the list, the release of the same
			// click, on the field, would reach the branch that closes it.
			if (ev->event_class == EVC_RELEASE) {
				open_box();
				return true;
			}
			return false;
		}
		if (!drop_list.is_visible()) {
			return true;
		}
		{
			// The list lies in the parent's coordinates like the combo box.
			const scr_coord list_offset = drop_list.get_pos() - pos;
			const scr_rect list_rect(list_offset, drop_list.get_size());
			if (ev->click_x >= list_rect.x && ev->click_x < list_rect.get_right() && ev->click_y >= list_rect.y &&
			    ev->click_y < list_rect.get_bottom()) {
				const int before = drop_list.get_selection();
				const event_t copy = translate_event(*ev, list_offset);
				if (!drop_list.gui_scrolled_list_t::infowin_event(&copy)) {
					return true;
				}
				// While the button is held, each change of selection is reported at once, and the
				// pending flag brings one more report when the release closes the box.
				if (drop_list.get_selection() != before) {
					if (ev->event_class != EVC_RELEASE) {
						notify_listeners(value_t(sint64(drop_list.get_selection())));
					}
					choice_pending = true;
				}
				if (choice_pending && ev->event_class == EVC_RELEASE) {
					close_box();
				}
				return true;
			}
			if (ev->event_class == EVC_RELEASE) {
				close_box();
				return false;
			}
			return true;
		}
	case EVC_WINDOW:
		if (ev->event_code == WIN_CLOSE || ev->event_code == WIN_UNTOP) {
			dbg->message("gui_combobox_t::infowin_event()", "close");
			const event_t copy = translate_event(*ev, text_field.get_pos() - pos);
			text_field.infowin_event(&copy);
			return true;
		}
		break;
	default:
		break;
	}
	// Typing makes sense only without a selection or on an editable entry; otherwise the event
	// counts as unhandled.
	if (!drop_list.get_selected_item() || selected_is_editable()) {
		const event_t copy = translate_event(*ev, text_field.get_pos() - pos);
		return text_field.infowin_event(&copy);
	}
	return false;
}

void gui_combobox_t::draw(scr_coord offset)
{
	// open_box needs this to work out where the box lies on the screen.
	last_draw_offset = offset;
	const auto *item = drop_list.get_selected_item();
	if (item && item->is_valid() && item->is_editable() && item->get_text() &&
	    std::strncmp(item->get_text(), shown_text, 127) != 0) {
		reset_selected_item_name();
	}
	text_field.display_with_focus(offset, win_get_focus() == this && (!item || item->is_editable()));
	if (drop_list.is_visible()) {
		drop_list.draw(offset);
	}
	else {
		prev_arrow.draw(offset + pos);
		next_arrow.draw(offset + pos);
	}
}

void gui_combobox_t::enable()
{
	set_focusable(true);
	prev_arrow.enable();
	next_arrow.enable();
	text_field.set_color(gui_theme_t::gui_color_edit_text);
}

void gui_combobox_t::disable()
{
	set_focusable(false);
	prev_arrow.disable();
	next_arrow.disable();
	text_field.set_color(gui_theme_t::gui_color_edit_text_disabled);
}

void gui_combobox_t::rdwr(loadsave_t *file)
{
	sint32 selection = drop_list.get_selection();
	file->rdwr_long(selection);
	// This runs on saving as well: the index stays the same, but a name typed and not yet stored
	// goes to the item. set_selection itself tells no listeners.
	set_selection(selection);
}
