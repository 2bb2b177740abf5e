/*
 * Offers the scenario folders of the pak set and the add-ons and hands the chosen one to a new
 * scenario object. The base class searches for folders instead of files and asks check_file()
 * about each. item_action() then sets the server state, loads the scenario and opens its
 * information window, or shows the error.
 */
#include "gui/scenario_frame.h"

#include <string>

#include "dataobj/environment.h"
#include "dataobj/scenario.h"
#include "dataobj/translator.h"
#include "gui/messagebox.h"
#include "gui/scenario_info.h"
#include "gui/velwin.h"
#include "velsys_base.h"
#include "veltool.h"
#include "velworld.h"

namespace {

std::string pakset_scenario, addons_scenario;
std::string info;

} // namespace

scenario_frame_t::scenario_frame_t() : savegame_frame_t(nullptr, true, nullptr, false)
{
	pakset_scenario = std::string(env_t::program_dir) + env_t::objfilename + "scenario/";
	addons_scenario = "addons/" + env_t::objfilename + "scenario/";
	if (env_t::default_settings.with_private_paks) {
		add_path(addons_scenario.c_str());
	}
	// Added after the add-ons, so that their section, if there is one, comes first in the list.
	add_path(pakset_scenario.c_str());
	server_button.init(button_t::square_state, "Start this as a server");
	button_column->add_component(&server_button);
	set_name(translator::translate("Load scenario"));
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
	set_focus(nullptr);
}

bool scenario_frame_t::check_file(const char *fullpath, const char *)
{
	const std::string path = std::string(fullpath) + "/scenario.nut";
	return unique_file_t(dr_fopen(path.c_str(), "r")) != nullptr;
}

const char *scenario_frame_t::get_info(const char *fullpath)
{
	info = get_filename(fullpath, false);
	return info.c_str();
}

bool scenario_frame_t::item_action(const char *fullpath)
{
	karte_t *world = karte_t::world;
	world->switch_server(server_button.pressed, true);
	auto *scenario = new scenario_t(world);
	const std::string folder = get_basename(fullpath), name = get_filename(fullpath, true);
	if (const char *err = scenario->init(folder.c_str(), name.c_str(), world)) {
		// The server state was switched before init(), so a failure has to switch the server off
		// again.
		if (env_t::server) {
			world->switch_server(false, true);
		}
		create_win(new news_img(translator::translate(err)), w_info, magic_none);
		// A failed init() may already have handed the scenario to the world; deleting it then
		// would leave the world with a dangling pointer.
		if (world->get_scenario() != scenario) {
			delete scenario;
		}
		return true;
	}
	world->set_pause(false);
	destroy_win(scenario_t::info_win_magic);
	create_win(new scenario_info_t(), w_info, scenario_t::info_win_magic);
	tool_t::update_toolbars();
	if (env_t::server) {
		world->announce_server(0);
	}
	return true;
}
