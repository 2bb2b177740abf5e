// The list of every factory with its stocks and production, sortable by six keys.
#pragma once

#include "gui/components/gui_aligned_container.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_image.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_scrolled_list.h"
#include "gui/gui_frame.h"

class fabrik_t;

/// One factory: a button that centres the view on it, its status colour, its boost icons and its figures.
class factorylist_stats_t : public gui_aligned_container_t, public gui_scrolled_list_t::scrollitem_t {
public:
	explicit factorylist_stats_t(fabrik_t *factory);

	void update_label();
	void set_size(scr_size size) override;
	void draw(scr_coord offset) override;
	bool infowin_event(const event_t *ev) override;
	bool is_valid() const override;
	const char *get_text() const override;
	fabrik_t *get_factory() const { return listed_factory; }

	static bool compare(const gui_scrolled_list_t::scrollitem_t *a, const gui_scrolled_list_t::scrollitem_t *b);
	/// The production per month that the row shows.
	static sint32 monthly_production(const fabrik_t *fab);

	/// Shared by every factory list.
	static inline uint32 sort_mode = 0;
	static inline bool reverse = false;
	static constexpr uint32 SORT_KEYS = 6;

	gui_colorbox_t status_box;
	gui_image_t boost_icons[3];
	gui_label_buf_t row_text;

private:
	fabrik_t *listed_factory;
};

class factorylist_frame_t : public gui_frame_t, public action_listener_t {
public:
	factorylist_frame_t();

	void fill_list();
	const char *get_help_filename() const override { return "factorylist_filter.txt"; }
	void draw(scr_coord pos, scr_size size) override;
	bool action_triggered(gui_action_creator_t *comp, value_t value) override;

	static const char *const sort_text[6];

	button_t sort_key_button, sort_order_button;
	gui_scrolled_list_t row_list;

private:
	gui_label_t sort_title;
};
