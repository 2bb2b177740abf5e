// Schedules: a schedule_x owns a game schedule of its way type's kind, rebuilt from its entries when a script
// hands it to the game.
#include <memory>

#include "boden/grund.h"
#include "dataobj/schedule.h"
#include "player/velplayer.h"
#include "script/api/api.h"
#include "script/api/api_transport.h"
#include "script/api_class.h"
#include "script/api_function.h"
#include "velhalt.h"
#include "velworld.h"

namespace script_api {

namespace {

const char schedule_tag = 0;

SQUserPointer schedule_type_tag()
{
	return const_cast<char *>(&schedule_tag);
}

schedule_t *new_schedule(sint64 waytype)
{
	switch (waytype) {
	case road_wt:
		return new truck_schedule_t();
	case track_wt:
		return new train_schedule_t();
	case water_wt:
		return new ship_schedule_t();
	case monorail_wt:
		return new monorail_schedule_t();
	case maglev_wt:
		return new maglev_schedule_t();
	case tram_wt:
		return new tram_schedule_t();
	case narrowgauge_wt:
		return new narrowgauge_schedule_t();
	case air_wt:
		return new airplane_schedule_t();
	}
	return nullptr;
}

/// The instance owns its schedule: the engine calls this once, when it releases the instance.
SQInteger release_schedule(SQUserPointer up, SQInteger)
{
	delete static_cast<schedule_t *>(up);
	return 1;
}

SQInteger schedule_constructor(HSQUIRRELVM vm)
{
	SQInteger waytype = 0;
	sq_getinteger(vm, 2, &waytype);
	sq_pushstring(vm, "waytype", -1);
	sq_pushinteger(vm, sint16(waytype));
	sq_set(vm, 1);
	sq_pushstring(vm, "entries", -1);
	sq_push(vm, 3);
	sq_set(vm, 1);
	schedule_t *schedule = new_schedule(sint16(waytype));
	if (!schedule) {
		return sq_raise_error(vm, "Invalid waytype %d", int(sint16(waytype)));
	}
	// A constructor called again on a made instance replaces its schedule.
	SQUserPointer previous = nullptr;
	sq_getinstanceup(vm, 1, &previous, schedule_type_tag());
	sq_setinstanceup(vm, 1, schedule);
	sq_setreleasehook(vm, 1, release_schedule);
	delete static_cast<schedule_t *>(previous);
	return 0;
}

/// Null, never an error, for no player or no stop it may use.
SQInteger get_halt_from_koord3d(HSQUIRRELVM vm)
{
	const koord3d pos = param<koord3d>::get(vm, 1);
	const player_t *player = param<const player_t *>::get(vm, 2);
	return param<halthandle_t>::push(vm, player ? haltestelle_t::get_halt(pos, player) : halthandle_t());
}

/// The position of the entry at the top of the stack; the invalid one when a member is missing.
koord3d entry_position(HSQUIRRELVM vm)
{
	sint64 x = 0, y = 0, z = 0;
	if (!get_slot(vm, "z", z, -1) || !get_slot(vm, "x", x, -1) || !get_slot(vm, "y", y, -1)) {
		return koord3d::invalid;
	}
	koord k{sint16(x), sint16(y)};
	coordinate_transform_t::koord_sq2w(k);
	return koord3d(k, sint8(z));
}

} // namespace

schedule_t *get_script_schedule(HSQUIRRELVM vm, SQInteger index)
{
	SQUserPointer up = nullptr;
	if (SQ_FAILED(sq_getinstanceup(vm, index, &up, schedule_type_tag())) || !up) {
		return nullptr;
	}
	const SQInteger top = sq_gettop(vm);
	const SQInteger instance = index < 0 ? top + index + 1 : index;
	// The entries go into a fresh schedule of the same kind, so that they are those of the script alone. Reading
	// them may run the script, which may convert or construct this instance again meanwhile: the instance's
	// schedule is replaced only afterwards.
	std::unique_ptr<schedule_t> schedule(new_schedule(static_cast<schedule_t *>(up)->get_waytype()));
	sq_pushstring(vm, "entries", -1);
	if (SQ_SUCCEEDED(sq_get(vm, instance))) {
		sq_pushnull(vm);
		while (SQ_SUCCEEDED(sq_next(vm, -2))) {
			const koord3d pos = entry_position(vm);
			sint64 load = 0, wait = 0;
			get_slot(vm, "load", load, -1);
			get_slot(vm, "wait", wait, -1);
			const planquadrat_t *plan = karte_t::world->access(pos.get_2d());
			if (const grund_t *gr = plan ? plan->get_boden_in_hoehe(pos.z) : nullptr) {
				schedule->append(gr, uint8(load), uint8(sint8(wait)), 0);
			}
			sq_pop(vm, 2);
		}
	}
	sq_settop(vm, top);
	SQUserPointer current = nullptr;
	sq_getinstanceup(vm, instance, &current, schedule_type_tag());
	sq_setinstanceup(vm, instance, schedule.get());
	delete static_cast<schedule_t *>(current);
	return schedule.release();
}

} // namespace script_api

using namespace script_api;

void export_schedule(HSQUIRRELVM vm)
{
	begin_class(vm, "schedule_entry_x", "coord3d");
	register_function(vm, get_halt_from_koord3d, "get_halt", 2, "t|x|yt|x|y");
	log_squirrel_type("schedule_entry_x", "get_halt", "halt_x(player_x)");
	end_class(vm);

	create_class(vm, "schedule_x", nullptr);
	register_function(vm, schedule_constructor, "constructor", 3, "xi.");
	sq_settypetag(vm, -1, schedule_type_tag());
	for (const char *member : {"entries", "waytype"}) {
		sq_pushstring(vm, member, -1);
		sq_pushinteger(vm, 0);
		sq_newslot(vm, -3, SQFalse);
	}
	end_class(vm);
}
