// The list of the tourist attractions, sortable by name or passenger level.
#pragma once

#include "gui/components/gui_aligned_container.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_image.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_scrolled_list.h"
#include "gui/gui_frame.h"

class gebaeude_t;

/// One attraction: a button that centres the view on it, how well stations serve it, whether it lies in a town,
/// and its short name and passenger level.
class curiositylist_stats_t : public gui_aligned_container_t, public gui_scrolled_list_t::scrollitem_t {
public:
	explicit curiositylist_stats_t(gebaeude_t *attraction);

	/// The short name: at most ten words, runs of spaces as one. One buffer for all rows, overwritten by each call.
	const char *get_text() const override;
	/// While the building is in the world's list of attractions.
	bool is_valid() const override;
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord offset) override;
	gebaeude_t *get_attraction() const { return attraction; }

	static bool compare(const gui_scrolled_list_t::scrollitem_t *a, const gui_scrolled_list_t::scrollitem_t *b);
	/// Without leading blanks, runs of spaces as one, cut after the tenth space; in the buffer of get_text().
	static const char *short_name(const char *full_name);
	/// The palette index of the colour box: served by passenger and mail stations, and whether they are crowded.
	static uint8 service_color(const gebaeude_t *attraction);

	/// Shared by every attraction list: 0 name, 1 passenger level.
	static inline int sortby = 0;
	static inline bool sortreverse = false;

	gui_colorbox_t status_box;

private:
	gebaeude_t *attraction;
};

class curiositylist_frame_t : public gui_frame_t, public action_listener_t {
public:
	curiositylist_frame_t();

	/// One row for the first tile of each attraction with a passenger level.
	void fill_list();
	void draw(scr_coord pos, scr_size size) override;
	bool action_triggered(gui_action_creator_t *comp, value_t) override;
	const char *get_help_filename() const override { return "curiositylist_filter.txt"; }
	bool has_min_sizer() const override { return true; }

	static const char *const sort_text[2];

	button_t sort_key_button, sort_order_button;
	gui_scrolled_list_t row_list;

private:
	gui_label_t sort_title;
	uint32 attraction_count = 0;
};
