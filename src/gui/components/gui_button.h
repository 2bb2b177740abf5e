// The push button in all its kinds: check box, box, rounded box, arrows and the position button.
#pragma once

#include "dataobj/koord.h"
#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_component.h"
#include "display/velcolor.h"

/// Reports 0 on a click or the space key, 1 on each repeat of a held repeating arrow, and a pointer to its koord for a
/// position button.
class button_t : public gui_action_creator_t, public gui_component_t {
public:
	enum type {
		checkbox = 1,
		box,
		round_box,
		arrow_left,
		arrow_right,
		arrow_up,
		arrow_down,
		repeat_arrow_left,
		repeat_arrow_right,
		pos_button,

		/// The pressed state changes only by the owner or by `automatic`.
		keeps_state = 0x80,
		/// A click toggles the pressed state before the listeners hear of it; pos_button moves the main view.
		automatic = 0x100,
		/// Check boxes and boxes may be stretched horizontally.
		flexible = 0x200,

		square_state = checkbox | keeps_state | automatic,
		box_state = box | keeps_state,
		box_state_automatic = box | keeps_state | automatic,
		roundbox_state = round_box | keeps_state,
		posbutton_automatic = pos_button | automatic,
		type_mask = 0x7F
	};

	button_t();

	/// The text is not copied. A size of (-1, -1) keeps the default size of the kind.
	void init(int type, const char *text, scr_coord pos = scr_coord(0, 0), scr_size size = scr_size::invalid);
	void set_typ(int type);
	int get_type() const { return type_flags; }
	void update_focusability() { focusable = is_plain_button(); }

	void set_text(const char *text);
	/// Shown as it is given, in every language: a name rather than a key.
	void set_own_text(const char *text);
	const char *get_text() const { return no_translate ? nullptr : text; }
	/// The text as the button draws it.
	const char *get_shown_text() const { return translated_text; }
	/// Null clears it.
	void set_tooltip(const char *text);
	const char *get_tooltip() const { return tooltip; }

	void set_targetpos(koord k) { target = k; }
	koord get_targetpos() const { return target; }

	void enable(bool yes = true) { enabled = yes; }
	void disable() { enabled = false; }
	bool is_enabled() const { return enabled; }

	bool pressed = false;
	PIXVAL background_color;

	scr_size get_min_size() const override;
	scr_size get_max_size() const override;
	/// Also pops up a button that is pressed without keeping its state when the point lies outside.
	bool getroffen(scr_coord_val x, scr_coord_val y) override;
	bool is_focusable() override { return enabled && visible && focusable; }
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord offset) override;

	/// A frame of 1-pixel lines around `r`, d pixels outside, with free corners.
	static void draw_focus_rect(scr_rect r, scr_coord_val d = 1);

private:
	int kind() const { return type_flags & type_mask; }
	bool is_plain_button() const { return kind() >= checkbox && kind() <= round_box; }
	void translate_texts();
	void size_checkbox_from_text();
	/// Whether the main view shows the target, and moving it there.
	bool shows_target() const;
	void jump_to_target();

	int type_flags = box;
	bool enabled = true;
	bool no_translate = false;
	bool own_text = false;
	const char *text = "";
	const char *translated_text = "";
	const char *tooltip = nullptr;
	const char *translated_tooltip = nullptr;
	koord target;
	PIXVAL text_color = 0;
};
