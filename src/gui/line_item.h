// A line as an entry of lists and choosers: its name in its state's colour; editing the entry renames it.
#pragma once

#include "gui/components/gui_scrolled_list.h"
#include "velline.h"

class line_scrollitem_t : public gui_scrolled_list_t::const_text_scrollitem_t {
public:
	explicit line_scrollitem_t(linehandle_t line) : const_text_scrollitem_t(nullptr, 0), line(line) {}

	PIXVAL get_color() const override;
	const char *get_text() const override { return line.is_bound() ? line->get_name() : ""; }
	/// Sends the rename for the line's owner; an empty or unchanged text sends nothing.
	void set_text(const char *text) override;
	bool is_editable() const override { return true; }
	bool is_valid() const override { return line.is_bound(); }
	void draw(scr_coord offset) override;

	linehandle_t get_line() const { return line; }

	/// By the leading number of the names ("12 x" and "(12) x" alike), then byte-wise; both must be line entries.
	static bool compare(const gui_scrolled_list_t::scrollitem_t *a, const gui_scrolled_list_t::scrollitem_t *b);
	/// Only the order by name exists.
	static inline int sort_mode = 0;

private:
	linehandle_t line;
};
