// The station tool: its parameter, the dispatch by building kind, the rectangle, and what all placements share.
#include "veltool_station.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "bauer/hausbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "descriptor/building_desc.h"
#include "gui/station_building_select.h"
#include "gui/velwin.h"
#include "network/network.h"
#include "network/network_cmd.h"
#include "obj/zeiger.h"
#include "player/velplayer.h"
#include "utils/velstring.h"
#include "veldebug.h"
#include "velevent.h"
#include "velplan.h"
#include "velworld.h"

namespace {

using enum building_desc_t::btype;

// These are the four kinds that process has a branch for, so the two lists must stay in step.
// get_tooltip uses it to answer "Illegal description" for a parameter that names another kind of
// building.
bool is_station_tool_kind(building_desc_t::btype kind)
{
	return kind == harbour || kind == station || kind == station_extension || kind == flat_harbour;
}

/// Both directions of the ownership rule at once: whether the player may use a station of that owner.
bool may_use(const player_t *player, halthandle_t halt)
{
	return !halt.is_bound() || player_t::check_owner(player, halt->get_owner());
}

// Scales an amount to the length of a world month, with a shift of 18 as the unit. At shift 20 an
// amount of 100 becomes 400; at shift 16 it becomes 25.
sint64 scale_to_month(const karte_t *world, sint64 amount)
{
	const sint32 shift = sint32(world->get_ticks_per_world_month_shift()) - 18;
	// A negative shift count is undefined in C++, so the two directions are separate branches. The
	// right shift drops the remainder, so small amounts in short months can come out as 0.
	return shift >= 0 ? amount * (sint64(1) << shift) : amount >> -shift;
}

} // namespace

// Parses the parameter anew on each call and keeps nothing, so the result follows default_param
// when that changes. A null descriptor means no parameter or an unknown name, and callers have to
// test for it before they use the pair.
std::pair<const building_desc_t *, sint8> tool_build_station_t::get_desc() const
{
	const char *param = default_param;
	if (!param) {
		return {nullptr, -1};
	}
	// The last comma splits the parameter: "Stop,2" gives the name "Stop" and rotation 2, while
	// "Stop" alone keeps rotation -1, which the placement methods take as "choose the layout
	// yourself".
	const char *comma = strrchr(param, ',');
	sint8 rotation = -1;
	std::string name(param);
	if (comma) {
		name.assign(param, size_t(comma - param));
		rotation = sint8(atoi(comma + 1));
	}
	const building_tile_desc_t *tile = hausbauer_t::find_tile(name.c_str(), 0);
	return {tile ? tile->building : nullptr, rotation};
}

image_id tool_build_station_t::get_icon(const player_t *) const
{
	const building_desc_t *desc = get_desc().first;
	if (!desc) {
		return IMG_EMPTY;
	}
	// The underground rules below bind only buildings of kind station; harbours and extensions
	// pass the first case and are hidden in the second.
	const bool stop = desc->get_type() == station;
	// The icon depends on the view: without underground view, stops meant only for tunnels
	// disappear, and in full underground view only stops that may be built there and are not for
	// aircraft remain. Any other mode shows the icon unconditionally.
	switch (grund_t::underground_mode) {
	case grund_t::ugm_none:
		return stop && desc->allow_underground == building_desc_t::UNDERGROUND_ONLY ? IMG_EMPTY : icon;
	case grund_t::ugm_all:
		return stop && desc->extra_data != uint32(air_wt) && desc->can_be_built_underground() ? icon : IMG_EMPTY;
	default:
		return icon;
	}
}

waytype_t tool_build_station_t::get_waytype() const
{
	const building_desc_t *desc = get_desc().first;
	if (!desc) {
		return invalid_wt;
	}
	switch (desc->get_type()) {
	case harbour:
	case flat_harbour:
		return water_wt;
	case station:
		// For kind station, extra_data holds the waytype, and process dispatches on the same
		// value. Extensions get invalid_wt although their extra_data is set too, because they are
		// not bound to a way.
		return waytype_t(desc->extra_data);
	default:
		return invalid_wt;
	}
}

const char *tool_build_station_t::get_tooltip(const player_t *) const
{
	const building_desc_t *desc = get_desc().first;
	const karte_t *world = karte_t::world;
	if (!desc || !world) {
		return "";
	}
	if (!is_station_tool_kind(desc->get_type())) {
		return "Illegal description";
	}
	const settings_t &s = world->get_settings();
	// A station is priced as one tile whatever its area. The other kinds are priced for the whole
	// building, so a 2x3 extension shows six times the price, maintenance and capacity of its
	// descriptor.
	const sint64 tiles = desc->get_type() == station ? 1 : desc->get_area();
	const sint64 price = desc->get_price(s) * tiles;
	const sint64 maintenance = desc->get_maintenance(s) * tiles;
	const sint64 capacity = sint64(desc->get_capacity()) * tiles;
	std::string text = translator::translate(desc->get_name());
	// Amounts are kept in hundredths, hence the division by 100. Maintenance is scaled to the
	// month length first, so the bracket shows what one world month costs.
	text += ", " + money_to_string(double(price) / 100.0) + " (" +
	    money_to_string(double(scale_to_month(world, maintenance)) / 100.0) + ")";
	char buf[128];
	if (desc->enables) {
		snprintf(buf, sizeof(buf), ", %lld", (long long)capacity);
		text += buf;
		const char *const categories[] = {"Passagiere", "Post", "Fracht"};
		for (int i = 0; i < 3; i++) {
			// Bit 0 stands for passengers, bit 1 for mail and bit 2 for freight, in the order of
			// the array. A value of 5 therefore lists passengers and freight.
			if (desc->enables & (1 << i)) {
				snprintf(buf, sizeof(buf), " %s", translator::translate(categories[i]));
				text += buf;
			}
		}
	}
	else if (!s.separate_halt_capacities) {
		snprintf(buf, sizeof(buf), ", %s %lld", translator::translate("Storage capacity"), (long long)capacity);
		text += buf;
	}
	// The text is cut to the size of toolstr, and the returned pointer refers to that buffer, so
	// it holds this text only until the next call overwrites it.
	tstrncpy(toolstr, text.c_str(), sizeof(toolstr));
	return toolstr;
}

// Returns whether the tool becomes active. False means either that the parameter names no building
// or that the layout chooser has been opened and will select the tool again.
bool tool_build_station_t::init(player_t *player)
{
	two_click_tool_t::init(player);
	one_click = true;
	const auto [desc, rotation] = get_desc();
	if (!desc) {
		return false;
	}
	const skin_desc_t &skin = desc->get_cursor();
	cursor = skin.get_count() > 0 ? skin.get_image_id(0) : IMG_EMPTY;
	// Calls that are not local, or that come from a script, stop here: the steps below read the
	// keyboard state, open windows and shape the cursor, which matter only to the person at this
	// machine.
	if (!(flags & WFL_LOCAL) || (flags & WFL_SCRIPT)) {
		return true;
	}
	// Only extensions and flat harbours with more than one layout let the player fix it; the other
	// kinds always go on to the catchment cursor below.
	const bool chooses_layout =
	    (desc->get_type() == station_extension || desc->get_type() == flat_harbour) && desc->layouts > 1;
	if (chooses_layout && rotation < 0 && (event_get_last_control_shift() & MODIFIER_CONTROL)) {
		// The chooser selects this tool again with the layout in its parameter.
		if (gui_frame_t *open = win_get_magic(magic_station_building_select)) {
			destroy_win(open);
		}
		create_win(new station_building_select_t(desc), w_info, magic_station_building_select);
		return false;
	}
	if (chooses_layout && rotation >= 0) {
		// With a fixed layout the cursor covers the footprint of the building instead of the
		// catchment area. For flat harbours in rotation 2 or 3 the clicked square is the opposite
		// corner, so a 1x3 footprint gets the offset (0,2).
		const koord size = desc->get_size(uint8(rotation));
		cursor_area = size;
		cursor_centered = false;
		cursor_offset = desc->get_type() == flat_harbour && (rotation == 2 || rotation == 3)
		    ? koord(sint16(size.x - 1), sint16(size.y - 1))
		    : koord(0, 0);
		return true;
	}
	const karte_t *world = karte_t::world;
	const sint16 c = world ? world->get_settings().station_coverage : 0;
	// The square reaches the coverage distance to each side of the pointer plus its own square: a
	// coverage of 2 gives 5x5.
	cursor_area = koord(sint16(2 * c + 1), sint16(2 * c + 1));
	cursor_centered = true;
	cursor_offset = koord(0, 0);
	return true;
}

// Checks only whether the building may stand at this height, above or below the land; null means
// accepted. Ownership, slope and free space are left to process and the placement methods.
const char *tool_build_station_t::check_pos(player_t *, koord3d pos)
{
	const karte_t *world = karte_t::world;
	if (!world || !world->lookup(pos)) {
		return "Missing ground (fatal!)";
	}
	const building_desc_t *desc = get_desc().first;
	if (!desc) {
		dbg->message("tool_build_station_t::check_pos()", "no building descriptor for \"%s\"",
		    default_param ? default_param : "");
		return "ENGINE ERROR: Build station tool cannot resolve a building descriptor.";
	}
	const grund_t *surface = world->lookup_kartenboden(pos.get_2d());
	if (!surface) {
		return "Missing ground (fatal!)";
	}
	const bool stop = desc->get_type() == station;
	// A ground at or above the surface height counts as open air, which includes bridges and
	// elevated ways. Only a lower one is underground.
	if (pos.z >= surface->get_hoehe()) {
		if (stop && desc->allow_underground == building_desc_t::UNDERGROUND_ONLY) {
			return "This station/building\ncan only be built underground.";
		}
		return nullptr;
	}
	if (stop && desc->extra_data != uint32(air_wt) && desc->can_be_built_underground()) {
		return nullptr;
	}
	return "Cannot built this station/building\nin underground mode here.";
}

// Places a single building and is the common path for a click and for each square of a rectangle.
// The ownership and height checks come first, so the placement methods can rely on an existing
// ground and a resolved descriptor. An empty string is a refusal without a message.
const char *tool_build_station_t::process(player_t *player, koord3d pos)
{
	const karte_t *world = karte_t::world;
	const grund_t *gr = world ? world->lookup(pos) : nullptr;
	if (!gr) {
		return "";
	}
	if (!may_use(player, gr->get_halt())) {
		return "Das Feld gehoert\neinem anderen Spieler\n";
	}
	if (const char *error = check_pos(player, pos)) {
		return error;
	}
	const auto [desc, rotation] = get_desc();
	switch (desc->get_type()) {
	case harbour:
		return tool_station_dock_aux(player, pos, desc);
	case station:
		// The waytype picks the name type for a station that has to be created; all the rail-like
		// ways share "BF".
		switch (waytype_t(desc->extra_data)) {
		case road_wt:
			return tool_station_aux(player, pos, desc, road_wt, "H");
		case track_wt:
		case monorail_wt:
		case maglev_wt:
		case tram_wt:
		case narrowgauge_wt:
			return tool_station_aux(player, pos, desc, waytype_t(desc->extra_data), "BF");
		case water_wt:
			return tool_station_aux(player, pos, desc, water_wt, "Dock");
		case air_wt:
			return tool_station_aux(player, pos, desc, air_wt, "Airport");
		default:
			return nullptr;
		}
	case station_extension:
		// The first pass looks for a station of the player, the second for one of the public
		// player. This works because the placement method returns its refusals before it changes
		// the map. When both passes fail, the player sees the message of the second.
		if (tool_station_building_aux(player, false, pos, desc, rotation) == nullptr) {
			return nullptr;
		}
		return tool_station_building_aux(player, true, pos, desc, rotation);
	case flat_harbour:
		return tool_station_flat_dock_aux(player, pos, desc, rotation);
	default:
		dbg->warning("tool_build_station_t::process()", "tool called for illegal desc \"%s\"", default_param);
		return "Illegal station tool";
	}
}

const char *tool_build_station_t::do_work(player_t *player, const koord3d &start, const koord3d &end)
{
	const karte_t *world = karte_t::world;
	// Ctrl on the first click starts a rectangle. init sets one_click to true, so it must run
	// before the flag is cleared here; the other order would turn the drag back into a single
	// click.
	if (first_click && (flags & WFL_CTRL)) {
		init(player);
		one_click = false;
		koord3d s = start;
		start_at(s);
		return nullptr;
	}
	one_click = true;
	if (end == koord3d::invalid) {
		if (world->is_within_limits(start.get_2d())) {
			// The placement's refusal goes to the player: a silent success would hide why nothing was built.
			return process(player, start);
		}
		return nullptr;
	}
	// Only squares on the map are placed on: the corners, which may come from a network command, are clamped
	// first so that a far corner cannot make the walk long.
	const koord last = world->get_size() - koord(1, 1);
	// A far corner of (30000,5) on a map 256 squares wide is pulled in to x = 255.
	const auto clamp = [](sint16 v, sint16 hi) { return std::clamp<sint16>(v, 0, hi); };
	const sint16 x0 = clamp(start.x, last.x), x1 = clamp(end.x, last.x);
	const sint16 y0 = clamp(start.y, last.y), y1 = clamp(end.y, last.y);
	const sint16 dx = x0 < x1 ? 1 : -1, dy = y0 < y1 ? 1 : -1;
	// The walk goes from the first corner to the second in either direction, both included. The
	// end is tested after the work and before the step, so a rectangle one square wide is visited
	// once and the counter never passes the edge.
	for (sint16 x = x0;; x = sint16(x + dx)) {
		for (sint16 y = y0;; y = sint16(y + dy)) {
			if (const grund_t *gr = world->lookup_kartenboden(koord(x, y))) {
				// Squares are tried at the height of the first corner. process looks up exactly
				// this position, so a square without a ground at that height is skipped.
				sint8 h = start.z;
				if (gr->get_typ() == grund_t::brueckenboden) {
					// On a bridge ground with one of the listed slopes the height is taken one or
					// two lower: with start.z at 5, slope 12 gives 4 and slope 24 gives 3.
					const slope_t::type s = gr->get_grund_hang();
					if (s == 4 || s == 12 || s == 28 || s == 36) {
						h = sint8(h - 1);
					}
					else if (s == 8 || s == 24 || s == 56 || s == 72) {
						h = sint8(h - 2);
					}
				}
				// The result is dropped on purpose of the walk: a refused square does not stop the
				// others.
				process(player, koord3d(x, y, h));
			}
			if (y == y1) {
				break;
			}
		}
		if (x == x1) {
			break;
		}
	}
	return nullptr;
}

const char *tool_build_station_t::move(player_t *player, uint16 buttonstate, koord3d pos)
{
	karte_t *world = karte_t::world;
	if (!world) {
		return "";
	}
	if (!world->get_settings().freeplay && player && !player->is_public_service() && !player->has_money_or_assets()) {
		return "Out of funds";
	}
	// Only button state 1 places something. The funds check stands before this line, so its
	// message appears for other states as well.
	if (buttonstate != 1) {
		return nullptr;
	}
	const grund_t *gr = world->lookup(pos);
	if (!gr || !may_use(player, gr->get_halt())) {
		return "";
	}
	// In a network game the click goes to the server as a command instead of being worked here,
	// since a change made on this machine alone would let its map drift from the others.
	if (!env_t::networkmode) {
		return work(player, pos);
	}
	network_send_server(new nwc_tool_t(player, this, pos, world->get_sync_steps(), world->get_map_counter(), false));
	return nullptr;
}

void tool_build_station_t::mark_tiles(player_t *, const koord3d &start, const koord3d &end)
{
	mark_rectangle(start.get_2d(), end.get_2d());
}

void tool_build_station_t::finish_station(halthandle_t halt, const char *new_name_type, koord pos, bool move_basis)
{
	halt->recalc_station_type();
	// The name wins over the base position: a new station is only named, even when the caller also
	// asks for move_basis, as the flat harbour does.
	if (new_name_type) {
		const std::string name = halt->create_name(pos, new_name_type);
		halt->set_name(name.c_str());
	}
	else if (move_basis) {
		halt->recalc_basis_pos();
	}
	const karte_t *world = karte_t::world;
	// The new building may have enlarged the catchment area, so it is marked again when the
	// display is on and the pointer still rests on this square.
	if (env_t::station_coverage_show && world->get_zeiger() && world->get_zeiger()->get_pos().get_2d() == pos) {
		halt->mark_unmark_coverage(true);
	}
}

// Returns the first station found, so the order of the three searches decides which one a building
// joins when several are near. Passing the size of the building matters, because the ring is laid
// around the whole footprint.
halthandle_t suche_nahe_haltestelle(player_t *player, const karte_t *world, koord3d pos, sint16 width, sint16 height)
{
	const koord k = pos.get_2d();
	if (const planquadrat_t *plan = world->access(k)) {
		if (const halthandle_t halt = plan->get_halt(player); halt.is_bound()) {
			return halt;
		}
	}
	const grund_t *gr = world->lookup(pos);
	if (!gr) {
		// A position without a ground of its own falls back to the surface, so that the way there
		// can still be followed.
		gr = world->lookup_kartenboden(k);
	}
	if (gr && gr->hat_wege()) {
		const ribi_t::ribi ribi = gr->get_weg(any_wt)->get_ribi_unmasked();
		for (int i = 0; i < 4; i++) {
			// ribi_t::nsew and koord::nsew are read with the same index, so both tables must list
			// the directions in the same order.
			if (ribi & ribi_t::nsew[i]) {
				if (const planquadrat_t *plan = world->access(k + koord::nsew[i])) {
					if (const halthandle_t halt = plan->get_halt(player); halt.is_bound()) {
						return halt;
					}
				}
			}
		}
	}
	// The ring is walked row by row from the north-west. The first and last row visit each square,
	// the rows between only their two ends: a 1x1 building has 8 squares to look at, a 2x3
	// building 14.
	for (sint16 y = sint16(k.y - 1); y <= k.y + height; y++) {
		const bool edge_row = y == k.y - 1 || y == k.y + height;
		for (sint16 x = sint16(k.x - 1); x <= k.x + width;
		     x = sint16(edge_row || x == k.x + width ? x + 1 : k.x + width)) {
			if (const planquadrat_t *plan = world->access(koord(x, y))) {
				if (const halthandle_t halt = plan->get_halt(player); halt.is_bound()) {
					return halt;
				}
			}
		}
	}
	return halthandle_t();
}
