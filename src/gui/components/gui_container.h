// A component that holds others, routes events to them and keeps one of them focused.
#pragma once

#include "gui/components/gui_component.h"
#include "tpl/vector_tpl.h"

/// Does not own its children.
class gui_container_t : virtual public gui_component_t {
public:
	gui_container_t() = default;
	~gui_container_t() override = default;

	/// The same component added twice is listed twice.
	virtual void add_component(gui_component_t *component);
	/// Also clears the focus when it was on the component or inside it.
	virtual void remove_component(gui_component_t *component);
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord offset) override;
	/// Removes the children one by one from the last, through remove_component().
	virtual void remove_all();
	/// Any child is focusable; the container's own flags do not count.
	bool is_focusable() override;
	gui_component_t *get_focus() override;
	scr_coord get_focus_pos() override;
	scr_size get_max_size() const override { return get_size(); }
	scr_size get_min_size() const override { return get_size(); }

	/// A component that is not a child changes nothing; null clears the focus. Not while delivering an event.
	void set_focus(gui_component_t *component);
	/// The focused child itself, not the innermost focus.
	gui_component_t *get_focused_child() const { return focused_component; }
	uint32 get_component_count() const { return components.get_count(); }
	const vector_tpl<gui_component_t *> &get_components() const { return components; }
	/// Lets the next event reach the children although the list changed.
	void clear_list_changed() { list_changed = false; }

protected:
	vector_tpl<gui_component_t *> components;
	gui_component_t *focused_component = nullptr;
	/// Stops an ongoing delivery of an event.
	bool list_changed = false;
	bool delivering = false;
};
