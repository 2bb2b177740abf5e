// The schedule editor: a private copy of a convoy's schedule, edited by clicks on the map and in the list, and
// sent back to the convoy as one command when the window closes.
#pragma once

#include <memory>

#include "dataobj/schedule.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_combobox.h"
#include "gui/components/gui_image.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_numberinput.h"
#include "gui/components/gui_scrollpane.h"
#include "gui/components/gui_textarea.h"
#include "gui/gui_frame.h"
#include "obj/zeiger.h"
#include "utils/cbuffer_t.h"
#include "velconvoi.h"

class player_t;

/// One stop of the list: its arrow and "n) name (position)". A click reports the entry's number; a right click,
/// or one on the arrow, moves the main view to the stop.
class gui_schedule_entry_t : public gui_aligned_container_t, public gui_action_creator_t {
public:
	gui_schedule_entry_t(player_t *player, schedule_entry_t entry, unsigned int number);
	void set_active(bool yes);
	void update_label();
	void draw(scr_coord offset) override;
	bool infowin_event(const event_t *ev) override;

private:
	player_t *player;
	schedule_entry_t entry;
	unsigned int number;
	bool is_current = false;
	gui_image_t arrow;
	gui_label_buf_t label;
};

/// The list of stops of the working schedule, rebuilt when the schedule changed.
class schedule_gui_stats_t : public gui_aligned_container_t, public action_listener_t, public gui_action_creator_t {
public:
	schedule_gui_stats_t() { set_table_layout(1, 0); }
	~schedule_gui_stats_t() override;
	void init(schedule_t *schedule, player_t *player);
	void update_schedule();
	/// Marks the stops on the map only while env_t::visualize_schedule is set.
	void highlight_schedule(bool marking);
	void draw(scr_coord offset) override;
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;
	/// As wide as the window: stops added after the window was laid out still find the room of its width.
	scr_size get_max_size() const override { return scr_size(scr_size::inf.w, gui_aligned_container_t::get_max_size().h); }

	static inline cbuffer_t buf;

private:
	schedule_t *schedule = nullptr;
	schedule_t *last_schedule = nullptr;
	player_t *player = nullptr;
	vector_tpl<gui_schedule_entry_t *> entries;
	/// Marks the current stop on the map; never owned by a ground's object list.
	std::unique_ptr<zeiger_t> marker;
};

/// An entry of the waiting-time list: "off" or the fraction of a month.
class gui_waiting_time_item_t : public gui_scrolled_list_t::const_text_scrollitem_t {
public:
	explicit gui_waiting_time_item_t(sint8 shift);
	const char *get_text() const override { return text; }
	sint8 get_shift() const { return shift; }

private:
	sint8 shift;
	char text[32];
};

class schedule_gui_t : public gui_frame_t, public action_listener_t {
public:
	enum mode_t { adding, inserting, removing };

	/// A null schedule builds an empty window for rdwr().
	schedule_gui_t(schedule_t *schedule = nullptr, player_t *player = nullptr, convoihandle_t cnv = convoihandle_t());
	~schedule_gui_t() override;

	void init(schedule_t *schedule, player_t *player, convoihandle_t cnv);
	/// "<no line>" while no line is chosen, then the player's lines of the schedule's type; a matching line is
	/// chosen when none is. The line command calls it after promoting this schedule to a line.
	void init_line_selector();
	/// Selects the add or insert map tool for the working schedule, or hands the player back the query tool.
	void update_tool(bool set);
	void extract_advanced_settings(bool show);
	void update_selection();

	schedule_t *get_schedule() const { return schedule; }
	mode_t get_mode() const { return mode; }
	/// The line the convoy joins when the window closes; unbound for none.
	linehandle_t get_new_line() const { return new_line; }

	uint32 get_rdwr_id() override { return 206; }
	void rdwr(loadsave_t *file) override;
	const char *get_help_filename() const override { return "schedule.txt"; }
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord pos, scr_size size) override;
	void map_rotate90(sint16 y_size) override;
	void set_windowsize(scr_size size) override;
	bool action_triggered(gui_action_creator_t *comp, value_t value) override;

	// The controls, for the window tests.
	button_t bt_add, bt_insert, bt_remove, bt_return, bt_extend, bt_promote;
	button_t bt_temporary, bt_full_acceleration, bt_no_load, bt_no_unload, bt_wait_coupling, bt_try_coupling;
	button_t bt_wait_for_time, bt_same_spacing;
	gui_numberinput_t numimp_load, numimp_spacing, numimp_spacing_shift, numimp_delay_tolerance;
	const char *get_spacing_info() const { return spacing_info; }
	gui_scrollpane_t &get_scroll() { return scroll; }
	gui_combobox_t wait_load, line_selector;
	schedule_gui_stats_t stats;

private:
	void set_mode(mode_t new_mode);
	void toggle_entry_flag(uint8 flag);
	/// Drops a chosen line the schedule no longer matches, and takes back the convoy's own line when it matches.
	void check_line();
	void promote_to_line();
	void commit();

	schedule_t *old_schedule = nullptr;
	schedule_t *schedule = nullptr;
	player_t *player = nullptr;
	convoihandle_t cnv;
	linehandle_t new_line, line_at_opening;
	mode_t mode = adding;
	gui_label_t lb_load, lb_wait, lb_serves, lb_extend, lb_spacing_info, lb_spacing, lb_delay;
	char spacing_info[16] = "off";
	gui_scrollpane_t scroll;
	uint32 last_schedule_count = 0;
	uint32 old_line_count = 0;
	/// What showing the advanced settings added to the window's height, taken away when they are hidden.
	scr_coord_val settings_growth = 0;
};
