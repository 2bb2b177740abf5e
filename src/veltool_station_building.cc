// Station extension buildings beside stops, and the building rotation tool.
#include "bauer/hausbauer.h"
#include "boden/grund.h"
#include "dataobj/translator.h"
#include "descriptor/building_desc.h"
#include "obj/gebaeude.h"
#include "player/velplayer.h"
#include "veldebug.h"
#include "velplan.h"
#include "veltool_station.h"
#include "velworld.h"

namespace {

/// Every ground of a square, for the station searches that look at all heights.
template <class fn_t>
void for_grounds(const karte_t &world, koord k, fn_t fn)
{
	// A square off the map has no plan and yields no calls, so callers may walk over the edge
	// without checking.
	if (const planquadrat_t *plan = world.access(k)) {
		for (uint8 i = 0; i < plan->get_boden_count(); i++) {
			fn(plan->get_boden_bei(i));
		}
	}
}

/// A ground with a way and a stop building of the way type that the extension names.
bool is_matching_stop(const grund_t *gr, const building_desc_t *desc)
{
	// The way is tested first because extension buildings carry an extra_data value too; without
	// it, another extension could pass for a stop.
	if (!gr->hat_wege()) {
		return false;
	}
	const auto *gb = static_cast<const gebaeude_t *>(gr->suche_obj(obj_t::gebaeude));
	return gb && gb->get_tile() && gb->get_tile()->building->extra_data == desc->extra_data;
}

/// The station on the squares of the rectangle; an error for a station the owner may not use or for two.
const char *station_on(const karte_t &world, const player_t *owner, koord origin, koord size, halthandle_t &found)
{
	// The walk goes on after an error, so the last one found is returned. When it is not null,
	// found may still hold a station and must not be used.
	const char *error = nullptr;
	found = halthandle_t();
	for (sint16 x = 0; x < size.x; x++) {
		for (sint16 y = 0; y < size.y; y++) {
			for_grounds(world, origin + koord(x, y), [&](const grund_t *gr) {
				const halthandle_t halt = gr->get_halt();
				if (!halt.is_bound()) {
					return;
				}
				if (!player_t::check_owner(owner, halt->get_owner())) {
					error = "Das Feld gehoert\neinem anderen Spieler\n";
				}
				else if (found.is_bound() && found != halt) {
					error = "Several halts found.";
				}
				else {
					found = halt;
				}
			});
		}
	}
	return error;
}

} // namespace

// With a negative rotation the method tries positions around the clicked square and picks origin
// and layout itself; otherwise the clicked square is the north-west corner and the rotation is the
// layout. Refusals all return before the build call, which lets process try again for the public
// player.
const char *tool_build_station_t::tool_station_building_aux(
    player_t *player, bool as_public, koord3d pos, const building_desc_t *desc, sint8 rotation)
{
	karte_t *world = karte_t::world;
	// as_public changes only whose stations are searched. The costs are still booked to the player
	// who clicked.
	player_t *owner = as_public ? world->get_public_player() : player;
	const grund_t *surface = world->lookup_kartenboden(pos.get_2d());
	if (!surface || surface->get_hoehe() != pos.z) {
		return NOT_ON_SURFACE;
	}
	dbg->message("tool_station_building_aux()", "building mail office/station building on square %d,%d", pos.x, pos.y);
	halthandle_t halt;
	koord origin = pos.get_2d();
	sint32 layout = 0;
	if (rotation < 0) {
		const char *error = "Tile not empty.";
		bool chosen = false;
		uint32 best_f = 0, best_n = 0;
		// Two footprints (u) are tried with the clicked square in each of their four corners (c).
		// For a 2x3 footprint and a click on (10,10) the origins are (10,8), (9,8), (10,10) and
		// (9,10), in that order.
		for (int u = 0; u < 2; u++) {
			const koord size = desc->get_size(uint8(u));
			for (int c = 3; c >= 0; c--) {
				const koord o = pos.get_2d() - koord(sint16(c & 1 ? 0 : size.x - 1), sint16(c >= 2 ? size.y - 1 : 0));
				if (!world->square_is_free(o, size.x, size.y, nullptr, desc->allowed_climates)) {
					continue;
				}
				halthandle_t inside;
				if (const char *e = station_on(*world, owner, o, size, inside)) {
					error = e;
					continue;
				}
				// The first free position is kept as a fallback for the case that no side scores
				// below, for example when the station lies only on the squares of the building.
				if (!chosen) {
					chosen = true;
					origin = o;
					layout = u;
				}
				// Per side, n counts the neighbouring grounds that belong to a station of the
				// owner, and f those among them with a matching stop.
				uint32 n[4] = {}, f[4] = {};
				for (sint16 y = sint16(o.y - 1); y <= o.y + size.y; y++) {
					const bool edge = y == o.y - 1 || y == o.y + size.y;
					for (sint16 x = sint16(o.x - 1); x <= o.x + size.x;
					     x = sint16(edge || x == o.x + size.x ? x + 1 : o.x + size.x)) {
						// The sides are north, west, south and east. A corner square lies on two
						// of them and counts for both.
						const bool sides[4] = {y == o.y - 1, x == o.x - 1, y == o.y + size.y, x == o.x + size.x};
						for_grounds(*world, koord(x, y), [&](const grund_t *gr) {
							const halthandle_t h = gr->get_halt();
							if (!h.is_bound() || h->get_owner() != owner) {
								return;
							}
							const bool stop = is_matching_stop(gr, desc);
							for (int side = 0; side < 4; side++) {
								if (sides[side]) {
									n[side]++;
									f[side] += stop;
								}
							}
							halt = h;
						});
					}
				}
				// The side number doubles as the layout: footprint 0 can face north or south (0
				// and 2), footprint 1 west or east (1 and 3).
				for (const int side : {u, u + 2}) {
					// Matching stops come first: a side with one of them beats a side with three
					// other station grounds. The plain count decides only while no matching stop
					// has been seen, and a tie keeps the earlier position.
					if (f[side] > best_f || (best_f == 0 && f[side] == 0 && n[side] > best_n)) {
						best_f = f[side];
						best_n = n[side];
						layout = side;
						origin = o;
					}
				}
			}
		}
		// Without a usable position the player gets the last station error, or "Tile not empty."
		// when no square was free at all.
		if (!chosen) {
			return error;
		}
		// A station on the squares of the building itself replaces a neighbour found during the
		// search.
		const koord size = desc->get_size(uint8(layout));
		for (sint16 x = 0; x < size.x; x++) {
			for (sint16 y = 0; y < size.y; y++) {
				for_grounds(*world, origin + koord(x, y), [&](const grund_t *gr) {
					const halthandle_t h = gr->get_halt();
					if (h.is_bound() && player_t::check_owner(owner, h->get_owner())) {
						halt = h;
					}
				});
			}
		}
		if (!halt.is_bound()) {
			return "Post muss neben\nHaltestelle\nliegen!\n";
		}
	}
	else {
		// A layout the building does not have would end the program in the builder.
		if (rotation >= desc->layouts) {
			return "Tile not empty.";
		}
		layout = rotation;
		const koord size = desc->get_size(uint8(rotation));
		if (!world->square_is_free(origin, size.x, size.y, nullptr, desc->allowed_climates)) {
			return "Tile not empty.";
		}
		if (const char *e = station_on(*world, owner, origin, size, halt)) {
			return e;
		}
		// A station on the covered squares has priority; only without one is the surrounding
		// searched, with the footprint of this layout.
		if (!halt.is_bound()) {
			halt = suche_nahe_haltestelle(owner, world, surface->get_pos(), size.x, size.y);
		}
		if (!halt.is_bound()) {
			return "Post muss neben\nHaltestelle\nliegen!\n";
		}
	}
	if (desc->layouts < layout) {
		layout %= desc->layouts;
	}
	// The building belongs to the owner of the station it joins, who need not be the player that
	// pays for it.
	hausbauer_t::build(halt->get_owner(), koord3d(origin, pos.z), layout, desc, &halt);
	const settings_t &s = world->get_settings();
	sint64 cost = -desc->get_area() * desc->get_price(s);
	// Joining a public station costs 60 times the maintenance on top, since the player no longer
	// carries the upkeep. With area 2, price 500 and maintenance 10 the booking is -1000 - 1200 =
	// -2200.
	if (halt->get_owner() != player && halt->get_owner()->is_public_service()) {
		cost -= desc->get_area() * desc->get_maintenance(s) * 60;
	}
	player_t::book_construction_costs(player, cost, pos.get_2d(), desc->get_finance_waytype());
	halt->recalc_station_type();
	return nullptr;
}

const char *tool_rotate_building_t::get_tooltip(const player_t *) const
{
	return translator::translate("Rotate Building");
}

// Checks the whole building first and exchanges its tiles afterwards. Null is also returned when
// there is nothing to turn, so it does not prove a change.
const char *tool_rotate_building_t::work(player_t *player, koord3d pos)
{
	const karte_t *world = karte_t::world;
	const grund_t *gr = world->lookup(pos);
	if (!gr) {
		return "";
	}
	auto *gb = static_cast<gebaeude_t *>(gr->suche_obj(obj_t::gebaeude));
	if (!gb || !gb->get_tile()) {
		return nullptr;
	}
	if (!player_t::check_owner(gb->get_owner(), player)) {
		return "Das Feld gehoert\neinem anderen Spieler\n";
	}
	const building_desc_t *desc = gb->get_tile()->building;
	if (desc->layouts <= 1) {
		return nullptr;
	}
	const bool square = desc->size.x == desc->size.y;
	// A building of unequal sides turns by two layouts at a time, and with just two layouts that
	// would lead back to the same one.
	if (desc->get_type() == building_desc_t::harbour || (desc->layouts == 2 && !square)) {
		return "Cannot rotate this building!";
	}
	if (gr->hat_wege()) {
		if (desc->layouts < 16) {
			return "Cannot rotate this building!";
		}
		// On a way the building keeps its direction, and only bit 8 of the layout flips: 2 becomes
		// 10, and the next click makes it 2 again.
		gb->set_tile(desc->get_tile(uint8(gb->get_tile()->get_layout() ^ 8), 0, 0), false);
		return nullptr;
	}
	gebaeude_t *first = gb->get_first_tile();
	const uint8 old_layout = first->get_tile()->get_layout();
	// A square building takes the next layout, any other the one after it, so that the footprint
	// stays on the same squares. With four layouts, layout 3 becomes 0 for a square building and 1
	// for the others.
	const uint8 new_layout = uint8((old_layout + (square ? 1 : 2)) % desc->layouts);
	const koord size = desc->get_size(old_layout);
	const koord3d origin = first->get_pos();
	// Gives the part of this building at an offset from its first tile, or null when the square is
	// off the map, has no ground at that height or carries another building.
	const auto building_at = [&](sint16 i, sint16 j) -> gebaeude_t * {
		const planquadrat_t *plan = world->access(origin.get_2d() + koord(i, j));
		const grund_t *g = plan ? plan->get_boden_in_hoehe(origin.z) : nullptr;
		auto *part = g ? static_cast<gebaeude_t *>(g->suche_obj(obj_t::gebaeude)) : nullptr;
		return part && part->get_tile() && part->get_tile()->building == desc ? part : nullptr;
	};
	for (sint16 i = 0; i < size.x; i++) {
		for (sint16 j = 0; j < size.y; j++) {
			const planquadrat_t *plan = world->access(origin.get_2d() + koord(i, j));
			if (!plan || !plan->get_boden_in_hoehe(origin.z)) {
				return "Cannot rotate this building!";
			}
			// The new layout must have a picture on exactly the squares that hold a part now.
			// Otherwise a part would be left without an image, or an image without a part to show
			// it.
			const bool new_tile = desc->get_tile(new_layout, i, j)->has_image();
			if (new_tile != (building_at(i, j) != nullptr)) {
				return "Cannot rotate this building!";
			}
		}
	}
	// The exchange is a second pass, so that a refusal above cannot leave the building half
	// turned.
	for (sint16 i = 0; i < size.x; i++) {
		for (sint16 j = 0; j < size.y; j++) {
			if (gebaeude_t *part = building_at(i, j)) {
				part->set_tile(desc->get_tile(new_layout, i, j), false);
			}
		}
	}
	return nullptr;
}
