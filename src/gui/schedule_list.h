// The line management: a player's lines by transport type, and the selected line's convoys, stops, profit,
// load and monthly chart. Every change to a line goes out as a tool command.
#pragma once

#include "gui/components/gui_button.h"
#include "gui/components/gui_chart.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_scrolled_list.h"
#include "gui/components/gui_speedbar.h"
#include "gui/components/gui_tab_panel.h"
#include "gui/components/gui_textinput.h"
#include "gui/gui_frame.h"
#include "velline.h"

class player_t;
class schedule_t;

class schedule_list_gui_t : public gui_frame_t, public action_listener_t {
public:
	static constexpr int MAX_PLAYER = 16;
	static constexpr int CHART_BUTTONS = 9;

	explicit schedule_list_gui_t(player_t *player);
	~schedule_list_gui_t() override;

	/// Selects a line from outside: its details, and its type's tab unless "All" is shown.
	void show_lineinfo(linehandle_t line);
	/// A line changed: the list is rebuilt when it shows that line's type; the current line's name is taken anew.
	void update_data(linehandle_t line);
	/// update_data on the player's line list when it is open.
	static void update_open(const player_t *player, linehandle_t line);
	void update_lineinfo(linehandle_t line);
	void build_line_list(int tab);
	/// Sends the edited name unless it is empty, unchanged, or the line was renamed meanwhile.
	void rename_line();
	void display(scr_coord pos);

	uint32 get_rdwr_id() override;
	void rdwr(loadsave_t *file) override;
	void set_windowsize(scr_size size) override;
	const char *get_help_filename() const override { return "linemanagement.txt"; }
	bool has_min_sizer() const override { return true; }
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord pos, scr_size size) override;
	bool action_triggered(gui_action_creator_t *comp, value_t value) override;

	linehandle_t get_line() const { return line; }
	/// The line type that each tab shows, 0 for "All".
	static inline uint8 tabs_to_lineindex[9] = {};
	static inline uint8 max_idx = 0;
	static inline uint8 selected_tab[MAX_PLAYER] = {};
	static inline linehandle_t selected_line[MAX_PLAYER][velline_t::MAX_LINE_TYPE];
	static const char *const cost_type[CHART_BUTTONS];
	static const uint8 cost_type_color[CHART_BUTTONS];

	// The controls, for the window tests.
	gui_tab_panel_t tabs;
	gui_scrolled_list_t scl, scrolly_convois, scrolly_haltestellen;
	gui_label_t lbl_filter;
	gui_textinput_t inp_filter, inp_name;
	button_t bt_new_line, bt_edit_line, bt_delete_line, bt_withdraw_line;
	button_t filter_buttons[CHART_BUTTONS];
	gui_chart_t chart;
	gui_speedbar_t filled_bar;
	sint32 get_capacity() const { return capacity; }
	sint32 get_load() const { return load; }
	sint32 get_loadfactor() const { return loadfactor; }

private:
	player_t *player;
	linehandle_t line;
	char schedule_filter[512] = {};
	char old_schedule_filter[512] = {};
	char line_name[512] = {};
	char old_line_name[512] = {};
	schedule_t *last_schedule = nullptr;
	uint32 last_vehicle_count = 0;
	uint32 old_line_count = 0;
	sint32 capacity = 0, load = 0, loadfactor = 0;
	/// The line's statistics as the chart shows them, taken anew at every drawing.
	sint64 stats[velline_t::MAX_MONTHS][MAX_LINE_COST] = {};
	void copy_stats();
	/// The minimap draws the schedule of the line's first convoy alone, or none without convoys.
	static void show_on_minimap(linehandle_t l);
	/// Where the texts of display() start below the button row.
	scr_coord_val texts_top() const;
};
