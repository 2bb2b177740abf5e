// The station tool on ways: stops, platforms, water stops and air stops, their layout and their upgrade.
#include <string>

#include "bauer/hausbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "descriptor/building_desc.h"
#include "descriptor/way_desc.h"
#include "obj/gebaeude.h"
#include "player/velplayer.h"
#include "veldebug.h"
#include "velplan.h"
#include "veltool_station.h"
#include "veltool_way.h"
#include "velworld.h"

// Places a stop or platform on a tile that already carries a way, or replaces the one standing
// there, and books the cost. The way lookup hands out the first way of a ground, or the second
// where there are two, and null otherwise; the build step reads the directions of these ways to
// find the layout. For descriptors with 8 or 16 layouts the platforms on the four neighbouring
// tiles then decide bit 8. Each refusal is returned as a text before the map changes: once an old
// building is removed, the build runs through to the booking.
weg_t *station_tool_way(const grund_t *gr, int n)
{
	if (!gr || !gr->hat_wege() || (n == 1 && !gr->has_two_ways())) {
		return nullptr;
	}
	return static_cast<weg_t *>(gr->obj_bei(uint8(n)));
}

namespace {

/// Bit 8 of the 16-layout platforms taken from the neighbouring platforms.
sint32 neighbour_variant(const karte_t &world, const grund_t *gr, ribi_t::ribi d, sint32 layout)
{
	const sint8 step = std::max<sint8>(env_t::pak_tile_height_step, 1);
	// Heights are compared at the way's surface, so an offset of one step puts h one above the
	// ground's height. The step is kept at 1 or more because it is a divisor.
	const sint8 h = sint8(gr->get_hoehe() + gr->get_weg_yoff() / step);
	sint32 found[4] = {-1, -1, -1, -1};
	ribi_t::ribi n = ribi_t::none;
	for (int i = 0; i < 4; i++) {
		const planquadrat_t *plan = world.access(gr->get_pos().get_2d() + koord::nsew[i]);
		if (!plan) {
			continue;
		}
		grund_t *to = plan->get_boden_in_hoehe(h);
		// With no ground at h itself, one lying one or two levels lower still counts if its own
		// way is raised by just that many steps.
		for (sint8 below = 1; !to && below <= 2; below++) {
			grund_t *low = plan->get_boden_in_hoehe(sint8(h - below));
			if (low && low->get_weg_yoff() / step == below) {
				to = low;
			}
		}
		if (!to || !to->is_halt()) {
			continue;
		}
		const auto *gb = static_cast<const gebaeude_t *>(to->suche_obj(obj_t::gebaeude));
		const building_tile_desc_t *tile = gb ? gb->get_tile() : nullptr;
		if (tile && tile->building->layouts > 4 && tile->building->get_type() > building_desc_t::harbour) {
			// The layout and the direction are stored under the same index, which of() needs to
			// get from a direction back to its layout.
			found[i] = tile->get_layout();
			n |= ribi_t::nsew[i];
		}
	}
	if (n == ribi_t::none) {
		return layout;
	}
	const auto of = [&](ribi_t::ribi dir) {
		for (int i = 0; i < 4; i++) {
			if (ribi_t::nsew[i] == dir) {
				return found[i];
			}
		}
		return sint32(-1);
	};
	const auto north_or_west = [](ribi_t::ribi set) { return set & ribi_t::north ? ribi_t::north : ribi_t::west; };
	// Platforms on the way's own line come first and their bit 8 is copied, so the variant stays
	// the same along a platform. With one at both ends, north or west decides.
	const ribi_t::ribi along = n & d;
	if (ribi_t::is_single(along)) {
		return layout | (of(along) & 8);
	}
	if (along != ribi_t::none) {
		return layout | (of(north_or_west(along)) & 8);
	}
	// The way may end here, leaving a single direction in d. For d = north, a platform to the
	// south is not in n & d and is found as lying behind.
	const ribi_t::ribi line = d & ribi_t::northsouth ? ribi_t::northsouth : ribi_t::eastwest;
	const ribi_t::ribi behind = (n & ~d) & line;
	if (ribi_t::is_single(behind)) {
		return layout | (of(behind) & 8);
	}
	const ribi_t::ribi beside = n & ~line;
	sint32 side = -1;
	if (beside & (ribi_t::north | ribi_t::west)) {
		side = of(north_or_west(beside & (ribi_t::north | ribi_t::west)));
	}
	if (side < 0 && (beside & (ribi_t::south | ribi_t::east))) {
		side = of(beside & ribi_t::south ? ribi_t::south : ribi_t::east);
	}
	// A platform alongside gets the opposite variant: a neighbour's layout 0 gives 8, and its
	// layout 8 gives 0.
	return side >= 0 ? layout | (~side & 8) : layout;
}

} // namespace

const char *tool_build_station_t::tool_station_aux(
    player_t *player, koord3d pos, const building_desc_t *desc, waytype_t wt, const char *name_type)
{
	karte_t *world = karte_t::world;
	dbg->message("tool_station_aux()", "building %s on square %d,%d for waytype %x", desc->get_name(), pos.x, pos.y,
	    unsigned(wt));
	grund_t *gr = tool_intern_koord_to_weg_grund(player, world, pos, wt);
	if (!gr || gr->get_weg_hang() != slope_t::flat ||
	    (gr->get_typ() == grund_t::tunnelboden && gr->ist_karten_boden())) {
		return "No suitable way on the ground!";
	}
	if (gr->get_depot()) {
		return "No suitable ground!";
	}
	const weg_t *first = station_tool_way(gr, 0);
	const weg_t *second = station_tool_way(gr, 1);
	const weg_t *air = first && first->get_waytype() == air_wt                                ? first
	    : first && first->get_waytype() < air_wt && second && second->get_waytype() == air_wt ? second
	                                                                                          : nullptr;
	if (air && air->get_desc()->get_styp() != type_flat) {
		return "Flugzeughalt muss auf\nRunway liegen!\n";
	}
	sint32 layout = 0;
	switch (desc->layouts) {
	case 4: {
		// Only the first way is asked, and it must have exactly one direction: north gives layout
		// 2, west 3, east 1 and south 0.
		const ribi_t::ribi d = first ? first->get_ribi_unmasked() : ribi_t::none;
		if (!ribi_t::is_single(d)) {
			return "No terminal station here!";
		}
		layout = d == ribi_t::north ? 2 : d == ribi_t::west ? 3 : d == ribi_t::east ? 1 : 0;
		break;
	}
	case 2:
	case 8:
	case 16: {
		// The directions of both ways are joined before the test, so two ways crossing at right
		// angles are refused while two on the same line pass.
		ribi_t::ribi d = first ? first->get_ribi_unmasked() : ribi_t::none;
		if (second) {
			d |= second->get_ribi_unmasked();
		}
		if (!ribi_t::is_straight(d)) {
			return "No through station here!";
		}
		layout = d & ribi_t::northsouth ? 0 : 1;
		if (desc->layouts > 2) {
			// With 16 layouts the mask is 15 and keeps bit 8; with 8 it is 7, which leaves just 0
			// or 1.
			layout = neighbour_variant(*world, gr, d, layout) & (desc->layouts - 1);
		}
		break;
	}
	default:
		dbg->fatal(
		    "tool_station_t::tool_station_aux", "%s has wrong number of layouts (must be 2,4,8,16!)", desc->get_name());
	}
	const settings_t &s = world->get_settings();
	sint64 refund = 0;
	bool goods_changed = false;
	halthandle_t halt;
	if (gr->is_halt()) {
		auto *old = static_cast<gebaeude_t *>(gr->suche_obj(obj_t::gebaeude));
		const building_desc_t *old_desc = old && old->get_tile() ? old->get_tile()->building : nullptr;
		if (old_desc == desc) {
			return nullptr;
		}
		if (old_desc) {
			// Equal capacity is not an upgrade. Ctrl lifts the rule and so also allows a smaller
			// building.
			if (desc->get_capacity() <= old_desc->get_capacity() && !(flags & WFL_CTRL)) {
				return "Upgrade must have\na higher level";
			}
			refund = sint64(old_desc->get_area()) * old_desc->get_price(s) / 2;
			goods_changed = old_desc->enables != desc->enables;
			old->cleanup(nullptr);
			delete old;
		}
		halt = gr->get_halt();
	}
	else {
		halt = suche_nahe_haltestelle(player, world, gr->get_pos());
	}
	const bool new_halt = !halt.is_bound();
	if (new_halt) {
		halt = haltestelle_t::create(pos.get_2d(), player);
	}
	// The building goes to the stop's owner, who need not be the player who pays.
	hausbauer_t::build_station_extension_depot(halt->get_owner(), gr->get_pos(), layout, desc, &halt);
	// Expenses are negative: an old price of 600 and a new one of 1000, both for one tile, give
	// 300 - 1000 = -700.
	sint64 cost = refund - desc->get_area() * desc->get_price(s);
	if (player && halt->get_owner() != player && !player->is_public_service()) {
		cost -= desc->get_area() * desc->get_maintenance(s) * 60;
	}
	player_t::book_construction_costs(player, cost, pos.get_2d(), wt);
	// The name type is passed on only for a stop created just now; one that was extended or
	// upgraded passes null.
	finish_station(halt, new_halt ? name_type : nullptr, pos.get_2d(), true);
	if (goods_changed) {
		world->set_schedule_counter();
	}
	return nullptr;
}
