#include "gui/settings_frame.h"

#include <string>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/settings.h"
#include "dataobj/tabfile.h"
#include "dataobj/translator.h"
#include "display/velcolor.h"
#include "gui/gui_theme.h"
#include "network/network_cmd_settings.h"
#include "vehicle/velvehicle.h"
#include "velcity.h"
#include "veldebug.h"
#include "velevent.h"
#include "velsys.h"
#include "velworld.h"

namespace {

/// Applies one configuration file, when it opens, to the record and the preferences; its screen and pak set
/// choices are not for a running program.
void apply_config(settings_t *settings, const char *name)
{
	tabfile_t file;
	if (!file.open(name)) {
		return;
	}
	sint16 width = 0, height = 0, fullscreen = 0;
	std::string pak_set;
	settings->parse_veluconf(file, width, height, fullscreen, pak_set);
	settings_t::parse_colours(file);
}

/// The fields that describe a map already built: a running world saved with other ones would not load again.
void keep_built_map(settings_t &settings, const settings_t &old)
{
	settings.size_x = old.size_x;
	settings.size_y = old.size_y;
	settings.map_number = old.map_number;
	settings.origin_x = old.origin_x;
	settings.origin_y = old.origin_y;
	settings.rotation = old.rotation;
	settings.groundwater = old.groundwater;
	settings.random_seed = old.random_seed;
	settings.player_type = old.player_type;
	settings.player_active = old.player_active;
	settings.diagonal_multiplier = old.diagonal_multiplier;
	settings.filename = old.filename;
	settings.heightfield = old.heightfield;
}

bool is_running_world(const settings_t *settings)
{
	return karte_t::world && settings == &karte_t::world->get_settings();
}

} // namespace

settings_frame_t::settings_frame_t(settings_t *settings)
    : gui_frame_t(translator::translate("Setting")), settings(settings), scroll_general(&general, true, true),
      scroll_display(&display, true, true), scroll_economy(&economy, true, true), scroll_routing(&routing, true, true),
      scroll_costs(&costs, true, true), scroll_climates(&climates, true, true)
{
	running = is_running_world(settings) ? settings : nullptr;
	if (running && env_t::networkmode) {
		opened = std::make_unique<settings_t>(*running);
		edited = std::make_unique<settings_t>(*running);
		this->settings = edited.get();
	}
	set_table_layout(1, 0);
	add_table(2, 1);
	for (button_t *button : {&reload_config_button, &reload_default_button}) {
		button->init(button_t::round_box, button == &reload_config_button ? "Veluconf.tab" : "Default.sve");
		button->add_listener(this);
		add_component(button);
	}
	end_table();

	init_tabs();

	for (gui_scrollpane_t *pane :
	    {&scroll_general, &scroll_economy, &scroll_routing, &scroll_costs, &scroll_climates}) {
		pane->get_vertical_bar().scroll_amount = gui_theme_t::gui_button_size.h / 2;
	}
	tabs.add_tab(&scroll_general, translator::translate("General"));
	tabs.add_tab(&scroll_display, translator::translate("Helligk."));
	tabs.add_tab(&scroll_economy, translator::translate("Economy"));
	tabs.add_tab(&scroll_routing, translator::translate("Routing"));
	tabs.add_tab(&scroll_costs, translator::translate("Costs"));
	tabs.add_tab(&scroll_climates, translator::translate("Climate Control"));
	add_component(&tabs);

	reset_min_windowsize();
	set_windowsize(get_min_windowsize() + general.get_min_size());
	set_resizemode(diagonal_resize);
}

void settings_frame_t::init_tabs()
{
	general.init(settings);
	display.init(settings);
	economy.init(settings);
	routing.init(settings);
	costs.init(settings);
	climates.init(settings);
}

void settings_frame_t::write_back()
{
	// Routing before Economy; the General tab first, so that the Economy tab sees a new starting year.
	general.read(settings);
	display.read(settings);
	routing.read(settings);
	economy.read(settings);
	costs.read(settings);
	climates.read(settings);
	env_t_rgb_to_system_colors();
	if (edited) {
		// The General tab set the overtaking side from the copy; the running game takes it with the command.
		vehicle_base_t::set_overtaking_offsets(running->drive_left);
		share_changes();
	}
}

void settings_frame_t::share_changes()
{
	karte_t *world = karte_t::world;
	if (!world || running != &world->get_settings()) {
		return;
	}
	std::unique_ptr<nwc_settings_t> change = nwc_settings_t::make(*opened, *edited);
	if (!change) {
		return;
	}
	if (env_t::networkmode) {
		nwc_settings_t::request(world, std::move(change));
	}
	else {
		// The network game ended while the window was open: the changes are this machine's alone.
		change->do_command(world);
	}
}

void settings_frame_t::reload_config()
{
	const settings_t old = *settings;
	env_t::init();
	*settings = settings_t();
	dr_chdir(env_t::program_dir);
	apply_config(settings, "config/veluconf.tab");

	// As stadt_t::cityrules_init() looks for them, except that rules that do not read keep the old ones in force
	// instead of ending the program.
	const std::string user_rules = std::string(env_t::user_dir ? env_t::user_dir : "") + "cityrules.tab";
	tabfile_t probe;
	const std::string rules = probe.open(user_rules.c_str()) ? user_rules : env_t::objfilename + "config/cityrules.tab";
	probe.close();
	if (std::string error; !stadt_t::cityrules_parse(rules.c_str(), error)) {
		dbg->warning("settings_frame_t::reload_config()", "%s: %s; the city rules stay as they were", rules.c_str(),
		    error.c_str());
	}

	dr_chdir(env_t::program_dir);
	if (!env_t::objfilename.empty() && dr_chdir(env_t::objfilename.c_str()) == 0) {
		apply_config(settings, "config/veluconf.tab");
	}
	if (env_t::user_dir) {
		dr_chdir(env_t::user_dir);
		apply_config(settings, "veluconf.tab");
	}
	if (running) {
		keep_built_map(*settings, old);
	}
	init_tabs();
	set_windowsize(get_windowsize());
}

void settings_frame_t::reload_default()
{
	if (env_t::user_dir) {
		dr_chdir(env_t::user_dir);
	}
	loadsave_t file;
	if (file.rd_open("default.sve")) {
		// A damaged file must not leave half a record behind.
		settings_t read = *settings;
		read.rdwr(&file);
		const bool ok = !file.has_error();
		file.close();
		if (ok) {
			if (running) {
				keep_built_map(read, *settings);
			}
			*settings = read;
		}
		else {
			dbg->warning("settings_frame_t::reload_default()", "default.sve does not read; the settings stay");
		}
	}
	init_tabs();
	set_windowsize(get_windowsize());
}

bool settings_frame_t::action_triggered(gui_action_creator_t *creator, value_t)
{
	if (creator == &reload_config_button) {
		reload_config();
	}
	else if (creator == &reload_default_button) {
		reload_default();
	}
	return true;
}

bool settings_frame_t::infowin_event(const event_t *ev)
{
	if (ev->event_class == EVC_WINDOW && ev->event_code == WIN_CLOSE && !written_back) {
		written_back = true;
		write_back();
	}
	return gui_frame_t::infowin_event(ev);
}
