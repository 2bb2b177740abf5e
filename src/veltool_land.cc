// Raising and lowering the land at the grid points.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "boden/grund.h"
#include "dataobj/environment.h"
#include "network/network.h"
#include "network/network_cmd.h"
#include "player/velplayer.h"
#include "veltool_general.h"
#include "velworld.h"

namespace {

/// A player who may terraform whatever his money says.
bool pays_freely(const player_t *player)
{
	const karte_t *world = karte_t::world;
	return world->get_settings().freeplay || (player && player->is_public_service());
}

/// The water height that a lowered grid point must not go below.
sint16 water_floor(koord k)
{
	// Grid points reach one further than the tiles, so a point on the far edge has no tile to ask
	// for its water and falls back to the groundwater.
	const karte_t *world = karte_t::world;
	return world->is_within_limits(k) ? world->get_water_hgt(k) : world->get_groundwater();
}

} // namespace

tool_raise_lower_base_t::tool_raise_lower_base_t(uint16 id) : two_click_tool_t(id)
{
	one_click = true;
	cursor_placement = 0;
}

image_id tool_raise_lower_base_t::get_icon(const player_t *) const
{
	return grund_t::underground_mode == grund_t::ugm_all ? IMG_EMPTY : icon;
}

bool tool_raise_lower_base_t::init(player_t *player)
{
	two_click_tool_t::init(player);
	is_dragging = false;
	return true;
}

bool tool_raise_lower_base_t::exit(player_t *player)
{
	two_click_tool_t::exit(player);
	one_click = true;
	is_dragging = false;
	return true;
}

// Reads the height from the surface tile and its slope. A point normally is the north-west corner
// of its own tile; on the far edges the last tile lends another corner. On a map 64 wide, point
// (64,10) is the north-east corner of tile (63,10).
sint16 tool_raise_lower_base_t::grid_point_height(koord k) const
{
	const karte_t *world = karte_t::world;
	const koord size = world->get_size();
	koord tile = k;
	tile.x = std::min<sint16>(k.x, sint16(size.x - 1));
	tile.y = std::min<sint16>(k.y, sint16(size.y - 1));
	const grund_t *gr = world->lookup_kartenboden(tile);
	if (!gr) {
		return world->get_grid_hgt(k);
	}
	const slope_t::type s = gr->get_grund_hang();
	const bool east = k.x >= size.x, south = k.y >= size.y;
	const int corner = east ? (south ? slope_t::corner_se(s) : slope_t::corner_ne(s))
	    : south             ? slope_t::corner_sw(s)
	                        : slope_t::corner_nw(s);
	return sint16(gr->get_hoehe() + corner);
}

bool tool_raise_lower_base_t::check_dragging()
{
	// A drag needs its target height in the parameter. Without one the drag ends here, and
	// process_step() leaves the land alone.
	if (is_dragging && (!default_param || !*default_param)) {
		is_dragging = false;
		return false;
	}
	return true;
}

void tool_raise_lower_base_t::set_drag_param(sint16 h)
{
	// The parameter points into the tool's own buffer, so nothing has to be freed and setting
	// default_param to null is enough to drop the height.
	snprintf(drag_param, sizeof(drag_param), "%i", int(h));
	default_param = drag_param;
}

// Brings one grid point to height h in single steps and adds up in count what each step reports as
// changed. From 3 to 5 it takes two calls of grid_raise(). A step that changes nothing ends the
// loop, which would otherwise never finish.
const char *tool_raise_lower_base_t::drag(player_t *player, koord k, sint16 h, int &count)
{
	karte_t *world = karte_t::world;
	if (!world->is_within_grid(k)) {
		return "";
	}
	const char *err = nullptr;
	if (world->get_grid_hgt(k) < h) {
		while (world->get_grid_hgt(k) < h) {
			if (h > world->get_max_allowed_height()) {
				break;
			}
			const int c = world->grid_raise(player, k, err);
			if (c == 0) {
				break;
			}
			count += c;
		}
	}
	else {
		while (h >= water_floor(k)) {
			if (world->get_grid_hgt(k) <= h || h < world->get_min_allowed_height()) {
				break;
			}
			const int c = world->grid_lower(player, k, err);
			if (c == 0) {
				break;
			}
			count += c;
		}
	}
	return err;
}

const char *tool_raise_lower_base_t::process_step(player_t *player, koord3d pos, bool raise)
{
	karte_t *world = karte_t::world;
	if (!check_dragging()) {
		return nullptr;
	}
	if (!pays_freely(player) && player && !player->has_money_or_assets()) {
		return "Out of funds";
	}
	const koord k = pos.get_2d();
	if (!world->is_within_grid(k)) {
		return "Zu nah am Kartenrand";
	}
	const sint16 h = get_drag_height(k);
	if (raise && h > world->get_max_allowed_height()) {
		return "Maximum tile height difference reached.";
	}
	if (!raise && h < water_floor(k)) {
		return "";
	}
	int n = 0;
	const char *err = nullptr;
	// The height in the parameter goes before the height of the area's start. Only with neither
	// does the click move the point by a single step.
	if (default_param && *default_param) {
		err = drag(player, k, sint16(atoi(default_param)), n);
	}
	else if (is_area) {
		if (start != koord3d::invalid) {
			err = drag(player, k, start.z, n);
		}
	}
	else {
		n = raise ? world->grid_raise(player, k, err) : world->grid_lower(player, k, err);
	}
	// Booked before the error is looked at, because a drag may have moved the land some steps
	// before it was stopped.
	if (n > 0) {
		player_t::book_construction_costs(player, n * world->get_settings().cost_alter_land, k, ignore_wt);
	}
	if (err) {
		return *err ? err : "Tile not empty.";
	}
	return n > 0 ? nullptr : "";
}

const char *tool_raise_lower_base_t::move(player_t *player, uint16 buttonstate, koord3d pos)
{
	if (!pays_freely(player) && player && !player->has_money_or_assets()) {
		return "Out of funds";
	}
	if (flags & WFL_CTRL) {
		is_area = true;
		return two_click_tool_t::move(player, buttonstate, pos);
	}
	if (buttonstate != 1) {
		return nullptr;
	}
	// The height is taken once, where the drag begins, and holds until it ends, so that the whole
	// stroke comes out level.
	if (!is_dragging && !is_area) {
		drag_height = get_drag_height(pos.get_2d());
	}
	is_dragging = true;
	is_area = false;
	set_drag_param(drag_height);
	const char *result = nullptr;
	karte_t *world = karte_t::world;
	if (env_t::networkmode) {
		network_send_server(new nwc_tool_t(player, this, pos, world->get_steps(), world->get_map_counter(), false));
	}
	else {
		result = work(player, pos);
	}
	// Dropped after each move, or a later plain click would level to this height instead of going
	// one step.
	default_param = nullptr;
	return result;
}

const char *tool_raise_lower_base_t::do_work(player_t *player, const koord3d &first, const koord3d &end)
{
	karte_t *world = karte_t::world;
	// The framework hands over its own start, which the area moves below.
	const koord3d begin = first;
	// The first click with Ctrl only remembers the start. The land is changed by the second click,
	// which arrives with a valid end.
	if (first_click && (flags & WFL_CTRL)) {
		init(player);
		one_click = false;
		koord3d at = begin;
		start_at(at);
		is_area = true;
		return nullptr;
	}
	one_click = true;
	if (end == koord3d::invalid) {
		if (!(flags & WFL_CTRL)) {
			is_area = false;
		}
		process(player, begin);
		return nullptr;
	}
	// A start from a network command may lie anywhere; the tiles off the map are skipped, so the walk stays on it.
	const koord size = world->get_size();
	const koord from(
	    std::clamp<sint16>(begin.x, 0, sint16(size.x - 1)), std::clamp<sint16>(begin.y, 0, sint16(size.y - 1)));
	const koord to(std::clamp<sint16>(end.x, 0, sint16(size.x - 1)), std::clamp<sint16>(end.y, 0, sint16(size.y - 1)));
	// The walk steps from the start towards the end and stops on equality, so it works in both
	// directions: from (2,5) to (4,3) x runs 2, 3, 4 and y runs 5, 4, 3. Clamping keeps the order
	// of the two ends, so the end is met in each case.
	const sint16 dx = begin.x < end.x ? 1 : -1, dy = begin.y < end.y ? 1 : -1;
	const auto each_tile = [&](auto &&visit) {
		for (sint16 x = from.x;; x = sint16(x + dx)) {
			for (sint16 y = from.y;; y = sint16(y + dy)) {
				if (const grund_t *gr = world->lookup_kartenboden(koord(x, y))) {
					if (!visit(gr)) {
						return;
					}
				}
				if (y == to.y) {
					break;
				}
			}
			if (x == to.x) {
				break;
			}
		}
	};
	if (!is_dragging) {
		bool uneven = false;
		each_tile([&](const grund_t *gr) {
			// One tile of another height than the start, with an object or with a way, makes the
			// area uneven. It is then levelled to the start height; an even and empty area is
			// moved as a whole by one step.
			uneven = gr->get_hoehe() != begin.z || gr->obj_count() > 0 || gr->hat_wege();
			return !uneven;
		});
		if (!uneven) {
			is_area = false;
			drag_height = get_drag_height(begin.get_2d());
			set_drag_param(drag_height);
			process(player, begin);
			// The drag height in the parameter takes the rest of the area along.
			const koord tile(
			    std::min<sint16>(begin.x, sint16(size.x - 1)), std::min<sint16>(begin.y, sint16(size.y - 1)));
			if (const grund_t *gr = world->lookup_kartenboden(tile)) {
				start = gr->get_pos();
			}
		}
	}
	is_area = true;
	each_tile([&](const grund_t *gr) {
		process(player, koord3d(gr->get_pos().get_2d(), gr->get_hoehe()));
		return true;
	});
	// While dragging, the parameter belongs to move(), which clears it itself.
	if (!is_dragging) {
		default_param = nullptr;
	}
	return nullptr;
}

void tool_raise_lower_base_t::mark_tiles(player_t *, const koord3d &a, const koord3d &b)
{
	if (!(flags & WFL_CTRL)) {
		return;
	}
	karte_t *world = karte_t::world;
	// A grid point touches the tiles before it as well, hence one more row and column: points
	// (5,5) to (7,6) mark the tiles (4,4) to (7,6).
	const koord lo(sint16(std::min(a.x, b.x) - 1), sint16(std::min(a.y, b.y) - 1));
	const koord hi(std::max(a.x, b.x), std::max(a.y, b.y));
	for (sint16 x = lo.x; x <= hi.x; x++) {
		for (sint16 y = lo.y; y <= hi.y; y++) {
			if (const grund_t *gr = world->lookup_kartenboden(koord(x, y))) {
				mark_ground(gr->get_pos());
			}
		}
	}
}

namespace {

const char *terraform_check(
    const tool_raise_lower_base_t &tool, bool &dragging, sint16 drag_height, koord k, sint16 target, bool raise)
{
	const karte_t *world = karte_t::world;
	// Outside the sliced underground view 127 stands for no limit, as no sint8 height lies above
	// it.
	const sint8 level = grund_t::underground_mode == grund_t::ugm_level ? grund_t::underground_level : 127;
	// Compares the height one step back from the drag height. With level 2, a raising drag to 4
	// ends, since 3 lies above the level, while one to 3 goes on.
	if (tool.is_drag() && (raise ? drag_height - 1 > level : drag_height + 1 > level)) {
		dragging = false;
		return "";
	}
	if (!world->is_within_grid(k)) {
		return "";
	}
	return target > level ? "Terraforming not possible\nhere in underground view" : nullptr;
}

} // namespace

const char *tool_raise_t::check_pos(player_t *, koord3d pos)
{
	const koord k = pos.get_2d();
	// The 0 for a point off the grid is never compared, as terraform_check() returns on the grid
	// test first.
	const sint16 target = karte_t::world->is_within_grid(k) ? get_drag_height(k) : 0;
	return terraform_check(*this, is_dragging, drag_height, k, target, true);
}

const char *tool_lower_t::check_pos(player_t *, koord3d pos)
{
	const koord k = pos.get_2d();
	const sint16 target = karte_t::world->is_within_grid(k) ? get_drag_height(k) : 0;
	return terraform_check(*this, is_dragging, drag_height, k, target, false);
}

const char *tool_raise_t::get_tooltip(const player_t *) const
{
	return tooltip_with_price("Anheben", karte_t::world->get_settings().cost_alter_land);
}

const char *tool_lower_t::get_tooltip(const player_t *) const
{
	return tooltip_with_price("Absenken", karte_t::world->get_settings().cost_alter_land);
}
