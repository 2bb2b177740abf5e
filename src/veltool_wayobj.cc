// The way-object tools: overhead lines and the like put along, or taken off, a route of existing ways.
#include <cstdlib>

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/translator.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "gui/simple_number_input.h"
#include "gui/velwin.h"
#include "network/memory_rw.h"
#include "obj/wayobj.h"
#include "obj/zeiger.h"
#include "utils/velstring.h"
#include "veldebug.h"
#include "veldepot.h"
#include "veltool_way.h"
#include "veltool_way_drivers.h"
#include "velworld.h"

namespace {

uint16 current_month()
{
	const karte_t *world = karte_t::world;
	return world && (world->get_settings().use_timeline & 1) ? uint16(world->get_current_month()) : 0;
}

/// The front or back preview image of the way object for the directions on a ground of that way slope.
image_id wayobj_preview(const way_obj_desc_t *d, slope_t::type slope, ribi_t::ribi dir, bool front)
{
	if (slope != slope_t::flat) {
		const int index = way_slope_index(slope);
		if (index < 0) {
			return IMG_EMPTY;
		}
		const image_list_t &list = d->get_images(way_images_t::slope, front);
		const image_id found = list.get_image_id(uint32(index));
		// An index from 4 upwards that has no image borrows the one four places before it, so a
		// missing image 5 is replaced by image 1. Lower indices have no such fallback.
		return found == IMG_EMPTY && index >= 4 ? list.get_image_id(uint32(index - 4)) : found;
	}
	if (ribi_t::is_curve(dir)) {
		const image_list_t &diagonal = d->get_images(way_images_t::diagonal, front);
		if (diagonal.get_count() > 0) {
			// The curves 3, 6, 9 and 12 become the indices 0 to 3. A descriptor without diagonal
			// images drops through to the flat ones, which are indexed by the direction bits
			// directly.
			return diagonal.get_image_id(uint32(dir / 3 - 1));
		}
	}
	return d->get_images(way_images_t::flat, front).get_image_id(dir);
}

// Scales by the month length relative to 18 bits: with a month shift of 20 an amount of 100
// becomes 400, with 16 it becomes 25. Two branches are needed because shifting by a negative count
// is undefined.
sint64 scaled_maintenance(sint64 maintenance)
{
	const karte_t *world = karte_t::world;
	const sint32 shift = world ? sint32(world->get_ticks_per_world_month_shift()) - 18 : 0;
	return shift >= 0 ? maintenance << shift : maintenance >> -shift;
}

} // namespace

// The named object comes first, then the one init() stored in default_electric, and last an
// overhead line for track. The result may be null.
const way_obj_desc_t *tool_build_wayobj_t::get_desc() const
{
	if (const way_obj_desc_t *named = default_param ? wayobj_t::find_desc(default_param) : nullptr) {
		return named;
	}
	return default_electric ? default_electric : wayobj_t::get_overhead_line(track_wt, current_month());
}

// Tools are matched by the descriptor that their parameter resolves to. Those that take their
// spacing from a builder are left out, so get_spacing() can read the found tool's own field
// without following a further link.
tool_build_wayobj_t *tool_build_wayobj_t::get_build_wayobj_tool_from_toolbar(const way_obj_desc_t *d)
{
	if (!d) {
		return nullptr;
	}
	for (tool_t *tool : general_tool) {
		auto *candidate = dynamic_cast<tool_build_wayobj_t *>(tool);
		if (candidate && candidate->build && !candidate->take_spacing_from_builder && candidate->default_param &&
		    wayobj_t::find_desc(candidate->default_param) == d) {
			return candidate;
		}
	}
	return nullptr;
}

uint8 tool_build_wayobj_t::get_spacing() const
{
	uint8 s = spacing;
	if (take_spacing_from_builder) {
		if (const tool_build_wayobj_t *builder = get_build_wayobj_tool_from_toolbar(desc ? desc : get_desc());
		    builder && builder != this) {
			s = builder->spacing;
		}
	}
	// The loops in mark_tiles() and do_work() advance by this value; a 0 would keep them on the
	// same tile for ever.
	return s ? s : 1;
}

bool tool_build_wayobj_t::init(player_t *player)
{
	two_click_tool_t::init(player);
	// The spacing window opens only for a local Ctrl selection that no script made. The tool's
	// address is its window number, which prevents a second window and lets exit() close it.
	if ((flags & (WFL_CTRL | WFL_LOCAL | WFL_SCRIPT)) == (WFL_CTRL | WFL_LOCAL) && player &&
	    !win_get_magic(reinterpret_cast<ptrdiff_t>(this))) {
		create_win(new wayobj_spacing_frame_t(player, this), w_info, reinterpret_cast<ptrdiff_t>(this));
	}
	if (!build) {
		desc = nullptr;
		// For removal the parameter is a way type number instead of an object name. Text without a
		// leading number gives 0, and the tool then refuses to start.
		wt = default_param ? waytype_t(atoi(default_param)) : invalid_wt;
		return default_param && atoi(default_param) != 0;
	}
	desc = get_desc();
	if (!desc) {
		return false;
	}
	const image_list_t &skin = desc->get_cursor().get_images();
	cursor = skin.get_count() > 0 ? skin.get_image_id(0) : IMG_EMPTY;
	wt = desc->get_waytype();
	default_electric = desc;
	return true;
}

bool tool_build_wayobj_t::exit(player_t *player)
{
	destroy_win(reinterpret_cast<ptrdiff_t>(this));
	return init(player);
}

void tool_build_wayobj_t::rdwr_custom_data(memory_rw_t *packet)
{
	two_click_tool_t::rdwr_custom_data(packet);
	// Saving writes the effective spacing, so a tool that borrows from a builder sends the
	// resolved number rather than its own field.
	uint8 s = packet->is_saving() ? get_spacing() : spacing;
	packet->rdwr_byte(s);
	// A command may carry any byte; 0 would divide by zero and more than the window offers is taken as 1.
	spacing = s >= 1 && s <= 50 ? s : 1;
}

uint8 tool_build_wayobj_t::is_valid_pos(player_t *player, const koord3d &pos, const char *&error, const koord3d &)
{
	if (build && !desc) {
		return 0;
	}
	if (!tool_intern_koord_to_weg_grund(player, karte_t::world, pos, wt)) {
		dbg->message("tool_build_wayobj_t::is_valid_pos()", "no ground on %s", pos.get_str());
		error = tool_intern_way_refusal(player, karte_t::world, pos, wt);
		return 0;
	}
	return VALID_TWO;
}

bool tool_build_wayobj_t::calc_route(route_t &route, player_t *player, const koord3d &from, const koord3d &to)
{
	karte_t *world = karte_t::world;
	waytype_t search = wt;
	const grund_t *first = world->lookup(from);
	if (search == any_wt) {
		const weg_t *way = first && first->hat_wege() ? static_cast<const weg_t *>(first->obj_bei(0)) : nullptr;
		search = way ? way->get_waytype() : invalid_wt;
	}
	else if (search == track_wt) {
		// A depot at the start, or failing that at the end, decides the way type; without one the
		// search stays on track.
		const depot_t *depot = first ? first->get_depot() : nullptr;
		if (!depot) {
			const grund_t *last = world->lookup(to);
			depot = last ? last->get_depot() : nullptr;
		}
		search = depot ? depot->get_waytype() : track_wt;
	}
	route.clear();
	if (from == to) {
		route.append(from);
		return true;
	}
	// A tram depot's route runs on track: the search follows the track of tram ways.
	const std::unique_ptr<test_driver_t> driver =
	    way_tool_drivers::make_driver(search == tram_wt ? track_wt : search, get_id(), player);
	// A route that ends anywhere but at the target counts as none, so callers can rely on its last
	// tile being the chosen one.
	return route.calc_route(world, from, to, driver.get(), 0, 0) != route_t::route_none && route.back() == to;
}

void tool_build_wayobj_t::mark_tiles(player_t *player, const koord3d &from, const koord3d &to)
{
	route_t route;
	if (!calc_route(route, player, from, to)) {
		return;
	}
	karte_t *world = karte_t::world;
	const uint8 s = get_spacing();
	sint32 cost = 0;
	// Steps as do_work() does, so the preview stands on the tiles that the work will touch. Ten
	// tiles with a spacing of 4 give the indices 0, 4 and 8; the last tile is served only when a
	// step lands on it.
	for (uint32 i = 0; i < route.get_count(); i += s) {
		grund_t *gr = world->lookup(route.at(i));
		if (!gr) {
			continue;
		}
		const wayobj_t *existing = gr->get_wayobj(wt);
		auto *marker = new zeiger_t(route.at(i), player);
		if (!build) {
			if (!existing) {
				// This marker is on no ground and not in markers yet, so nothing else would free
				// it.
				delete marker;
				continue;
			}
			cost += existing->get_desc()->get_price();
			marker->set_image(cursor);
		}
		else {
			const ribi_t::ribi dir =
			    ribi_t::ribi(route.get_route().get_ribi(i) | (existing ? existing->get_dir() : ribi_t::none));
			const bool same = existing && existing->get_desc() == desc;
			// Without Ctrl an object at least as fast stays and costs nothing. do_work() hands the
			// same Ctrl condition to extend_wayobj(), and the two have to agree for the estimate
			// to hold.
			const bool kept_faster =
			    existing && !(flags & WFL_CTRL) && existing->get_desc()->get_topspeed() >= desc->get_topspeed();
			if (!same && !kept_faster) {
				cost += desc->get_price();
			}
			marker->set_image(wayobj_preview(desc, gr->get_weg_hang(), dir, false));
			marker->set_foreground_image(wayobj_preview(desc, gr->get_weg_hang(), dir, true));
		}
		marker->mark_image_dirty(marker->get_image(), 0);
		gr->obj_add(marker);
		markers.insert(marker);
	}
	win_set_static_tooltip(
	    tooltip_with_price_length("Building costs estimates", -sint64(cost), sint64(route.get_count())));
}

const char *tool_build_wayobj_t::do_work(player_t *player, const koord3d &from, const koord3d &to)
{
	route_t route;
	const bool found = calc_route(route, player, from, to);
	dbg->message("tool_build_wayobj_t::do_work()", "route search returned %d", int(found));
	if (!found) {
		return "Ways not connected";
	}
	karte_t *world = karte_t::world;
	spacing = get_spacing();
	for (uint32 i = 0; i < route.get_count(); i += spacing) {
		const koord3d pos = route.at(i);
		if (build) {
			wayobj_t::extend_wayobj(pos, player, route.get_route().get_ribi(i), desc, !(flags & WFL_CTRL));
			continue;
		}
		grund_t *gr = world->lookup(pos);
		for (uint8 j = 0; gr && j < gr->get_objlist().get_top(); j++) {
			auto *wayobj = dynamic_cast<wayobj_t *>(gr->obj_bei(j));
			if (!wayobj || wayobj->get_waytype() != wt) {
				continue;
			}
			// A non-null answer is a refusal, which ends the search on this tile only; the rest of
			// the route is still worked on.
			if (wayobj->is_deletable(player)) {
				break;
			}
			wayobj->cleanup(player);
			delete wayobj;
			// The next object has moved into index j, so the same index is looked at again. At j =
			// 0 the unsigned value wraps to 255 and the loop's increment brings it back to 0.
			j--;
		}
	}
	for (const koord3d &end : {route.front(), route.back()}) {
		const grund_t *gr = world->lookup(end);
		if (depot_t *depot = gr ? gr->get_depot() : nullptr) {
			depot->update_win();
		}
	}
	return nullptr;
}

const char *tool_build_wayobj_t::get_tooltip(const player_t *) const
{
	if (!build) {
		snprintf(toolstr, sizeof(toolstr), translator::translate("Remove wayobj %s"),
		    translator::translate(weg_t::waytype_to_string(get_waytype())));
		return toolstr;
	}
	const way_obj_desc_t *d = get_desc();
	if (!d) {
		return nullptr;
	}
	int n = snprintf(toolstr, sizeof(toolstr), "%s, %s (%s)", translator::translate(d->get_name()),
	    money_to_string(double(d->get_price()) / 100.0).c_str(),
	    money_to_string(double(scaled_maintenance(d->maintenance)) / 100.0).c_str());
	// snprintf() returns the length it wanted, which may exceed the buffer. Only when the text
	// fitted is there room at toolstr + n to append the speed.
	if (d->is_overhead_line() && n > 0 && size_t(n) < sizeof(toolstr)) {
		snprintf(toolstr + n, sizeof(toolstr) - size_t(n), ", %dkm/h", int(d->get_topspeed()));
	}
	return toolstr;
}

waytype_t tool_build_wayobj_t::get_waytype() const
{
	if (!build) {
		return default_param ? waytype_t(atoi(default_param)) : invalid_wt;
	}
	const way_obj_desc_t *d = get_desc();
	return d ? d->get_waytype() : invalid_wt;
}

bool tool_build_wayobj_t::is_selected() const
{
	const karte_t *world = karte_t::world;
	const auto *selected =
	    world ? dynamic_cast<const tool_build_wayobj_t *>(world->get_tool(world->get_active_player_nr())) : nullptr;
	// Compares mode and descriptor, not the address, so several buttons for the same object all
	// show as selected.
	return selected && selected->build == build && selected->get_desc() == get_desc();
}

void tool_build_wayobj_t::draw_after(scr_coord pos, bool dirty) const
{
	const karte_t *world = karte_t::world;
	if (get_icon(world ? world->get_active_player() : nullptr) == IMG_EMPTY || !is_selected()) {
		return;
	}
	tool_t::draw_after(pos, dirty);
	char text[8];
	snprintf(text, sizeof(text), "%i", int(get_spacing()));
	display_text_proportional_len_clip_rgb(pos.x + 4, pos.y + 4, text, align_left, color_idx_to_rgb(171), dirty);
}
