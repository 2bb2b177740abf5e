// The tunnel tool: one click digs a tunnel from a surface tile, a drag in the underground view lays a straight one.
#include <cstdio>

#include "bauer/builder_tools.h"
#include "bauer/tunnelbauer.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/tunnelboden.h"
#include "boden/wege/weg.h"
#include "dataobj/translator.h"
#include "descriptor/tunnel_desc.h"
#include "gui/overtaking_mode.h"
#include "gui/velwin.h"
#include "network/memory_rw.h"
#include "obj/zeiger.h"
#include "utils/velstring.h"
#include "velplan.h"
#include "veltool_bridge.h"
#include "veltool_way_preview.h"
#include "velworld.h"

// Digs tunnels for the descriptor that default_param names. A click on a surface tile goes from
// is_valid_pos straight to do_work, which lets tunnel_builder_t dig from there. A click on a
// tunnel tile sets a start instead; mark_tiles then previews the straight route to the pointer and
// do_work builds it. Preview and building both plan through calc_route, so they follow the same
// rules. The descriptor is looked up anew on each call and can be null, which the callers check
// before they use it.
const tunnel_desc_t *tool_build_tunnel_t::get_desc() const
{
	return tunnel_builder_t::get_desc(default_param);
}

const way_desc_t *tool_build_tunnel_t::get_way_desc(const tunnel_desc_t *desc) const
{
	// The tunnel's own way comes first; otherwise a flat way of the same type is searched for by
	// the tunnel's top speed. The search may find nothing, so mark_tiles checks the result for
	// null.
	if (const way_desc_t *way = desc->get_way_desc()) {
		return way;
	}
	return way_builder_t::weg_search(desc->get_waytype(), desc->get_topspeed(), 0, type_flat);
}

const char *tool_build_tunnel_t::get_tooltip(const player_t *) const
{
	const tunnel_desc_t *desc = get_desc();
	return desc ? bridge_tunnel_tooltip(desc, desc->get_name()) : "";
}

void tool_build_tunnel_t::draw_after(scr_coord pos, bool dirty) const
{
	draw_road_tool_after(this, get_waytype(), overtaking_mode, street_flags, pos, dirty);
}

waytype_t tool_build_tunnel_t::get_waytype() const
{
	const tunnel_desc_t *desc = get_desc();
	return desc ? desc->get_waytype() : invalid_wt;
}

bool tool_build_tunnel_t::init(player_t *player)
{
	two_click_tool_t::init(player);
	const tunnel_desc_t *desc = get_desc();
	// The options window opens only for a road tunnel, when a local player holds Ctrl and no
	// script is at work. The tool's own address serves as the window's key, which prevents a
	// second window and lets exit close the right one.
	if (desc && desc->get_waytype() == road_wt && player &&
	    (flags & (WFL_CTRL | WFL_LOCAL | WFL_SCRIPT)) == (WFL_CTRL | WFL_LOCAL) &&
	    !win_get_magic(reinterpret_cast<ptrdiff_t>(this))) {
		create_win(new overtaking_mode_frame_t(player, this), w_info, reinterpret_cast<ptrdiff_t>(this));
	}
	return desc && builder_tool_available(desc, player);
}

bool tool_build_tunnel_t::exit(player_t *player)
{
	destroy_win(reinterpret_cast<ptrdiff_t>(this));
	return init(player);
}

const char *tool_build_tunnel_t::check_pos(player_t *player, koord3d pos)
{
	// In the full underground view every position passes here; is_valid_pos and do_work still test
	// the ground.
	return grund_t::underground_mode == 1 ? nullptr : two_click_tool_t::check_pos(player, pos);
}

void tool_build_tunnel_t::rdwr_custom_data(memory_rw_t *packet)
{
	// The base class data comes first, then the overtaking mode, then the street flags. Sender and
	// receiver run this same sequence, so a change of order or width must reach both.
	two_click_tool_t::rdwr_custom_data(packet);
	sint8 mode = sint8(overtaking_mode);
	packet->rdwr_byte(mode);
	uint8 street = street_flags;
	packet->rdwr_byte(street);
	// The options arrive from other machines: only the values the option windows offer are taken.
	overtaking_mode = mode >= -1 && mode <= 4 ? mode : 1;
	// Only the two lowest bits are kept: 7 becomes 3.
	street_flags = street & 3;
}

uint8 tool_build_tunnel_t::is_valid_pos(player_t *player, const koord3d &pos, const char *&error, const koord3d &start)
{
	error = nullptr;
	// The second click is accepted without a look at the ground. Whether a route exists is found
	// out later, in calc_route.
	if (start != koord3d::invalid) {
		return VALID_TWO;
	}
	const tunnel_desc_t *desc = get_desc();
	const grund_t *gr = karte_t::world && desc ? karte_t::world->lookup(pos) : nullptr;
	if (!gr) {
		error = "No suitable ground!";
		return 0;
	}
	// A way already on the tile must be of the tunnel's type and have an owner that check_owner
	// accepts for this player. A tile without a way passes both tests.
	if (const weg_t *w = gr->get_weg(any_wt)) {
		if (w->get_waytype() != desc->get_waytype()) {
			error = "No suitable ground!";
			return 0;
		}
		if (!way_builder_t::check_owner(w->get_owner(), player)) {
			error = "Das Feld gehoert\neinem anderen Spieler\n";
			return 0;
		}
	}
	// An entrance starts a drag as well as a tunnel tile below it.
	return gr->ist_tunnel() ? VALID_TWO : VALID_ONE;
}

void tool_build_tunnel_t::calc_route(
    way_builder_t &builder, const tunnel_desc_t *desc, koord3d start, koord3d end) const
{
	builder.init_builder(way_builder_t::bautyp_t(uint32(desc->get_waytype()) | way_builder_t::tunnel_flag),
	    get_way_desc(desc), desc, nullptr);
	// Ctrl reverses the default: without it, faster ways already on the route are kept. The
	// one-click branch of do_work reads the key the same way.
	builder.set_keep_existing_faster_ways(!(flags & WFL_CTRL));
	builder.calc_straight_route(start, end);
}

const char *tool_build_tunnel_t::do_work(player_t *player, const koord3d &start, const koord3d &end)
{
	karte_t *world = karte_t::world;
	const tunnel_desc_t *desc = get_desc();
	if (!desc) {
		return "";
	}
	// An invalid end marks the one-click case. The start must then lie exactly at surface height,
	// because build receives only the two-dimensional position and the height would be lost.
	if (end == koord3d::invalid) {
		const grund_t *surface = world->lookup_kartenboden(start.get_2d());
		if (!surface || surface->get_hoehe() != start.z) {
			return NOT_ON_SURFACE;
		}
		return tunnel_builder_t::build(
		    player, start.get_2d(), desc, !(flags & WFL_CTRL), overtaking_mode, street_flags);
	}
	// A start that arrives with a network command must be a tunnel tile, as a first click here demands.
	const grund_t *start_gr = world->lookup(start);
	if (!start_gr || !start_gr->ist_tunnel()) {
		return "";
	}
	way_builder_t builder(player);
	calc_route(builder, desc, start, end);
	// A route needs at least two tiles; a single tile, as when start and end are the same, counts
	// as not found.
	const bool found = builder.get_count() >= 2;
	if (found) {
		builder.overtaking_mode = overtaking_mode;
		builder.street_flags = street_flags;
		builder.build();
	}
	// Takes back the mark on the surface above the end, whether or not a route was found.
	if (grund_t *end_surface = world->lookup_kartenboden(end.get_2d())) {
		end_surface->clear_flag(grund_t::marked);
	}
	// Back on the start is no tunnel, as with the way tool: a silent refusal.
	return found ? nullptr : start.get_2d() == end.get_2d() ? "" : NO_STRAIGHT_ROUTE;
}

void tool_build_tunnel_t::mark_tiles(player_t *player, const koord3d &start, const koord3d &end)
{
	karte_t *world = karte_t::world;
	const tunnel_desc_t *desc = get_desc();
	if (!desc) {
		return;
	}
	way_builder_t builder(player);
	calc_route(builder, desc, start, end);
	const way_desc_t *way_desc = get_way_desc(desc);
	if (grund_t *end_surface = world->lookup_kartenboden(end.get_2d())) {
		end_surface->clear_flag(grund_t::marked);
	}
	const koord3d_vector_t &route = builder.get_route();
	if (route.get_count() < 2) {
		return;
	}
	char length_text[64];
	// The length counts tiles and includes both ends, so a drag from x 5 to x 8 along one row
	// reads 4.
	snprintf(length_text, sizeof(length_text), translator::translate("length: %d"), int(route.get_count()));
	snprintf(toolstr, sizeof(toolstr), "%s, %s: %s", length_text, translator::translate("Building costs estimates"),
	    money_to_string(double(builder.calc_costs()) / 100.0).c_str());
	win_set_static_tooltip(toolstr);

	for (uint32 i = 0; i < route.get_count(); i++) {
		const koord3d pos = route[i];
		planquadrat_t *plan = world->access(pos.get_2d());
		if (!plan) {
			continue;
		}
		grund_t *gr = plan->get_boden_in_hoehe(pos.z);
		// Where the tunnel is not dug yet there is no ground to hold a marker, so one is made for
		// the preview. The cleanup removes it again, because it has neither a way nor a power
		// line.
		if (!gr) {
			gr = new tunnelboden_t(pos, slope_t::flat);
			plan->boden_hinzufuegen(gr);
		}
		// The directions join the previous and the next route tile. On a route through x 5, 6 and
		// 7 the middle tile points both ways, while each end has one direction from the route.
		// Directions of an existing way of the same type are added, so that junctions show.
		ribi_t::ribi dirs = ribi_t::none;
		if (i > 0) {
			dirs |= ribi_type(route[i - 1].get_2d() - pos.get_2d());
		}
		if (i + 1 < route.get_count()) {
			dirs |= ribi_type(route[i + 1].get_2d() - pos.get_2d());
		}
		if (way_desc) {
			dirs |= gr->get_weg_ribi_unmasked(way_desc->get_waytype());
		}
		auto *marker = new zeiger_t(pos, player);
		if (way_desc) {
			marker->set_image(way_preview_image(way_desc, gr->get_weg_hang(), dirs));
		}
		gr->obj_add(marker);
		// The base class owns the list; its cleanup takes the marker off the map and deletes it.
		markers.insert(marker);
		marker->mark_image_dirty(marker->get_image(), 0);
	}
	if (grund_t *end_gr = world->lookup(end)) {
		end_gr->set_flag(grund_t::marked);
	}
}
