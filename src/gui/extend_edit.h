// The common base of the map editors: a list of descriptors with name tabs, filters, an information text and a
// picture; a choice becomes the default parameter of a map tool that the editor selects for its player.
#pragma once

#include <initializer_list>

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_aligned_container.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_combobox.h"
#include "gui/components/gui_image_list.h"
#include "gui/components/gui_scrolled_list.h"
#include "gui/components/gui_scrollpane.h"
#include "gui/components/gui_tab_panel.h"
#include "gui/components/gui_textarea.h"
#include "gui/gui_frame.h"
#include "tpl/vector_tpl.h"
#include "utils/cbuffer_t.h"

class player_t;
class tool_t;

/// A rotation of the editors' rotation choice: a layout 0 to 3, 254 "auto" or 255 "random".
class gui_rotation_item_t : public gui_scrolled_list_t::const_text_scrollitem_t {
public:
	static constexpr uint8 AUTOMATIC = 254, RANDOM = 255;

	explicit gui_rotation_item_t(uint8 rotation);
	const char *get_text() const override;

	uint8 rotation;
};

class extend_edit_gui_t : public gui_frame_t, public action_listener_t {
public:
	extend_edit_gui_t(const char *title, player_t *player);

	virtual void fill_list(bool) {}
	/// -1, or any index outside the editor's descriptors, selects nothing.
	virtual void change_item_info(int) {}

	bool action_triggered(gui_action_creator_t *creator, value_t value) override;
	void set_windowsize(scr_size size) override;
	bool infowin_event(const event_t *ev) override;

	/// The chosen rotation entry's rotation; 0 for none or another kind of entry.
	uint8 get_rotation() const;

	// For the tests.
	const gui_scrolled_list_t &get_object_list() const { return object_list; }
	const gui_combobox_t &get_rotation_choice() const { return rotation_choice; }
	const cbuffer_t &get_info() const { return info_buf; }

	/// Inserts after every element that `item` is not less than, so that equal ones keep their order.
	template <class T, class less_t>
	static void insert_sorted(vector_tpl<T> &list, T item, less_t less)
	{
		sint32 low = -1, high = sint32(list.get_count());
		while (high - low > 1) {
			const sint32 mid = sint32((uint32(low) + uint32(high)) / 2);
			if (less(item, list[uint32(mid)])) {
				high = mid;
			}
			else {
				low = mid;
			}
		}
		list.insert_at(uint32(high), item);
	}

protected:
	/// The filter date: the world's month when "Use timeline start year" is ticked, else 0.
	uint16 filter_date() const;
	/// Whether a descriptor of these dates passes the date filter.
	bool passes_dates(uint16 intro, uint16 retire) const;
	/// Gives the player the inspection tool when `tool` is its current one; always with `always`.
	void give_up_tool(const tool_t *tool, bool always = false);
	/// Makes `param` the tool's default parameter and selects the tool for the editing player.
	void select_tool(tool_t *tool, const char *param);
	/// A rotation choice of "random", or with entries, the one selected.
	void fill_rotations(const uint8 *rotations, int count, int selected);
	/// Re-measures the information text and the window.
	void relayout();
	/// A check box whose tick the window sets, listened to, at the end of `column`.
	void add_check_box(gui_aligned_container_t &column, button_t &box, const char *text, bool pressed);
	/// The table of the "Rotation" label and the rotation choice at the end of the option column, for more rows.
	gui_aligned_container_t *add_rotation_row();
	/// Shows no building, and a rotation choice of "random" alone with nothing chosen.
	void clear_building();
	/// Ticks or unticks the box when it is one of `boxes` and fills the list again; false for another creator.
	bool toggle_kind(gui_action_creator_t *creator, std::initializer_list<button_t *> boxes);
	/// Gives the editor's tool the cursor of the general tool of that number.
	static void copy_cursor(tool_t &tool, uint32 general_tool);

	player_t *editing_player;
	gui_aligned_container_t list_column;
	gui_aligned_container_t option_column;
	cbuffer_t info_buf;
	gui_fixedwidth_textarea_t info_area;
	gui_scrollpane_t info_scroll;
	gui_scrolled_list_t object_list;
	gui_tab_panel_t name_tabs;
	gui_building_t building_preview;
	button_t show_obsolete_button;
	button_t timeline_button;
	button_t ignore_climates_button;
	gui_combobox_t rotation_choice;
	bool show_translated_names = true;
};

/// The rotation character of the building and factory parameters: the digit of a layout, "A" for auto, "#" for
/// random.
char rotation_char(uint8 rotation);
