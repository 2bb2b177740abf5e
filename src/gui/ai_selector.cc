/*
 * Lists script folders and starts the chosen one for the scripted player in player_slot. The frame
 * calls check_file to filter the folders and get_info for their text, and a choice ends in
 * item_action. That does nothing if the slot holds no scripted player or one that already has a
 * script.
 */
#include "gui/ai_selector.h"

#include <string>

#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "gui/messagebox.h"
#include "gui/velwin.h"
#include "player/ai_scripted.h"
#include "velsys_base.h"
#include "velworld.h"

namespace {

std::string addons_ai, program_ai;
// Holds the text behind get_info's pointer, which the next call changes.
std::string info;

} // namespace

ai_selector_t::ai_selector_t(uint8 player_slot)
    : savegame_frame_t(nullptr, true, nullptr, false), player_slot(player_slot)
{
	addons_ai = "addons/ai/";
	program_ai = std::string(env_t::program_dir) + "ai/";
	add_path(addons_ai.c_str());
	add_path(program_ai.c_str());
	title_text.printf("%s - %d", translator::translate("Load Scripted AI"), int(player_slot));
	set_name(title_text.get_str());
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
	set_focus(nullptr);
}

bool ai_selector_t::check_file(const char *fullpath, const char *)
{
	const std::string path = std::string(fullpath) + "/ai.nut";
	return unique_file_t(dr_fopen(path.c_str(), "r")) != nullptr;
}

const char *ai_selector_t::get_info(const char *fullpath)
{
	info = get_filename(fullpath, false);
	return info.c_str();
}

bool ai_selector_t::item_action(const char *fullpath)
{
	karte_t *world = karte_t::world;
	// The remainder keeps the slot within 0 to 15, so 17 would mean 1.
	auto *ai = world ? dynamic_cast<ai_scripted_t *>(world->get_player(uint8(player_slot % 16))) : nullptr;
	if (!ai || ai->has_script()) {
		return true;
	}
	if (env_t::networkmode && !env_t::server) {
		// A computer player's script runs on the server, whose commands every machine follows.
		create_win(new news_img(translator::translate("Only the server starts the script of a computer player.")),
		    w_info, magic_none);
		return true;
	}
	const std::string folder = get_basename(fullpath), name = get_filename(fullpath, true);
	// A null result means success; otherwise it is a message to translate.
	if (const char *err = ai->init(folder.c_str(), name.c_str())) {
		create_win(new news_img(translator::translate(err)), w_info, magic_none);
		return false;
	}
	return true;
}
