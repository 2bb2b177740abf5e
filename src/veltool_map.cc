// The query, label, reservation, tree, climate and water tools.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "boden/grund.h"
#include "boden/wege/schiene.h"
#include "boden/wege/strasse.h"
#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "descriptor/ground_desc.h"
#include "gui/minimap.h"
#include "gui/velwin.h"
#include "network/network.h"
#include "network/network_cmd.h"
#include "obj/baum.h"
#include "obj/label.h"
#include "player/velplayer.h"
#include "utils/velstring.h"
#include "vehicle/velvehicle.h"
#include "velconvoi.h"
#include "veldebug.h"
#include "velhalt.h"
#include "velplan.h"
#include "veltool_general.h"
#include "velworld.h"

// Query

const char *tool_query_t::get_tooltip(const player_t *) const
{
	return translator::translate("Abfrage");
}

// Tries station, label, objects and ground in turn, each as a step that tells whether the search
// is over. With Ctrl, or with single_info off, the order is turned round and begins with the
// ground.
const char *tool_query_t::work(player_t *, koord3d pos)
{
	grund_t *gr = karte_t::world->lookup(pos);
	if (!gr) {
		return nullptr;
	}
	const bool single = env_t::single_info;
	const bool reverse = !single || (flags & WFL_CTRL);
	const auto station_step = [&] {
		const halthandle_t halt = gr->get_halt();
		if (!halt.is_bound()) {
			return false;
		}
		// Whether something was shown is read from the number of open windows. A call that adds no
		// window does not count, and the search goes on to the next candidate.
		const int before = win_get_open_count();
		halt->open_info_window();
		return single && win_get_open_count() > before;
	};
	const auto label_step = [&] {
		if (!gr->get_flag(grund_t::marked)) {
			return false;
		}
		const int before = win_get_open_count();
		if (obj_t *label = gr->suche_obj(obj_t::label)) {
			label->show_info();
		}
		return win_get_open_count() > before;
	};
	const auto objects_step = [&] {
		const uint8 top = gr->get_objlist().get_top();
		for (uint8 n = 0; n < top; n++) {
			// With three objects the normal order is 2, 1, 0, from the top of the list down;
			// reversed it is 0, 1, 2.
			const uint8 i = reverse ? n : uint8(top - 1 - n);
			obj_t *obj = gr->obj_bei(i);
			if (!obj || obj->get_typ() == obj_t::wayobj || obj->get_typ() == obj_t::pillar ||
			    obj->get_typ() == obj_t::label) {
				continue;
			}
			dbg->message("tool_query_t()", "index %u", i);
			const int before = win_get_open_count();
			obj->show_info();
			if (single && win_get_open_count() > before) {
				return true;
			}
		}
		return false;
	};
	const auto ground_step = [&] {
		const int before = win_get_open_count();
		gr->open_info_window();
		return single && win_get_open_count() > before;
	};
	if (reverse) {
		if (ground_step() || objects_step() || label_step()) {
			return nullptr;
		}
		station_step();
	}
	else if (!station_step() && !label_step() && !objects_step()) {
		ground_step();
	}
	return nullptr;
}

// Labels

const char *tool_marker_t::get_tooltip(const player_t *) const
{
	return tooltip_with_price("Marker", karte_t::world->get_settings().cost_buy_land);
}

const char *tool_marker_t::work(player_t *player, koord3d pos)
{
	constexpr const char *NOT_OWNER = "Das Feld gehoert\neinem anderen Spieler\n";
	karte_t *world = karte_t::world;
	if (!world->is_within_limits(pos.get_2d())) {
		return NOT_OWNER;
	}
	grund_t *gr = world->lookup_kartenboden(pos.get_2d());
	if (!gr || gr->get_text()) {
		return NOT_OWNER;
	}
	// Only the first object decides. One of another owner is accepted if check_owner() allows it,
	// but a building of another owner is refused in any case.
	if (gr->get_objlist().get_top() > 0) {
		const obj_t *first = gr->obj_bei(0);
		if (first && first->get_owner() != player &&
		    (!player_t::check_owner(first->get_owner(), player) || first->get_typ() == obj_t::gebaeude)) {
			return NOT_OWNER;
		}
	}
	auto *label = new label_t(gr->get_pos(), player, default_param ? default_param : "");
	gr->obj_add(label);
	// The label is made wherever the tool runs, but its window opens only for a local call that
	// does not come from a script.
	if ((flags & (WFL_LOCAL | WFL_SCRIPT)) == WFL_LOCAL) {
		label->show_info();
	}
	return nullptr;
}

// Reservations

const char *tool_clear_reservation_t::get_tooltip(const player_t *) const
{
	return translator::translate("Clear block reservation");
}

namespace {

void show_reservations(tool_t::flag_t, uint8 flags, bool on)
{
	if ((flags & (tool_t::WFL_LOCAL | tool_t::WFL_SCRIPT)) == tool_t::WFL_LOCAL) {
		schiene_t::show_reservations = on;
		strasse_t::show_reservations = on;
		if (karte_t::world) {
			karte_t::world->set_dirty();
		}
	}
}

} // namespace

bool tool_clear_reservation_t::init(player_t *)
{
	show_reservations(WFL_LOCAL, flags, true);
	return true;
}

bool tool_clear_reservation_t::exit(player_t *)
{
	show_reservations(WFL_LOCAL, flags, false);
	return true;
}

const char *tool_clear_reservation_t::work(player_t *, koord3d pos)
{
	grund_t *gr = karte_t::world->lookup(pos);
	if (!gr) {
		return nullptr;
	}
	for (uint8 n = 0; n < 2; n++) {
		// The ways of a tile come first in its object list, so the first is at index 0 and the
		// second at 1. Flag and count are both tested before the object is fetched.
		const bool has = n == 0 ? gr->get_flag(grund_t::has_way1) && gr->get_objlist().get_top() > 0
		                        : gr->get_flag(grund_t::has_way2) && gr->get_objlist().get_top() > 1;
		if (!has) {
			continue;
		}
		obj_t *way = gr->obj_bei(n);
		if (auto *track = dynamic_cast<schiene_t *>(way); track && track->get_reserving_convoy().is_bound()) {
			// The handle is copied, since unreserving this very track clears the one stored in it
			// while the loop below still needs the convoy.
			const convoihandle_t cnv = track->get_reserving_convoy();
			const waytype_t wt = track->get_waytype();
			if (cnv->get_state() == convoi_t::DRIVING) {
				cnv->suche_neue_route();
			}
			// Where one of the train's own kind stands, its hold on the track is no stale reservation.
			if (cnv->get_vehicle_count() > 0 && gr->suche_obj(cnv->front()->get_typ())) {
				continue;
			}
			// Collected first: unreserving may change the list of ways.
			std::vector<schiene_t *> held;
			// The click frees more than this tile: all tracks of the same way type that the convoy
			// holds are let go.
			for (weg_t *w : weg_t::get_alle_wege()) {
				if (w->get_waytype() == wt) {
					if (auto *t = dynamic_cast<schiene_t *>(w); t && t->get_reserving_convoy() == cnv) {
						held.push_back(t);
					}
				}
			}
			for (schiene_t *t : held) {
				t->unreserve(cnv);
			}
		}
		else if (auto *road = dynamic_cast<strasse_t *>(way)) {
			road->unreserve_all();
		}
	}
	return nullptr;
}

// Trees

const char *tool_plant_tree_t::get_tooltip(const player_t *) const
{
	return translator::translate("Plant tree");
}

bool tool_plant_tree_t::init(player_t *)
{
	return baum_t::tree_list.get_count() > 1;
}

const char *tool_plant_tree_t::move(player_t *player, uint16 buttonstate, koord3d pos)
{
	if (buttonstate == 0) {
		return nullptr;
	}
	if (!env_t::networkmode) {
		return work(player, pos);
	}
	karte_t *world = karte_t::world;
	network_send_server(new nwc_tool_t(player, this, pos, world->get_steps(), world->get_map_counter(), false));
	return nullptr;
}

const char *tool_plant_tree_t::work(player_t *player, koord3d pos)
{
	karte_t *world = karte_t::world;
	const koord k = pos.get_2d();
	if (!world->is_within_limits(k) || !world->lookup_kartenboden(k)) {
		return nullptr;
	}
	if (world->get_settings().no_trees && !(player && player->is_public_service())) {
		return "Trees disabled!";
	}
	const sint64 cost = world->get_settings().cost_remove_tree;
	if (player && !player->can_afford(cost)) {
		return "Insufficient funds!";
	}
	const tree_desc_t *desc = nullptr;
	bool check_climate = true, random_age = false;
	// The parameter is made of single characters and a name: a 0 in front asks for the climate to
	// be checked, a 1 in second place for a random age, and the name starts at the fourth
	// character. So 01,birch looks for birch with both switched on. Fewer than four characters
	// leave no name and are refused.
	if (default_param && *default_param) {
		if (baum_t::tree_list.get_count() <= 1 || strlen(default_param) < 4) {
			return "";
		}
		desc = baum_t::find_tree(default_param + 3);
		check_climate = default_param[0] == '0';
		random_age = default_param[1] == '1';
	}
	else {
		const uint16 index = baum_t::random_tree_for_climate_intern(world->access(k)->get_climate());
		// 0xFFFF means that no tree was found for this climate. The descriptor then stays null and
		// the tool ends without planting or booking.
		if (index != 0xFFFF && index < baum_t::tree_list.get_count()) {
			desc = baum_t::tree_list[index];
		}
	}
	if (!desc) {
		return "";
	}
	if (!baum_t::plant_tree_on_coordinate(k, desc, check_climate, random_age)) {
		return "";
	}
	player_t::book_construction_costs(player, cost, k, ignore_wt);
	return nullptr;
}

// Climate

const char *tool_set_climate_t::get_tooltip(const player_t *) const
{
	const int cl = default_param ? atoi(default_param) : 0;
	char text[256];
	snprintf(text, sizeof(text), translator::translate("Set tile climate"),
	    translator::translate(ground_desc_t::get_climate_name_from_bit(climate(std::clamp(cl, 0, 7)))));
	// Costs are kept as negative amounts in hundredths, so dividing by -100 shows -5000 as 50.
	snprintf(toolstr, sizeof(toolstr), "%s, %s", translator::translate(text),
	    money_to_string(double(karte_t::world->get_settings().cost_alter_climate) / -100.0).c_str());
	return toolstr;
}

uint8 tool_set_climate_t::is_valid_pos(player_t *player, const koord3d &, const char *&, const koord3d &)
{
	if (env_t::networkmode) {
		return player && player->is_public_service() ? VALID_TWO : VALID_ONE;
	}
	return VALID_TWO;
}

void tool_set_climate_t::mark_tiles(player_t *, const koord3d &a, const koord3d &b)
{
	mark_rectangle(a.get_2d(), b.get_2d());
}

const char *tool_set_climate_t::do_work(player_t *player, const koord3d &a, const koord3d &b)
{
	karte_t *world = karte_t::world;
	const koord end = b == koord3d::invalid ? a.get_2d() : b.get_2d();
	// Corners from a network command may lie anywhere: only the part on the map is visited.
	const koord last = world->get_size() - koord(1, 1);
	// The corners may come in any order: (5,-3) and (2,4) give lo (2,0) and hi (5,4). If the whole
	// area lies off the map, lo ends up beyond hi and neither loop runs.
	const koord lo(std::max<sint16>(std::min(a.x, end.x), 0), std::max<sint16>(std::min(a.y, end.y), 0));
	const koord hi(std::min(std::max(a.x, end.x), last.x), std::min(std::max(a.y, end.y), last.y));
	const int cl = default_param ? std::clamp(atoi(default_param), 0, 7) : 0;
	int count = 0;
	for (sint16 x = lo.x; x <= hi.x; x++) {
		for (sint16 y = lo.y; y <= hi.y; y++) {
			const koord k(x, y);
			grund_t *gr = world->lookup_kartenboden(k);
			if (!gr) {
				continue;
			}
			planquadrat_t *plan = world->access(k);
			if (cl != water_climate) {
				if (gr->is_water()) {
					const sint8 h = world->get_grid_hgt(k);
					// Water can become land only where the ground reaches the surface: the tile's
					// own grid point must be exactly at water height and its other three corners
					// no lower. Corners off the grid do not count against it.
					bool ok = h == world->get_water_hgt(k) && world->is_plan_height_changeable(x, y);
					for (const koord c : {koord(1, 0), koord(0, 1), koord(1, 1)}) {
						const koord g = k + c;
						ok = ok && (!world->is_within_grid(g) || world->get_grid_hgt(g) >= h);
					}
					if (!ok) {
						continue;
					}
					gr->obj_loesche_alle(nullptr);
					// The water height goes one below the ground, from 0 to -1 for instance,
					// before correct_water() brings the tile into line with it.
					world->set_water_hgt(k, sint8(h - 1));
					plan->correct_water();
				}
				world->set_climate(k, climate(cl), true);
			}
			else {
				// Land turns into water only if it is flat, since the new surface lies exactly at
				// the ground height.
				if (gr->is_water() || gr->get_grund_hang() != slope_t::flat ||
				    !world->is_plan_height_changeable(x, y)) {
					continue;
				}
				bool lower_neighbour = false;
				for (const koord d : koord::neighbours) {
					const grund_t *n = world->lookup_kartenboden(k + d);
					// Beside a lower neighbour the water would stand above open land, so such a
					// tile is left as it is. A missing neighbour at the map edge does not count as
					// lower.
					lower_neighbour = lower_neighbour || (n && n->get_hoehe() < gr->get_hoehe());
				}
				if (lower_neighbour) {
					continue;
				}
				gr->obj_loesche_alle(nullptr);
				world->set_water_hgt(k, gr->get_hoehe());
				plan->correct_water();
				world->set_climate(k, water_climate, true);
			}
			minimap_t::get_instance()->calc_map_pixel(k);
			count++;
		}
	}
	// The price is taken per tile worked on; tiles passed over with continue are free, and without
	// any nothing is booked.
	if (count > 0) {
		player_t::book_construction_costs(
		    player, count * world->get_settings().cost_alter_climate, hi + koord(1, 1), ignore_wt);
	}
	return nullptr;
}

// Water height

image_id tool_change_water_height_t::get_icon(const player_t *player) const
{
	if (env_t::networkmode && !(player && player->is_public_service())) {
		return IMG_EMPTY;
	}
	return icon;
}

const char *tool_change_water_height_t::get_tooltip(const player_t *) const
{
	const int dir = default_param ? atoi(default_param) : 0;
	return translator::translate(dir < 0 ? "Decrease water height" : "Increase water height");
}

bool tool_change_water_height_t::init(player_t *player)
{
	const int dir = default_param ? atoi(default_param) : 0;
	const uint32 other = dir > 0 ? 2 : 3;
	if (other < general_tool.get_count() && general_tool[other]) {
		cursor = general_tool[other]->cursor;
	}
	return !env_t::networkmode || (player && player->is_public_service());
}

// Works in two passes. The first walks over the connected tiles that the new level reaches and
// only marks them; each refusal happens there, so the map is still unchanged when one is returned.
// The second pass reshapes the marked tiles.
const char *tool_change_water_height_t::work(player_t *, koord3d pos)
{
	constexpr const char *CANNOT = "Cannot alter water";
	karte_t *world = karte_t::world;
	const koord start = pos.get_2d();
	if (pos == koord3d::invalid || !world->is_within_limits(start)) {
		return CANNOT;
	}
	const grund_t *g = world->lookup_kartenboden(start);
	if (!g) {
		return CANNOT;
	}
	const bool raise = default_param && atoi(default_param) > 0;
	const bool ctrl = flags & WFL_CTRL;
	sint16 level;
	if (g->is_water()) {
		if (!raise && ctrl && world->min_hgt(start) != g->get_hoehe()) {
			return CANNOT;
		}
		level = sint16(g->get_hoehe() + (raise ? 1 : -1));
	}
	else {
		if (!raise) {
			return CANNOT;
		}
		level = sint16(g->get_hoehe() + g->get_vmove_top());
	}
	// The water may sink to three below the groundwater: with groundwater at -2, level -5 is still
	// allowed and -6 is refused.
	if (level < world->get_groundwater() - 3) {
		return CANNOT;
	}
	// When lowering, the neighbours have to be compared with the old surface, not the new one.
	// From height 2 down to level 1, fill stays 2; when raising, it equals level.
	const sint16 fill = std::max<sint16>(level, g->get_hoehe());
	const koord size = world->get_size();
	const size_t n = size_t(size.x) * size_t(size.y);
	// stage is -1 for a tile not yet reached, then the direction last taken from it, and 8 once
	// all directions are done. from holds the direction by which the tile was entered, for the way
	// back.
	std::vector<sint8> from(n, -1), stage(n, -1);
	const auto at = [&](koord k) { return size_t(k.x) + size_t(k.y) * size_t(size.x); };
	const sint16 clearance = world->get_settings().way_height_clearance;
	koord c = start;
	stage[at(c)] = 0;
	// An explicit walk over the tiles, so that no map is too large for the stack.
	while (true) {
		// One reached tile that may not change, or that lies on the map border, refuses the whole
		// change: the water would run off the map there.
		if (!world->is_plan_height_changeable(c.x, c.y) || c.x < 1 || c.y < 1 || c.x >= size.x - 1 ||
		    c.y >= size.y - 1) {
			return CANNOT;
		}
		const planquadrat_t *plan = world->access(c);
		const grund_t *surface = plan->get_kartenboden();
		// Index 0 is the surface itself. Other grounds above it need room over the water: with
		// level 3 and clearance 2, one at height 4 is in the way and one at 5 is not.
		for (uint8 i = 1; i < plan->get_boden_count(); i++) {
			const grund_t *other = plan->get_boden_bei(i);
			if (other->get_hoehe() > surface->get_hoehe() && other->get_hoehe() < level + clearance) {
				return CANNOT;
			}
		}
		sint8 heights[8][4];
		world->get_neighbour_heights(c, heights);
		bool entered = false;
		// After coming back from a neighbour the loop resumes at that same direction. The
		// neighbour is marked by now and is skipped, so the search moves on to the next one.
		for (int k = std::max<int>(stage[at(c)], 0); k < 8; k++) {
			const koord next = c + koord::neighbours[k];
			const grund_t *ngr = world->is_within_limits(next) ? world->lookup_kartenboden(next) : nullptr;
			if (!ngr || stage[at(next)] != -1) {
				continue;
			}
			// Picks the corners of the neighbour that face this tile. Directions 6 and 7 both give
			// corners 0 and 1, but the second one is tested only for odd directions.
			const int a = ((k / 2) + 1) % 4, b = ((k / 2) + 2) % 4;
			const sint8 water = world->get_water_hgt(next);
			bool enter;
			if (raise) {
				if (!ctrl) {
					// Without Ctrl a corner exactly as high as the water lets it pass. With Ctrl
					// the corner must be lower, unless the neighbour is a slope that lies wholly
					// at or below fill.
					enter = fill >= heights[k][a] || ((k & 1) && fill >= heights[k][b]);
				}
				else {
					enter = (ngr->get_grund_hang() != slope_t::flat && fill >= world->max_hgt(next)) ||
					    heights[k][a] < fill || ((k & 1) && heights[k][b] < fill);
				}
				// Water that already stands at the new level or higher is not entered.
				enter = enter && water < level;
			}
			else {
				enter = (ctrl ? world->min_hgt(next) == fill : ngr->get_hoehe() <= fill) && level < water;
			}
			if (enter) {
				from[at(next)] = sint8(k);
				stage[at(next)] = 0;
				stage[at(c)] = sint8(k);
				c = next;
				entered = true;
				break;
			}
		}
		if (entered) {
			continue;
		}
		stage[at(c)] = 8;
		// Back at the start with no direction left, the whole connected area has been marked.
		if (c == start) {
			break;
		}
		c = c - koord::neighbours[from[at(c)]];
	}
	// The border rows can be left out, because the walk refuses as soon as it reaches one of them.
	for (sint16 y = 1; y < size.y - 1; y++) {
		for (sint16 x = 1; x < size.x - 1; x++) {
			const koord k(x, y);
			if (stage[at(k)] == -1) {
				continue;
			}
			planquadrat_t *plan = world->access(k);
			grund_t *gr = plan->get_kartenboden();
			gr->obj_loesche_alle(nullptr);
			const slope_t::type s = gr->get_grund_hang();
			const sint8 h0 = gr->get_hoehe();
			// Grid points, slope corners and weights share one order: south-west, south-east,
			// north-east, north-west. Changing it in one place alone would turn the slopes.
			const koord grid[4] = {k + koord(0, 1), k + koord(1, 1), k + koord(1, 0), k};
			const int own[4] = {
			    slope_t::corner_sw(s), slope_t::corner_se(s), slope_t::corner_ne(s), slope_t::corner_nw(s)};
			sint16 corners[4];
			const sint8 lowest_grid = std::min({world->get_grid_hgt(grid[0]), world->get_grid_hgt(grid[1]),
			    world->get_grid_hgt(grid[2]), world->get_grid_hgt(grid[3])});
			for (int i = 0; i < 4; i++) {
				const sint8 gh = world->get_grid_hgt(grid[i]);
				if (gr->is_water()) {
					// Under water the grid holds the real bed, which may lie deeper than the
					// surface. The bed is used, but never higher than that surface.
					corners[i] = std::min<sint16>(gh, h0);
				}
				else if (lowest_grid < h0) {
					corners[i] = gh >= world->get_water_hgt(k) ? sint16(h0 + own[i]) : gh;
				}
				else {
					corners[i] = sint16(h0 + own[i]);
				}
				// No corner stays below the new water. Water at height 2 over grid heights 0, 1,
				// 2, 2, lowered to level 1, gives corners 1, 1, 2, 2.
				corners[i] = std::max(corners[i], level);
			}
			const sint16 base = *std::min_element(corners, corners + 4);
			const int weights[4] = {1, 3, 9, 27};
			int slope = 0;
			for (int i = 0; i < 4; i++) {
				// A slope is a number in base three with one digit per corner, so a corner can
				// rise by at most 2 above the base. Corners 1, 1, 2, 2 have base 1 and rises 0, 0,
				// 1, 1, which makes 9 + 27 = 36.
				slope += std::min(corners[i] - base, 2) * weights[i];
			}
			gr->set_hoehe(sint8(base));
			gr->set_grund_hang(slope_t::type(slope));
			// Ground height and slope are set first, then the water height, so that
			// correct_water() and the climate work from the finished shape.
			world->set_water_hgt(k, sint8(level));
			plan->correct_water();
			world->calc_climate(k, true);
		}
	}
	return nullptr;
}

// Tools of unknown numbers

bool tool_unbuilt_t::init(player_t *)
{
	// The number is logged as four hexadecimal digits, 300 as 0x012C for example, so that the
	// entry asking for it can be found.
	dbg->message("tool_unbuilt_t::init()", "tool 0x%04X is unknown and does nothing", get_id());
	return false;
}
