// The window of one factory: name, production, boosts, a view of its building, its connections and charts.
#pragma once

#include <memory>

#include "gui/components/gui_aligned_container.h"
#include "gui/components/gui_flowtext.h"
#include "gui/components/gui_image.h"
#include "gui/components/gui_obj_view_t.h"
#include "gui/components/gui_scrollpane.h"
#include "gui/components/gui_tab_panel.h"
#include "gui/components/gui_textarea.h"
#include "gui/components/gui_textinput.h"
#include "gui/fabrik_info_chart.h"
#include "gui/gui_frame.h"
#include "utils/cbuffer_t.h"

class fabrik_t;
class gebaeude_t;

/// One supplier or consumer: its position, a goods icon that fades while no goods flow, its name.
class gui_factory_connection_t : public gui_aligned_container_t {
public:
	gui_factory_connection_t(const fabrik_t *owner, koord other, bool is_supplier);
	void draw(scr_coord offset) override;

	/// Whether goods went between the two factories recently.
	bool is_active() const;

private:
	const fabrik_t *owner;
	koord other;
	bool is_supplier;
	gui_image_t *goods_icon;
};

class fabrik_info_t : public gui_frame_t, public action_listener_t {
public:
	/// Nulls build an empty window for rdwr().
	fabrik_info_t(fabrik_t *factory = nullptr, const gebaeude_t *building = nullptr);
	~fabrik_info_t() override;

	void init(fabrik_t *factory, const gebaeude_t *building);
	/// After a rename: the title and the field show the factory's name again.
	void update_info();
	/// The texts every time, each list only when its count changed.
	void update_components();
	/// Sends the edited name unless it is empty or unchanged.
	void rename_factory();

	fabrik_t *get_factory() const { return shown_factory; }
	bool has_details_tab() const { return details_shown; }

	uint32 get_rdwr_id() override { return 209; }
	void rdwr(loadsave_t *file) override;
	const char *get_help_filename() const override { return "industry_info.txt"; }
	koord3d get_weltpos(bool set) override;
	bool is_weltpos() override;
	void draw(scr_coord pos, scr_size size) override;
	void map_rotate90(sint16) override;
	bool action_triggered(gui_action_creator_t *comp, value_t value) override;

	// The controls, for the window tests.
	gui_textinput_t name_field;
	cbuffer_t production_buffer, stops_buffer, details_buffer;
	gui_image_t boost_icons[3];
	gui_colorbox_t status_bar;
	gui_tab_panel_t window_tabs;
	gui_aligned_container_t supplier_list, consumer_list, city_list;
	factory_chart_t factory_charts;

private:
	bool factory_known() const;

	fabrik_t *shown_factory = nullptr;
	char edited_name[256] = "";
	gui_textarea_t production_area, stops_area;
	std::unique_ptr<obj_view_t> building_view;
	gui_aligned_container_t connections_page, details_page;
	gui_scrollpane_t connections_pane;
	gui_flowtext_t details_text;
	uint32 supplier_count = 0, consumer_count = 0, city_count = 0;
	bool details_shown = false;
};
