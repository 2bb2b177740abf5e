// The depot window: the convoys waiting in one depot, the vehicles of the convoy being assembled and the lists
// of the vehicle kinds that the depot can buy. Every change goes out as a depot or convoy command.
#pragma once

#include "gui/components/gui_button.h"
#include "gui/components/gui_combobox.h"
#include "gui/components/gui_image.h"
#include "gui/components/gui_image_list.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_scrollpane.h"
#include "gui/components/gui_speedbar.h"
#include "gui/components/gui_tab_panel.h"
#include "gui/components/gui_textarea.h"
#include "gui/components/gui_textinput.h"
#include "gui/gui_frame.h"

#include "tpl/ptrhashtable_tpl.h"
#include "utils/cbuffer_t.h"
#include "velconvoi.h"
#include <algorithm>

class depot_t;

/// A monthly amount of the reference month of 2^18 ticks, for the world's month length.
sint64 scaled_to_month(sint64 amount);
class vehicle_desc_t;

/// One line "Capacity: n (passengers) n (mail) n (goods)" with the symbols of the three classes.
class depot_convoi_capacity_t : public gui_component_t {
public:
	void set_totals(uint32 pax, uint32 mail, uint32 goods);
	scr_size get_min_size() const override;
	scr_size get_max_size() const override { return scr_size(scr_size::inf.w, get_min_size().h); }
	void draw(scr_coord offset) override;

private:
	uint32 total_pax = 0, total_mail = 0, total_goods = 0;
};

/// A scroll pane that asks for at least a given height, so that whole rows of pictures show.
class depot_pane_t : public gui_scrollpane_t {
public:
	using gui_scrollpane_t::gui_scrollpane_t;
	void set_min_height(scr_coord_val h) { min_height = h; }
	scr_size get_min_size() const override
	{
		const scr_size base = gui_scrollpane_t::get_min_size();
		return scr_size(base.w, std::max(base.h, min_height));
	}

private:
	scr_coord_val min_height = 0;
};

/// The data of the hovered vehicle, with room for its seven lines whether or not a vehicle is hovered.
class depot_info_text_t : public gui_textarea_t {
public:
	using gui_textarea_t::gui_textarea_t;
	scr_size get_min_size() const override;
	scr_size get_max_size() const override { return get_min_size(); }
};

class depot_frame_t : public gui_frame_t, public action_listener_t {
public:
	/// What a click on a picture of the purchase lists does.
	enum click_action_t : uint8 { va_append, va_insert, va_sell, va_set_offset, va_cancel_offset };

	/// With a null depot the window waits for rdwr() to bind it.
	explicit depot_frame_t(depot_t *depot = nullptr);
	~depot_frame_t() override;

	void init(depot_t *depot);
	/// Everything that depends on the selected convoy, the click action and the filters; keeps the purchase lists.
	void update_data();
	void build_vehicle_lists();
	/// Selects the convoy (none when it is not in the depot) and rebuilds the lists.
	void activate_convoi(convoihandle_t cnv);
	/// Sends the chosen line, or an emptied schedule without one, to the selected convoy.
	void apply_line();
	/// Ctrl with a chosen line opens the line's schedule editor instead of the convoy's.
	void open_schedule_editor();
	/// Sends the removal of the clicked vehicle's unit, or of everything from it on for a double click.
	void image_from_convoi_list(unsigned nr, bool to_end);
	void update_tabs();
	/// Applies the goods filter; a kind that passes gets its entry in the right list.
	void add_to_vehicle_list(const vehicle_desc_t *desc);
	void image_from_storage_list(gui_image_list_t::image_data_t *entry);
	/// Whether the depot stores a vehicle of the kind.
	bool is_in_vehicle_list(const vehicle_desc_t *desc) const;
	/// The summed sale value of the stored vehicles of the kind.
	sint64 calc_restwert(const vehicle_desc_t *desc) const;

	depot_t *get_depot() const { return depot; }
	/// Null when the index is outside the depot's list.
	convoihandle_t get_convoy() const;
	sint32 get_selected_index() const { return icnv; }
	/// The line that counts the convoys in the depot or names the selected one.
	const gui_label_buf_t &get_convoy_count_label() const { return lb_convoi_count; }
	uint8 get_click_action() const { return veh_action; }
	linehandle_t get_selected_line() const { return selected_line; }
	void set_selected_line(linehandle_t line) { selected_line = line; }

	uint32 get_rdwr_id() override { return 262613; }
	void rdwr(loadsave_t *file) override;
	void set_windowsize(scr_size size) override;
	const char *get_help_filename() const override { return "depot.txt"; }
	bool has_min_sizer() const override { return true; }
	bool has_next() const override { return true; }
	koord3d get_weltpos(bool) override;
	bool is_weltpos() override;
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord pos, scr_size size) override;
	bool action_triggered(gui_action_creator_t *comp, value_t value) override;

	static inline bool show_all = true;
	static inline bool show_retired_vehicles = false;
	static inline char name_filter_value[64] = "";

	/// Which list a kind lands in.
	enum list_t : uint8 { pas_list, electrics_list, loks_list, waggons_list, list_count };
	const vector_tpl<gui_image_list_t::image_data_t *> &get_list(list_t which) const { return vec[which]; }
	const vector_tpl<gui_image_list_t::image_data_t *> &get_convoi_pics() const { return convoi_pics; }
	const char *get_info_text() const { return info_left.get_str(); }
	const gui_tab_panel_t &get_tabs() const { return tabs; }

	// The controls, for the window tests.
	button_t bt_start, bt_schedule, bt_copy, bt_sell, bt_seed, bt_action, bt_show_all, bt_obsolete, line_button;
	gui_combobox_t convoy_selector, line_selector, goods_filter, sort_by;
	gui_image_list_t *get_image_list(list_t which) { return lists[which]; }
	const gui_textinput_t &get_name_filter() const { return name_filter; }
	gui_image_list_t convoi;

private:
	void build_layout();
	void update_convoy_summary(convoihandle_t cnv);
	void update_line_selector(convoihandle_t cnv);
	void mark_entries(const vehicle_desc_t *veh, uint16 month);
	void draw_vehicle_info_text();
	void send_new_line();
	/// Marks the purchase and convoy pictures under the mouse; the kind and its value, or null.
	const vehicle_desc_t *hovered_kind(sint64 &value, bool &has_value, bool &suppress, int &convoy_index);
	void clear_lists();
	void size_lists();
	bool may_command() const;
	scr_coord_val convoi_grid_width() const;
	uint16 timeline_month() const;

	depot_t *depot = nullptr;
	sint32 icnv = -1;
	uint8 veh_action = va_append;
	/// The line chosen in the selector or served by the selected convoy.
	linehandle_t selected_line;
	/// The shortcut entry of the selector.
	linehandle_t last_selected_line;

	vector_tpl<gui_image_list_t::image_data_t *> convoi_pics;
	vector_tpl<gui_image_list_t::image_data_t *> vec[list_count];
	ptrhashtable_tpl<const vehicle_desc_t *, gui_image_list_t::image_data_t *> vehicle_map;
	gui_image_list_t *lists[list_count] = {};
	depot_pane_t *panes[list_count] = {};

	const char *txt_new_convoi = "";
	const char *txt_no_schedule = "", *txt_clear_schedule = "", *txt_individual = "", *txt_new_line = "",
	           *txt_promote = "";

	gui_label_buf_t lb_convoi_count, lb_convoi_number, lb_length, lb_speed, lb_cost, lb_value, lb_power, lb_weight;
	gui_label_t lb_serves, lb_vehicles, lb_filter, lb_sort, lb_search, lb_stored;
	depot_convoi_capacity_t capacity;
	gui_speedbar_t length_bar;
	gui_container_t cont_convoi;
	depot_pane_t scroll_convoi;
	gui_tab_panel_t tabs;
	gui_textinput_t name_filter;
	gui_image_t electrified;
	cbuffer_t stored_text, info_left, info_right;
	depot_info_text_t info_left_area, info_right_area;

	bool last_click_double = false;
	sint32 bar_free = 0, bar_preview = 0, bar_same = 0, bar_light_same = 0, bar_slower = 0;
};
