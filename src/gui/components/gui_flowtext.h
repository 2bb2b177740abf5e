// Text with a small HTML-like markup that flows into lines, with clickable links, in a scroll pane.
#pragma once

#include <string>

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_component.h"
#include "gui/components/gui_scrollpane.h"
#include "tpl/slist_tpl.h"

/// Parses, lays out and draws the text. Reports a link's target text (a const char *) when it is clicked.
class gui_flowtext_intern_t : public gui_action_creator_t, public gui_component_t {
public:
	enum attributes {
		ATT_NONE,
		ATT_NO_SPACE,
		ATT_NEWLINE,
		ATT_A_START,
		ATT_A_END,
		ATT_H1_START,
		ATT_H1_END,
		ATT_EM_START,
		ATT_EM_END,
		ATT_IT_START,
		ATT_IT_END,
		ATT_STRONG_START,
		ATT_STRONG_END
	};

	struct node_t {
		std::string text;
		attributes att;
	};

	struct hyperlink_t {
		scr_coord top_left;
		scr_coord bottom_right;
		std::string target;
	};

	gui_flowtext_intern_t();

	/// Null counts as "(null)".
	void set_text(const char *text);
	const char *get_title() const { return title; }
	scr_size get_preferred_size() const { return preferred_size; }
	/// The size of the text laid out at the current width.
	scr_size get_text_size();
	const slist_tpl<node_t> &get_nodes() const { return nodes; }
	const slist_tpl<hyperlink_t> &get_links() const { return links; }

	void set_size(scr_size size) override;
	using gui_component_t::set_size;
	scr_size get_min_size() const override { return scr_size(0, scr_size::inf.h); }
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord offset) override;

private:
	void add_node(std::string text, attributes att) { nodes.append(node_t{std::move(text), att}); }
	scr_size output(scr_coord offset, bool doit, bool return_max_width = true);

	slist_tpl<node_t> nodes;
	slist_tpl<hyperlink_t> links;
	char title[128] = "";
	scr_size preferred_size;
	bool dirty = true;
	scr_coord last_offset = scr_coord::invalid;
};

/// The scroll pane around the text; passes link clicks on to its own listeners.
class gui_flowtext_t : public gui_action_creator_t, public action_listener_t, public gui_scrollpane_t {
public:
	gui_flowtext_t();

	void set_text(const char *text) { flowtext.set_text(text); }
	const char *get_title() const { return flowtext.get_title(); }
	scr_size get_preferred_size() const { return flowtext.get_preferred_size(); }
	scr_size get_text_size() { return flowtext.get_text_size(); }
	gui_flowtext_intern_t &get_inner() { return flowtext; }
	const gui_flowtext_intern_t &get_inner() const { return flowtext; }

	void set_size(scr_size size) override;
	using gui_scrollpane_t::set_size;
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;

private:
	gui_flowtext_intern_t flowtext;
};
