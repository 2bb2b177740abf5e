#include "script/api_tool.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "player/velplayer.h"
#include "script/script.h"
#include "script/script_changes.h"
#include "squirrel/sq_extensions.h"
#include "velconvoi_tool.h"
#include "veldebug.h"
#include "veltool.h"
#include "veltool_command.h"
#include "veltool_remover.h"
#include "velworld.h"

namespace script_api {

tool_t *call_tool_base_t::create_tool() const
{
	tool_t *tool = id ? ::create_tool(id) : nullptr;
	if (tool) {
		tool->default_param = default_param;
		tool->flags = flags;
	}
	return tool;
}

namespace {

/// The tool of a call set up for its player, or a raised error (-1).
struct prepared_call_t {
	std::unique_ptr<tool_t> created;
	tool_t *tool = nullptr;
	player_t *player = nullptr;
};

SQInteger prepare_call(HSQUIRRELVM vm, const call_tool_base_t &call, prepared_call_t &out)
{
	if (call.error) {
		return sq_raise_error(vm, "%s", *call.error ? call.error : "Strange error occured");
	}
	out.tool = call.tool;
	if (!out.tool) {
		out.created.reset(call.create_tool());
		out.tool = out.created.get();
	}
	if (!out.tool) {
		return sq_raise_error(vm, "Called null tool");
	}
	out.tool->flags = uint8((out.tool->flags & (tool_t::WFL_SHIFT | tool_t::WFL_CTRL)) | tool_t::WFL_SCRIPT);
	out.player = get_my_player(vm);
	if (out.player && call.owned && !player_t::check_owner(call.owner, out.player)) {
		return sq_raise_error(vm, "Company %d may not change an object of company %d",
		    int(out.player->get_player_nr()), call.owner ? int(call.owner->get_player_nr()) : -1);
	}
	if (!out.player) {
		out.player = call.player;
		out.tool->flags |= tool_t::WFL_NO_CHK;
	}
	if (!out.player) {
		return sq_raise_error(vm, "Called tool with player == null");
	}
	return 0;
}

/// A network game answers later, which a machine that may not suspend now cannot wait for.
SQInteger check_suspendable(HSQUIRRELVM vm)
{
	if (env_t::networkmode) {
		if (const char *blocker = sq_get_suspend_blocker(vm)) {
			return sq_raise_error(vm, "Cannot call this tool from within `%s'.", blocker);
		}
	}
	return 0;
}

/// What a waiting change runs: a tool made anew from its number, parameter and flags, for a company found anew.
struct waiting_tool_t {
	uint16 id;
	std::string param;
	uint8 flags;
	uint8 player_nr;

	/// The tool for the company, or null when either has gone.
	std::unique_ptr<tool_t> make(player_t *&player) const
	{
		player = karte_t::world ? karte_t::world->get_player(player_nr) : nullptr;
		std::unique_ptr<tool_t> tool(player ? ::create_tool(id) : nullptr);
		if (tool) {
			tool->default_param = param.c_str();
			tool->flags = flags;
		}
		return tool;
	}
	std::string key(const char *what) const
	{
		return std::string(what) + " " + std::to_string(id) + " " + std::to_string(player_nr) + " " + param;
	}
};

/// Destroying a convoy or deleting a line frees what the game may hold while it asks a script.
bool is_destructive_init(const tool_t *tool)
{
	const char letter = tool->default_param ? tool->default_param[0] : 0;
	return (tool->get_id() == tool_change_convoi_t::ID && letter == 'x') ||
	    (tool->get_id() == tool_change_line_t::ID && letter == 'd');
}

waiting_tool_t to_wait(const tool_t *tool, const player_t *player)
{
	return {tool->get_id(), tool->default_param ? tool->default_param : "", tool->flags, player->get_player_nr()};
}

/// A removal that takes a stop or a depot frees what the game may hold while it asks a script: once the scenario's
/// rules have let it, it waits and answers as done. Run later, a refusal (the world changed) goes to the log.
SQInteger queue_removal(HSQUIRRELVM vm, tool_remover_t *remover, player_t *player, koord3d start, koord3d end)
{
	for (const koord3d &pos : {start, end}) {
		if (pos == start || end != koord3d::invalid) {
			if (const char *refusal = karte_t::world->scenario_work_refusal(remover, player, pos)) {
				return param<const char *>::push(vm, refusal);
			}
		}
	}
	const waiting_tool_t waiting = to_wait(remover, player);
	// The positions' texts share one buffer: each is copied before the next is made.
	std::string key = waiting.key("work") + " " + start.get_str();
	key += std::string(" ") + end.get_str();
	const bool queued = script_changes_t::add(key, [waiting, start, end] {
		player_t *player = nullptr;
		std::unique_ptr<tool_t> later = waiting.make(player);
		auto *remover = dynamic_cast<tool_remover_t *>(later.get());
		if (!remover) {
			dbg->warning("script tool", "the removal asked for at %s was not done: the company has gone",
			    start.get_str());
			return;
		}
		remover->init(player);
		remover->flags = waiting.flags;
		// Whatever else it would now take was not asked for.
		if (!remover->takes_stop_or_depot(player, start, end)) {
			dbg->warning("script tool", "the removal asked for at %s was not done: its stop or depot has changed",
			    start.get_str());
			return;
		}
		bool suspended = false;
		const char *result = nullptr;
		for (const koord3d &pos : {start, end}) {
			if (pos == start || end != koord3d::invalid) {
				remover->flags = waiting.flags;
				result = karte_t::world->call_work(remover, player, pos, suspended);
			}
		}
		if (result && *result) {
			dbg->warning("script tool", "the removal asked for at %s was refused: %s", start.get_str(),
			    translator::translate(result));
		}
		else if (result) {
			dbg->warning("script tool", "the removal asked for at %s was refused", start.get_str());
		}
	});
	if (!queued) {
		return sq_raise_error(vm, "Too many changes wait for the end of this call");
	}
	return param<const char *>::push(vm, nullptr);
}

} // namespace

SQInteger param<call_tool_init>::push(HSQUIRRELVM vm, const call_tool_init &call)
{
	prepared_call_t prepared;
	if (SQ_FAILED(prepare_call(vm, call, prepared)) || SQ_FAILED(check_suspendable(vm))) {
		return SQ_ERROR;
	}
	tool_t *tool = prepared.tool;
	if (is_destructive_init(tool) && script_changes_t::must_wait()) {
		const waiting_tool_t waiting = to_wait(tool, prepared.player);
		const bool queued = script_changes_t::add(waiting.key("init"), [waiting] {
			player_t *player = nullptr;
			if (std::unique_ptr<tool_t> later = waiting.make(player)) {
				karte_t::world->set_tool(later.get(), player);
			}
		});
		if (!queued) {
			return sq_raise_error(vm, "Too many changes wait for the end of this call");
		}
		sq_pushbool(vm, SQTrue);
		return 1;
	}
	const uint32 key = suspended_scripts_t::get_unique_key(tool);
	tool->callback_id = key;
	// Only an initialisation with effects is sent; one that runs here alone has no answer to wait for.
	const bool sent = env_t::networkmode && !tool->is_init_network_save();
	karte_t::world->set_tool(tool, prepared.player);
	if (sent) {
		// Sending clears the flags. A tool the world kept back (a locked company, a rule of the scenario) never
		// comes back, so the script must not wait for it.
		if (tool->flags != 0) {
			sq_pushbool(vm, SQFalse);
			return 1;
		}
		suspended_scripts_t::register_suspended_script(key, vm);
		return sq_suspendvm(vm);
	}
	sq_pushbool(vm, SQTrue);
	return 1;
}

SQInteger param<call_tool_work>::push(HSQUIRRELVM vm, const call_tool_work &call)
{
	prepared_call_t prepared;
	if (SQ_FAILED(prepare_call(vm, call, prepared))) {
		return SQ_ERROR;
	}
	tool_t *tool = prepared.tool;
	player_t *player = prepared.player;
	// A player's clicks always lie on the map; a script's positions are checked here before any tool sees them.
	for (const koord3d &pos : {call.start, call.end}) {
		if ((pos == call.start || call.twoclick) && !tool->check_valid_pos(pos.get_2d())) {
			return sq_raise_error(vm, "Called tool at %s, outside the map", pos.get_str());
		}
	}
	const uint8 flags = tool->flags;
	if (!tool->is_init_network_save()) {
		return sq_raise_error(vm, "Initializing tool has side effects");
	}
	if (!tool->init(player)) {
		return sq_raise_error(vm, "Error during initializing tool");
	}
	tool->flags = flags;
	if (tool->is_work_network_save()) {
		return sq_raise_error(vm, "Tool has no effects");
	}
	if (call.twoclick) {
		auto *two_click = dynamic_cast<two_click_tool_t *>(tool);
		if (!two_click) {
			return sq_raise_error(vm, "Cannot call this tool with two coordinates");
		}
		if (!two_click->is_work_here_network_save(player, call.start)) {
			return sq_raise_error(vm, "First click has side effects");
		}
	}
	else if (tool->is_work_here_network_save(player, call.start)) {
		return sq_raise_error(vm, "Tool has no effects");
	}
	if (SQ_FAILED(check_suspendable(vm))) {
		return SQ_ERROR;
	}
	if (auto *remover = dynamic_cast<tool_remover_t *>(tool); remover && script_changes_t::must_wait()) {
		const koord3d end = call.twoclick ? call.end : koord3d::invalid;
		if (remover->takes_stop_or_depot(player, call.start, end)) {
			return queue_removal(vm, remover, player, call.start, end);
		}
	}
	bool suspended = false;
	if (call.twoclick) {
		const char *refusal = karte_t::world->call_work(tool, player, call.start, suspended);
		// A start click that took its start may still answer with an empty text.
		if (refusal && static_cast<two_click_tool_t *>(tool)->is_first_click()) {
			return param<const char *>::push(vm, refusal);
		}
		// The world clears the flags after every click; the end click must run as a script's again.
		tool->flags = flags;
	}
	const uint32 key = suspended_scripts_t::get_unique_key(tool);
	tool->callback_id = key;
	const char *result = karte_t::world->call_work(tool, player, call.twoclick ? call.end : call.start, suspended);
	if (suspended) {
		suspended_scripts_t::register_suspended_script(key, vm);
		return sq_suspendvm(vm);
	}
	return param<const char *>::push(vm, result);
}

call_tool_init command_rename(player_t *player, char letter, koord3d pos, const char *name)
{
	if (!name) {
		return call_tool_init(0, nullptr, 0, player);
	}
	char text[1024];
	snprintf(text, sizeof(text), "%c%s,%s", letter, pos.get_str(), name);
	return call_tool_init(tool_rename_t::ID, text, 0, player);
}

call_tool_init command_rename(player_t *player, char letter, uint32 number, const char *name)
{
	if (!name) {
		return call_tool_init(0, nullptr, 0, player);
	}
	char text[1024];
	snprintf(text, sizeof(text), "%c%u,%s", letter, number, name);
	return call_tool_init(tool_rename_t::ID, text, 0, player);
}

} // namespace script_api
