// The window of the running scenario: its information, goal, rules, result, about and debug texts on tabs.
#pragma once

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_flowtext.h"
#include "gui/components/gui_tab_panel.h"
#include "gui/gui_frame.h"

class dynamic_string;
class loadsave_t;

/// Links in the texts centre the view on "(x,y)" or "(x,y,z)", run "script:" code or switch to a named tab.
class scenario_info_t : public gui_frame_t, public action_listener_t {
public:
	/// Without ask_script (a window built while a game loads) the texts are those the game was saved with.
	explicit scenario_info_t(bool ask_script = true);

	/// "info", "goal", "rules", "result", "about" or "debug"; any other name shows the first tab.
	void open_tab(const char *name);
	/// Unclamped; "debug" is the last tab.
	int get_tab_index(const char *name) const;
	/// With init the scenario recomputes its texts first, or with ask_script false shows the kept ones.
	void update_scenario_texts(bool init, bool ask_script = true);
	int get_active_tab() const { return tabs.get_active_tab_index(); }
	int get_tab_count() const { return tabs.get_count(); }
	gui_flowtext_t *get_active_pane() const { return dynamic_cast<gui_flowtext_t *>(tabs.get_active_tab()); }
	gui_flowtext_t *get_error_pane() { return has_error_tab ? &error_pane : nullptr; }

	void draw(scr_coord pos, scr_size size) override;
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;
	uint32 get_rdwr_id() override { return 196; }
	void rdwr(loadsave_t *file) override;

private:
	void update_dynamic_texts(gui_flowtext_t &pane, dynamic_string &text, scr_size size, bool init);
	void follow_link(const char *target);

	gui_tab_panel_t tabs;
	gui_flowtext_t info_pane, goal_pane, rules_pane, result_pane, about_pane, error_pane, debug_pane;
	bool has_error_tab = false;
};
