// The catalogue of the pak set's vehicles by transport type, filtered by goods and date and sorted by one of the
// vehicle orders. It only reads the registry.
#pragma once

#include "gui/components/gui_button.h"
#include "gui/components/gui_combobox.h"
#include "gui/components/gui_scrolled_list.h"
#include "gui/components/gui_tab_panel.h"
#include "gui/gui_frame.h"
#include "tpl/vector_tpl.h"
#include "utils/cbuffer_t.h"

class goods_desc_t;
class vehicle_desc_t;

class vehiclelist_stats_t : public gui_scrolled_list_t::scrollitem_t {
public:
	explicit vehiclelist_stats_t(const vehicle_desc_t *desc);

	const char *get_text() const override;
	void draw(scr_coord offset) override;
	scr_size get_size() const override;
	scr_size get_min_size() const override { return get_size(); }
	scr_size get_max_size() const override { return get_size(); }

	const vehicle_desc_t *get_desc() const { return veh; }
	const char *get_part1() const { return part1.get_str(); }
	const char *get_part2() const { return part2.get_str(); }
	/// The name's colour at the world's present month.
	PIXVAL name_color() const;

	static bool compare(const gui_scrolled_list_t::scrollitem_t *a, const gui_scrolled_list_t::scrollitem_t *b);
	static inline uint8 sort_mode = 9;
	static inline bool reverse = false;
	static inline scr_coord_val img_width = 32;

private:
	const vehicle_desc_t *veh;
	cbuffer_t part1, part2;
	scr_coord_val name_width = 0, col1_width = 0, col2_width = 0, height = 0;
};

class vehiclelist_frame_t : public gui_frame_t, public action_listener_t {
public:
	vehiclelist_frame_t();

	void fill_list();
	bool action_triggered(gui_action_creator_t *comp, value_t value) override;
	const char *get_help_filename() const override { return "vehiclelist.txt"; }
	bool has_min_sizer() const override { return true; }

	// The controls, for the window tests.
	gui_combobox_t sort_by, ware_filter;
	button_t sorteddir, bt_obsolete, bt_future;
	gui_tab_panel_t tabs;
	gui_scrolled_list_t scrolly;
	vector_tpl<const goods_desc_t *> idx_to_ware;
	vector_tpl<uint8> tabs_to_wt;

private:
	uint8 current_wt = 255;
};
