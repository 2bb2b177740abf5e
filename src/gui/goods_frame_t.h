// The list of the pak set's goods with what one unit earns at a chosen speed of a chosen kind of line.
#pragma once

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_aligned_container.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_combobox.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_numberinput.h"
#include "gui/components/gui_scrollpane.h"
#include "gui/components/gui_textarea.h"
#include "gui/gui_frame.h"
#include "tpl/vector_tpl.h"
#include "utils/cbuffer_t.h"

class goods_desc_t;

/// The rows of the goods list: colour, name, revenue, speed bonus, category and weight.
class goods_stats_t : public gui_aligned_container_t {
public:
	/// At `percent` % of the line type's average speed.
	void update_goodslist(const vector_tpl<const goods_desc_t *> &goods, int percent);
};

class goods_frame_t : public gui_frame_t, public action_listener_t {
public:
	/// Kinds of line: 1 road, 2 track, 3 water, 4 air, 5 monorail, 6 tram, 7 maglev, 8 narrow gauge.
	static constexpr int LINE_TYPES = 8;
	static constexpr int SORT_MODES = 5;

	goods_frame_t();

	void build_linetype_list(bool filtered);
	/// Speed 0 keeps the chosen speed's ratio to the average of the old line type.
	void set_linetype(int lt, int speed);
	void sort_list();
	static bool compare_goods(const goods_desc_t *a, const goods_desc_t *b);
	/// What one unit earns, in the units of the goods' value times 1000, at p % above the average speed.
	static sint32 revenue(const goods_desc_t *goods, int p);
	/// The world's average speed of the line type.
	static sint32 average_speed(int lt);
	static const char *get_linetype_name(int lt);

	bool action_triggered(gui_action_creator_t *comp, value_t) override;
	uint32 get_rdwr_id() override { return 192; }
	void rdwr(loadsave_t *file) override;
	const char *get_help_filename() const override { return "goods_filter.txt"; }

	const vector_tpl<const goods_desc_t *> &get_sorted() const { return good_list; }
	const char *get_info_text() const { return descriptive_text.get_str(); }
	button_t &get_sort_button() { return sortedby; }
	button_t &get_order_button() { return sorteddir; }
	button_t &get_filter_button() { return filter_goods_toggle; }
	gui_numberinput_t &get_speed_input() { return speed; }
	gui_combobox_t &get_linetype_chooser() { return scheduletype; }
	goods_stats_t &get_rows() { return goods_stats; }

	static inline sint32 selected_speed = 1;
	static inline bool average_selection = true;
	static inline sint32 last_scheduletype = 2;
	static inline sint32 sortby = 0;
	static inline bool sortreverse = false;
	static inline bool filter_goods = false;
	static const char *const sort_text[SORT_MODES];

private:
	cbuffer_t descriptive_text;
	gui_textarea_t text_area{&descriptive_text};
	vector_tpl<const goods_desc_t *> good_list;
	button_t sortedby;
	button_t sorteddir;
	gui_numberinput_t speed;
	gui_combobox_t scheduletype;
	int linetypes[LINE_TYPES] = {};
	int linetype_count = 0;
	button_t filter_goods_toggle;
	gui_aligned_container_t *sort_row = nullptr;
	goods_stats_t goods_stats;
	gui_scrollpane_t scrolly{&goods_stats};
};
