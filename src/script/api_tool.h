// Changes that scripts make to the game: a prepared tool call that runs when it is handed to the script.
#pragma once

#include "dataobj/koord3d.h"
#include "script/api_param.h"
#include "utils/plainstring.h"
#include "veltypes.h"

class player_t;

namespace script_api {

/// The initialisation of a simple tool, made by id. It runs as the machine's own player or, for a scenario, as the
/// player given here, without the scenario's rule checks.
struct call_tool_init {
	uint16 id = 0;
	plainstring default_param;
	uint8 flags = 0;
	player_t *player = nullptr;
	/// Null when the call is valid.
	const char *error = nullptr;

	call_tool_init(uint16 id, const char *default_param, uint8 flags, player_t *player)
	    : id(id), default_param(default_param), flags(flags), player(player)
	{
	}
	/// A call that fails with the error text when it is run.
	explicit call_tool_init(const char *error) : error(error) {}

	call_tool_init &of_company(const player_t *company)
	{
		owned = true;
		owner = company;
		return *this;
	}
	/// Set by of_company(): the call changes an object of this company (none for an object without owner), and
	/// a computer player's machine that may not act for it is refused, in a local game too.
	bool owned = false;
	const player_t *owner = nullptr;
};

/// The rename tool for the object of the letter and number ("%c%u,%s"); no tool when the name is null.
call_tool_init command_rename(player_t *player, char letter, uint32 number, const char *name);
/// The same for an object found by its position ("%c%s,%s").
call_tool_init command_rename(player_t *player, char letter, const koord3d &pos, const char *name);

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

	call_tool_work &of_company(const player_t *company)
	{
		owned = true;
		owner = company;
		return *this;
	}
	/// As for call_tool_init.
	bool owned = false;
	const player_t *owner = nullptr;
};

template <>
struct param<call_tool_init> {
	/// Hands the tool to the world: the script receives true, or is suspended until a network game has run it.
	/// Refusals fail the call with their text.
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

} // namespace script_api
