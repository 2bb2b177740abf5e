// Changes that scripts make to the game: a prepared tool call that runs when it is handed to the script.
#pragma once

#include "dataobj/koord3d.h"
#include "script/api_param.h"
#include "utils/plainstring.h"
#include "veltypes.h"

class player_t;
class tool_t;

namespace script_api {

/// What a tool call names: a tool to use as it is, or an id to create one from for this call alone. It runs as
/// the machine's own player or, for a scenario, as the player given here, without the scenario's rule checks.
struct call_tool_base_t {
	/// Not owned; null: a tool is created from id.
	tool_t *tool = nullptr;
	uint16 id = 0;
	/// The created tool's parameter; the tool only points to it.
	plainstring default_param;
	/// Only shift (1) and control (2) are taken.
	uint8 flags = 0;
	player_t *player = nullptr;
	/// Set for a failed preparation: running the call only raises it.
	const char *error = nullptr;
	/// Set by of_company(): the call changes an object of this company (none for an object without owner), and a
	/// computer player's machine that may not act for it is refused, in a local game too.
	bool owned = false;
	const player_t *owner = nullptr;

	call_tool_base_t(uint16 id, const char *default_param, uint8 flags, player_t *player)
	    : id(id), default_param(default_param), flags(flags), player(player)
	{
	}
	call_tool_base_t(tool_t *tool, player_t *player) : tool(tool), player(player) {}
	explicit call_tool_base_t(const char *error) : error(error) {}

	/// A new tool for id with the parameter and flags set, owned by the caller; null for an unknown id.
	tool_t *create_tool() const;
};

/// The tool's initialisation, for many simple tools the whole action.
struct call_tool_init : call_tool_base_t {
	using call_tool_base_t::call_tool_base_t;

	call_tool_init &of_company(const player_t *company)
	{
		owned = true;
		owner = company;
		return *this;
	}
};

/// The tool's work at one position, or from start to end for a two-click tool. Positions in world coordinates.
struct call_tool_work : call_tool_base_t {
	koord3d start = koord3d::invalid;
	koord3d end = koord3d::invalid;
	bool twoclick = false;

	call_tool_work(uint16 id, const char *default_param, uint8 flags, player_t *player, koord3d pos)
	    : call_tool_base_t(id, default_param, flags, player), start(pos)
	{
	}
	call_tool_work(uint16 id, const char *default_param, uint8 flags, player_t *player, koord3d start, koord3d end)
	    : call_tool_base_t(id, default_param, flags, player), start(start), end(end), twoclick(true)
	{
	}
	call_tool_work(tool_t *tool, player_t *player, koord3d start, koord3d end, bool twoclick)
	    : call_tool_base_t(tool, player), start(start), end(end), twoclick(twoclick)
	{
	}
	explicit call_tool_work(const char *error) : call_tool_base_t(error) {}

	call_tool_work &of_company(const player_t *company)
	{
		owned = true;
		owner = company;
		return *this;
	}
};

template <>
struct param<call_tool_init> {
	/// Selects the tool: the script receives true, or in a network game the initialisation's result once the
	/// command has run. Refusals fail the call with their text.
	static SQInteger push(HSQUIRRELVM vm, const call_tool_init &call);
	static const char *typemask() { return "."; }
	static const char *squirrel_type() { return "bool"; }
};

template <>
struct param<call_tool_work> {
	/// Runs the tool: the script receives null or the tool's error text, or is suspended until a network game has
	/// run it. Refusals fail the call with their text.
	static SQInteger push(HSQUIRRELVM vm, const call_tool_work &call);
	static const char *typemask() { return "."; }
	static const char *squirrel_type() { return "string"; }
};

/// The rename tool for the object of that letter at the position (world coordinates); no name gives a call
/// without tool.
call_tool_init command_rename(player_t *player, char letter, koord3d pos, const char *name);
/// The same for an object identified by its number.
call_tool_init command_rename(player_t *player, char letter, uint32 number, const char *name);

} // namespace script_api
