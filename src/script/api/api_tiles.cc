// Tiles, the objects on them and map squares.
#include "boden/grund.h"
#include "boden/wasser.h"
#include "script/api/api.h"
#include "script/api/api_obj.h"
#include "script/api_class.h"
#include "script/api_function.h"
#include "script/api_tool.h"
#include "velobj.h"
#include "velplan.h"
#include "veltool.h"
#include "velworld.h"

using namespace script_api;

namespace {

/// The ground of the instance at index, or null; a failed lookup is not an error here.
grund_t *ground_of(HSQUIRRELVM vm, SQInteger index)
{
	return param<grund_t *>::get(vm, index);
}

// A lookup that finds no ground becomes false here, so a script can test a tile before it uses it.
SQInteger tile_is_valid(HSQUIRRELVM vm)
{
	sq_pushbool(vm, ground_of(vm, 1) != nullptr);
	return 1;
}

obj_t *tile_find_object(grund_t *gr, uint8 type)
{
	return gr->suche_obj(obj_t::typ(type));
}

// Nothing is removed in this body: it builds a tool call for the player at the tile's position and
// returns it. The object type travels as decimal text, so type 7 becomes "7".
call_tool_work tile_remove_object(grund_t *gr, player_t *player, uint8 type)
{
	return call_tool_work(tool_t::GENERAL_TOOL | 1, std::to_string(type).c_str(), 0, player, gr->get_pos());
}

my_slope_t tile_get_slope(grund_t *gr)
{
	return gr->get_grund_hang();
}

bool tile_has_way(grund_t *gr, sint16 wt)
{
	return gr->hat_weg(waytype_t(wt));
}

// The template flag picks the masked or the unmasked query at compile time, so one body serves
// both registered names. A missing tile gives 0, the start value of r, and the way type is then
// not read.
template <bool masked>
SQInteger tile_get_way_ribi(HSQUIRRELVM vm)
{
	ribi_t::ribi r = 0;
	if (const grund_t *gr = ground_of(vm, 1)) {
		const waytype_t wt = waytype_t(param<sint16>::get(vm, 2));
		r = masked ? gr->get_weg_ribi(wt) : gr->get_weg_ribi_unmasked(wt);
	}
	return param<my_ribi_t>::push(vm, r);
}

SQInteger tile_get_canal_ribi(HSQUIRRELVM vm)
{
	ribi_t::ribi r = 0;
	// The water test has to come before the cast: static_cast checks nothing at run time, and only
	// a water ground may be treated as wasser_t. Land and missing tiles both give 0.
	if (const grund_t *gr = ground_of(vm, 1); gr && gr->is_water()) {
		r = static_cast<const wasser_t *>(gr)->get_canal_ribi();
	}
	return param<my_ribi_t>::push(vm, r);
}

grund_t *tile_get_neighbour(grund_t *gr, sint16 wt, my_ribi_t r)
{
	grund_t *to = nullptr;
	// The direction must be a single one; the test runs first, so get_neighbour() is not asked for
	// a combination or for none. Its result arrives through the reference "to", which counts only
	// when the call returns true.
	if (ribi_t::is_single(r) && gr->get_neighbour(to, waytype_t(wt), r)) {
		return to;
	}
	return nullptr;
}

bool tile_is_marked(grund_t *gr)
{
	return gr->get_flag(grund_t::marked);
}

void tile_unmark(grund_t *gr)
{
	gr->clear_flag(grund_t::marked);
}

// The mark is one flag on the ground itself, not a counter: marking twice still needs only one
// unmark.
void tile_mark(grund_t *gr)
{
	gr->set_flag(grund_t::marked);
}

// Returns the number itself and pushes nothing, unlike the native functions around it, whose
// return value tells Squirrel how many results lie on the stack. A missing tile counts as empty.
SQInteger object_count(HSQUIRRELVM vm)
{
	const grund_t *gr = ground_of(vm, 1);
	return gr ? gr->get_objlist().get_top() : 0;
}

SQInteger list_get_next_object(HSQUIRRELVM vm)
{
	// The previous index is read from the top of the stack, so counting must leave the stack as it
	// was. The count is taken anew at each step; with 3 objects the answers are 0, 1, 2 and then
	// null.
	return generic_get_next(vm, object_count(vm));
}

SQInteger list_get_object_index(HSQUIRRELVM vm)
{
	const grund_t *gr = ground_of(vm, 1);
	const uint8 index = param<uint8>::get(vm, 2);
	// Tests the tile before the index, and the index against the current number of objects,
	// because the list may have shrunk since the index was handed out.
	return param<obj_t *>::push(vm, gr && index < gr->get_objlist().get_top() ? gr->obj_bei(index) : nullptr);
}

SQInteger list_get_object_count(HSQUIRRELVM vm)
{
	sq_pushinteger(vm, object_count(vm));
	return 1;
}

SQInteger square_is_valid(HSQUIRRELVM vm)
{
	sq_pushbool(vm, param<planquadrat_t *>::get(vm, 1) != nullptr);
	return 1;
}

// Asks without a player, while "get_player_halt" exposes the same lookup with the player that the
// script names.
halthandle_t square_get_first_halt(planquadrat_t *plan)
{
	return plan->get_halt(nullptr);
}

vector_tpl<halthandle_t> square_get_halt_list(planquadrat_t *plan)
{
	// The handles are copied into a list of their own, so the result does not point into the
	// square's array. With a count of 0 the array pointer is never read.
	vector_tpl<halthandle_t> list;
	const halthandle_t *halts = plan->get_halt_list();
	for (uint8 i = 0; i < plan->get_halt_list_count(); i++) {
		list.append(halts[i]);
	}
	return list;
}

uint8 square_get_climate(planquadrat_t *plan)
{
	return uint8(plan->get_climate());
}

} // namespace

void export_tiles(HSQUIRRELVM vm)
{
	begin_class(vm, "tile_x", "extend_get,coord3d,ingame_object");
	register_function(vm, tile_is_valid, "is_valid", 1, "t|x|y");
	// The trailing true goes with free functions that take the tile as their first parameter;
	// member functions of grund_t are registered without it.
	register_method(vm, &tile_find_object, "find_object", true);
	register_method(vm, &tile_remove_object, "remove_object", true);
	register_method(vm, &grund_t::get_halt, "get_halt");
	register_method(vm, &grund_t::is_water, "is_water");
	register_method(vm, &grund_t::ist_bruecke, "is_bridge");
	register_method(vm, &grund_t::ist_tunnel, "is_tunnel");
	register_method(vm, &grund_t::ist_natur, "is_empty");
	register_method(vm, &grund_t::ist_karten_boden, "is_ground");
	register_method(vm, &tile_get_slope, "get_slope", true);
	register_method(vm, &grund_t::get_text, "get_text");
	register_method(vm, &tile_has_way, "has_way", true);
	register_method(vm, &grund_t::hat_wege, "has_ways");
	register_method(vm, &grund_t::has_two_ways, "has_two_ways");
	register_function(vm, tile_get_way_ribi<false>, "get_way_dirs", 2, "xi");
	register_function(vm, tile_get_way_ribi<true>, "get_way_dirs_masked", 2, "xi");
	register_function(vm, tile_get_canal_ribi, "get_canal_ribi", 1, "x");
	register_method(vm, &tile_get_neighbour, "get_neighbour", true);
	register_method(vm, &grund_t::kann_alle_obj_entfernen, "can_remove_all_objects");
	register_method(vm, &tile_is_marked, "is_marked", true);
	register_method(vm, &tile_unmark, "unmark", true);
	register_method(vm, &tile_mark, "mark", true);
	end_class(vm);

	begin_class(vm, "tile_object_list_x", "coord3d");
	// In the type mask, "o" admits the null that foreach passes on its first step and "i" the
	// index of the later ones.
	register_function(vm, list_get_next_object, "_nexti", 2, "xo|i");
	register_function(vm, list_get_object_index, "_get", 2, "xi|s");
	register_function(vm, list_get_object_count, "get_count", 1, "x");
	end_class(vm);

	begin_class(vm, "square_x", "extend_get,coord,ingame_object");
	register_function(vm, square_is_valid, "is_valid", 1, "t|x|y");
	register_method(vm, &square_get_first_halt, "get_halt", true);
	register_method(vm, &planquadrat_t::get_halt, "get_player_halt");
	register_method(vm, &planquadrat_t::get_boden_in_hoehe, "get_tile_at_height");
	register_method(vm, &planquadrat_t::get_kartenboden, "get_ground_tile");
	register_method(vm, &square_get_halt_list, "get_halt_list", true);
	register_method(vm, &square_get_climate, "get_climate", true);
	end_class(vm);
}
