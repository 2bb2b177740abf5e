// A row of tab headers with the page of the active tab below it.
#pragma once

#include "display/velimg.h"
#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_component.h"
#include "tpl/slist_tpl.h"

class loadsave_t;
class skin_desc_t;

/// Does not own the pages. Reports the index of a clicked header.
class gui_tab_panel_t : public action_listener_t, public gui_action_creator_t, public gui_component_t {
public:
	/// The header height; the theme may change it.
	static inline sint32 header_vsize = 18;

	gui_tab_panel_t();
	~gui_tab_panel_t() override;

	/// With a skin the title is dropped and the skin's first image is shown. Texts are not copied.
	void add_tab(gui_component_t *component, const char *title, const skin_desc_t *skin = nullptr,
	    const char *tooltip = nullptr);
	void clear();
	/// Moves all tabs of the other panel to the end of this one.
	void take_tabs(gui_tab_panel_t *other);

	sint32 get_active_tab_index() const { return active_tab; }
	void set_active_tab_index(sint32 index);
	gui_component_t *get_active_tab() const;
	int get_count() const { return int(tabs.get_count()); }
	scr_size get_header_size() const { return header_size; }
	sint32 get_first_shown_tab() const { return first_shown_tab; }

	bool action_triggered(gui_action_creator_t *creator, value_t value) override;
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord offset) override;
	void set_size(scr_size size) override;
	using gui_component_t::set_size;
	bool is_focusable() override;
	gui_component_t *get_focus() override;
	scr_coord get_focus_pos() override;
	scr_size get_min_size() const override;
	bool is_marginless() const override { return true; }

	void rdwr(loadsave_t *file);

private:
	struct tab_t {
		gui_component_t *component;
		const char *title;
		image_id image;
		const char *tooltip;
		sint16 width = 0;
	};

	bool arrows_active() const { return header_size.w > size.w || first_shown_tab > 0; }

	slist_tpl<tab_t *> tabs;
	sint32 active_tab = 0;
	sint32 first_shown_tab = 0;
	scr_size header_size{8, header_vsize};
	button_t left_arrow;
	button_t right_arrow;
};
