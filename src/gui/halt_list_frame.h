// The list of one company's stations, sorted by name, waiting goods or kind and narrowed by a shared filter.
#pragma once

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_scrolled_list.h"
#include "gui/gui_frame.h"
#include "tpl/slist_tpl.h"

class goods_desc_t;
class halt_list_filter_frame_t;
class player_t;

/// Hides the rows that the filter of the station lists rejects before it sorts.
class gui_scrolled_halt_list_t : public gui_scrolled_list_t {
public:
	gui_scrolled_halt_list_t() : gui_scrolled_list_t(windowskin, compare) {}
	void sort();
	static bool compare(const scrollitem_t *a, const scrollitem_t *b);
};

class halt_list_frame_t : public gui_frame_t, public action_listener_t {
public:
	enum sort_mode_t { nach_name = 0, nach_wartend, nach_typ, SORT_MODES };

	/// The bits of filter_flags.
	enum filter_flag_t {
		any_filter = 1,
		name_filter = 2,
		typ_filter = 4,
		spezial_filter = 8,
		ware_ab_filter = 16,
		ware_an_filter = 32,
		frachthof_filter = 64,
		bahnhof_filter = 128,
		bushalt_filter = 256,
		dock_filter = 512,
		airport_filter = 1024,
		ueberfuellt_filter = 2048,
		ohneverb_filter = 4096,
		monorailstop_filter = 8192,
		maglevstop_filter = 16384,
		narrowgaugestop_filter = 32768,
		tramstop_filter = 65536
	};

	explicit halt_list_frame_t(player_t *player);
	~halt_list_frame_t() override;

	void fill_list();
	/// Filters and sorts the rows again and updates the sort buttons.
	void sort_list();

	bool action_triggered(gui_action_creator_t *comp, value_t) override;
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord pos, scr_size size) override;
	const char *get_help_filename() const override { return "haltlist.txt"; }
	bool has_min_sizer() const override { return true; }

	/// Mode 1 selects the goods, 0 deselects it, -1 toggles it; the special goods "None" is never selected.
	static void set_ware_filter_ab(const goods_desc_t *ware, int mode);
	static void set_ware_filter_an(const goods_desc_t *ware, int mode);
	/// The same for every goods of the registry; mode 0 empties the selection.
	static void set_alle_ware_filter_ab(int mode);
	static void set_alle_ware_filter_an(int mode);
	static bool get_ware_filter_ab(const goods_desc_t *ware) { return waren_filter_ab.is_contained(ware); }
	static bool get_ware_filter_an(const goods_desc_t *ware) { return waren_filter_an.is_contained(ware); }

	/// Called by the filter window as it goes.
	void filter_frame_closed() { filter_frame = nullptr; }
	halt_list_filter_frame_t *get_filter_frame() const { return filter_frame; }
	gui_scrolled_halt_list_t &get_list() { return *scrolly; }
	button_t &get_sort_button() { return sortedby; }
	button_t &get_order_button() { return sorteddir; }
	button_t &get_filter_button() { return filter_on; }
	button_t &get_settings_button() { return filter_details; }

	static inline int sortby = nach_name;
	static inline bool sortreverse = false;
	static inline int filter_flags = 0;
	static inline char name_filter_value[64] = {};
	static inline slist_tpl<const goods_desc_t *> waren_filter_ab;
	static inline slist_tpl<const goods_desc_t *> waren_filter_an;
	static const char *const sort_text[SORT_MODES];

	static bool get_filter(filter_flag_t f) { return filter_flags & f; }

private:
	void set_sort_texts();

	player_t *player;
	uint32 last_world_stops = 0;
	button_t sortedby;
	button_t sorteddir;
	button_t filter_on;
	button_t filter_details;
	gui_scrolled_halt_list_t *scrolly;
	halt_list_filter_frame_t *filter_frame = nullptr;
};
