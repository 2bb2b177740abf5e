/*
 * Passes events and draw calls on to a list of children and keeps track of which one has the
 * focus. An event goes to the focused child first and then, if still unused, to the others; the
 * new focus is worked out along the way and stored only at the end. Handlers may add or remove
 * children meanwhile, which list_changed reports to the running loops.
 */
#include "gui/components/gui_container.h"

#include <cassert>

#include "display/velgraph16.h"
#include "velevent.h"

namespace {

// Such events concern the window as a whole, so they reach children without a hit test and with
// untranslated positions.
bool is_window_level(event_class_t c)
{
	return c == EVC_WINDOW || c == EVC_WINDOW_RESIZE || c == EVC_WINDOW_MIN_SIZE;
}

} // namespace

void gui_container_t::add_component(gui_component_t *component)
{
	components.append(component);
	list_changed = true;
}

void gui_container_t::remove_component(gui_component_t *component)
{
	// The second comparison catches a focus that lies inside the removed component. A null from
	// get_focus() cannot match, because focused_component is checked first.
	if (focused_component && (focused_component == component || focused_component == component->get_focus())) {
		focused_component = nullptr;
	}
	components.remove(component);
	list_changed = true;
}

void gui_container_t::remove_all()
{
	while (!components.empty()) {
		gui_component_t *last = components[components.get_count() - 1];
		// Taking the entry out here makes the list shrink even if remove_component() no longer
		// finds it; that call still clears the focus.
		components.remove_at(components.get_count() - 1);
		remove_component(last);
	}
}

void gui_container_t::set_focus(gui_component_t *component)
{
	// infowin_event() stores its own choice of focus at the end and would overwrite one set during
	// delivery.
	assert(!delivering && "set_focus");
	if (!component) {
		focused_component = nullptr;
	}
	else if (components.is_contained(component)) {
		focused_component = component;
	}
}

gui_component_t *gui_container_t::get_focus()
{
	return focused_component ? focused_component->get_focus() : nullptr;
}

scr_coord gui_container_t::get_focus_pos()
{
	// Each level adds its own position, so the result is relative to this container's parent.
	return focused_component ? get_pos() + focused_component->get_focus_pos() : scr_coord::invalid;
}

bool gui_container_t::is_focusable()
{
	for (gui_component_t *c : components) {
		if (c->is_focusable()) {
			return true;
		}
	}
	return false;
}

void gui_container_t::draw(scr_coord offset)
{
	const scr_coord origin = offset + get_pos();
	const clip_dimension clip = display_get_clip_wh();
	gui_component_t *focus_last = nullptr;
	// Drawn from last to first, so earlier children cover later ones, in line with
	// infowin_event(), which offers them a click first. The focused child comes last and lies on
	// top.
	for (uint32 i = components.get_count(); i-- > 0;) {
		gui_component_t *c = components[i];
		if (!c->is_visible()) {
			continue;
		}
		const scr_coord p = origin + c->get_pos();
		const scr_size s = c->get_size();
		if (p.x > clip.xx || p.y > clip.yy || p.x + s.w < clip.x || p.y + s.h < clip.y) {
			continue;
		}
		if (c == focused_component) {
			focus_last = c;
		}
		else {
			c->draw(origin);
		}
	}
	if (focus_last) {
		focus_last->draw(origin);
	}
}

bool gui_container_t::infowin_event(const event_t *ev)
{
	delivering = true;
	// A change of the list before this event stops nothing: only one made while the event is delivered does.
	list_changed = false;
	gui_component_t *new_focus = focused_component;
	bool swallowed = false;

	if (ev->event_class == EVC_KEY) {
		if (focused_component) {
			const event_t copy = translate_event(*ev, focused_component->get_pos());
			if (focused_component->infowin_event(&copy)) {
				if (ev->event_code != KEY_TAB || focused_component->get_focus()) {
					delivering = false;
					list_changed = false;
					return true;
				}
				// A Tab used without an inner focus moves the focus on as if it had not been used.
			}
		}
		const uint32 count = components.get_count();
		if (ev->event_code == KEY_TAB) {
			// -1 stands for no focus: Tab then starts at index 0 and Shift+Tab at the last child.
			// With index 1 of three focused, they try 2 and 0.
			sint64 start = -1;
			if (focused_component) {
				for (uint32 i = 0; i < count; i++) {
					if (components[i] == focused_component) {
						start = i;
						break;
					}
				}
			}
			new_focus = nullptr;
			if (!(ev->modifiers & MODIFIER_SHIFT)) {
				for (sint64 i = start + 1; i < sint64(count); i++) {
					if (components[uint32(i)]->is_focusable()) {
						new_focus = components[uint32(i)];
						break;
					}
				}
			}
			else {
				for (sint64 i = (start < 0 ? sint64(count) : start) - 1; i >= 0; i--) {
					if (components[uint32(i)]->is_focusable()) {
						new_focus = components[uint32(i)];
						break;
					}
				}
			}
			// A nested container without an inner focus gets the Tab too, so that it can pick a
			// child of its own.
			if (new_focus && !new_focus->get_focus()) {
				const event_t copy = translate_event(*ev, new_focus->get_pos());
				new_focus->infowin_event(&copy);
			}
			// Running off the end clears the focus and still counts as used. An outer container
			// then finds no inner focus here and moves on to its next child.
			swallowed = new_focus != focused_component;
		}
		else if (ev->event_code == KEY_ESCAPE) {
			// Cleared directly, so the comparison at the end sees no change and the child gets no
			// WIN_UNTOP; with Enter it does.
			focused_component = nullptr;
			new_focus = nullptr;
			swallowed = false;
		}
		else if (ev->event_code == KEY_ENTER) {
			new_focus = nullptr;
			swallowed = focused_component != nullptr;
		}
	}
	else {
		const bool is_move = ev->event_class == EVC_MOVE;
		const scr_coord_val rx = is_move ? ev->mouse_x : ev->click_x;
		const scr_coord_val ry = is_move ? ev->mouse_y : ev->click_y;

		if (focused_component) {
			const event_t copy = translate_event(*ev, focused_component->get_pos());
			if (focused_component->infowin_event(&copy)) {
				swallowed = true;
			}
		}
		if (!swallowed) {
			// Hits are collected before any is delivered, so handlers do not disturb the walk over
			// components.
			vector_tpl<gui_component_t *> hit;
			for (uint32 i = 0; i < components.get_count() && !list_changed; i++) {
				gui_component_t *c = components[i];
				if (c == focused_component) {
					continue;
				}
				if (is_window_level(ev->event_class)) {
					c->infowin_event(ev);
				}
				else if (c->is_visible() && c->getroffen(rx, ry)) {
					hit.append(c);
				}
			}
			for (gui_component_t *c : hit) {
				// A handler may have removed a child that is still waiting in hit, so its pointer
				// must not be used any more.
				if (list_changed) {
					break;
				}
				const event_t copy = translate_event(*ev, c->get_pos());
				swallowed = c->infowin_event(&copy);
				// Only a left release inside a child that can name a focus moves the focus there.
				if (c->get_focus() && ev->event_class == EVC_RELEASE && ev->event_code == BUTTON_LEFT &&
				    c->getroffen(ev->click_x, ev->click_y)) {
					new_focus = c;
					break;
				}
				if (swallowed) {
					break;
				}
			}
		}
	}

	list_changed = false;
	if (new_focus && !components.is_contained(new_focus)) {
		new_focus = nullptr; // it removed itself while handling the event
	}
	if (new_focus != focused_component && !(ev->event_class == EVC_WINDOW && ev->event_code == WIN_UNTOP)) {
		gui_component_t *old_focus = focused_component;
		// Stored before the old child is told, so a get_focus() call from its handler already
		// gives the new state.
		focused_component = new_focus;
		if (old_focus) {
			event_t lost = translate_event(*ev, old_focus->get_pos());
			lost.event_class = EVC_WINDOW;
			lost.event_code = WIN_UNTOP;
			old_focus->infowin_event(&lost);
		}
	}
	delivering = false;
	return swallowed;
}
