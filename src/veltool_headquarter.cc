// The headquarters tool: the first headquarters, upgrades in place and moves to a new site.
#include "veltool_headquarter.h"

#include <cstdio>

#include "bauer/builder_tools.h"
#include "bauer/hausbauer.h"
#include "boden/grund.h"
#include "dataobj/translator.h"
#include "descriptor/building_desc.h"
#include "obj/gebaeude.h"
#include "player/velplayer.h"
#include "velcity.h"
#include "veldebug.h"
#include "velmesg.h"
#include "velplan.h"
#include "veltool_depot.h"
#include "velworld.h"

namespace {

// Passes a null ground on as null, so callers can hand in the result of a map lookup unchecked.
gebaeude_t *building_on(const grund_t *gr)
{
	return gr ? static_cast<gebaeude_t *>(gr->suche_obj(obj_t::gebaeude)) : nullptr;
}

/// Whether the new descriptor has a tile in its layout exactly where the old one has one in its own.
bool same_footprint(const building_desc_t *old_desc, uint8 old_layout, const building_desc_t *desc, uint8 layout)
{
	const koord size = old_desc->get_size(old_layout);
	if (size != desc->get_size(layout)) {
		return false;
	}
	for (sint16 x = 0; x < size.x; x++) {
		for (sint16 y = 0; y < size.y; y++) {
			// A tile without an image is a hole in the layout. Holes must match too, or the
			// upgrade in place would leave old tiles standing or find no building to convert.
			if (old_desc->get_tile(old_layout, x, y)->has_image() != desc->get_tile(layout, x, y)->has_image()) {
				return false;
			}
		}
	}
	return true;
}

} // namespace

const building_desc_t *tool_headquarter_t::next_level(const player_t *player)
{
	// The stored level is one more than that of the standing building, so it is also the number of
	// the level to build next: 0 asks for the first one, and once level 0 stands the player has 1
	// and gets level 1.
	return player ? hausbauer_t::get_headquarters(player->get_headquarter_level(), builder_tools::timeline_date())
	              : nullptr;
}

const char *tool_headquarter_t::get_tooltip(const player_t *player) const
{
	const building_desc_t *desc = next_level(player);
	const karte_t *world = karte_t::world;
	if (!desc || !world) {
		return nullptr;
	}
	const settings_t &s = world->get_settings();
	const sint64 area = desc->get_area();
	return tooltip_with_price_maintenance(world, player->get_headquarter_level() ? "upgrade HQ" : "build HQ",
	    -area * desc->get_price(s), area * sint64(desc->level) * s.maintenance_building);
}

bool tool_headquarter_t::init(player_t *player)
{
	const building_desc_t *desc = next_level(player);
	if (!desc) {
		return false;
	}
	if ((flags & WFL_LOCAL) && !(flags & WFL_SCRIPT)) {
		cursor_area = desc->get_size(0);
	}
	return true;
}

// Both ways, converting the standing tiles or building anew, set built and meet at the end, where
// level, position, payment and message are handled once. The descriptor is looked up before
// anything is removed and must be kept from then on, since the player's level may drop to 0 on the
// way.
const char *tool_headquarter_t::work(player_t *player, koord3d pos)
{
	karte_t *world = karte_t::world;
	dbg->message("tool_headquarter()", "building headquarters at (%d,%d)", pos.x, pos.y);
	const building_desc_t *desc = next_level(player);
	if (!desc) {
		dbg->message("tool_headquarter()", "Already at maximum level!");
		return "";
	}
	const settings_t &s = world->get_settings();
	const sint64 cost = -desc->get_area() * desc->get_price(s);
	if (!player->can_afford(cost)) {
		return "Insufficient funds!";
	}
	grund_t *gr = world->lookup_kartenboden(pos.get_2d());
	if (!gr) {
		return "";
	}
	gebaeude_t *built = nullptr;
	if (player->get_headquarter_pos() != koord::invalid) {
		gebaeude_t *old = building_on(world->lookup_kartenboden(player->get_headquarter_pos()));
		gebaeude_t *clicked = building_on(gr);
		const building_desc_t *old_desc = old && old->get_tile() ? old->get_tile()->building : nullptr;
		const uint8 old_layout = old_desc ? old->get_tile()->get_layout() : 0;
		// The new building may have fewer layouts than the old one: old layout 3 with two layouts
		// to choose from gives 1, again a valid index.
		const uint8 layout = uint8(old_layout % desc->layouts);
		if (clicked && old_desc && clicked->get_owner() == player && clicked->get_tile() &&
		    clicked->get_tile()->building == old_desc && same_footprint(old_desc, old_layout, desc, layout)) {
			// Any tile of the building will do for the click: at (12,7) on the tile with offset
			// (1,0) the origin is (11,7).
			const koord origin = pos.get_2d() - clicked->get_tile()->get_offset();
			const koord size = desc->get_size(layout);
			for (sint16 x = 0; x < size.x; x++) {
				for (sint16 y = 0; y < size.y; y++) {
					const building_tile_desc_t *tile = desc->get_tile(layout, x, y);
					gebaeude_t *part = building_on(world->lookup_kartenboden(origin + koord(x, y)));
					if (!tile->has_image() || !part || part->get_owner() != player || !part->get_tile() ||
					    part->get_tile()->building != old_desc) {
						continue;
					}
					// Upkeep is moved tile by tile along with the exchange, so a tile skipped
					// above changes neither side of the sum.
					player->add_maintenance(-old_desc->get_maintenance(s), old_desc->get_finance_waytype());
					part->set_tile(tile, true);
					part->calc_image();
					player->add_maintenance(desc->get_maintenance(s), desc->get_finance_waytype());
				}
			}
			built = clicked;
		}
		else {
			// The old building goes first, so that the new one may stand where it stood.
			if (old) {
				hausbauer_t::remove(player, old);
			}
			player->set_headquarter(0, koord::invalid);
			init(player);
		}
	}
	if (!built) {
		uint8 layout = 0;
		koord size = desc->get_size(0);
		// Only a building that is not square gets a second try: a 2 by 3 one that does not fit is
		// tried as 3 by 2, while turning a square would cover the same tiles again.
		if (!world->square_is_free(pos.get_2d(), size.x, size.y, nullptr, desc->allowed_climates)) {
			if (desc->size.x == desc->size.y || desc->layouts < 2) {
				return "No suitable ground!";
			}
			layout = 1;
			size = desc->get_size(1);
			if (!world->square_is_free(pos.get_2d(), size.x, size.y, nullptr, desc->allowed_climates)) {
				return "No suitable ground!";
			}
		}
		built = hausbauer_t::build(player, gr->get_pos(), layout, desc);
		if (!built) {
			return "No suitable ground!";
		}
		if (stadt_t *city = world->find_nearest_city(pos.get_2d())) {
			city->add_gebaeude_to_stadt(built, false);
		}
	}
	// The position kept is that of the tile with offset (0,0), whichever tile built points to.
	player->set_headquarter(
	    desc->get_headquarters_level() + 1, built->get_pos().get_2d() - built->get_tile()->get_offset());
	player_t::book_construction_costs(player, cost, pos.get_2d(), ignore_wt);
	char text[256];
	snprintf(text, sizeof(text), translator::translate("%s s\nheadquarter now\nat (%i,%i)."), player->get_name(), pos.x,
	    pos.y);
	if (message_t *msg = world->get_message()) {
		msg->add_message(text, pos.get_2d(), message_t::ai, message_t::PLAYER_FLAG | player->get_player_nr(),
		    built->get_tile()->get_background(0, 0, 0));
	}
	if ((flags & WFL_LOCAL) && !(flags & WFL_SCRIPT) && player == world->get_active_player()) {
		select_query_tool(player);
	}
	return nullptr;
}
