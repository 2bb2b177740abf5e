// The export functions that fill a script machine with the script classes of the game.
#pragma once

#include "squirrel/squirrel.h"

/// Each takes the machine with the root table on top of its stack and leaves the stack as it found it.
void export_simple(HSQUIRRELVM vm);
void export_tiles(HSQUIRRELVM vm);
void export_world(HSQUIRRELVM vm);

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
