// The convoy window: state, speed, money, freight and statistics of one convoy, and its command buttons.
#pragma once

#include <memory>

#include "gui/components/gui_button.h"
#include "gui/components/gui_chart.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_obj_view_t.h"
#include "gui/components/gui_scrollpane.h"
#include "gui/components/gui_speedbar.h"
#include "gui/components/gui_tab_panel.h"
#include "gui/components/gui_textarea.h"
#include "gui/components/gui_textinput.h"
#include "gui/convoi_detail_t.h"
#include "gui/gui_frame.h"
#include "utils/cbuffer_t.h"
#include "velconvoi.h"

class convoi_info_t : public gui_frame_t, public action_listener_t {
public:
	/// An unbound handle builds an empty window for rdwr().
	explicit convoi_info_t(convoihandle_t cnv = convoihandle_t());
	~convoi_info_t() override;

	void init(convoihandle_t cnv);
	/// After a rename from anywhere: the field shows the convoy's name again.
	void reset_cnv_name();
	void update_labels();
	/// Sends the edited name, unless someone renamed the convoy since the window last looked.
	void rename_cnv();

	convoihandle_t get_convoy() const { return cnv; }
	sint32 get_mean_speed() const { return mean_speed; }
	const char *get_speed_text() const { return speed_label.get_text_pointer(); }
	convoi_detail_t &get_details() { return details; }
	/// Beside "Serves Line:"; shown while the convoy serves a line.
	button_t &get_line_button() { return bt_line; }
	button_t &get_schedule_button() { return bt_schedule; }
	/// The last twelve months of the convoy's statistics.
	gui_chart_t &get_chart() { return chart; }

	uint32 get_rdwr_id() override { return 211; }
	void rdwr(loadsave_t *file) override;
	const char *get_help_filename() const override { return "convoiinfo.txt"; }
	koord3d get_weltpos(bool set) override;
	bool is_weltpos() override;
	void draw(scr_coord pos, scr_size size) override;
	bool action_triggered(gui_action_creator_t *comp, value_t value) override;

	/// Set while a send-to-depot command travels; blocks "go home" and "no load" in every convoy window.
	static inline bool route_search_in_progress = false;
	static const char *const sort_text[4];

	// The controls, for the window tests.
	button_t bt_schedule, bt_go_home, bt_no_load, bt_follow, bt_sort, bt_line;
	gui_textinput_t input;
	gui_label_buf_t speed_label, profit_label, running_cost_label, weight_label, target_label, line_label;

private:
	bool commands_allowed() const;
	void go_home();

	convoihandle_t cnv;
	sint32 mean_speed = 0;
	sint32 speed_base = 1;
	sint32 route_pos = 0;
	sint32 route_base = 1;
	sint32 loading_level = 0, loading_limit = 0;
	char cnv_name[256] = "";
	char old_cnv_name[256] = "";
	bool line_shown = false;
	/// This window sent the depot search that blocks the others; closing it lets them go.
	bool sent_depot_search = false;
	cbuffer_t freight_info;
	uint32 freight_len = 0;

	gui_label_t lb_profit, lb_serves, lb_loaded;
	gui_speedbar_t speed_bar, loading_bar, route_bar;
	std::unique_ptr<obj_view_t> view;
	gui_aligned_container_t info_block, line_row, freight_cont, chart_cont;
	gui_textarea_t freight_text;
	gui_scrollpane_t scroll_freight;
	gui_tab_panel_t tabs;
	gui_chart_t chart;
	button_t chart_buttons[MAX_CONVOI_COST];
	gui_button_to_chart_array_t chart_links;
	gui_aligned_container_t details_cont;
	convoi_detail_t details;
};
