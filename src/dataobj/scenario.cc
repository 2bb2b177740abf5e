#include "dataobj/scenario.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "dataobj/environment.h"
#include "dataobj/settings.h"
#include "dataobj/translator.h"
#include "gui/velwin.h"
#include "network/network_cmd_scenario.h"
#include "player/velplayer.h"
#include "script/api_function.h"
#include "script/api_param.h"
#include "script/api/api.h"
#include "script/export_objs.h"
#include "script/script.h"
#include "tpl/plainstringhashtable_tpl.h"
#include "veldebug.h"
#include "velmesg.h"
#include "velsys_base.h"
#include "veltool.h"
#include "velworld.h"

namespace {

/// The per-language text files of the running scenario, by the path asked for, with the paths in the order they
/// were read.
class text_file_cache_t {
public:
	const plainstring *access(const char *path) const { return texts.access(path); }
	/// Drops the oldest texts until the new one fits the bounds; the new one is always kept.
	const char *put(const std::string &path, const plainstring &text)
	{
		const size_t len = text.c_str() ? strlen(text.c_str()) : 0;
		while (!order.empty() &&
		    (order.size() >= scenario_t::MAX_CACHED_TEXT_FILES || bytes + len > scenario_t::MAX_CACHED_TEXT_BYTES)) {
			const plainstring old = texts.remove(order.front().c_str());
			bytes -= old.c_str() ? strlen(old.c_str()) : 0;
			order.pop_front();
		}
		texts.set(path.c_str(), text);
		order.push_back(path);
		bytes += len;
		return texts.access(path.c_str())->c_str();
	}
	void clear()
	{
		texts.clear();
		order.clear();
		bytes = 0;
	}
	uint32 count() const { return texts.get_count(); }
	size_t text_bytes() const { return bytes; }

private:
	plainstringhashtable_tpl<plainstring> texts;
	std::deque<std::string> order;
	size_t bytes = 0;
};

text_file_cache_t &cached_text_files()
{
	static text_file_cache_t cache;
	return cache;
}

sint32 completion_of_world_scenario(uint8 player_nr)
{
	scenario_t *scenario = karte_t::world ? karte_t::world->get_scenario() : nullptr;
	return scenario ? scenario->get_completion(player_nr) : 0;
}

bool set_completed_callback(sint32 player_nr, sint32 percent)
{
	scenario_t *scenario = karte_t::world ? karte_t::world->get_scenario() : nullptr;
	return scenario && scenario->set_completion(player_nr, percent);
}

bool is_network_client()
{
	return env_t::networkmode && !env_t::server;
}

} // namespace

bool scenario_t::is_safe_file_name(const char *name)
{
	if (!name || !*name || *name == '/' || *name == '\\' || strchr(name, ':')) {
		return false;
	}
	// ".." anywhere as a whole component leaves the folder.
	for (const char *p = name; *p;) {
		const char *end = p + strcspn(p, "/\\");
		if (end - p == 2 && p[0] == '.' && p[1] == '.') {
			return false;
		}
		p = *end ? end + 1 : end;
	}
	return true;
}

void scenario_t::register_callbacks()
{
	HSQUIRRELVM vm = script->get_vm();
	sq_pushregistrytable(vm);
	script_api::register_method(vm, &set_completed_callback, "scenario_t_set_completed");
	sq_poptop(vm);
}

scenario_t::scenario_t(karte_t *world) : world(world)
{
	cached_text_files().clear();
	dynamic_string::request_from_server = &nwc_scenario_t::request_text;
}

scenario_t::~scenario_t()
{
	script.reset();
	cached_text_files().clear();
}

const char *scenario_t::init(const char *scenario_base, const char *scenario_name_, karte_t *world_)
{
	const script_changes_t::hold_t hold;
	world = world_;
	scenario_name = scenario_name_ ? scenario_name_ : "";
	scenario_path = std::string(scenario_base) + scenario_name + "/";

	const std::string script_path = scenario_path + "scenario.nut";
	if (!load_script(script_path.c_str())) {
		dbg->warning("scenario_t::init", "could not load script file %s", script_path.c_str());
		return "Loading scenario script failed";
	}

	plainstring map_file;
	if (const char *err = script->call_function(script_vm_t::FORCE, "get_map_file", map_file)) {
		dbg->warning("scenario_t::init", "error [%s] calling get_map_file", err);
		return "No scenario map specified";
	}
	if (!map_file || strcmp(map_file, "<attach>") != 0) {
		if (!is_safe_file_name(map_file)) {
			dbg->warning("scenario_t::init", "refused map file outside the scenario folder: %s",
			    map_file ? map_file.c_str() : "(null)");
			return "No scenario map specified";
		}
		const std::string path = std::string(scenario_base) + scenario_name + "/" + map_file.c_str();
		if (!world->load(path.c_str())) {
			dbg->warning("scenario_t::init", "error loading savegame %s", path.c_str());
			return "Could not load scenario map!";
		}
		world->get_settings().filename = scenario_name + ".sve";
	}
	script_api::coordinate_transform_t::initialize();

	load_compatibility_script();
	translator::load_files_from_folder(scenario_path.c_str(), "scenario");
	cached_text_files().clear();
	what_scenario = SCRIPTED;
	register_callbacks();

	world->set_scenario(this);
	if (message_t *msg = world->get_message()) {
		msg->clear();
	}
	settings_t &settings = world->get_settings();
	settings.starting_year = sint16(world->get_current_month() / 12);
	settings.starting_month = sint16(world->get_current_month() % 12);
	script->set_my_player(15);

	script_api::void_t nothing;
	if (const char *err = script->call_function(script_vm_t::QUEUED, "start", nothing)) {
		if (!script_vm_t::is_call_suspended(err)) {
			dbg->warning("scenario_t::init", "error [%s] calling start", err);
		}
	}
	return nullptr;
}

bool scenario_t::load_script(const char *filename)
{
	script = std::make_unique<script_vm_t>(scenario_path.c_str(), script_vm_t::log_path("script-scenario.log").c_str());
	export_global_constants(script->get_vm());
	if (!load_base_script(script.get(), "script_base.nut") || !load_base_script(script.get(), "scenario_base.nut")) {
		return false;
	}
	register_export_function(script->get_vm(), true);
	if (const char *err = script->get_error()) {
		dbg->error("scenario_t::load_script", "error [%s] calling register_export_function", err);
		return false;
	}
	dynamic_string::init(script.get());
	dynamic_string::scenario_completion = &completion_of_world_scenario;
	if (env_t::server) {
		nwc_scenario_t::init(script.get());
	}
	if (const char *err = script->call_script(filename)) {
		dbg->error("scenario_t::load_script", "error [%s] calling %s", err, filename);
		return false;
	}
	return true;
}

void scenario_t::load_compatibility_script()
{
	plainstring version;
	if (const char *err = script->call_function(script_vm_t::FORCE, "get_api_version", version)) {
		dbg->warning("scenario_t::load_compatibility_script", "error [%s] calling get_api_version", err);
		version = "120.1";
	}
	if (!version) {
		version = "120.1";
	}
	if (strcmp(version, "*") == 0 || !load_base_script(script.get(), "script_compat.nut")) {
		return;
	}
	plainstring ignored;
	if (const char *err = script->call_function(script_vm_t::FORCE, "compat", ignored, version.c_str())) {
		dbg->warning("scenario_t::load_compatibility_script", "error [%s] calling compat", err);
	}
}

void scenario_t::step()
{
	if (!script) {
		if (is_network_client() && win_get_magic(info_win_magic)) {
			update_scenario_texts();
		}
		// A client's rules change with the server's commands; its toolbars must follow them.
		if (need_toolbar_update) {
			tool_t::update_toolbars();
			need_toolbar_update = false;
		}
		return;
	}
	// The script may ask to remove any company it is asked about; they go when the step is done.
	const script_changes_t::hold_t hold;
	uint16 new_won = 0, new_lost = 0;
	for (uint8 nr = 0; nr < 15; nr++) {
		player_t *player = world->get_player(nr);
		if (!player || ((won | lost) & (1u << nr))) {
			continue;
		}
		if (script->intern_prepare_pending_callback("scenario_t_set_completed", 2)) {
			script_api::param<sint32>::push(script->get_vm(), nr);
			script_api::param<sint32>::push(script->get_vm(), 0);
			script->intern_store_pending_callback(3);
		}
		sint32 percent = 0;
		const char *err = script->call_function(script_vm_t::QUEUED, "is_scenario_completed", percent, nr);
		script->clear_pending_callback();
		if (script_vm_t::is_call_suspended(err)) {
			continue;
		}
		if (err) {
			percent = 0;
		}
		player->set_scenario_completion(percent);
		if (percent >= 100) {
			new_won |= uint16(1u << nr);
		}
		else if (percent < 0) {
			new_lost |= uint16(1u << nr);
		}
	}
	update_won_lost(new_won, new_lost);
	if (win_get_magic(info_win_magic)) {
		update_scenario_texts();
	}
	if (need_toolbar_update) {
		tool_t::update_toolbars();
		need_toolbar_update = false;
	}
}

void scenario_t::new_month()
{
	const script_changes_t::hold_t hold;
	if (script) {
		script_api::void_t nothing;
		script->call_function(script_vm_t::QUEUED, "new_month", nothing);
	}
}

void scenario_t::new_year()
{
	const script_changes_t::hold_t hold;
	if (script) {
		script_api::void_t nothing;
		script->call_function(script_vm_t::QUEUED, "new_year", nothing);
	}
}

bool scenario_t::set_completion(sint32 player_nr, sint32 percent)
{
	player_t *player = player_nr >= 0 && player_nr < 15 ? world->get_player(uint8(player_nr)) : nullptr;
	if (!player) {
		return false;
	}
	player->set_scenario_completion(percent);
	const uint16 bit = uint16(1u << player_nr);
	if (percent < 0 && !(lost & bit)) {
		update_won_lost(0, bit);
	}
	if (percent >= 100 && !(won & bit)) {
		update_won_lost(bit, 0);
	}
	return true;
}

void scenario_t::update_won_lost(uint16 new_won, uint16 new_lost)
{
	if ((new_won || new_lost) && env_t::networkmode && env_t::server) {
		nwc_scenario_t::send_won_lost(new_won, new_lost);
	}
	if (new_won) {
		won |= new_won;
		lost = uint16(~won);
	}
	if (new_lost) {
		lost |= new_lost;
	}
	// After a win every slot has either won or lost.
	const uint16 active = uint16(1u << world->get_active_player_nr());
	if (new_won || (new_lost & active)) {
		result_text.update(script.get(), world->get_active_player(), true);
		open_info_win("result");
	}
}

sint32 scenario_t::get_completion(sint32 player_nr)
{
	if (player_nr < 0 || player_nr >= 15 || what_scenario == SCENARIO_NONE) {
		return 0;
	}
	const uint16 bit = uint16(1u << player_nr);
	if (won & bit) {
		return 100;
	}
	if (lost & bit) {
		return -1;
	}
	player_t *player = world->get_player(uint8(player_nr));
	sint32 percent = 0;
	if (what_scenario == SCRIPTED_NETWORK) {
		char call[32];
		snprintf(call, sizeof(call), "is_scenario_completed(%d)", int(player_nr));
		const char *text = dynamic_string::fetch_result(call, nullptr);
		percent = text ? sint32(atol(text)) : 0;
		if (player) {
			player->set_scenario_completion(percent);
		}
	}
	else if (player) {
		percent = player->get_scenario_completion();
	}
	return percent > 100 ? 100 : percent;
}

void scenario_t::update_scenario_texts()
{
	const script_changes_t::hold_t hold;
	player_t *player = world->get_active_player();
	for (dynamic_string *text :
	    {&info_text, &goal_text, &rule_text, &result_text, &about_text, &debug_text, &description_text}) {
		text->update(script.get(), player);
	}
}

void scenario_t::show_kept_texts()
{
	const player_t *player = world->get_active_player();
	for (dynamic_string *text :
	    {&info_text, &goal_text, &rule_text, &result_text, &about_text, &debug_text, &description_text}) {
		text->show_kept(player);
	}
}

const char *scenario_t::get_error_text() const
{
	return script ? script->get_error() : nullptr;
}

const char *scenario_t::eval_string(const char *code) const
{
	if (what_scenario != SCRIPTED || !script) {
		return "";
	}
	return script->eval_string(code);
}

void scenario_t::koord_sq2w(koord &k)
{
	script_api::coordinate_transform_t::koord_sq2w(k);
}

const char *scenario_t::load_language_file(const char *filename)
{
	if (!filename) {
		return "(null)";
	}
	if (!is_safe_file_name(filename)) {
		dbg->warning("scenario_t::load_language_file", "refused file outside the scenario folder: %s", filename);
		return "";
	}
	const translator::lang_info *lang = translator::get_lang();
	const std::string lang_path = scenario_path + (lang ? lang->iso : std::string("en")) + "/" + filename;
	if (const plainstring *text = cached_text_files().access(lang_path.c_str())) {
		return text->c_str() ? text->c_str() : "";
	}
	plainstring text("");
	for (const std::string &path : {lang_path, scenario_path + "en/" + filename, scenario_path + filename}) {
		unique_file_t file(dr_fopen(path.c_str(), "rb"));
		if (!file) {
			continue;
		}
		if (fseek(file.get(), 0, SEEK_END) == 0) {
			const long size = ftell(file.get());
			// Texts are small; a huge file is read no further than a script string can hold.
			const long len = size < 0 ? 0 : size > (1L << 20) ? (1L << 20) : size;
			std::string buffer(size_t(len), '\0');
			rewind(file.get());
			const size_t got = len > 0 ? fread(buffer.data(), 1, size_t(len), file.get()) : 0;
			buffer.resize(got);
			text = buffer.c_str();
		}
		break;
	}
	return cached_text_files().put(lang_path, text);
}

uint32 scenario_t::get_cached_text_count()
{
	return cached_text_files().count();
}

size_t scenario_t::get_cached_text_bytes()
{
	return cached_text_files().text_bytes();
}
