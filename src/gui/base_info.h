// Short information windows: a block of text of fixed width with an optional element in the top right corner.
#pragma once

#include "gui/components/gui_container.h"
#include "gui/components/gui_textarea.h"
#include "gui/gui_frame.h"
#include "utils/cbuffer_t.h"

/// The text area and at most one element in its top right corner, around which the text flows.
class gui_textarea_with_embedded_element_t : public gui_container_t {
public:
	explicit gui_textarea_with_embedded_element_t(gui_fixedwidth_textarea_t *text_area);

	/// The element is not owned; null removes it.
	void set_embedded(gui_component_t *element);
	gui_component_t *get_embedded() const { return corner_element; }

	scr_size get_min_size() const override { return text_area->get_min_size(); }
	scr_size get_max_size() const override { return text_area->get_max_size(); }
	void set_size(scr_size size) override;
	using gui_component_t::set_size;

private:
	gui_fixedwidth_textarea_t *text_area;
	gui_component_t *corner_element = nullptr;
};

/// Derived windows write into info_text and call recalc_size(); the window always takes its minimum size.
class base_infowin_t : public gui_frame_t {
public:
	explicit base_infowin_t(const char *title, const player_t *owner = nullptr);

	/// The element stays the caller's.
	void set_embedded(gui_component_t *element);
	gui_component_t *get_embedded() const { return content->get_embedded(); }
	void recalc_size();
	gui_fixedwidth_textarea_t &get_text_area() { return info_text_area; }

protected:
	cbuffer_t info_text;
	gui_fixedwidth_textarea_t info_text_area;
	gui_textarea_with_embedded_element_t *content;
};
