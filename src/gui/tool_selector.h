// The window of a toolbar: a grid of tool icons under a title bar, paged by the previous and next gadgets.
#pragma once

#include "gui/gui_frame.h"
#include "tpl/vector_tpl.h"

class player_t;
class tool_t;

/// The tools are not owned. A click on an icon makes its tool the world's active tool.
class tool_selector_t : public gui_frame_t {
public:
	tool_selector_t(const char *title, const char *help_file, uint32 toolbar_number, bool allow_break = true);

	/// Skips a tool without an icon for the active player, unless it is the placeholder.
	void add_tool_selector(tool_t *tool);
	void reset_tools();
	/// No tool has an icon for the player.
	bool empty(const player_t *player) const;

	uint16 get_icon_columns() const { return icon_columns; }
	uint16 get_icon_rows() const { return icon_rows; }
	uint16 get_first_shown() const { return first_shown; }
	uint16 get_end_shown() const { return end_shown; }
	uint32 get_tool_count() const { return tools.get_count(); }
	/// Null beyond the last tool.
	tool_t *get_tool(uint32 index) const { return index < tools.get_count() ? tools[index].tool : nullptr; }

	uint32 get_rdwr_id() override { return 262355 + toolbar_number; }
	FLAGGED_PIXVAL get_titlecolor() const override;
	const char *get_help_filename() const override { return help_file_name; }
	bool has_next() const override { return paged; }
	bool is_hit(int x, int y) override;
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord pos, scr_size size) override;
	using gui_frame_t::draw;

private:
	struct tool_data_t {
		tool_t *tool;
		bool was_selected;
	};

	void update_window_size();
	/// The tool's index at a point relative to the window, or -1.
	int tool_index_at(scr_coord_val x, scr_coord_val y) const;

	vector_tpl<tool_data_t> tools;
	uint32 toolbar_number;
	uint16 icon_columns = 0;
	uint16 icon_rows = 0;
	uint16 first_shown = 0;
	uint16 end_shown = 0;
	bool paged = false;
	const char *title_key;
	const char *help_file_name;
	bool redraw_all = true;
	bool may_wrap;
};
