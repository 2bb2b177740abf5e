// The window of one city: name, size figures, growth switch, passenger destination maps and history charts.
#pragma once

#include <vector>

#include "gui/components/gui_button.h"
#include "gui/components/gui_chart.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_tab_panel.h"
#include "gui/components/gui_textinput.h"
#include "gui/components/gui_world_view.h"
#include "gui/gui_frame.h"

class stadt_t;

/// Last month's and this month's passenger destinations of a city over the whole map, side by side or stacked,
/// whichever fits the map's shape; a click on a map centres the main view on that tile.
class gui_city_minimap_t : public gui_world_component_t {
public:
	explicit gui_city_minimap_t(stadt_t *city);

	void set_size(scr_size size) override;
	scr_size get_min_size() const override;
	scr_size get_max_size() const override { return scr_size::inf; }
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord offset) override;

	scr_size get_map_size() const { return map_size; }
	scr_coord get_second_map_offset() const { return second_map_offset; }
	PIXVAL last_month_pixel(int x, int y) const { return last_month_pixels[size_t(y) * map_size.w + x]; }
	PIXVAL this_month_pixel(int x, int y) const { return this_month_pixels[size_t(y) * map_size.w + x]; }

private:
	void init_pax_dest(std::vector<PIXVAL> &pixels) const;
	void add_pax_dest(std::vector<PIXVAL> &pixels, bool this_month) const;
	bool stacked() const { return second_map_offset.x == 0; }

	stadt_t *shown_city;
	scr_size map_size{256, 256};
	scr_coord second_map_offset;
	std::vector<PIXVAL> last_month_pixels, this_month_pixels, background;
	uint32 seen_changes = 0;
};

class city_info_t : public gui_frame_t, public action_listener_t {
public:
	/// Null builds an empty window for rdwr().
	explicit city_info_t(stadt_t *city = nullptr);
	~city_info_t() override;

	void init(stadt_t *city);
	void update_labels();
	/// After a rename or a change of the growth flag, by whoever made it.
	void update_data();
	/// Sends the edited name, unless someone else renamed the city since the window last looked.
	void rename_city();

	stadt_t *get_city() const { return shown_city; }

	uint32 get_rdwr_id() override { return 26; }
	void rdwr(loadsave_t *file) override;
	const char *get_help_filename() const override { return "citywindow.txt"; }
	koord3d get_weltpos(bool set) override;
	bool is_weltpos() override;
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord pos, scr_size size) override;
	void map_rotate90(sint16) override;
	bool action_triggered(gui_action_creator_t *comp, value_t value) override;

	/// Translation keys and palette colours of the history columns.
	static const char *const hist_type[13];
	static const uint8 hist_type_color[13];

	/// The recent growth: this month's and the two previous months' growth weighted 5, 4 and 1, times 10.
	static sint64 growth_sum(const stadt_t *city);

	// The controls, for the window tests.
	gui_textinput_t name_field;
	button_t growth_button;
	gui_label_buf_t size_label, buildings_label, area_label, unemployed_label, homeless_label;
	gui_city_minimap_t *destination_map = nullptr;
	gui_tab_panel_t period_tabs;
	gui_chart_t year_chart, month_chart;
	button_t curve_buttons[12];

private:
	bool city_known() const;

	stadt_t *shown_city = nullptr;
	char edited_name[256] = "";
	char known_name[256] = "";
	gui_label_buf_t size_title;
	gui_aligned_container_t year_tab, month_tab;
	gui_button_to_chart_array_t curve_links;
};
