// The list of every city with its citizens and growth, and the charts of the world's statistics.
#pragma once

#include "gui/components/gui_aligned_container.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_chart.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_scrolled_list.h"
#include "gui/components/gui_tab_panel.h"
#include "gui/gui_frame.h"

class stadt_t;

/// One city: a button that centres the view on it and its name, citizens and recent growth.
class citylist_stats_t : public gui_aligned_container_t, public gui_scrolled_list_t::scrollitem_t {
public:
	explicit citylist_stats_t(stadt_t *city);

	void update_label();
	void set_size(scr_size size) override;
	void draw(scr_coord offset) override;
	bool infowin_event(const event_t *ev) override;
	bool is_valid() const override;
	const char *get_text() const override;
	stadt_t *get_city() const { return listed_city; }

	static bool compare(const gui_scrolled_list_t::scrollitem_t *a, const gui_scrolled_list_t::scrollitem_t *b);

	/// Bits 0 to 4 the key (0 name, 1 citizens, 2 growth), bit 7 descending; shared by every city list.
	static inline uint32 sort_mode = 0;
	static constexpr uint32 SORT_KEYS = 3, DESCENDING = 128;

	button_t pos_button;
	gui_label_buf_t row_text;

private:
	stadt_t *listed_city;
};

class citylist_frame_t : public gui_frame_t, public action_listener_t {
public:
	citylist_frame_t();

	void fill_list();
	void update_label();
	const char *get_help_filename() const override { return "citylist_filter.txt"; }
	void draw(scr_coord pos, scr_size size) override;
	bool action_triggered(gui_action_creator_t *comp, value_t value) override;

	static const char *const sort_text[3];
	static const char *const hist_type[12];
	static const uint8 hist_type_color[12];
	static const uint8 hist_type_type[12];

	// The controls, for the window tests.
	button_t sort_key_button, sort_order_button;
	gui_scrolled_list_t row_list;
	gui_tab_panel_t main_tabs, period_tabs;
	gui_chart_t year_chart, month_chart;
	button_t curve_buttons[12];
	gui_label_buf_t total_label;

private:
	gui_aligned_container_t list_page, chart_page, year_page, month_page;
	gui_button_to_chart_array_t curve_links;
	gui_label_t sort_title;
	/// The world's statistics as flat tables for the charts.
	sint64 year_table[12 * 12] = {}, month_table[12 * 12] = {};
	void copy_statistics();
};
