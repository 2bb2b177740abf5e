#include "script/api_tool.h"

#include <memory>

#include "dataobj/environment.h"
#include "script/script.h"
#include "squirrel/sq_extensions.h"
#include "veltool.h"
#include "velworld.h"

namespace script_api {

SQInteger param<call_tool_work>::push(HSQUIRRELVM vm, const call_tool_work &call)
{
	if (call.error) {
		return sq_raise_error(vm, "%s", *call.error ? call.error : "Strange error occured");
	}
	std::unique_ptr<tool_t> tool(call.id ? create_tool(call.id) : nullptr);
	if (!tool) {
		return sq_raise_error(vm, "Called null tool");
	}
	tool->default_param = call.default_param;
	tool->flags = uint8((call.flags & 3) | tool_t::WFL_SCRIPT);
	player_t *player = get_my_player(vm);
	if (!player) {
		player = call.player;
		tool->flags |= tool_t::WFL_NO_CHK;
	}
	if (!player) {
		return sq_raise_error(vm, "Called tool with player == null");
	}
	if (env_t::networkmode) {
		if (const char *blocker = sq_get_suspend_blocker(vm)) {
			return sq_raise_error(vm, "Cannot call this tool from within `%s'.", blocker);
		}
	}
	if (!tool->is_init_network_save()) {
		return sq_raise_error(vm, "Initializing tool has side effects");
	}
	if (!tool->init(player)) {
		return sq_raise_error(vm, "Error during initializing tool");
	}
	if (tool->is_work_network_save() || tool->is_work_here_network_save(player, call.pos)) {
		return sq_raise_error(vm, "Tool has no effects");
	}
	const uint32 key = suspended_scripts_t::get_unique_key(tool.get());
	tool->callback_id = key;
	bool suspended = false;
	const char *result = karte_t::world->call_work(tool.get(), player, call.pos, suspended);
	if (suspended) {
		suspended_scripts_t::register_suspended_script(key, vm);
		return sq_suspendvm(vm);
	}
	return param<const char *>::push(vm, result);
}

} // namespace script_api
