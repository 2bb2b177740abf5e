// The list of the map markers, sortable by text, position or owner, optionally of the active player only.
#pragma once

#include "dataobj/koord.h"
#include "gui/components/gui_aligned_container.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_scrolled_list.h"
#include "gui/gui_frame.h"

class label_t;

/// One marker, known only by its position: a button that centres the view on it, then its position and text in
/// its owner's colour.
class labellist_stats_t : public gui_aligned_container_t, public gui_scrolled_list_t::scrollitem_t {
public:
	explicit labellist_stats_t(koord pos);

	/// The text of the surface ground at the position; empty outside the map or without a text.
	const char *get_text() const override;
	/// While a marker stands at the position.
	bool is_valid() const override;
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord offset) override;
	koord get_marker_pos() const { return pos; }

	static bool compare(const gui_scrolled_list_t::scrollitem_t *a, const gui_scrolled_list_t::scrollitem_t *b);
	/// The marker on the surface ground of the tile; null outside the map.
	static label_t *marker_at(koord pos);

	/// Shared by every marker list: 0 text, 1 position, 2 owner.
	static inline int sortby = 0;
	static inline bool sortreverse = false;
	/// Only the active player's markers.
	static inline bool filter = false;

	gui_label_buf_t label;

private:
	koord pos;
};

class labellist_frame_t : public gui_frame_t, public action_listener_t {
public:
	labellist_frame_t();

	void fill_list();
	/// Rebuilds while the list has fewer rows than the world has markers, so a filtered list is rebuilt each time.
	void draw(scr_coord pos, scr_size size) override;
	bool action_triggered(gui_action_creator_t *comp, value_t) override;
	const char *get_help_filename() const override { return "labellist_filter.txt"; }

	static const char *const sort_text[3];

	button_t sort_key_button, sort_order_button, filter_button;
	gui_scrolled_list_t row_list;

private:
	gui_label_t sort_title;
};
