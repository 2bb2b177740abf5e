// The information window of one station: name, status, capacities, a view of it and four tabs of waiting goods,
// departures and arrivals, connections and monthly statistics.
#pragma once

#include <string>

#include "gui/components/gui_aligned_container.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_chart.h"
#include "gui/components/gui_image.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_scrollpane.h"
#include "gui/components/gui_tab_panel.h"
#include "gui/components/gui_textarea.h"
#include "gui/components/gui_textinput.h"
#include "gui/components/gui_world_view.h"
#include "gui/gui_frame.h"
#include "tpl/vector_tpl.h"
#include "utils/cbuffer_t.h"
#include "velhalt.h"

/// The symbols of the kinds of stop a station has; follows the station's kinds at every frame.
class gui_halt_type_images_t : public gui_aligned_container_t {
public:
	explicit gui_halt_type_images_t(halthandle_t halt);
	void draw(scr_coord offset) override;

	static constexpr int KINDS = 9;

private:
	halthandle_t halt;
	/// Null where the skin of the kind is missing.
	gui_image_t *images[KINDS] = {};
};

/// The convoys that leave the station for their next stop and those that arrive from their last one, with times.
class gui_departure_board_t : public gui_aligned_container_t {
public:
	struct dest_info_t {
		halthandle_t halt;
		sint32 time = 0;
		convoihandle_t cnv;
		bool operator==(const dest_info_t &o) const { return halt == o.halt && time == o.time && cnv == o.cnv; }
	};

	gui_departure_board_t();

	/// Rebuilds on the first call and on every sixth after it.
	void update_departures(halthandle_t halt);
	/// Ticks until the convoy reaches the end of its route.
	static uint32 calc_ticks_until_arrival(convoihandle_t cnv);
	static bool compare_hi(const dest_info_t &a, const dest_info_t &b) { return a.time <= b.time; }
	scr_size get_max_size() const override { return get_min_size(); }

	const vector_tpl<dest_info_t> &get_departures() const { return destinations; }
	const vector_tpl<dest_info_t> &get_arrivals() const { return origins; }

	/// 255 makes the next call rebuild.
	sint8 next_refresh = -1;

	/// The tick within the month at the last refresh of any board.
	static inline uint32 last_ticks = 0;

private:
	void insert_image(convoihandle_t cnv);
	void add_rows(const char *title, const vector_tpl<dest_info_t> &list);

	vector_tpl<dest_info_t> destinations;
	vector_tpl<dest_info_t> origins;
};

/// The factories, accepted goods, serving convoys and directly reachable stations of a station.
class gui_halt_detail_t : public gui_aligned_container_t {
public:
	explicit gui_halt_detail_t(halthandle_t halt);

	/// Rebuilds only when the routing pass restarted or the station's serving convoys changed in number.
	void update_connections(halthandle_t halt);
	scr_size get_max_size() const override { return get_min_size(); }

	/// How many times the rows were built, for callers that watch for needless rebuilds.
	uint32 get_rebuild_count() const { return rebuilds; }

	/// Opens the line management at its line; drawn and working only for the active player's lines.
	class gui_line_button_t : public button_t, public action_listener_t {
	public:
		explicit gui_line_button_t(linehandle_t line);
		void draw(scr_coord offset) override;
		bool action_triggered(gui_action_creator_t *creator, value_t value) override;

	private:
		linehandle_t line;
	};

	/// Opens the window of its convoy.
	class gui_convoi_button_t : public button_t, public action_listener_t {
	public:
		explicit gui_convoi_button_t(convoihandle_t cnv);
		bool action_triggered(gui_action_creator_t *creator, value_t value) override;

	private:
		convoihandle_t cnv;
	};

private:
	void insert_show_nothing();
	void insert_empty_row();

	uint32 cached_line_count = 0xFFFFFFFFu;
	uint32 cached_convoy_count = 0xFFFFFFFFu;
	uint8 cached_reconnect_counter = 255;
	uint32 rebuilds = 0;
};

class halt_info_t : public gui_frame_t, public action_listener_t {
public:
	static constexpr uint32 MAGIC_BASE = 131283;

	/// An unbound handle makes an empty window that rdwr() binds.
	explicit halt_info_t(halthandle_t halt = halthandle_t());
	~halt_info_t() override;

	void init(halthandle_t halt);
	void update_components();
	/// The title is a copy: a window under another identifier outlives the station and its name.
	void set_title(const char *text);

	uint32 get_rdwr_id() override { return MAGIC_BASE; }
	void rdwr(loadsave_t *file) override;
	const char *get_help_filename() const override { return "station.txt"; }
	koord3d get_weltpos(bool) override;
	bool is_weltpos() override;
	void draw(scr_coord pos, scr_size size) override;
	void map_rotate90(sint16 size) override;

	halthandle_t get_halt() const { return halt; }
	gui_tab_panel_t &get_tabs() { return switch_mode; }
	gui_departure_board_t &get_board() { return *departure_board; }
	gui_halt_detail_t &get_details() { return *halt_detail; }
	gui_textinput_t &get_name_input() { return input; }
	button_t &get_sort_button() { return sort_button; }
	gui_chart_t &get_chart() { return chart; }
	gui_colorbox_t &get_status_box() { return indicator_color; }
	button_t *get_chart_button(int i) { return chart_buttons[i]; }
	const char *get_waiting_text() const { return freight_info.get_str(); }
	const char *get_capacity_text() const { return capacity_label[0].get_text_pointer(); }
	const char *get_passenger_text() const { return pax_label.get_text_pointer(); }

	/// Labels of the waiting-goods sort modes.
	static const char *const sort_text[4];

private:
	bool action_triggered(gui_action_creator_t *comp, value_t) override;
	/// Sends the rename tool the new name.
	void rename_halt();

	halthandle_t halt;
	std::string title;
	char edit_name[256] = {};
	gui_label_buf_t capacity_label[3];
	gui_label_buf_t pax_label;
	gui_colorbox_t indicator_color{0};
	gui_image_t cargo_images[3];
	gui_halt_type_images_t *type_images = nullptr;
	cbuffer_t freight_info;
	gui_textarea_t text_freight{&freight_info};
	uint32 last_freight_len = 0;
	gui_departure_board_t *departure_board;
	gui_halt_detail_t *halt_detail;
	gui_aligned_container_t container_freight;
	gui_aligned_container_t container_chart;
	gui_scrollpane_t scrolly_freight{&container_freight, true, true};
	gui_scrollpane_t scrolly_departure;
	gui_scrollpane_t scrolly_details;
	gui_textinput_t input;
	gui_chart_t chart;
	location_view_t view;
	button_t sort_button;
	gui_button_to_chart_array_t button_to_chart;
	button_t *chart_buttons[8] = {};
	gui_tab_panel_t switch_mode;
	gui_aligned_container_t *left_column = nullptr;
};
