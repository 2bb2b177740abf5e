// The tools that change the game rather than the view: locking, city cars, forests, industry, undo, brightness.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bauer/fabrikbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "gui/messagebox.h"
#include "gui/velwin.h"
#include "obj/baum.h"
#include "player/velplayer.h"
#include "vehicle/velroadtraffic.h"
#include "veldebug.h"
#include "veltool_command.h"
#include "velworld.h"

namespace {

// A null entry in the list adds 0, so a list of three entries with one gap gives 2. The forest
// tool hides its icon and refuses selection when the result is 0.
uint32 tree_kinds()
{
	uint32 n = 0;
	for (const tree_desc_t *d : baum_t::tree_list) {
		n += d != nullptr;
	}
	return n;
}

} // namespace

// Lock game

image_id tool_lock_game_t::get_icon(const player_t *) const
{
	return env_t::networkmode ? IMG_EMPTY : icon;
}

const char *tool_lock_game_t::get_tooltip(const player_t *) const
{
	return translator::translate(env_t::networkmode ? "deactivated in online mode" : "Lock game");
}

bool tool_lock_game_t::init(player_t *)
{
	return !env_t::networkmode;
}

// The public player has to be unlocked before the password hashes are cleared and locked after it;
// the second test shows that a password exists. A test that fails returns before windows are
// closed, the active player changes or the setting is written.
const char *tool_lock_game_t::work(player_t *, koord3d)
{
	karte_t *world = karte_t::world;
	if (env_t::networkmode || !world) {
		return "";
	}
	player_t *pub = world->get_public_player();
	if (!pub || pub->is_locked() || !world->get_settings().allow_player_change) {
		return "Only public player can lock games!";
	}
	world->clear_player_password_hashes();
	if (!pub->is_locked()) {
		return "In order to lock the game, you have to protect the public player by password!";
	}
	destroy_all_win(true);
	world->switch_active_player(0, true);
	// Written after the switch to player 0. From here on a second run stops at the
	// allow_player_change test above.
	world->get_settings().allow_player_change = 0;
	if (!tool_t::general_tool.empty() && tool_t::general_tool[0]) {
		world->set_tool(tool_t::general_tool[0], world->get_player(0));
	}
	return nullptr;
}

// City cars

const char *tool_add_citycar_t::get_tooltip(const player_t *) const
{
	return translator::translate("Add random citycar");
}

const char *tool_add_citycar_t::work(player_t *player, koord3d pos)
{
	if (private_car_t::list_empty()) {
		return "";
	}
	grund_t *gr = karte_t::world->lookup(pos);
	// The first object of a tile with ways is taken as its way, so a tile whose first way is not a
	// road is refused.
	weg_t *road = gr && gr->hat_wege() ? static_cast<weg_t *>(gr->obj_bei(0)) : nullptr;
	if (!road || road->get_waytype() != road_wt) {
		return "";
	}
	const ribi_t::ribi r = gr->get_weg_ribi_unmasked(road_wt);
	// The search for a car already on the tile runs once, before the loop, so a Shift run can
	// still put up to 100 cars on one tile.
	if (road->is_deletable(player) != nullptr || !ribi_t::is_twoway(r) || gr->suche_obj(obj_t::private_car)) {
		return "";
	}
	const int count = (flags & WFL_SHIFT) ? 100 : 1;
	for (int i = 0; i < count; i++) {
		auto *car = new private_car_t(gr, koord::invalid);
		// A refused car is on no tile and was not passed to sync_add, so it is flagged and deleted
		// here. Cars from earlier rounds stay, and the method returns null even when the first car
		// did not fit.
		if (!gr->obj_add(car)) {
			car->set_flag(obj_t::not_on_map);
			car->set_time_to_life(0);
			delete car;
			break;
		}
		karte_t::world->sync_add(car);
	}
	return nullptr;
}

// Forest

image_id tool_forest_t::get_icon(const player_t *) const
{
	return tree_kinds() > 0 ? icon : IMG_EMPTY;
}

const char *tool_forest_t::get_tooltip(const player_t *) const
{
	return translator::translate("Add forest");
}

bool tool_forest_t::init(player_t *player)
{
	return tree_kinds() > 0 && two_click_tool_t::init(player);
}

void tool_forest_t::mark_tiles(player_t *, const koord3d &start, const koord3d &end)
{
	mark_rectangle(start.get_2d(), end.get_2d());
}

const char *tool_forest_t::do_work(player_t *player, const koord3d &start, const koord3d &end)
{
	// Without a valid second corner the forest is the single tile at start.
	const koord last = end == koord3d::invalid ? start.get_2d() : end.get_2d();
	const koord lo(std::min(start.x, last.x), std::min(start.y, last.y));
	// A corner from a network command may lie anywhere: the size stays within the map's.
	const koord map = karte_t::world->get_size();
	// Both ends count: from x 10 to 14 the width is 5 and the centre 10 + 5 / 2 = 12. The
	// difference is taken in 32 bits, as two 16-bit corners can lie further apart than sint16
	// holds.
	const sint16 w = sint16(std::min<sint32>(std::abs(sint32(last.x) - start.x) + 1, map.x));
	const sint16 h = sint16(std::min<sint32>(std::abs(sint32(last.y) - start.y) + 1, map.y));
	const koord centre(sint16(lo.x + w / 2), sint16(lo.y + h / 2));
	const uint32 planted = baum_t::create_forest(centre, koord(w, h));
	player_t::book_construction_costs(
	    player, sint64(planted) * karte_t::world->get_settings().cost_remove_tree, last, ignore_wt);
	return nullptr;
}

// Industry, undo and brightness

const char *tool_increase_industry_t::get_tooltip(const player_t *) const
{
	return translator::translate("Increase Industry density");
}

bool tool_increase_industry_t::init(player_t *)
{
	factory_builder_t::increase_industry_density(false);
	return false;
}

const char *tool_undo_t::get_tooltip(const player_t *) const
{
	return translator::translate("Undo last ways construction");
}

bool tool_undo_t::init(player_t *player)
{
	// undo() stands before the flag tests because it does the work: with the flags first, a
	// machine where the call is not local would skip the undo, not just the message.
	if (player && player->undo() == 0 && (flags & WFL_LOCAL) && !(flags & WFL_SCRIPT)) {
		create_win(new news_img("UNDO failed!"), w_time_delete, magic_none);
	}
	return false;
}

const char *tool_daynight_level_t::get_tooltip(const player_t *) const
{
	if (!default_param || !*default_param) {
		return "";
	}
	if (*default_param == '+' || *default_param == '-') {
		snprintf(toolstr, sizeof(toolstr), "%s %s", translator::translate("1LIGHT_CHOOSE"), default_param);
		return toolstr;
	}
	return translator::translate("Toggle day/night view");
}

bool tool_daynight_level_t::init(player_t *)
{
	if (grund_t::underground_mode == 1 || env_t::night_shift || !default_param || !*default_param) {
		return false;
	}
	sint8 &level = env_t::daynight_level;
	// "+" lowers a positive level by one; at a negative level it falls through to the reset to 0,
	// and at 0 it stays there, since atoi("+") is 0. With "4" the level goes from 0 to 4 and at
	// the next call back to 0.
	if (*default_param == '+' && level > 0) {
		level--;
	}
	else if (*default_param == '-') {
		if (level < 127) {
			level++;
		}
	}
	else if (level != 0) {
		level = 0;
	}
	else {
		// The clamp comes before the cast: 200 becomes 127 instead of wrapping to a negative
		// level.
		level = sint8(std::clamp(atoi(default_param), -128, 127));
	}
	return false;
}
