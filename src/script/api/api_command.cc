// The script class command_x: any general tool, used by number.
#include <memory>

#include "script/api/api.h"
#include "script/api_class.h"
#include "script/api_tool.h"
#include "squirrel/sq_extensions.h"
#include "veltool.h"

using namespace script_api;

namespace {

/// The native side of a command_x instance.
struct my_tool_t {
	std::unique_ptr<tool_t> tool;
	/// The parameter of the last work call; the tool points to it.
	plainstring param;
};

/// Its address tells command_x instances from all others.
const char command_tag = 0;

SQUserPointer command_typetag()
{
	return const_cast<char *>(&command_tag);
}

SQInteger command_release_hook(SQUserPointer up, SQInteger)
{
	delete static_cast<my_tool_t *>(up);
	return 1;
}

my_tool_t *get_command(HSQUIRRELVM vm)
{
	SQUserPointer up = nullptr;
	if (SQ_FAILED(sq_getinstanceup(vm, 1, &up, command_typetag()))) {
		return nullptr;
	}
	return static_cast<my_tool_t *>(up);
}

SQInteger command_constructor(HSQUIRRELVM vm)
{
	SQInteger id = 0;
	sq_getinteger(vm, 2, &id);
	std::unique_ptr<tool_t> tool;
	// Only general tools work on the map; the others act on selection alone.
	if ((id & 0xF000) == tool_t::GENERAL_TOOL) {
		tool.reset(create_tool(int(id)));
	}
	if (!tool) {
		return sq_raise_error(vm, "Invalid tool called (%d / 0x%x)", int(id & 0xFFF), unsigned(id));
	}
	auto *command = new my_tool_t{std::move(tool), nullptr};
	sq_setinstanceup(vm, 1, command);
	sq_setreleasehook(vm, 1, command_release_hook);
	return 0;
}

SQInteger command_get_flags(HSQUIRRELVM vm)
{
	my_tool_t *command = get_command(vm);
	if (!command) {
		return SQ_ERROR;
	}
	sq_pushinteger(vm, command->tool->flags & (tool_t::WFL_SHIFT | tool_t::WFL_CTRL));
	return 1;
}

SQInteger command_set_flags(HSQUIRRELVM vm)
{
	my_tool_t *command = get_command(vm);
	if (!command) {
		return SQ_ERROR;
	}
	SQInteger flags = 0;
	sq_getinteger(vm, 2, &flags);
	command->tool->flags = uint8(flags & (tool_t::WFL_SHIFT | tool_t::WFL_CTRL));
	return 0;
}

/// work(player, pos[, end], parameter).
SQInteger command_work(HSQUIRRELVM vm)
{
	my_tool_t *command = get_command(vm);
	if (!command) {
		return sq_raise_error(vm, "Called from an instance different to tool_x");
	}
	const SQInteger top = sq_gettop(vm);
	// Reading a position may run script code that removes the company: the company is read after them.
	const bool twoclick = top >= 5;
	const koord3d end = twoclick ? param<koord3d>::get(vm, 4) : koord3d::invalid;
	const koord3d start = param<koord3d>::get(vm, 3);
	player_t *player = param<player_t *>::get(vm, 2);
	const char *text = nullptr;
	if (top >= 4 && sq_gettype(vm, top) == OT_STRING) {
		sq_getstring(vm, top, &text);
	}
	command->param = text;
	command->tool->default_param = command->param;
	return param<call_tool_work>::push(vm, call_tool_work(command->tool.get(), player, start, end, twoclick));
}

} // namespace

void export_commands(HSQUIRRELVM vm)
{
	create_class(vm, "command_x");
	sq_settypetag(vm, -1, command_typetag());
	set_squirrel_type_class("command_x");
	register_function(vm, command_constructor, "constructor", 2, "xi");
	log_squirrel_type("command_x", "constructor", "void(integer)");
	register_function(vm, command_get_flags, "get_flags", 1, "x");
	log_squirrel_type("command_x", "get_flags", "integer()");
	register_function(vm, command_set_flags, "set_flags", 2, "xi");
	log_squirrel_type("command_x", "set_flags", "void(integer)");
	register_function(vm, command_work, "work", -3, "xt|x|yt|x|y");
	log_squirrel_type("command_x", "work", "string(player_x, coord3d, coord3d, string)");
	export_build_functions(vm);
	end_class(vm);
}
