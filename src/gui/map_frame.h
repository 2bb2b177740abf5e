// The map window: the minimap in a scroll pane, with its zoom, its colour modes, a legend and a colour scale.
#pragma once

#include <vector>

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_combobox.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_scrollpane.h"
#include "gui/gui_frame.h"

// Declares the map window and two small components that draw themselves, the value scale and the
// legend entry. The window is both frame and action listener, so the events of its controls come
// back to one handler. Display choices are static members that outlast a window, while the
// controls and the drag and zoom flags belong to one instance. The getters hand out the live
// controls, not copies, so a caller acts on the window itself.
class goods_desc_t;

/// The ten colours of the value scale, low to high.
class gui_scale_t : public gui_component_t {
public:
	// Minimum and maximum height are both 9, so a layout can stretch the scale only in width.
	scr_size get_min_size() const override { return scr_size(0, 9); }
	scr_size get_max_size() const override { return scr_size(scr_size::inf.w, 9); }
	void draw(scr_coord offset) override;
};

/// One factory colour of the industry list.
class legend_entry_t : public gui_component_t {
public:
	legend_entry_t(const char *text, PIXVAL color) : label(text), color(color) {}
	scr_size get_min_size() const override;
	scr_size get_max_size() const override;
	void draw(scr_coord offset) override;

private:
	gui_label_t label;
	PIXVAL color;
};

class map_frame_t : public gui_frame_t, public action_listener_t {
public:
	/// One mode button: its colours, texts and mode bit.
	struct button_def_t {
		uint16 color, select_color;
		const char *name, *tooltip;
		uint32 mode;
	};
	// Sizes both the definition table and filter_buttons, so an index valid in one is valid in the
	// other.
	static constexpr int MAP_MAX_BUTTONS = 22;
	static const button_def_t button_init[MAP_MAX_BUTTONS];

	// Inline statics need no definition in a source file. The three boxes start hidden, and a
	// changed flag still holds when the window is closed and opened again.
	static inline bool legend_visible = false, scale_visible = false, directory_visible = false;
	static inline bool filter_factory_list = true;
	static inline bool is_cursor_hidden = false;
	static inline scr_size window_size = scr_size(0, 0);
	static inline scr_coord screenpos = scr_coord(0, 0);

	map_frame_t();
	~map_frame_t() override;

	uint32 get_rdwr_id() override { return 6; }
	void rdwr(loadsave_t *file) override;
	void set_windowsize(scr_size size) override;
	const char *get_help_filename() const override { return "map.txt"; }
	bool has_min_sizer() const override { return true; }
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord pos, scr_size size) override;
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;

	bool zoom(bool magnify);
	void update_buttons();
	void update_factory_legend();
	void show_hide_legend(bool show);
	void show_hide_scale(bool show);
	void show_hide_directory(bool show);

	// The index is not checked: it must lie between 0 and 21.
	button_t &get_mode_button(int i) { return filter_buttons[i]; }
	button_t &get_legend_toggle() { return b_show_legend; }
	button_t &get_scale_toggle() { return b_show_scale; }
	button_t &get_directory_toggle() { return b_show_directory; }
	// Index 1 zooms in and index 0 zooms out; code that fills the array must keep this order.
	button_t &get_zoom_in_button() { return zoom_buttons[1]; }
	button_t &get_zoom_out_button() { return zoom_buttons[0]; }
	button_t &get_isometric_button() { return b_rotate45; }
	button_t &get_networks_button() { return b_overlay_networks; }
	button_t &get_free_capacity_button() { return b_overlay_networks_load_factor; }
	gui_combobox_t &get_goods_chooser() { return freight_type_c; }
	const char *get_zoom_text() const { return zoom_value_label.get_text_pointer(); }
	// Null until the pane has been assigned, because the member starts as nullptr.
	gui_scrollpane_t *get_scrolly() { return scrolly; }
	gui_aligned_container_t &get_directory() { return directory_container; }

private:
	/// After a box opened or closed: the window's height changes so that the map keeps the pane's height.
	void keep_map_height(scr_coord_val pane_height);

	bool right_drag_active = false;
	bool zoom_changed = false;
	int player_slots[17] = {};
	// Holds plain pointers: clearing or destroying the vector does not delete the goods
	// descriptions.
	std::vector<const goods_desc_t *> goods_choices;

	gui_aligned_container_t filter_container, scale_container, directory_container;
	// Unlike the containers held by value, this row and the pane below are raw pointers, which the
	// destruction of the members does not delete.
	gui_aligned_container_t *zoom_row = nullptr;
	gui_scrollpane_map_t *scrolly = nullptr;
	button_t filter_buttons[MAP_MAX_BUTTONS];
	button_t zoom_buttons[2];
	button_t b_rotate45;
	button_t b_show_legend, b_show_scale, b_show_directory;
	button_t b_overlay_networks, b_overlay_networks_load_factor, b_filter_factory_list;
	gui_label_buf_t zoom_value_label;
	gui_combobox_t viewed_player_c, transport_type_c, freight_type_c;
};
