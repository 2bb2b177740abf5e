// Changes that scripts make to the game: a prepared tool call that runs when it is handed to the script.
#pragma once

#include "dataobj/koord3d.h"
#include "script/api_param.h"
#include "utils/plainstring.h"
#include "veltypes.h"

class player_t;

namespace script_api {

/// A one-position work call of a general tool, made by id. It runs as the machine's own player or, for a
/// scenario, as the player given here, without the scenario's rule checks.
struct call_tool_work {
	uint16 id = 0;
	plainstring default_param;
	uint8 flags = 0;
	player_t *player = nullptr;
	/// Null when the call is valid.
	const char *error = nullptr;
	koord3d pos = koord3d::invalid;

	call_tool_work(uint16 id, const char *default_param, uint8 flags, player_t *player, koord3d pos)
	    : id(id), default_param(default_param), flags(flags), player(player), pos(pos)
	{
	}
};

template <>
struct param<call_tool_work> {
	/// Runs the tool: the script receives null or the tool's error text, or is suspended until a network game has
	/// run it. Refusals fail the call with their text.
	static SQInteger push(HSQUIRRELVM vm, const call_tool_work &call);
	static const char *typemask() { return "."; }
	static const char *squirrel_type() { return "string"; }
};

} // namespace script_api
