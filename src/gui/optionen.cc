/*
 * Builds a two-column menu and maps each click to opening a settings window directly, running a
 * dialog tool, or stopping the world. The button index ties the parts together: the text table,
 * the enum and the comparisons in action_triggered() use the same numbers. The world must exist
 * before the menu is built and while it is used.
 */
#include "gui/optionen.h"

#include <cassert>
#include <memory>

#include "dataobj/scenario.h"
#include "dataobj/translator.h"
#include "gui/components/gui_textarea.h"
#include "gui/display_settings.h"
#include "gui/sound_frame.h"
#include "gui/sprachen.h"
#include "gui/velwin.h"
#include "veltool.h"
#include "velworld.h"

namespace {

// Indexed by option_t, so a new option needs its text at the same position: "Load game" is entry
// 3, as is LOAD_GAME.
const char *const option_buttons_text[optionen_gui_t::OPTION_COUNT] = {"Sprache", "Neue Karte", "Spieler(mz)",
    "Load game", "Farbe", "Speichern", "Helligk.", "Load scenario", "Sound", "Scenario", "Beenden"};

// The dialog tools of the windows that the menu leads to; the player list, the colour chooser and the scenario
// information are reached through their tools, which know whether this version has them.
constexpr uint16 dialog_players = tool_t::DIALOGE_TOOL | 6;
constexpr uint16 dialog_color = tool_t::DIALOGE_TOOL | 10;
constexpr uint16 dialog_load = tool_t::DIALOGE_TOOL | 12;
constexpr uint16 dialog_save = tool_t::DIALOGE_TOOL | 13;
constexpr uint16 dialog_scenario = tool_t::DIALOGE_TOOL | 30;
constexpr uint16 dialog_scenario_info = tool_t::DIALOGE_TOOL | 31;

} // namespace

optionen_gui_t::optionen_gui_t() : gui_frame_t(translator::translate("Einstellungen aendern"))
{
	assert(karte_t::world);
	set_table_layout(2, 0);
	set_force_equal_columns(true);
	for (int i = 0; i < OPTION_COUNT; i++) {
		button_t &button = option_buttons[i];
		add_component(&button);
		button.init(button_t::round_box | button_t::flexible, option_buttons_text[i]);
		button.add_listener(this);
		if (i == SCENARIO) {
			const scenario_t *scenario = karte_t::world->get_scenario();
			// Stays disabled without a scenario object or when its get_what_scenario() is 0.
			button.enable(scenario && scenario->get_what_scenario() != 0);
			// The ten buttons so far fill five rows; the divider takes a row of its own, and the
			// empty cell moves the last button to the right column.
			new_component_span<gui_divider_t>(2);
			new_component<gui_empty_t>();
		}
	}
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
	set_resizemode(horizontal_resize);
}

void optionen_gui_t::run_dialog_tool(uint16 id, bool close)
{
	if (close) {
		destroy_win(this);
	}
	// The menu may already be destroyed here, so only the parameter and globals are used from now
	// on. The tool is freed on return, and a null result runs nothing.
	const std::unique_ptr<tool_t> tool(create_tool(id));
	if (tool) {
		karte_t::world->set_tool(tool.get(), karte_t::world->get_active_player());
	}
}

bool optionen_gui_t::action_triggered(gui_action_creator_t *creator, value_t)
{
	assert(karte_t::world);
	if (creator == &option_buttons[LANGUAGE]) {
		create_win(new sprachengui_t(), w_info, magic_sprachengui_t);
	}
	else if (creator == &option_buttons[NEW_MAP]) {
		destroy_all_win(true);
		karte_t::world->stop(false);
	}
	else if (creator == &option_buttons[PLAYERS]) {
		run_dialog_tool(dialog_players, false);
	}
	else if (creator == &option_buttons[LOAD_GAME]) {
		run_dialog_tool(dialog_load, true);
	}
	else if (creator == &option_buttons[COLOR]) {
		run_dialog_tool(dialog_color, false);
	}
	else if (creator == &option_buttons[SAVE_GAME]) {
		run_dialog_tool(dialog_save, true);
	}
	else if (creator == &option_buttons[DISPLAY]) {
		create_win(new color_gui_t(), w_info, magic_color_gui_t);
	}
	else if (creator == &option_buttons[LOAD_SCENARIO]) {
		run_dialog_tool(dialog_scenario, true);
	}
	else if (creator == &option_buttons[SOUND]) {
		create_win(new sound_frame_t(), w_info, magic_sound_kontroll_t);
	}
	else if (creator == &option_buttons[SCENARIO]) {
		run_dialog_tool(dialog_scenario_info, false);
	}
	else if (creator == &option_buttons[QUIT]) {
		karte_t::world->stop(true);
	}
	else {
		return false;
	}
	return true;
}
