// The filter of the convoy lists: name, transport types, special conditions and goods carried.
#pragma once

#include "gui/components/gui_button.h"
#include "gui/components/gui_textinput.h"
#include "gui/gui_frame.h"
#include "tpl/slist_tpl.h"
#include "gui/components/gui_aligned_container.h"
#include "gui/components/gui_scrollpane.h"

#include <memory>
#include <vector>

class convoi_frame_t;
class goods_desc_t;
class player_t;

// The widgets belong to one window, but the settings are shared by all windows of this class, so
// the windows of two players work on the same filter.
class convoi_filter_frame_t : public gui_frame_t, public action_listener_t {
public:
	// Each value is one bit, so the settings fit in one number. The type, special and ware flags
	// switch a whole group on, and the options of a group have no effect without it: typ_filter |
	// ships_filter is 4 + 128 = 132 and lets ships through.
	enum filter_flag_t : uint32 {
		name_filter = 1 << 1,
		typ_filter = 1 << 2,
		ware_filter = 1 << 3,
		special_filter = 1 << 4,
		lkws_filter = 1 << 5,
		zuege_filter = 1 << 6,
		ships_filter = 1 << 7,
		aircraft_filter = 1 << 8,
		noroute_filter = 1 << 9,
		noschedule_filter = 1 << 10,
		noincome_filter = 1 << 11,
		indepot_filter = 1 << 12,
		noline_filter = 1 << 13,
		stucked_filter = 1 << 14,
		monorail_filter = 1 << 15,
		maglev_filter = 1 << 16,
		narrowgauge_filter = 1 << 17,
		tram_filter = 1 << 18,
		obsolete_filter = 1 << 19,
	};
	// Must match the number of flags above and the length of both tables.
	static constexpr int FILTER_BUTTONS = 19;
	static const char *const filter_buttons_text[FILTER_BUTTONS];
	static const uint32 filter_buttons_types[FILTER_BUTTONS];

	/// A goods box that inverts itself on a click and hands the filter over.
	class ware_item_t : public button_t {
	public:
		ware_item_t(convoi_filter_frame_t *parent, const goods_desc_t *ware) : ware(ware), parent(parent) {}
		bool infowin_event(const event_t *ev) override;
		// For a category box this is the goods standing for the whole category.
		const goods_desc_t *ware;

	private:
		// The parent owns the box, so this pointer stays valid as long as the box does.
		convoi_filter_frame_t *parent;
	};

	convoi_filter_frame_t(player_t *player, convoi_frame_t *main_frame);
	~convoi_filter_frame_t() override;

	/// Collects the ticked goods and hands all settings to the list.
	void sort_list();
	bool action_triggered(gui_action_creator_t *comp, value_t value) override;
	const char *get_help_filename() const override { return "convoi_filter.txt"; }
	bool has_min_sizer() const override { return true; }

	static inline uint32 filter_flags = 0;
	// Holds 63 characters and the closing zero.
	static inline char name_filter_text[64] = {};
	static inline slist_tpl<const goods_desc_t *> active_ware;

	button_t filter_buttons[FILTER_BUTTONS];
	button_t ware_alle, ware_keine, ware_invers;
	gui_textinput_t name_filter_input;
	// Separate allocations keep the addresses held by ware_cont valid while the vector grows.
	std::vector<std::unique_ptr<ware_item_t>> all_ware;

private:
	// May be null, in which case the settings are stored but no list is refreshed.
	convoi_frame_t *main_frame;
	gui_aligned_container_t ware_cont;
	gui_scrollpane_t ware_scrolly;
};
