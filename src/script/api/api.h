// The export functions that fill a script machine with the script classes of the game.
#pragma once

#include "squirrel/squirrel.h"

/// Each takes the machine with the root table on top of its stack and leaves the stack as it found it.
void export_simple(HSQUIRRELVM vm);
void export_tiles(HSQUIRRELVM vm);
void export_world(HSQUIRRELVM vm);
void export_string_methods(HSQUIRRELVM vm);
/// The scenario's own functions and classes.
void export_scenario(HSQUIRRELVM vm);
void export_gui(HSQUIRRELVM vm, bool scenario);

// Tool calls, building, constants, path finding, settings, map objects, include and sleep.
/// Into the machine's constant table, before any script is compiled in it; the stack stays as it was.
void export_global_constants(HSQUIRRELVM vm);
/// The class command_x with its build functions; last of all.
void export_commands(HSQUIRRELVM vm);
/// The static build members of command_x, on the class on top of the stack.
void export_build_functions(HSQUIRRELVM vm);
void export_pathfinding(HSQUIRRELVM vm);
void export_settings(HSQUIRRELVM vm);
void export_map_objects(HSQUIRRELVM vm);
/// The global include, reading files of the folder only; called once for a new machine, without the root table
/// on the stack.
void export_include(HSQUIRRELVM vm, const char *folder);
/// sleep and the operation counters.
void export_control(HSQUIRRELVM vm);

/// The economy: descriptors, cities, factories, stations, companies, schedules, convoys and lines. Only a scenario's
/// machine gets "book_cash" of player_x, only a computer player's gets "self".
void export_goods_desc(HSQUIRRELVM vm);
void export_city(HSQUIRRELVM vm);
void export_factory(HSQUIRRELVM vm);
void export_halt(HSQUIRRELVM vm);
void export_player(HSQUIRRELVM vm, bool scenario);
void export_schedule(HSQUIRRELVM vm);
void export_convoy(HSQUIRRELVM vm);
void export_line(HSQUIRRELVM vm);
