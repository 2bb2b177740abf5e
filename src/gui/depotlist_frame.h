// The list of one player's depots with their convoys and stored vehicles; a click on a row opens the depot.
#pragma once

#include "gui/components/gui_aligned_container.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_image.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_scrolled_list.h"
#include "gui/gui_frame.h"

class depot_t;
class player_t;

class depotlist_stats_t : public gui_aligned_container_t, public gui_scrolled_list_t::scrollitem_t {
public:
	explicit depotlist_stats_t(depot_t *depot);

	void update_label();
	const char *get_text() const override { return ""; }
	/// While the depot is still in the world's list.
	bool is_valid() const override;
	void set_size(scr_size size) override;
	void draw(scr_coord offset) override;
	bool infowin_event(const event_t *ev) override;

	depot_t *get_depot() const { return depot; }
	const char *get_label_text() const { return label.get_text_pointer(); }

	/// Both must be depot rows.
	static bool compare(const gui_scrolled_list_t::scrollitem_t *a, const gui_scrolled_list_t::scrollitem_t *b);
	/// 0 by position, 1 by way type, 2 by stock.
	static inline uint8 sort_mode = 1;
	static inline bool reverse = false;

private:
	depot_t *depot;
	gui_image_t waytype_symbol;
	gui_label_buf_t label;
	button_t gotopos;
};

class depotlist_frame_t : public gui_frame_t, public action_listener_t {
public:
	explicit depotlist_frame_t(player_t *player);

	void fill_list();
	bool action_triggered(gui_action_creator_t *comp, value_t value) override;
	void draw(scr_coord pos, scr_size size) override;
	const char *get_help_filename() const override { return "depotlist.txt"; }
	bool has_min_sizer() const override { return true; }

	static const char *const sort_text[3];

	gui_scrolled_list_t &get_list() { return scrolly; }
	button_t sortedby, sorteddir;

private:
	player_t *player;
	uint32 last_depot_count = 0;
	gui_scrolled_list_t scrolly;
};
