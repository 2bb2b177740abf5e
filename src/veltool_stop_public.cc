// Handing stations to the public service, taking them over, and merging two stations.
#include <algorithm>
#include <climits>
#include <cstdio>

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "descriptor/tunnel_desc.h"
#include "descriptor/way_desc.h"
#include "gui/velwin.h"
#include "network/network.h"
#include "network/network_cmd.h"
#include "obj/tunnel.h"
#include "player/velplayer.h"
#include "utils/velstring.h"
#include "velplan.h"
#include "veltool_station.h"
#include "veltool_stop.h"
#include "velworld.h"

namespace {

sint64 scale_to_month(const karte_t *world, sint64 amount)
{
	// Amounts are meant for months of 2^18 ticks. With 20 bits the shift is 2 and 100 becomes 400;
	// with 16 bits it is -2 and 100 becomes 25. Multiplying instead of shifting left keeps
	// negative amounts well defined.
	const sint32 shift = sint32(world->get_ticks_per_world_month_shift()) - 18;
	return shift >= 0 ? amount * (sint64(1) << shift) : amount >> -shift;
}

} // namespace

const char *tool_make_stop_public_t::get_tooltip(const player_t *) const
{
	const karte_t *world = karte_t::world;
	// Shows 0 months while there is no world. The cast to int matches the %i in the text.
	snprintf(toolstr, sizeof(toolstr),
	    translator::translate("Make way or stop public (will join with neighbours), %i times maintainance"),
	    world ? int(world->get_settings().cost_make_public_months) : 0);
	return toolstr;
}

bool tool_make_stop_public_t::init(player_t *)
{
	// exit() calls init() as well, so the tooltip is cleared both on choosing the tool and on
	// leaving it.
	win_set_static_tooltip(nullptr);
	return true;
}

const char *tool_make_stop_public_t::work(player_t *player, koord3d pos)
{
	karte_t *world = karte_t::world;
	// Without a company any owner's stop would be found, and given away for nothing.
	if (!player) {
		return "No suitable ground!";
	}
	const halthandle_t halt = haltestelle_t::get_halt(pos, player);
	if (!halt.is_bound()) {
		return "No suitable ground!";
	}
	const settings_t &s = world->get_settings();
	const sint64 months = s.cost_make_public_months;
	// Negative, as an expense: a maintenance of 50 over 60 months gives -3000 at 18 bits.
	sint64 cost = -scale_to_month(world, halt->calc_maintenance() * months);
	player_t *public_player = world->get_public_player();
	// With Shift or Ctrl the direction is reversed and the player takes the station over. One the
	// player already owns is left alone without an error, and the public service skips the check
	// of funds.
	if (flags & (WFL_SHIFT | WFL_CTRL)) {
		if (halt->get_owner() == player) {
			return nullptr;
		}
		if (!player->is_public_service() && !player->can_afford(cost)) {
			return "Insufficient funds!";
		}
		halt->make_private_and_join(player, (flags & WFL_CTRL) != 0);
		return nullptr;
	}
	// Adds the upkeep of each way not yet public to the price. A refusal in this loop leaves
	// everything as it was, because the owner changes only after all tiles have passed.
	for (const haltestelle_t::tile_t &tile : halt->get_tiles()) {
		for (int n = 0; n < 2; n++) {
			const weg_t *way = station_tool_way(tile.grund, n);
			if (!way || way->get_owner() == public_player) {
				continue;
			}
			if (s.disable_make_way_public) {
				return "Not allowed to make publicly owned ways!";
			}
			if (way->has_sign()) {
				return "No suitable ground!";
			}
			const auto *tunnel = static_cast<const tunnel_t *>(tile.grund->suche_obj(obj_t::tunnel));
			// In a tunnel the tunnel's maintenance is charged in place of the way's.
			const sint64 maintenance = tunnel && tunnel->get_desc() ? tunnel->get_desc()->maintenance
			    : way->get_desc()                                   ? way->get_desc()->maintenance
			                                                        : 0;
			cost -= scale_to_month(world, maintenance * months);
		}
	}
	if (!player->can_afford(cost)) {
		return "Insufficient funds!";
	}
	// Looks for one public station to join and stops at the first. The tile's list can hold
	// stations farther off, so the nearest tile must lie within one step in x and y, diagonals
	// included: from (5,5), (6,6) qualifies and (7,5) does not.
	halthandle_t neighbour;
	for (const haltestelle_t::tile_t &tile : halt->get_tiles()) {
		const koord k = tile.grund->get_pos().get_2d();
		const planquadrat_t *plan = world->access(k);
		for (uint8 i = 0; plan && i < plan->get_halt_list_count() && !neighbour.is_bound(); i++) {
			const halthandle_t h = plan->get_halt_list()[i];
			if (!h.is_bound() || h == halt || h->get_owner() != public_player) {
				continue;
			}
			const grund_t *closest = h->get_ground_closest_to(k);
			if (closest) {
				const koord c = closest->get_pos().get_2d();
				if (std::abs(c.x - k.x) <= 1 && std::abs(c.y - k.y) <= 1) {
					neighbour = h;
				}
			}
		}
		if (neighbour.is_bound()) {
			break;
		}
	}
	halt->change_owner(public_player);
	if (neighbour.is_bound()) {
		// The station handed over is the one that remains; the neighbour is merged into it.
		halt->merge_halt(neighbour);
	}
	return nullptr;
}

const char *tool_make_stop_public_t::move(player_t *player, uint16, koord3d pos)
{
	karte_t *world = karte_t::world;
	// In a network game the click is sent to the server instead of being carried out here, as
	// changing only the local map would put this client out of step with the others.
	if (!env_t::networkmode) {
		return work(player, pos);
	}
	network_send_server(new nwc_tool_t(player, this, pos, world->get_sync_steps(), world->get_map_counter(), false));
	return nullptr;
}

const char *tool_merge_stop_t::get_tooltip(const player_t *) const
{
	return translator::translate("merge stop");
}

uint8 tool_merge_stop_t::is_valid_pos(player_t *player, const koord3d &pos, const char *&error, const koord3d &)
{
	error = nullptr;
	const grund_t *gr = karte_t::world->lookup(pos);
	if (!gr) {
		error = "";
		return 0;
	}
	const halthandle_t h = haltestelle_t::get_halt(pos, player);
	// The start is not looked at, so both clicks obey the same rule: a stop tile, or water
	// belonging to a station with a dock.
	if (h.is_bound() && (gr->is_halt() || ((h->get_station_type() & haltestelle_t::dock) && gr->is_water()))) {
		return VALID_TWO;
	}
	error = "No suitable ground!";
	return 0;
}

sint32 tool_merge_stop_t::distance(halthandle_t a, halthandle_t b)
{
	// Counts steps along x plus steps along y, so (2,3) and (5,4) are 4 apart. The largest value
	// stands until a pair of tiles is compared.
	sint32 d = INT32_MAX;
	if (!a.is_bound() || !b.is_bound()) {
		return d;
	}
	for (const haltestelle_t::tile_t &ta : a->get_tiles()) {
		const koord ka = ta.grund->get_pos().get_2d();
		for (const haltestelle_t::tile_t &tb : b->get_tiles()) {
			const koord kb = tb.grund->get_pos().get_2d();
			d = std::min(d, sint32(std::abs(ka.x - kb.x) + std::abs(ka.y - kb.y)));
			// No need to search on: cost() charges the same for all distances below 3.
			if (d <= 1) {
				return d;
			}
		}
	}
	return d;
}

sint64 tool_merge_stop_t::cost(const karte_t *world, sint32 d)
{
	// The factor is 1 up to distance 2 and then doubles with each tile: 2 for 3, 4 for 4, 8 for 5.
	// The cap at 33 holds it at 2^31 and keeps the shift within 64 bits, even for INT32_MAX.
	const sint64 f = d < 3 ? 1 : sint64(1) << (std::min<sint32>(d, 33) - 2);
	return scale_to_month(world, world->get_settings().cost_multiply_merge_halt * f);
}

void tool_merge_stop_t::show_estimate(sint32 d)
{
	const karte_t *world = karte_t::world;
	// The limit itself is already too far: with a limit of 3, distances up to 2 are allowed.
	if (uint32(d) >= world->get_settings().allow_merge_distant_halt) {
		win_set_static_tooltip(translator::translate("Too far away to merge stations!"));
		return;
	}
	// The sign is turned so that the expense shows as a positive price, and the division by 100
	// converts cents to whole units.
	snprintf(toolstr, sizeof(toolstr), "%s, %s", translator::translate("Building costs estimates"),
	    money_to_string(double(-cost(world, d)) / 100.0).c_str());
	win_set_static_tooltip(toolstr);
}

void tool_merge_stop_t::mark_tiles(player_t *player, const koord3d &start, const koord3d &end)
{
	// The first click names the station that stays, the second the one that disappears into it. No
	// tiles are marked; only the tooltip changes while the pointer moves.
	absorbing_halt = haltestelle_t::get_halt(start, player);
	absorbed_halt = haltestelle_t::get_halt(end, player);
	show_estimate(distance(absorbing_halt, absorbed_halt));
}

const char *tool_merge_stop_t::do_work(player_t *player, const koord3d &start, const koord3d &end)
{
	const karte_t *world = karte_t::world;
	if (!player) {
		return "No suitable ground!";
	}
	// Both stations are looked up afresh, so this does not rely on mark_tiles() having run for the
	// same positions.
	absorbed_halt = haltestelle_t::get_halt(end, player);
	absorbing_halt = haltestelle_t::get_halt(start, player);
	if (!absorbed_halt.is_bound() || !absorbing_halt.is_bound()) {
		return "No suitable ground!";
	}
	const sint32 d = distance(absorbed_halt, absorbing_halt);
	if (uint32(d) >= world->get_settings().allow_merge_distant_halt) {
		return "Too far away to merge stations!";
	}
	// Merging a station into itself would destroy it with everything on it.
	if (absorbed_halt == absorbing_halt) {
		return nullptr;
	}
	const sint64 c = cost(world, d);
	// Only the player at this machine gets the tooltip, not scripts or commands from elsewhere.
	if ((flags & WFL_LOCAL) && !(flags & WFL_SCRIPT)) {
		show_estimate(d);
	}
	if (!player->is_public_service() && !player->can_afford(c)) {
		return "Insufficient funds!";
	}
	absorbing_halt->merge_halt(absorbed_halt);
	// Booked after the merge, at the position of the station that remains; the absorbed one must
	// not be used from here on.
	player_t::book_construction_costs(player, c, absorbing_halt->get_basis_pos(), ignore_wt);
	return nullptr;
}
