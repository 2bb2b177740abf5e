// The lines of the message window: the world's news, newest first, perhaps only some kinds of them.
#pragma once

#include <string>
#include <vector>

#include "gui/components/gui_world_view.h"
#include "tpl/slist_tpl.h"
#include "velmesg.h"

/// Reads the world's message store while drawing, so that new messages appear without being told. A click on a
/// message's position button (or a right click on its line) moves the main view there; a click elsewhere on a line
/// opens the message again as a news window.
class message_stats_t : public gui_world_component_t {
public:
	/// The position button's column, and the part of it that takes clicks.
	static constexpr scr_coord_val BUTTON_WIDTH = 14, HIT_LEFT = 2, HIT_RIGHT = 12;

	message_stats_t();

	/// A bit mask of message kinds, -1 for all; false when nothing changed.
	bool filter_messages(int type_mask);
	/// The width that messages are broken to at their blanks, so that no line needs scrolling sideways; 0 breaks
	/// none. A word wider than that stays whole. False when it was set already.
	bool set_wrap_width(scr_coord_val width);
	void recalc_size();
	/// Catches up with the store: new messages, or a store that was emptied since. True when the list changed.
	bool update_from_store();
	scr_size get_min_size() const override { return computed_size; }
	scr_size get_max_size() const override { return computed_size; }
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord offset) override;

	/// The lines as they are shown now.
	const slist_tpl<message_t::node *> &get_shown() const { return *shown_list; }
	sint32 get_filter() const { return type_filter; }
	/// The lines drawn, a message's continued lines after its first.
	uint32 get_line_count() const { return uint32(lines.size()); }
	/// The text of a line, and where it starts.
	std::string get_line_text(uint32 line) const;
	scr_coord_val get_line_x(uint32 line) const { return lines[line].x; }
	static scr_coord_val line_height();
	/// The date text of a month count by the user's date setting; empty when no date is shown.
	static void date_text(char (&buf)[32], sint32 month_count);

private:
	/// A message's part on one line: bytes of its text with line breaks as blanks.
	struct line_t {
		const message_t::node *node;
		uint16 start, length;
		/// Where the text starts: after the date on the first line, and under it on the lines that continue it.
		scr_coord_val x;
		bool first;
	};

	void refill();
	bool on_map(koord pos) const;

	message_t *store;
	sint32 type_filter = -1;
	uint32 known_count = 0;
	sint32 pressed_line = -1;
	const slist_tpl<message_t::node *> *shown_list;
	slist_tpl<message_t::node *> filtered;
	scr_size computed_size;
	uint32 known_generation = 0;
	scr_coord_val wrap_width = 0;
	std::vector<line_t> lines;
};
