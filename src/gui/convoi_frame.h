// The list of one player's convoys, sorted and optionally filtered; a click on a row opens the convoy's window.
#pragma once

#include "gui/components/gui_button.h"
#include "gui/components/gui_scrolled_list.h"
#include "gui/components/gui_speedbar.h"
#include "gui/gui_frame.h"
#include "tpl/slist_tpl.h"
#include "velconvoi.h"

class goods_desc_t;
class player_t;

/// The pictures of a convoy's vehicles for their present loads, each overlapping the one before by a third.
class gui_convoi_images_t : public gui_component_t {
public:
	explicit gui_convoi_images_t(convoihandle_t cnv) : cnv(cnv) {}

	void draw(scr_coord offset) override;
	scr_size get_min_size() const override { return measure(scr_coord(0, 0), false); }
	scr_size get_max_size() const override { return get_min_size(); }

private:
	/// Drawing and measuring walk the vehicles alike.
	scr_size measure(scr_coord offset, bool draw) const;

	convoihandle_t cnv;
};

/// One convoy: its name in its state's colour, the profit of this year, its line or that it stands in its depot, its
/// vehicles and a bar of its loading.
class gui_convoiinfo_t : public gui_scrolled_list_t::scrollitem_t {
public:
	explicit gui_convoiinfo_t(convoihandle_t cnv);

	const char *get_text() const override { return cnv.is_bound() ? cnv->get_name() : ""; }
	bool is_valid() const override { return cnv.is_bound(); }
	/// A release of the left button opens the convoy's window, one of the right button centres the map on it.
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord offset) override;
	scr_size get_min_size() const override;
	scr_size get_max_size() const override;

	convoihandle_t get_convoy() const { return cnv; }

private:
	/// Where the loading bar lies, below the pictures.
	scr_rect loading_bar_area() const;

	convoihandle_t cnv;
	gui_convoi_images_t images;
	/// The loading limit and level of the convoy in percent, read before every drawing.
	sint32 loading_limit = 0, loading_level = 0;
	gui_speedbar_t loading_bar;
};

class convoi_frame_t;

class gui_scrolled_convoy_list_t : public gui_scrolled_list_t {
public:
	explicit gui_scrolled_convoy_list_t(convoi_frame_t *main) : gui_scrolled_list_t(windowskin, compare), main(main) {}

	static bool compare(const scrollitem_t *a, const scrollitem_t *b);

private:
	convoi_frame_t *main;
};

class convoi_frame_t : public gui_frame_t, public action_listener_t {
public:
	explicit convoi_frame_t(player_t *player);
	~convoi_frame_t() override;

	void fill_list();
	/// Shows exactly the rows that pass the filter, in the present order.
	void sort_list();
	/// The settings of the filter window; they act while the filter is on.
	void sort_list(char *name_filter, uint32 filter_flags, const slist_tpl<const goods_desc_t *> *wares);
	bool passes_filter(convoihandle_t cnv) const;
	static bool compare_convois(convoihandle_t a, convoihandle_t b);

	bool infowin_event(const event_t *ev) override;
	bool action_triggered(gui_action_creator_t *comp, value_t value) override;
	void draw(scr_coord pos, scr_size size) override;
	const char *get_help_filename() const override { return "convoi.txt"; }
	bool has_min_sizer() const override { return true; }

	/// 0 by name, 1 by income, 2 by type, 3 by number.
	static inline sint32 sortby = 0;
	static inline bool sortreverse = false;
	static const char *const sort_text[4];

	/// The rows in their present order, visible or not.
	gui_scrolled_convoy_list_t &get_list() const { return *list; }
	uint32 filter_magic() const;

	button_t sortedby, sorteddir, filter_on, filter_details;

private:
	player_t *owner;
	uint32 last_world_convois = 0;
	bool filter_is_on = false;
	const char *name_filter = nullptr;
	uint32 filter_flags = 0;
	const slist_tpl<const goods_desc_t *> *waren_filter = nullptr;
	gui_scrolled_convoy_list_t *list;
};
