// One line of text that the user does not edit.
#pragma once

#include "display/velcolor.h"
#include "gui/components/gui_component.h"
#include "utils/cbuffer_t.h"

class gui_label_t : virtual public gui_component_t {
public:
	enum align_t { left, centered, right, money_right };

	/// The text is translated and not copied; a non-empty one sets the width.
	explicit gui_label_t(const char *text = nullptr, PIXVAL color = 0, align_t align = left);
	~gui_label_t() override = default;

	void draw(scr_coord offset) override;
	virtual PIXVAL get_color() const { return color; }
	scr_size get_min_size() const override;
	scr_size get_max_size() const override;

	/// Translated; null stays null. With autosize, a non-empty text sets the width.
	void set_text(const char *text, bool autosize = true);
	/// The same without translation: the caller's text is shown as it changes.
	void set_text_pointer(const char *text, bool autosize = true);
	const char *get_text_pointer() const { return text; }
	/// Not translated.
	void set_tooltip(const char *t) { tooltip = t; }
	void set_color(PIXVAL c) { color = c; }
	void set_align(align_t a) { align = a; }
	align_t get_align() const { return align; }
	void set_shadow(PIXVAL c, bool yes)
	{
		shadow_color = c;
		shadowed = yes;
	}

	/// The room right of the decimal separator that money_right keeps: the width of ",00$".
	static inline scr_coord_val separator_width = 0;

protected:
	void init_label(const char *text, PIXVAL color, align_t align);

	align_t align = left;
	PIXVAL color = 0;
	bool shadowed = false;
	PIXVAL shadow_color = 0;
	const char *text = nullptr;
	const char *tooltip = nullptr;
};

/// A label that owns its text: callers print into buf() and the label shows it from its next drawing or update().
class gui_label_buf_t : public gui_label_t {
public:
	explicit gui_label_buf_t(PIXVAL color = 0, align_t align = left);

	void init(PIXVAL color, align_t align);
	/// The buffer to print into; empty on the first call after the last update.
	cbuffer_t &buf();
	/// Shows what was printed.
	void update();
	/// Appends an amount in hundredths' units as money and colours the label by its sign.
	void append_money(double amount);
	void draw(scr_coord offset) override;

private:
	cbuffer_t write_buffer;
	cbuffer_t shown_buffer;
	bool buffer_changed = false;
};
