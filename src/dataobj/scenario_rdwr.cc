// The scenario's block in saved games: kind, masks, name, the script's own data and the rules.
#include <algorithm>
#include <filesystem>
#include <string>

#include "dataobj/environment.h"
#include "dataobj/koord.h"
#include "dataobj/loadsave.h"
#include "dataobj/scenario.h"
#include "dataobj/translator.h"
#include "script/api_param.h"
#include "script/script.h"
#include "veldebug.h"

void scenario_t::rdwr(loadsave_t *file)
{
	const script_changes_t::hold_t hold;
	file->rdwr_short(what_scenario);
	if (file->get_version_number() <= 111004) {
		file->rdwr_placeholder<uint32>();
		file->rdwr_placeholder<sint64>();
		koord old;
		old.rdwr(file);
	}
	if (what_scenario != SCRIPTED && what_scenario != SCRIPTED_NETWORK) {
		if (file->is_loading()) {
			what_scenario = SCENARIO_NONE;
			script.reset();
			rules.clear();
			won = lost = 0;
		}
		return;
	}
	script_api::coordinate_transform_t::rdwr(file);
	file->rdwr_short(won);
	file->rdwr_short(lost);
	plainstring name(scenario_name.c_str());
	file->rdwr_str(name);

	if (file->is_saving()) {
		if (what_scenario == SCRIPTED) {
			plainstring data;
			if (!script || script->call_function(script_vm_t::FORCEX, "save", data)) {
				data = "";
			}
			dbg->warning("scenario_t::rdwr", "write persistent scenario data: %s", data ? data.c_str() : "");
			file->rdwr_str(data);
		}
		uint32 count = uint32(rules.size());
		file->rdwr_long(count);
		for (forbidden_t &rule : rules) {
			rule.rdwr(file);
		}
		if (file->get_version_number() > 120002) {
			dynamic_string::rdwr_cache(file);
		}
		return;
	}

	// Loading replaces whatever ran before.
	script.reset();
	loading_failed = false;
	scenario_name = name ? name.c_str() : "";
	if (what_scenario == SCRIPTED) {
		plainstring data;
		file->rdwr_str(data);
		dbg->warning("scenario_t::rdwr", "loaded persistent scenario data: %s", data ? data.c_str() : "");
		if (env_t::networkmode && !env_t::server) {
			what_scenario = SCRIPTED_NETWORK;
		}
		else if (!is_safe_file_name(scenario_name.c_str()) || scenario_name.find_first_of("/\\") != std::string::npos) {
			// The name picks the script that runs: it must name a folder of the scenario folders.
			dbg->warning("scenario_t::rdwr", "refused scenario name %s", scenario_name.c_str());
			loading_failed = true;
		}
		else {
			loading_failed = true;
			const std::string pak_scenarios = env_t::objfilename + "scenario/" + scenario_name + "/";
			if (env_t::default_settings.with_private_paks) {
				scenario_path = "addons/" + pak_scenarios;
				loading_failed = !std::filesystem::exists(scenario_path + "scenario.nut") ||
				                 !load_script((scenario_path + "scenario.nut").c_str());
			}
			if (loading_failed) {
				scenario_path = std::string(env_t::program_dir) + pak_scenarios;
				const std::string path = scenario_path + "scenario.nut";
				loading_failed = !load_script(path.c_str());
				if (loading_failed) {
					dbg->warning("scenario_t::rdwr", "could not load script file %s", path.c_str());
				}
			}
			if (!loading_failed) {
				load_compatibility_script();
				if (const char *err = script->eval_string(data ? data.c_str() : "")) {
					dbg->warning("scenario_t::rdwr", "error [%s] evaluating persistent scenario data", err);
					loading_failed = true;
				}
				translator::load_files_from_folder(scenario_path.c_str(), "scenario");
				register_callbacks();
			}
		}
	}
	rules.clear();
	uint32 count = 0;
	file->rdwr_long(count);
	for (uint32 i = 0; i < count && !file->is_eof(); i++) {
		forbidden_t rule;
		rule.rdwr(file);
		rules.push_back(rule);
	}
	// A damaged file may hold rules out of order; the checks need them sorted.
	std::stable_sort(rules.begin(), rules.end());
	need_toolbar_update = true;
	if (file->get_version_number() > 120002) {
		dynamic_string::rdwr_cache(file);
	}
	if (what_scenario == SCRIPTED && script && !loading_failed) {
		script_api::void_t nothing;
		if (const char *err = script->call_function(script_vm_t::FORCEX, "resume_game", nothing)) {
			dbg->warning("scenario_t::rdwr", "error [%s] calling resume_game", err);
			loading_failed = true;
		}
	}
}
