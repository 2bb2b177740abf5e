/*
 * Shows the texts of the world's scenario on tabs and keeps them current: each draw() looks at the
 * changed flags of these texts and refills only the panes concerned. The scenario is looked up
 * anew at each use, so the window also copes with there being none. Clicked links arrive in
 * action_triggered() and go on to follow_link(). get_tab_index() relies on the order in which the
 * constructor adds the tabs.
 */
#include "gui/scenario_info.h"

#include <cstdio>
#include <cstring>

#include "boden/grund.h"
#include "dataobj/loadsave.h"
#include "dataobj/scenario.h"
#include "dataobj/translator.h"
#include "display/viewport.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "veldebug.h"
#include "velworld.h"

namespace {

scenario_t *world_scenario()
{
	return karte_t::world ? karte_t::world->get_scenario() : nullptr;
}

// Restored while the game loads: running the script then would change what the game holds.
const bool restorer_registered = (register_window_restorer(scenario_t::info_win_magic, scenario_t::info_win_magic,
                                      [](uint32) -> gui_frame_t * { return new scenario_info_t(false); }),
    true);

} // namespace

bool scenario_t::open_info_win(const char *tab, bool ask_script) const
{
	auto *frame = dynamic_cast<scenario_info_t *>(win_get_magic(info_win_magic));
	if (!frame) {
		frame = new scenario_info_t(ask_script);
		create_win(frame, w_info, info_win_magic);
		// The window is looked up again, so that the code below works only with one that is really
		// registered under the magic number.
		frame = dynamic_cast<scenario_info_t *>(win_get_magic(info_win_magic));
		if (!frame) {
			return false;
		}
	}
	frame->open_tab(tab);
	return true;
}

scenario_info_t::scenario_info_t(bool ask_script) : gui_frame_t(translator::translate("Scenario information"))
{
	set_table_layout(1, 0);
	add_component(&tabs);
	tabs.add_listener(this);
	tabs.add_tab(&info_pane, translator::translate("Scenario Info"));
	tabs.add_tab(&goal_pane, translator::translate("Scenario Goal"));
	tabs.add_tab(&rules_pane, translator::translate("Scenario Rules"));
	tabs.add_tab(&result_pane, translator::translate("Scenario Result"));
	tabs.add_tab(&about_pane, translator::translate("About scenario"));
	update_scenario_texts(true, ask_script);
	const scenario_t *scenario = world_scenario();
	// The error is read after the texts were updated, so one that arises in that step is seen too.
	// has_error_tab must match the tabs added, as get_tab_index() counts with it.
	if (const char *err = scenario ? scenario->get_error_text() : nullptr) {
		error_pane.set_text(err);
		tabs.add_tab(&error_pane, translator::translate("Scenario Error Log"));
		has_error_tab = true;
	}
	tabs.add_tab(&debug_pane, translator::translate("Scenario Debug"));
	// The error pane is left out, so a click in its text follows no link.
	for (gui_flowtext_t *pane : {&info_pane, &goal_pane, &rules_pane, &result_pane, &about_pane, &debug_pane}) {
		pane->add_listener(this);
	}
	set_resizemode(diagonal_resize);
	reset_min_windowsize();
	set_windowsize(scr_size(500, gui_tab_panel_t::header_vsize + gui_theme_t::gui_titlebar_height + 300));
}

int scenario_info_t::get_tab_index(const char *name) const
{
	static const char *const names[] = {"info", "goal", "rules", "result", "about"};
	if (!name) {
		return 0;
	}
	for (int i = 0; i < 5; i++) {
		if (strcmp(name, names[i]) == 0) {
			return i;
		}
	}
	// The error tab, if there is one, has index 5 and moves the debug tab from 5 to 6.
	return strcmp(name, "debug") == 0 ? (has_error_tab ? 6 : 5) : 0;
}

void scenario_info_t::open_tab(const char *name)
{
	const int index = get_tab_index(name);
	tabs.set_active_tab_index(index < tabs.get_count() ? index : tabs.get_count() - 1);
	resize(scr_coord(0, 0));
	set_dirty();
}

void scenario_info_t::update_dynamic_texts(gui_flowtext_t &pane, dynamic_string &text, scr_size size, bool init)
{
	// The flag belongs to the scenario's text and is cleared once the pane has taken it, so an
	// unchanged text is not set again at the next draw().
	if (text.changed || init) {
		pane.set_text(text.get_str());
		text.changed = false;
		pane.set_size(size);
		set_dirty();
	}
}

void scenario_info_t::update_scenario_texts(bool init, bool ask_script)
{
	scenario_t *scenario = world_scenario();
	if (!scenario) {
		return;
	}
	const scr_size bar = gui_theme_t::gui_scrollbar_size;
	const scr_size size(get_windowsize().w - info_pane.get_pos().x - gui_theme_t::gui_frame_right - bar.w,
	    get_windowsize().h - gui_theme_t::gui_titlebar_height - info_pane.get_pos().y - gui_theme_t::gui_frame_bottom -
	        bar.h);
	// This has to come before the panes are filled below, which take the texts it prepares. Calls
	// from draw() pass init as false and skip both branches.
	if (init && ask_script) {
		scenario->update_scenario_texts();
	}
	else if (init) {
		scenario->show_kept_texts();
	}
	update_dynamic_texts(info_pane, scenario->info_text, size, init);
	update_dynamic_texts(goal_pane, scenario->goal_text, size, init);
	update_dynamic_texts(rules_pane, scenario->rule_text, size, init);
	update_dynamic_texts(about_pane, scenario->about_text, size, init);
	update_dynamic_texts(result_pane, scenario->result_text, size, init);
	update_dynamic_texts(debug_pane, scenario->debug_text, size, init);
}

void scenario_info_t::draw(scr_coord pos, scr_size size)
{
	update_scenario_texts(false);
	gui_frame_t::draw(pos, size);
}

void scenario_info_t::follow_link(const char *target)
{
	scenario_t *scenario = world_scenario();
	if (!target || !*target || !scenario) {
		return;
	}
	if (target[0] == '(') {
		int x = 0, y = 0, z = 0;
		const int count = sscanf(target, "(%i,%i,%i)", &x, &y, &z);
		// "(12,7)" gives only two numbers in the first scan and passes the second; "(12)" fails
		// both and is ignored.
		if (count < 3 && sscanf(target, "(%i,%i)", &x, &y) < 2) {
			return;
		}
		koord k{sint16(x), sint16(y)};
		// The conversion comes before the limits are checked, as the check is about the world's
		// own coordinates.
		scenario_t::koord_sq2w(k);
		karte_t *world = karte_t::world;
		if (!world->is_within_limits(k) || !world->get_viewport()) {
			return;
		}
		// A given z is used as it stands. Without one the height is that of the ground at this
		// place, and where there is no ground the view stays.
		if (count >= 3) {
			world->get_viewport()->change_world_position(koord3d(k, sint8(z)));
		}
		else if (const grund_t *gr = world->lookup_kartenboden(k)) {
			world->get_viewport()->change_world_position(gr->get_pos());
		}
		return;
	}
	if (strncmp(target, "script:", 7) == 0) {
		if (scenario->eval_string(target + 7)) {
			dbg->warning("scenario_info_t::action_triggered", "error when evaluating: %s", target + 7);
		}
		return;
	}
	open_tab(target);
}

bool scenario_info_t::action_triggered(gui_action_creator_t *creator, value_t value)
{
	if (creator == &tabs) {
		set_dirty();
	}
	else if (creator != &error_pane) {
		follow_link(static_cast<const char *>(value.p));
	}
	return true;
}

void scenario_info_t::rdwr(loadsave_t *file)
{
	scr_size size = get_windowsize();
	// Size and tabs are written and read in this one order, which has to stay or saved windows are
	// misread. When loading, the local size then holds the value from the file.
	size.rdwr(file);
	tabs.rdwr(file);
	if (file->is_loading()) {
		reset_min_windowsize();
		set_windowsize(size);
	}
}
