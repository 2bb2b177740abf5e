// A single-line choice: a text field between two arrows, with a list that drops down on a click.
#pragma once

#include <utility>

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_component.h"
#include "gui/components/gui_scrolled_list.h"
#include "gui/components/gui_textinput.h"

// Joins a text field, two arrow buttons and a scrolled list into one choice widget. The entries
// and the selection live in the list alone, and the inline element calls go straight to it, so
// there is no second count to keep in step. The widget listens to actions as well as reporting
// them.
class loadsave_t;

/// Reports the index of the chosen entry (-1 for none).
class gui_combobox_t : public gui_action_creator_t, public gui_component_t, public action_listener_t {
public:
	explicit gui_combobox_t(gui_scrolled_list_t::compare_function_t compare = nullptr);

	template <class T, class... Args>
	T *new_component(Args &&...args)
	{
		// Forwarding keeps temporaries movable, so an entry's constructor receives the arguments
		// just as the caller passed them.
		return drop_list.new_component<T>(std::forward<Args>(args)...);
	}
	void clear_elements() { drop_list.clear_elements(); }
	int count_elements() const { return drop_list.get_count(); }
	gui_scrolled_list_t::scrollitem_t *get_element(int i) const { return drop_list.get_element(i); }
	sint32 get_selection() const { return drop_list.get_selection(); }
	gui_scrolled_list_t &get_list() { return drop_list; }
	const char *get_edit_text() const { return edit_text; }
	// Derived from the inverse flag: a new box has ready_to_open set and so counts as closed.
	bool is_open() const { return !ready_to_open; }

	void set_selection(int index);
	void close_box();
	/// Gives an editable entry the text the user typed.
	void rename_selected_item();
	/// Shows the entry's text in the field.
	void reset_selected_item_name();
	void set_wrapping(bool yes) { wraps_around = yes; }
	void enable();
	void disable();
	void set_max_size(scr_size size);

	void set_pos(scr_coord p) override;
	using gui_component_t::set_pos;
	void set_size(scr_size size) override;
	using gui_component_t::set_size;
	scr_size get_min_size() const override;
	scr_size get_max_size() const override;
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord offset) override;
	// Names the box itself as the innermost focus, so a surrounding container never sees the text
	// field as focused.
	gui_component_t *get_focus() override { return is_focusable() ? this : nullptr; }
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;

	void rdwr(loadsave_t *file);

private:
	void open_box();
	void step(bool forward);
	void notify_pending();
	bool selected_is_editable() const;

	// Room for 127 bytes and the terminating zero. get_edit_text() hands out this very buffer, so
	// its pointer must not outlive the box.
	char edit_text[128] = "";
	char shown_text[128] = "";
	gui_textinput_t text_field;
	button_t prev_arrow;
	button_t next_arrow;
	scr_size size_closed;
	gui_scrolled_list_t drop_list;
	bool opens_upward = false;
	bool ready_to_open = true;
	bool choice_pending = false;
	bool wraps_around = true;
	scr_coord last_draw_offset;
	scr_size open_limit;
};
