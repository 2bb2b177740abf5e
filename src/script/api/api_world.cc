// The world: map size and limits, clock, statistics, players and the lists of attractions and convoys.
#include "dataobj/environment.h"
#include <string>

#include "obj/gebaeude.h"
#include "player/velplayer.h"
#include "script/api/api.h"
#include "script/api/api_obj.h"
#include "script/api_class.h"
#include "script/api_function.h"
#include "script/script_changes.h"
#include "velcity.h"
#include "veldebug.h"
#include "velworld.h"

using namespace script_api;

namespace {

/// Whether the script may remove the company: a computer player only its own; a scenario any, but in a network
/// game a human player's only while the server leaves the public service unlocked, as for any player change.
bool may_remove(const karte_t *welt, const player_t *caller, const player_t *player)
{
	if (caller) {
		return caller == player;
	}
	constexpr uint8 HUMAN_KIND = 1; // the kind of company a human plays, as get_ai_id() gives it
	const player_t *pub = welt->get_public_player();
	return !env_t::networkmode || player->get_ai_id() != HUMAN_KIND || !pub || !pub->is_locked();
}

bool world_remove_player(karte_t *welt, player_t *player, const player_t *caller)
{
	if (!player || player->get_player_nr() > 14) {
		return false;
	}
	if (!may_remove(welt, caller, player)) {
		dbg->warning("world_remove_player()", "a script of company %d may not remove company %d",
		    caller ? caller->get_player_nr() : 15, player->get_player_nr());
		return false;
	}
	const uint8 nr = player->get_player_nr();
	if (!welt->change_player_tool(3, nr, 0, true, false)) {
		return false;
	}
	if (script_changes_t::must_wait()) {
		// The caller of the script may hold the company; it goes when the outermost call has returned.
		const std::string key = "remove company " + std::to_string(nr);
		if (!script_changes_t::add(key, [nr] {
			    if (karte_t::world) {
				    karte_t::world->call_change_player_tool(3, nr, 0, true);
			    }
		    })) {
			dbg->warning("world_remove_player()", "too many changes wait: company %d stays", nr);
			return false;
		}
		return true;
	}
	welt->call_change_player_tool(3, nr, 0, true);
	return true;
}

SQInteger world_remove_player_call(HSQUIRRELVM vm)
{
	player_t *player = param<player_t *>::get(vm, 2);
	return param<bool>::push(vm, world_remove_player(karte_t::world, player, get_my_player(vm)));
}

player_t *world_get_player(karte_t *welt, uint8 nr)
{
	return welt->get_player(nr & 15);
}

mytime_ticks_t world_get_time(karte_t *welt)
{
	return mytime_ticks_t(uint32(welt->get_current_month()), welt->get_ticks(), welt->get_ticks_per_world_month(),
	    welt->get_next_month_ticks());
}

/// The twelve values of one kind, the current month (year) first.
template <bool monthly, int kind>
vector_tpl<sint64> get_world_stat(karte_t *welt)
{
	vector_tpl<sint64> values;
	for (int row = 0; row < 12; row++) {
		values.append(monthly ? welt->get_finance_history_month(row, kind) : welt->get_finance_history_year(row, kind));
	}
	return values;
}

/// The game runs with the timeline when bit 0 of the switch is set; other bits do not turn it on.
bool world_use_timeline(karte_t *welt)
{
	return welt->get_settings().use_timeline & 1;
}

SQInteger world_get_attraction_list(HSQUIRRELVM vm)
{
	return push_instance(vm, "attraction_list_x");
}

SQInteger world_get_convoy_list(HSQUIRRELVM vm)
{
	if (push_instance(vm, "convoy_list_x") < 0) {
		return SQ_ERROR;
	}
	sq_pushstring(vm, "use_world", -1);
	sq_pushbool(vm, SQTrue);
	if (SQ_FAILED(sq_set(vm, -3))) {
		sq_poptop(vm);
		return sq_raise_error(vm, "convoy_list_x has no slot use_world");
	}
	return 1;
}

SQInteger world_get_size(HSQUIRRELVM vm)
{
	koord size = karte_t::world->get_size();
	if (coordinate_transform_t::rotation & 1 && coordinate_transform_t::rotation < 4) {
		size = koord(size.y, size.x);
	}
	return push_instance(vm, "coord", size.x, size.y);
}

/// The index of the first entry after i whose tile is its building's first tile, so that each attraction is met
/// once; -1 when there is none.
SQInteger next_attraction(SQInteger i)
{
	const auto &list = karte_t::world->get_attractions();
	for (SQInteger j = i + 1; j < SQInteger(list.get_count()); j++) {
		gebaeude_t *gb = list[uint32(j)];
		if (gb && gb->get_first_tile() == gb) {
			return j;
		}
	}
	return -1;
}

SQInteger world_attraction_list_next(HSQUIRRELVM vm)
{
	const SQObjectType type = sq_gettype(vm, 2);
	SQInteger start = -1;
	if (type == OT_INTEGER || type == OT_FLOAT) {
		sq_getinteger(vm, 2, &start);
		if (start < 0) {
			sq_pushnull(vm);
			return 1;
		}
	}
	const SQInteger next = next_attraction(start);
	if (next < 0) {
		sq_pushnull(vm);
	}
	else {
		sq_pushinteger(vm, next);
	}
	return 1;
}

gebaeude_t *world_attraction_list_get(uint32 index)
{
	const auto &list = karte_t::world->get_attractions();
	return index < list.get_count() ? list[index] : nullptr;
}

SQInteger world_get_attraction_count(HSQUIRRELVM vm)
{
	sq_pushinteger(vm, karte_t::world->get_attractions().get_count());
	return 1;
}

template <int kind>
void register_stat(HSQUIRRELVM vm, const char *month_name, const char *year_name)
{
	register_method(vm, &get_world_stat<true, kind>, month_name, true);
	register_method(vm, &get_world_stat<false, kind>, year_name, true);
}

} // namespace

void export_world(HSQUIRRELVM vm)
{
	begin_class(vm, "world", "extend_get");
	register_method(vm, static_cast<bool (karte_t::*)(koord) const>(&karte_t::is_within_limits), "is_coord_valid");
	register_method(vm, &karte_t::find_nearest_city, "find_nearest_city");
	register_method(vm, &karte_t::get_season, "get_season");
	// A native call: the answer depends on which script asks.
	register_function(vm, world_remove_player_call, "remove_player", 2, nullptr, true);
	log_squirrel_type("world", "remove_player", "bool(player_x)");
	register_method(vm, &world_get_player, "get_player", true);
	register_method(vm, &world_get_time, "get_time", true);
	register_stat<karte_t::WORLD_CITIZENS>(vm, "get_citizens", "get_year_citizens");
	register_stat<karte_t::WORLD_GROWTH>(vm, "get_growth", "get_year_growth");
	register_stat<karte_t::WORLD_TOWNS>(vm, "get_towns", "get_year_towns");
	register_stat<karte_t::WORLD_FACTORIES>(vm, "get_factories", "get_year_factories");
	register_stat<karte_t::WORLD_CONVOIS>(vm, "get_convoys", "get_year_convoys");
	register_stat<karte_t::WORLD_CITYCARS>(vm, "get_citycars", "get_year_citycars");
	register_stat<karte_t::WORLD_PAS_RATIO>(vm, "get_ratio_pax", "get_year_ratio_pax");
	register_stat<karte_t::WORLD_PAS_GENERATED>(vm, "get_generated_pax", "get_year_generated_pax");
	register_stat<karte_t::WORLD_MAIL_RATIO>(vm, "get_ratio_mail", "get_year_ratio_mail");
	register_stat<karte_t::WORLD_MAIL_GENERATED>(vm, "get_generated_mail", "get_year_generated_mail");
	register_stat<karte_t::WORLD_GOODS_RATIO>(vm, "get_ratio_goods", "get_year_ratio_goods");
	register_stat<karte_t::WORLD_TRANSPORTED_GOODS>(vm, "get_transported_goods", "get_year_transported_goods");
	register_method(vm, &world_use_timeline, "use_timeline", true);
	register_function(vm, world_get_attraction_list, "get_attraction_list", 1, ".");
	register_function(vm, world_get_convoy_list, "get_convoy_list", 1, ".");
	register_function(vm, world_get_size, "get_size", 1, ".");
	end_class(vm);

	create_class(vm, "attraction_list_x", nullptr);
	register_function(vm, world_attraction_list_next, "_nexti", 2, ".o|i");
	register_method(vm, &world_attraction_list_get, "_get");
	register_function(vm, world_get_attraction_count, "get_count", 1, "x");
	end_class(vm);
}
