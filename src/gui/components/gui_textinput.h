// Single-line text fields.
#pragma once

#include <cstddef>

#include "display/velcolor.h"
#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_component.h"
#include "utils/cbuffer_t.h"
#include "velsys.h"

/// Edits a caller-owned UTF-8 buffer of fixed capacity in place. Reports 1 on Enter after a change and 0 when it
/// loses the focus after a change. The window manager hands the input method's composition to the focused field.
class gui_textinput_t : public gui_action_creator_t, public gui_component_t, public composition_handler_t {
public:
	gui_textinput_t();
	~gui_textinput_t() override;

	/// `max` counts the terminator. Selects the whole text.
	void set_text(char *text, size_t max);
	char *get_text() const { return text; }
	/// True when there was a selection to remove.
	bool remove_selection();
	/// The character boundary nearest to pixel x of the field.
	size_t calc_cursor_pos(int x) const;

	void set_composition_status(const char *text, int start, int length) override;
	bool has_composition() const override { return composition.len() > 0; }

	void set_align(uint8 a) { align = a; }
	void set_color(PIXVAL c) { text_color = c; }
	PIXVAL get_color() const { return text_color; }
	size_t get_head() const { return head; }
	size_t get_tail() const { return tail; }
	void set_selection(size_t new_head, size_t new_tail)
	{
		head = new_head;
		tail = new_tail;
	}
	sint32 get_scroll_offset() const { return scroll_offset; }
	bool is_text_changed() const { return text_changed; }

	scr_size get_min_size() const override;
	scr_size get_max_size() const override;
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord offset) override;
	/// Starts and stops the platform's text input when the focus changes, and blinks the cursor.
	void display_with_focus(scr_coord offset, bool has_focus);
	virtual void display_with_cursor(scr_coord offset, bool has_focus, bool show_cursor);

protected:
	/// Inserts at the cursor, unless the text would not fit.
	bool insert_at_cursor(const char *bytes, size_t length);
	void notify_input_pos(scr_coord_val extra_x) const;
	size_t text_length() const;
	/// The owner may have shortened the text behind the field's back.
	void clamp_cursor();

	char *text = nullptr;
	size_t max = 0;
	size_t head = 0;
	size_t tail = 0;
	sint32 scroll_offset = 0;
	uint8 align = 4;
	PIXVAL text_color;
	bool text_changed = false;
	uint32 cursor_reference_time = 0;
	bool had_focus = false;
	cbuffer_t composition;
	size_t composition_target_start = 0;
	size_t composition_target_length = 0;
};

/// Shows one "*" per character.
class gui_hidden_textinput_t : public gui_textinput_t {
public:
	bool infowin_event(const event_t *ev) override;
	void display_with_cursor(scr_coord offset, bool has_focus, bool show_cursor) override;
};
