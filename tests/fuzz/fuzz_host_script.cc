// Harness of scenario scripts run by the script host on a small world, with the whole script interface: the
// script defines what it likes, then the game calls it as it calls a scenario.
#include <memory>
#include <string>

#include "dataobj/environment.h"
#include "fuzz/fuzz_harness.h"
#include "gui/velwin.h"
#include "script/api/api.h"
#include "script/export_objs.h"
#include "script/script.h"
#include "support/flat_world.h"
#include "utils/plainstring.h"
#include "velworld.h"

void fuzz_host_script(const uint8_t *data, size_t size)
{
	settings_t sets = env_t::default_settings;
	sets.size_x = 8;
	sets.size_y = 8;
	auto world = std::make_unique<karte_t>();
	world->init(&sets, flat_grid(sets).data());
	{
		const std::string folder = fuzz_folder();
		script_vm_t host(folder.c_str(), (folder + "script.log").c_str());
		export_global_constants(host.get_vm());
		for (const char *base : {"script_base.nut", "scenario_base.nut"}) {
			host.call_script((std::string(VELU_SOURCE_DIR "/data/script/") + base).c_str());
		}
		register_export_function(host.get_vm(), true);
		host.set_my_player(15);
		// The code as a text of its own: a zero byte ends it, as it ends a script file's text.
		const std::string code(reinterpret_cast<const char *>(data), size);
		host.eval_string(code.c_str());
		plainstring text;
		for (const char *function : {"start", "get_info_text", "get_goal_text", "get_rule_text", "get_result_text",
		         "is_scenario_completed", "step", "new_month", "new_year"}) {
			host.call_function(script_vm_t::FORCE, function, text, 0);
		}
		host.call_function(script_vm_t::QUEUED, "is_work_allowed_here", text, 0);
	}
	destroy_all_win(true);
	world.reset();
}
