#include "script/api_tool.h"

#include <memory>

#include "dataobj/environment.h"
#include "player/velplayer.h"
#include "script/script.h"
#include "squirrel/sq_extensions.h"
#include "utils/velstring.h"
#include "veltool.h"
#include "velworld.h"

namespace script_api {

namespace {

/// The tool of the call with its parameter and flags, and the player it runs as; null with the error raised.
template <class C>
std::unique_ptr<tool_t> prepare_tool(HSQUIRRELVM vm, const C &call, player_t *&player)
{
	if (call.error) {
		sq_raise_error(vm, "%s", *call.error ? call.error : "Strange error occured");
		return nullptr;
	}
	std::unique_ptr<tool_t> tool(call.id ? create_tool(call.id) : nullptr);
	if (!tool) {
		sq_raise_error(vm, "Called null tool");
		return nullptr;
	}
	tool->default_param = call.default_param;
	tool->flags = uint8((call.flags & 3) | tool_t::WFL_SCRIPT);
	player = get_my_player(vm);
	if (player && call.owned && !player_t::check_owner(call.owner, player)) {
		sq_raise_error(vm, "Company %d may not change an object of company %d", int(player->get_player_nr()),
		    int(call.owner->get_player_nr()));
		return nullptr;
	}
	if (!player) {
		player = call.player;
		tool->flags |= tool_t::WFL_NO_CHK;
	}
	if (!player) {
		sq_raise_error(vm, "Called tool with player == null");
		return nullptr;
	}
	if (env_t::networkmode) {
		if (const char *blocker = sq_get_suspend_blocker(vm)) {
			sq_raise_error(vm, "Cannot call this tool from within `%s'.", blocker);
			return nullptr;
		}
	}
	return tool;
}

} // namespace

call_tool_init command_rename(player_t *player, char letter, uint32 number, const char *name)
{
	if (!name) {
		return call_tool_init(0, nullptr, 0, player);
	}
	const std::string text = format_string("%c%u,%s", letter, number, name);
	return call_tool_init(tool_t::SIMPLE_TOOL | 31, text.c_str(), 0, player);
}

call_tool_init command_rename(player_t *player, char letter, const koord3d &pos, const char *name)
{
	if (!name) {
		return call_tool_init(0, nullptr, 0, player);
	}
	const std::string text = format_string("%c%s,%s", letter, pos.get_str(), name);
	return call_tool_init(tool_t::SIMPLE_TOOL | 31, text.c_str(), 0, player);
}

SQInteger param<call_tool_init>::push(HSQUIRRELVM vm, const call_tool_init &call)
{
	player_t *player = nullptr;
	std::unique_ptr<tool_t> tool = prepare_tool(vm, call, player);
	if (!tool) {
		return SQ_ERROR;
	}
	if (env_t::networkmode && !tool->is_init_network_save()) {
		// The world sends the command; it runs on every machine later, and the script waits for it.
		const uint32 key = suspended_scripts_t::get_unique_key(tool.get());
		tool->callback_id = key;
		karte_t::world->set_tool(tool.get(), player);
		// Sending clears the flags. A tool the world kept back (a locked company, a rule of the scenario) never
		// comes back, so the script must not wait for it.
		if (tool->flags != 0) {
			sq_pushbool(vm, SQFalse);
			return 1;
		}
		suspended_scripts_t::register_suspended_script(key, vm);
		return sq_suspendvm(vm);
	}
	karte_t::world->set_tool(tool.get(), player);
	sq_pushbool(vm, SQTrue);
	return 1;
}

SQInteger param<call_tool_work>::push(HSQUIRRELVM vm, const call_tool_work &call)
{
	player_t *player = nullptr;
	std::unique_ptr<tool_t> tool = prepare_tool(vm, call, player);
	if (!tool) {
		return SQ_ERROR;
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
