/*
 * Puts the game's script interface into a machine's root table and runs script files from the
 * program folder in a host. The scenario flag adds one group of exports and is passed on to the
 * gui and player groups.
 */
#include "script/export_objs.h"

#include <string>

#include "dataobj/environment.h"
#include "script/api/api.h"
#include "script/api_class.h"
#include "script/script.h"
#include "veldebug.h"

void register_export_function(HSQUIRRELVM vm, bool scenario)
{
	script_api::start_squirrel_type_logging(scenario ? "scenario" : "ai");
	// The table stays on top of the stack through the export calls, and the pop at the end
	// balances it.
	sq_pushroottable(vm);
	export_simple(vm);
	export_tiles(vm);
	export_world(vm);
	export_string_methods(vm);
	if (scenario) {
		export_scenario(vm);
	}
	export_gui(vm, scenario);
	export_goods_desc(vm);
	export_city(vm);
	export_factory(vm);
	export_halt(vm);
	export_player(vm, scenario);
	export_schedule(vm);
	export_convoy(vm);
	export_line(vm);
	// Sleep, settings and map objects; path finding and the tool commands come last.
	export_control(vm);
	export_settings(vm);
	export_map_objects(vm);
	export_pathfinding(vm);
	export_commands(vm);
	sq_poptop(vm);
	script_api::end_squirrel_type_logging();
}

bool load_base_script(script_vm_t *host, const char *file)
{
	const std::string path = std::string(env_t::program_dir) + "script/" + file;
	if (const char *err = host->call_script(path.c_str())) {
		dbg->error("load_base_script", "error [%s] calling %s", err, path.c_str());
		return false;
	}
	return true;
}
