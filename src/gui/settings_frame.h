// The game settings window: the tabs General, display, Economy, Routing, Costs and Climate Control over one record.
#pragma once

#include <memory>

#include "dataobj/settings.h"
#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_scrollpane.h"
#include "gui/components/gui_tab_panel.h"
#include "gui/gui_frame.h"
#include "gui/settings_stats.h"

/// Edits the record in place, which must outlive the window: the settings of the next new world or those of the
/// running one. The first five tabs are written back when the window closes; the two buttons replace the record
/// at once, from the configuration files or from "default.sve". In a network game the running game's record
/// changes on every machine at one sync step: the window then edits a copy and, when it closes, sends what the
/// player changed in it.
class settings_frame_t : public gui_frame_t, public action_listener_t {
public:
	enum tab_index_t { GENERAL_TAB, DISPLAY_TAB, ECONOMY_TAB, ROUTING_TAB, COSTS_TAB, CLIMATES_TAB, TAB_COUNT };

	explicit settings_frame_t(settings_t *settings);

	const char *get_help_filename() const override { return "settings.txt"; }
	bool infowin_event(const event_t *ev) override;
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;

	gui_tab_panel_t &get_tabs() { return tabs; }
	settings_general_stats_t &get_general() { return general; }
	settings_display_stats_t &get_display() { return display; }
	settings_economy_stats_t &get_economy() { return economy; }
	settings_routing_stats_t &get_routing() { return routing; }
	settings_costs_stats_t &get_costs() { return costs; }
	settings_climates_stats_t &get_climates() { return climates; }
	button_t &get_reload_config_button() { return reload_config_button; }
	button_t &get_reload_default_button() { return reload_default_button; }

private:
	void init_tabs();
	void write_back();
	/// Sends what the player changed in the copy of a network game's record.
	void share_changes();
	void reload_config();
	void reload_default();

	/// What the tabs and buttons edit: the record itself, or in a network game the copy.
	settings_t *settings;
	/// The running world's record when the window edits that, else null.
	settings_t *running;
	/// In a network game: the record as the window found it, and the copy that it edits.
	std::unique_ptr<settings_t> opened, edited;
	gui_tab_panel_t tabs;
	settings_general_stats_t general;
	gui_scrollpane_t scroll_general;
	settings_display_stats_t display;
	gui_scrollpane_t scroll_display;
	settings_economy_stats_t economy;
	gui_scrollpane_t scroll_economy;
	settings_routing_stats_t routing;
	gui_scrollpane_t scroll_routing;
	settings_costs_stats_t costs;
	gui_scrollpane_t scroll_costs;
	settings_climates_stats_t climates;
	gui_scrollpane_t scroll_climates;
	button_t reload_config_button;
	button_t reload_default_button;
	/// The close event comes once, but the write-back must not run twice.
	bool written_back = false;
};
