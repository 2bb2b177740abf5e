// Pieces of route searches in scripts: a heap for the open list, the way builder's step test and the bridge end.
#include "bauer/brueckenbauer.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "descriptor/bridge_desc.h"
#include "descriptor/way_desc.h"
#include "player/velplayer.h"
#include "script/api/api.h"
#include "script/api/api_desc_arg.h"
#include "script/api_class.h"
#include "script/api_function.h"
#include "squirrel/sq_extensions.h"
#include "tpl/binary_heap_tpl.h"
#include "velworld.h"

using namespace script_api;

namespace {

struct heap_node_t {
	sint32 weight = 0;
	sint32 value = 0;
	bool operator<=(const heap_node_t &other) const { return weight <= other.weight; }
};

using script_heap_t = binary_heap_tpl<heap_node_t>;

/// Their addresses tell the classes' instances apart.
const char heap_tag = 0, planner_tag = 0;

SQUserPointer tag_of(const char &tag)
{
	return const_cast<char *>(&tag);
}

template <class T>
T *get_native(HSQUIRRELVM vm, const char &tag)
{
	SQUserPointer up = nullptr;
	if (SQ_FAILED(sq_getinstanceup(vm, 1, &up, tag_of(tag)))) {
		return nullptr;
	}
	return static_cast<T *>(up);
}

template <class T>
SQInteger release_native(SQUserPointer up, SQInteger)
{
	delete static_cast<T *>(up);
	return 1;
}

SQInteger heap_constructor(HSQUIRRELVM vm)
{
	sq_setinstanceup(vm, 1, new script_heap_t(4096));
	sq_setreleasehook(vm, 1, release_native<script_heap_t>);
	return 0;
}

SQInteger heap_clear(HSQUIRRELVM vm)
{
	script_heap_t *heap = get_native<script_heap_t>(vm, heap_tag);
	if (!heap) {
		return SQ_ERROR;
	}
	heap->clear();
	return 0;
}

SQInteger heap_len(HSQUIRRELVM vm)
{
	script_heap_t *heap = get_native<script_heap_t>(vm, heap_tag);
	if (!heap) {
		return SQ_ERROR;
	}
	sq_pushinteger(vm, heap->get_count());
	return 1;
}

SQInteger heap_is_empty(HSQUIRRELVM vm)
{
	script_heap_t *heap = get_native<script_heap_t>(vm, heap_tag);
	if (!heap) {
		return SQ_ERROR;
	}
	sq_pushbool(vm, heap->empty());
	return 1;
}

SQInteger heap_insert(HSQUIRRELVM vm)
{
	script_heap_t *heap = get_native<script_heap_t>(vm, heap_tag);
	if (!heap) {
		return SQ_ERROR;
	}
	heap->insert({param<sint32>::get(vm, 2), param<sint32>::get(vm, 3)});
	return 0;
}

SQInteger heap_pop(HSQUIRRELVM vm)
{
	script_heap_t *heap = get_native<script_heap_t>(vm, heap_tag);
	if (!heap) {
		return sq_raise_error(vm, "Not a heap instance");
	}
	if (heap->empty()) {
		return sq_raise_error(vm, "Called pop() on empty heap");
	}
	const heap_node_t node = heap->pop();
	sq_newtable(vm);
	sq_pushstring(vm, "weight", -1);
	sq_pushinteger(vm, node.weight);
	sq_newslot(vm, -3, SQFalse);
	sq_pushstring(vm, "value", -1);
	sq_pushinteger(vm, node.value);
	sq_newslot(vm, -3, SQFalse);
	return 1;
}

/// The acting player: the script's own, else the argument.
player_t *acting_player(HSQUIRRELVM vm, SQInteger index)
{
	player_t *player = get_my_player(vm);
	return player ? player : param<player_t *>::get(vm, index);
}

/// The native instance of way_planner_x: the builder and the number of its company, which may be removed while
/// the planner lives.
struct script_planner_t : way_builder_t {
	explicit script_planner_t(player_t *player) : way_builder_t(player), player_nr(player->get_player_nr()) {}
	/// Whether the builder's company is still the world's company of its number.
	bool has_player() const { return karte_t::world->get_player(player_nr) == get_player(); }
	uint8 player_nr;
};

SQInteger planner_constructor(HSQUIRRELVM vm)
{
	player_t *player = acting_player(vm, 2);
	if (!player) {
		return SQ_ERROR;
	}
	auto *builder = new script_planner_t(player);
	builder->set_keep_existing_faster_ways(true);
	sq_setinstanceup(vm, 1, builder);
	sq_setreleasehook(vm, 1, release_native<script_planner_t>);
	return 0;
}

SQInteger planner_set_build_types(HSQUIRRELVM vm)
{
	script_planner_t *builder = get_native<script_planner_t>(vm, planner_tag);
	if (!builder) {
		return SQ_ERROR;
	}
	if (!builder->has_player()) {
		return 0;
	}
	if (const way_desc_t *desc = get_desc_arg<way_desc_t>(vm, 2, "way_desc_x")) {
		builder->init_builder(way_builder_t::bautyp_t(desc->get_waytype()), desc);
	}
	return 0;
}

/// Only grounds at exactly the given heights take part.
SQInteger planner_is_allowed_step(HSQUIRRELVM vm)
{
	script_planner_t *builder = get_native<script_planner_t>(vm, planner_tag);
	if (!builder) {
		return SQ_ERROR;
	}
	// Reading a position may run script code that removes a ground: both are read before either is looked up.
	const koord3d to_pos = param<koord3d>::get(vm, 3);
	const koord3d from_pos = param<koord3d>::get(vm, 2);
	const grund_t *from = karte_t::world->lookup(from_pos);
	const grund_t *to = karte_t::world->lookup(to_pos);
	sint32 cost = 0;
	// A planner whose company is gone allows no step.
	sq_pushbool(vm, from && to && builder->has_player() && builder->is_allowed_step(from, to, &cost));
	return 1;
}

/// find_end(player, start, direction, bridge, least length); the direction in the world's orientation.
koord3d bridge_find_end(player_t *player, koord3d start, uint8 dir, desc_arg_t<bridge_desc_t> bridge, uint32 min_length)
{
	if (!player || !bridge.desc || dir > 15 || !ribi_t::is_single(dir)) {
		return koord3d::invalid;
	}
	const grund_t *gr = karte_t::world->lookup(start);
	if (!gr || !bridge_builder_t::can_place_ramp(player, gr, bridge.desc->get_waytype(), ribi_t::backward(dir))) {
		return koord3d::invalid;
	}
	const char *msg = nullptr;
	sint8 deck_offset = 0;
	return bridge_builder_t::find_end_pos(
	    player, start, koord::from_ribi[dir], bridge.desc, msg, deck_offset, false, min_length, false);
}

/// bridge_find_end with the acting player.
SQInteger find_end(HSQUIRRELVM vm)
{
	// Reading the position may run script code that removes the company: the company is read last.
	const uint32 min_length = param<uint32>::get(vm, 6);
	const desc_arg_t<bridge_desc_t> bridge = param<desc_arg_t<bridge_desc_t>>::get(vm, 5);
	const uint8 dir = param<uint8>::get(vm, 4);
	const koord3d start = param<koord3d>::get(vm, 3);
	return param<koord3d>::push(vm, bridge_find_end(acting_player(vm, 2), start, dir, bridge, min_length));
}

} // namespace

void export_pathfinding(HSQUIRRELVM vm)
{
	create_class(vm, "simple_heap_x");
	sq_settypetag(vm, -1, tag_of(heap_tag));
	set_squirrel_type_class("simple_heap_x");
	register_function(vm, heap_constructor, "constructor", 1, "x");
	log_squirrel_type("simple_heap_x", "constructor", "void()");
	register_function(vm, heap_clear, "clear", 1, "x");
	log_squirrel_type("simple_heap_x", "clear", "void()");
	register_function(vm, heap_len, "len", 1, "x");
	log_squirrel_type("simple_heap_x", "len", "integer()");
	register_function(vm, heap_is_empty, "is_empty", 1, "x");
	log_squirrel_type("simple_heap_x", "is_empty", "bool()");
	register_function(vm, heap_insert, "insert", 3, "xii");
	log_squirrel_type("simple_heap_x", "insert", "void(integer, integer)");
	register_function(vm, heap_pop, "pop", 1, "x");
	log_squirrel_type("simple_heap_x", "pop", "table()");
	end_class(vm);

	create_class(vm, "way_planner_x");
	sq_settypetag(vm, -1, tag_of(planner_tag));
	set_squirrel_type_class("way_planner_x");
	register_function(vm, planner_constructor, "constructor", 2, "xx");
	log_squirrel_type("way_planner_x", "constructor", "void(player_x)");
	register_function(vm, planner_set_build_types, "set_build_types", 2, "x.");
	log_squirrel_type("way_planner_x", "set_build_types", "void(way_desc_x)");
	register_function(vm, planner_is_allowed_step, "is_allowed_step", 3, "xt|x|yt|x|y");
	log_squirrel_type("way_planner_x", "is_allowed_step", "bool(tile_x, tile_x)");
	end_class(vm);

	create_class(vm, "bridge_planner_x");
	set_squirrel_type_class("bridge_planner_x");
	register_function(vm, find_end, "find_end", 6, ".t|x|yt|x|yi.i", true);
	log_squirrel_type("bridge_planner_x", "find_end", "coord3d(player_x, coord3d, integer, bridge_desc_x, integer)");
	end_class(vm);
}
