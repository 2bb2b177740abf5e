// The finance window: a company's accounts of this and the last year or month, as figures and as charts.
#pragma once

#include <memory>
#include <vector>

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_chart.h"
#include "gui/components/gui_combobox.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_tab_panel.h"
#include "gui/gui_frame.h"
#include "player/finance.h"
#include "utils/cbuffer_t.h"

class money_frame_t;
class player_t;

/// One figure of the accounts; transport type 0 follows the window's choice, TT_MAX means the company accounts.
class scenario_t;

class money_frame_label_t : public gui_label_buf_t {
public:
	money_frame_label_t(uint8 tt, uint8 column, uint8 kind, uint8 row, bool monthly);
	void update(const money_frame_t *frame);

	uint8 transport_type, column, kind, history_row;
	bool monthly;
};

class money_frame_t : public gui_frame_t, public action_listener_t {
public:
	static constexpr int COST_TYPES = 13;
	static constexpr int ROWS = 25;
	/// The pressed states of the cost-type buttons of the window closed last, whichever company it showed.
	static inline std::vector<sint32> bFilterStates;

	explicit money_frame_t(player_t *player);
	~money_frame_t() override;

	uint32 get_rdwr_id() override;
	void rdwr(loadsave_t *file) override;
	void set_windowsize(scr_size size) override;
	const char *get_help_filename() const override { return "finances.txt"; }
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord pos, scr_size size) override;
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;

	sint64 get_statistics_value(int tt, uint8 column, int row, bool monthly) const;
	bool is_chart_table_zero(int tt) const;
	void fill_chart_tables();
	void update_labels();

	uint16 get_chosen_type() const { return chosen_type; }
	const std::vector<uint16> &get_chooser_types() const { return chooser_types; }
	gui_combobox_t &get_type_chooser() { return type_chooser; }
	gui_tab_panel_t &get_tabs() { return period_tabs; }
	button_t &get_hq_button() { return hq_button; }
	button_t *get_cost_button(int cost_type) { return cost_buttons[cost_type].get(); }
	const gui_label_buf_t &get_warning_label() const { return warning_label; }
	const gui_label_buf_t &get_maintenance_label() const { return maintenance_label; }
	/// The scenario row, shown for a company other than the public service while a scenario runs.
	const gui_label_buf_t &get_completion_label() const { return completion_label; }
	const std::vector<money_frame_label_t *> &get_value_labels() const { return value_labels; }
	const gui_chart_t &get_year_chart() const { return year_chart; }
	const gui_chart_t &get_month_chart() const { return month_chart; }

private:
	/// The running scenario when this company's window shows its row, else null.
	scenario_t *shown_scenario() const;
	void fill_page(gui_aligned_container_t &page, gui_chart_t &chart, sint64 (&table)[ROWS][COST_TYPES], bool monthly);

	cbuffer_t title_text;
	gui_chart_t year_chart, month_chart;
	gui_label_buf_t maintenance_label, warning_label, scenario_label, completion_label;
	gui_aligned_container_t year_page, month_page;
	std::vector<uint16> chooser_types;
	uint16 chosen_type = TT_ALL;
	gui_combobox_t type_chooser;
	player_t *player;
	gui_tab_panel_t period_tabs;
	button_t hq_button;
	sint64 month_table[ROWS][COST_TYPES] = {};
	sint64 year_table[ROWS][COST_TYPES] = {};
	gui_button_to_chart_array_t curve_links;
	/// The button and curve of each link, in link order: the button states outlive the window.
	std::vector<button_t *> link_buttons;
	std::unique_ptr<button_t> cost_buttons[COST_TYPES];
	std::vector<money_frame_label_t *> value_labels;
};
