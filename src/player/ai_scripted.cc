/*
 * Drives a computer player by a script: steps, month ends and new years become queued calls into
 * the script's own machine. A fresh choice through init and a saved game through rdwr both build
 * that machine with load_script, while reload_script swaps it for a new one and carries its data
 * over. A null machine is a normal state, in which the events simply do not reach a script. After
 * loading, finish_rd has to follow rdwr, since it tells the script to resume.
 */
#include "player/ai_scripted.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/scenario.h"
#include "gui/player_frame_t.h"
#include "gui/velwin.h"
#include "script/api_param.h"
#include "script/api/api.h"
#include "script/export_objs.h"
#include "script/script.h"
#include "veldebug.h"

namespace {

// A server has networkmode set as well, so both flags are needed to tell a client. rdwr leaves a
// client without a machine.
bool is_network_client()
{
	return env_t::networkmode && !env_t::server;
}

} // namespace

ai_scripted_t::ai_scripted_t(uint8 player_nr) : ai_t(player_nr)
{
	set_name("The unknown AI player");
}

// The machine goes first: it drops its waiting and suspended calls, which may still refer to this player.
ai_scripted_t::~ai_scripted_t()
{
	script.reset();
}

bool ai_scripted_t::is_safe_script_name(const char *name)
{
	// The name becomes one path part in front of "/ai.nut": a separator would lead to another
	// folder level, and "." would mean the script folder itself.
	return scenario_t::is_safe_file_name(name) && !strpbrk(name, "/\\") && strcmp(name, ".") != 0;
}

const char *ai_scripted_t::init(const char *base, const char *name)
{
	const script_changes_t::hold_t hold;
	if (script) {
		return "AI already initialized";
	}
	ai_name = name ? name : "";
	// Nothing is put between the two parts, so base must bring its own closing slash: "ai/" and
	// "foo" give "ai/foo/". Name and path stay set when the load below fails, and reload_script
	// can then try the same folder again.
	ai_path = std::string(base ? base : "") + ai_name.c_str() + "/";

	const std::string path = ai_path + "ai.nut";
	if (!load_script(path.c_str())) {
		dbg->warning("ai_scripted_t::init", "could not load script file %s", path.c_str());
		script.reset();
		return "Loading ai script failed";
	}

	char default_name[32];
	snprintf(default_name, sizeof(default_name), "player %i", get_player_nr() - 1);
	set_name(default_name);

	sint32 ignored = 0;
	const char *err = script->call_function(script_vm_t::QUEUED, "start", ignored, sint32(get_player_nr()));
	// A suspended call is no error, as the script has only paused. A real error is logged, yet the
	// player keeps its machine and init still reports success.
	if (err && !script_vm_t::is_call_suspended(err)) {
		dbg->warning("ai_scripted_t::init", "error [%s] calling start", err);
	}

	if (auto *list = dynamic_cast<ki_kontroll_t *>(win_get_magic(magic_ki_kontroll_t))) {
		list->update_data();
	}
	return nullptr;
}

bool ai_scripted_t::load_script(const char *filename)
{
	char log_name[32];
	snprintf(log_name, sizeof(log_name), "script-ai-%d.log", int(get_player_nr()));
	// The assignment destroys the machine held until now, so a caller that may need it again must
	// move it out first, as reload_script does. The base scripts and the interface are loaded
	// before the player's own file, which can use them from its first statement.
	script = std::make_unique<script_vm_t>(ai_path.c_str(), script_vm_t::log_path(log_name).c_str());
	export_global_constants(script->get_vm());
	if (!load_base_script(script.get(), "script_base.nut") || !load_base_script(script.get(), "ai_base.nut")) {
		return false;
	}
	register_export_function(script->get_vm(), false);
	if (const char *err = script->get_error()) {
		dbg->error("ai_scripted_t::load_script", "error [%s] calling register_export_function", err);
		return false;
	}
	script->set_my_player(get_player_nr());
	if (const char *err = script->call_script(filename)) {
		dbg->error("ai_scripted_t::load_script", "error [%s] calling %s", err, filename);
		return false;
	}
	return true;
}

plainstring ai_scripted_t::fetch_persistent_data()
{
	plainstring data;
	// call_function returns null on success, so a returned text means failure and is answered with
	// an empty string, as is a null result. FORCEX is used here, not QUEUED as for the events,
	// because the answer is needed on return.
	if (!script || script->call_function(script_vm_t::FORCEX, "save", data) || !data) {
		data = "";
	}
	return data;
}

const char *ai_scripted_t::reload_script()
{
	const script_changes_t::hold_t hold;
	if (ai_path.empty()) {
		// Never chosen, or refused when loaded: an empty folder would run an "ai.nut" of the working folder.
		return "Reloading ai script failed";
	}
	// Fetched while the old machine still sits in script; after the move below the result would be
	// empty.
	const plainstring data = fetch_persistent_data();
	std::unique_ptr<script_vm_t> old = std::move(script);
	const std::string path = ai_path + "ai.nut";
	if (!load_script(path.c_str())) {
		dbg->warning("ai_scripted_t::reload_script", "could not reload script file %s", path.c_str());
		script = std::move(old);
		return "Reloading ai script failed";
	}
	old.reset();
	if (const char *err = script->eval_string(data.c_str())) {
		// The fresh script goes on without its data.
		dbg->warning("ai_scripted_t::reload_script", "error [%s] evaluating persistent ai data", err);
		return "Reloading ai script data failed";
	}
	call_script_function("resume_game", true);
	return nullptr;
}

void ai_scripted_t::call_script_function(const char *function, bool with_player_nr)
{
	if (!script) {
		return;
	}
	// The script's own errors show in the script error window; the next call runs all the same.
	script_api::void_t nothing;
	if (with_player_nr) {
		script->call_function(script_vm_t::QUEUED, function, nothing, sint32(get_player_nr()));
	}
	else {
		script->call_function(script_vm_t::QUEUED, function, nothing);
	}
}

void ai_scripted_t::step()
{
	const script_changes_t::hold_t hold;
	if (is_active()) {
		call_script_function("step", false);
	}
}

bool ai_scripted_t::new_month()
{
	const script_changes_t::hold_t hold;
	if (!player_t::new_month()) {
		return false;
	}
	call_script_function("new_month", false);
	return true;
}

void ai_scripted_t::new_year()
{
	const script_changes_t::hold_t hold;
	call_script_function("new_year", false);
}

void ai_scripted_t::finish_rd()
{
	const script_changes_t::hold_t hold;
	player_t::finish_rd();
	if (!script) {
		return;
	}
	script_api::void_t nothing;
	const char *err = script->call_function(script_vm_t::QUEUED, "resume_game", nothing, sint32(get_player_nr()));
	if (err && !script_vm_t::is_call_suspended(err)) {
		dbg->warning("ai_scripted_t::finish_rd", "error [%s] calling resume_game", err);
	}
}

void ai_scripted_t::rdwr(loadsave_t *file)
{
	const script_changes_t::hold_t hold;
	if (file->get_company_form() >= loadsave_t::SCRIPTED_AI_AS_ANY_AI) {
		// Such a player never ran a script.
		ai_t::rdwr(file);
		if (file->is_loading()) {
			script.reset();
			ai_name = "";
		}
		return;
	}
	ai_t::rdwr(file);
	script_api::coordinate_transform_t::rdwr(file);
	file->rdwr_str(ai_name);

	// The data field exists in the file only behind a non-empty name. The loading half makes the
	// same test, so both sides pass over the same fields.
	if (file->is_saving()) {
		if (ai_name && *ai_name.c_str()) {
			plainstring data = fetch_persistent_data();
			dbg->warning("ai_scripted_t::rdwr", "write persistent ai data: %s", data.c_str());
			file->rdwr_str(data);
		}
		return;
	}

	// Loading replaces whatever ran before.
	script.reset();
	if (!ai_name || !*ai_name.c_str()) {
		return;
	}
	plainstring data;
	// Read before the client and name checks return, since the stream must move past this field in
	// either case.
	file->rdwr_str(data);
	dbg->warning("ai_scripted_t::rdwr", "loaded persistent ai data: %s", data ? data.c_str() : "");
	if (is_network_client()) {
		return;
	}
	if (!is_safe_script_name(ai_name.c_str())) {
		// The name picks the file that runs: it must name a folder of the script folders.
		dbg->warning("ai_scripted_t::rdwr", "refused script name %s", ai_name.c_str());
		return;
	}
	// The user's own copy goes first, where there is one.
	ai_path = std::string("addons/ai/") + ai_name.c_str() + "/";
	if (!std::filesystem::exists(ai_path + "ai.nut") || !load_script((ai_path + "ai.nut").c_str())) {
		script.reset();
		ai_path = std::string(env_t::program_dir) + "ai/" + ai_name.c_str() + "/";
		if (!std::filesystem::exists(ai_path + "ai.nut") || !load_script((ai_path + "ai.nut").c_str())) {
			dbg->warning("ai_scripted_t::rdwr", "could not load script file %s", (ai_path + "ai.nut").c_str());
			script.reset();
			return;
		}
	}
	// Runs before finish_rd calls resume_game, so the script has its data by then. Unlike in
	// reload_script, a failure here drops the machine.
	if (const char *err = script->eval_string(data ? data.c_str() : "")) {
		dbg->warning("ai_scripted_t::rdwr", "error [%s] evaluating persistent ai data", err);
		script.reset();
		return;
	}
}
