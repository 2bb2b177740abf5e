#include "velcity.h"

#include <algorithm>

#include "dataobj/environment.h"
#include "boden/grund.h"
#include "dataobj/tabfile.h"
#include "obj/gebaeude.h"
#include "utils/velrandom.h"
#include "veldebug.h"
#include "velworld.h"

stadt_t::stadt_t(player_t *owner, koord pos, sint32 citizens) :
    owner(owner), pos(pos), lo(pos), ur(pos + koord(1, 1)), citizens(citizens)
{
	city_history_month[0][HIST_CITIZENS] = citizens;
	city_history_year[0][HIST_CITIZENS] = citizens;
}

namespace {

/// y first, then x.
bool before(koord a, koord b)
{
	return a.y < b.y || (a.y == b.y && a.x < b.x);
}

} // namespace

void stadt_t::add_gebaeude_to_stadt(gebaeude_t *building, bool ordered)
{
	if (!building || !building->get_tile() || !karte_t::world) {
		return;
	}
	const building_tile_desc_t *tile = building->get_tile();
	const building_desc_t *desc = tile->building;
	const koord size = desc->get_size(tile->get_layout());
	const koord origin = building->get_pos().get_2d() - tile->get_offset();
	for (sint16 y = 0; y < size.y; y++) {
		for (sint16 x = 0; x < size.x; x++) {
			const koord k = origin + koord(x, y);
			const grund_t *gr = karte_t::world->lookup_surface(k);
			if (!gr || gr->get_first_obj_index() >= gr->get_objlist().get_top()) {
				continue;
			}
			auto *gb = dynamic_cast<gebaeude_t *>(gr->obj_bei(gr->get_first_obj_index()));
			if (!gb || !gb->is_same_building(building)) {
				continue;
			}
			const uint32 weight = uint32(gb->get_tile()->building->level) + 1;
			if (ordered) {
				// After every tile at the same or an earlier position.
				uint32 low = 0, high = buildings.get_count();
				while (low < high) {
					const uint32 mid = (low + high) / 2;
					if (before(k, buildings[mid]->get_pos().get_2d())) {
						high = mid;
					}
					else {
						low = mid + 1;
					}
				}
				buildings.insert_at(low, gb, weight);
			}
			else {
				buildings.append(gb, weight);
			}
			gb->set_stadt(this);
			if (gb->is_townhall()) {
				townhall = true;
			}
		}
	}
	if (!ordered) {
		pruefe_grenzen(origin);
		if (size.x > 1 || size.y > 1) {
			pruefe_grenzen(origin + size - koord(1, 1));
		}
	}
}

void stadt_t::remove_gebaeude_from_stadt(gebaeude_t *tile)
{
	buildings.remove(tile);
	tile->set_stadt(nullptr);
	recalc_city_size();
}

namespace {

/// Clamps the inclusive corners to the map and stores them with the lower right one just outside.
void clamp_area(koord min, koord max, koord &lo, koord &ur)
{
	lo = koord(std::max<sint16>(min.x, 0), std::max<sint16>(min.y, 0));
	const karte_t *world = karte_t::world;
	if (world) {
		max = koord(std::min<sint16>(max.x, sint16(world->get_size_x() - 1)),
		    std::min<sint16>(max.y, sint16(world->get_size_y() - 1)));
	}
	ur = max + koord(1, 1);
}

/// Tiles per hundred squares of the area between the corners.
sint64 density(uint32 tiles, koord min, koord max)
{
	return sint64(tiles) * 100 / (sint64(std::abs(max.x - min.x)) * std::abs(max.y - min.y) + 1);
}

} // namespace

void stadt_t::pruefe_grenzen(koord k)
{
	const uint32 n = buildings.get_count();
	koord min = lo, max = ur - koord(1, 1);
	if (bounds_with_margin) {
		if (n > 9) {
			bounds_with_margin =
			    density(n, min + koord(2, 2), max - koord(2, 2)) > min_building_density;
			if (!bounds_with_margin) {
				recalc_city_size();
				return;
			}
		}
	}
	else {
		bounds_with_margin = n <= 9 || density(n, min, max) > min_building_density;
		if (!bounds_with_margin) {
			min = koord(std::min(min.x, k.x), std::min(min.y, k.y));
			max = koord(std::max(max.x, k.x), std::max(max.y, k.y));
			clamp_area(min, max, lo, ur);
			return;
		}
		min -= koord(2, 2);
		max += koord(2, 2);
	}
	min = koord(std::min<sint16>(min.x, sint16(k.x - 2)), std::min<sint16>(min.y, sint16(k.y - 2)));
	max = koord(std::max<sint16>(max.x, sint16(k.x + 2)), std::max<sint16>(max.y, sint16(k.y + 2)));
	clamp_area(min, max, lo, ur);
}

void stadt_t::recalc_city_size()
{
	koord min = pos, max = pos;
	for (const gebaeude_t *gb : buildings) {
		if (gb->get_tile() && gb->get_tile()->building->get_type() != building_desc_t::headquarter) {
			const koord k = gb->get_pos().get_2d();
			min = koord(std::min(min.x, k.x), std::min(min.y, k.y));
			max = koord(std::max(max.x, k.x), std::max(max.y, k.y));
		}
	}
	const uint32 n = buildings.get_count();
	bounds_with_margin = n <= 9 || density(n, min, max) > min_building_density;
	if (bounds_with_margin) {
		min -= koord(2, 2);
		max += koord(2, 2);
	}
	clamp_area(min, max, lo, ur);
}

namespace {

/// South, east, north, west, then the diagonals.
constexpr koord neighbors[8] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
/// The layout for the roads at the four sides (bits 1 south, 2 east, 4 north, 8 west); 128 marks no best side.
constexpr uint8 building_layout[16] = {128, 0, 1, 4, 2, 0, 5, 129, 3, 7, 1, 128, 6, 131, 130, 128};
/// The layout for the buildings at the four sides.
constexpr uint8 gb_dir_to_layout[16] = {128, 1, 0, 6, 1, 1, 7, 128, 0, 5, 0, 128, 4, 128, 128, 128};
/// The side sets without one best side, and those after which a building's layout turns by two.
constexpr uint16 AMBIGUOUS_SETS = 0xE881, TURNING_SETS = 1334;

bool road_at(koord k, bool along_slope)
{
	const grund_t *gr = karte_t::world->lookup_kartenboden(k);
	return gr && gr->hat_weg(road_wt) && (!along_slope || gr->get_weg_hang() == gr->get_grund_hang());
}

bool fits_within(koord size, koord maxsize)
{
	return size.x <= maxsize.x && size.y <= maxsize.y;
}

} // namespace

int stadt_t::orient_city_building(koord k, const building_desc_t *desc, koord maxsize, bool may_draw_random)
{
	if (!desc || !karte_t::world || !karte_t::world->lookup_kartenboden(k)) {
		return -1;
	}
	const int layouts = desc->layouts;
	const sint16 w = desc->size.x, h = desc->size.y;
	if (w == 1 && h == 1) {
		if (layouts <= 1) {
			return 0;
		}
		uint32 roads = 0;
		for (int i = 0; i < 4; i++) {
			roads |= road_at(k + neighbors[i], true) ? 1u << i : 0;
		}
		const int layout = building_layout[roads] & 127;
		if (layouts < 8) {
			return layout & (layouts - 1);
		}
		if (!((AMBIGUOUS_SETS >> roads) & 1)) {
			return layout;
		}
		uint32 buildings = 0;
		for (int i = 0; i < 4; i++) {
			const grund_t *gr = karte_t::world->lookup_kartenboden(k + neighbors[i]);
			if (gr && gr->get_typ() == grund_t::fundament && gr->suche_obj(obj_t::gebaeude)) {
				buildings |= 1u << i;
			}
		}
		if ((AMBIGUOUS_SETS >> buildings) & 1) {
			return layout;
		}
		const int adopted = gb_dir_to_layout[buildings];
		return (roads & (4 | 8)) && ((TURNING_SETS >> buildings) & 1) ? adopted + 2 : adopted;
	}
	if (layouts <= 1) {
		return w >= maxsize.x && h >= maxsize.y ? 0 : -1;
	}
	// Side scores: south, east, north, west.
	int score[4] = {-w, -h, -w, -h};
	int roads = 0;
	for (sint16 x = sint16(k.x - 1); x <= k.x + w; x++) {
		roads += road_at(koord(x, sint16(k.y + h)), false) + road_at(koord(x, sint16(k.y - 1)), false);
		score[0] += road_at(koord(x, sint16(k.y + h)), false);
		score[2] += road_at(koord(x, sint16(k.y - 1)), false);
	}
	for (sint16 y = sint16(k.y - 1); y <= k.y + h; y++) {
		roads += road_at(koord(sint16(k.x + w), y), false) + road_at(koord(sint16(k.x - 1), y), false);
		score[1] += road_at(koord(sint16(k.x + w), y), false);
		score[3] += road_at(koord(sint16(k.x - 1), y), false);
	}
	const int mask = layouts - 1;
	if (roads == 0) {
		const bool straight = w >= maxsize.x && h >= maxsize.y, turned = h >= maxsize.x && w >= maxsize.y;
		const auto draw = [may_draw_random](uint32 n) { return may_draw_random ? int(velrand(n)) : 0; };
		if (straight && turned) {
			return draw(4) & mask;
		}
		if (straight) {
			return (2 * draw(2)) & mask;
		}
		if (turned) {
			return (2 * draw(2) + 1) & mask;
		}
		return -1;
	}
	int best_side = 0, companion = -1;
	for (int i = 1; i < 4; i++) {
		if (score[i] > score[best_side]) {
			best_side = i;
		}
		else {
			companion = i;
		}
	}
	const auto footprint = [w, h](int layout) { return layout & 1 ? koord(h, w) : koord(w, h); };
	if (layouts > 4 && (companion - best_side == 1 || companion - best_side == 3)) {
		const int s = score[0], e = score[1], n = score[2], wst = score[3];
		int corner = -1;
		if (s < 0 && e < 0) {
			corner = 6;
		}
		else if (e < 0 && n < 0) {
			corner = 7;
		}
		else if (e >= 0 && (n < 0 || wst < 0)) {
			corner = 4;
		}
		else if (wst < 0 || s < 0) {
			corner = 5;
		}
		if (corner >= 0 && fits_within(footprint(corner), maxsize)) {
			return corner;
		}
	}
	const int best = score[best_side];
	int side = best_side;
	if (score[(side + 1) % 4] == best) {
		if (score[(side + 2) % 4] == best) {
			side += 1;
		}
	}
	else if (score[(side + 3) % 4] == best && score[(side + 2) % 4] == best) {
		side += 3;
	}
	const int layout = mask & side;
	return fits_within(footprint(layout), maxsize) ? layout : -1;
}

stadt_t::~stadt_t()
{
	if (karte_t::world && !karte_t::world->is_destroying()) {
		for (gebaeude_t *gb : buildings) {
			gb->set_stadt(nullptr);
		}
	}
}

void stadt_t::step(uint32) {}

void stadt_t::new_month(bool) {}

void stadt_t::add_target_city(stadt_t *city)
{
	if (city != this && !target_cities.is_contained(city)) {
		target_cities.append(city, std::max<sint32>(city->get_einwohner(), 1));
	}
}

void stadt_t::recalc_target_cities()
{
	target_cities.clear();
	if (karte_t::world) {
		for (stadt_t *city : karte_t::world->get_cities()) {
			add_target_city(city);
		}
	}
}

void stadt_t::recalc_target_attractions()
{
	target_attractions.clear();
	if (karte_t::world) {
		for (gebaeude_t *attraction : karte_t::world->get_attractions()) {
			add_target_attraction(attraction);
		}
	}
}

void stadt_t::add_target_attraction(gebaeude_t *attraction)
{
	if (!target_attractions.is_contained(attraction)) {
		target_attractions.append(attraction, 1);
	}
}

bool stadt_t::cityrules_init(const std::string &objfilename)
{
	tabfile_t file;
	const std::string user_rules = std::string(env_t::user_dir) + "cityrules.tab";
	if (!file.open(user_rules.c_str()) && !file.open((objfilename + "config/cityrules.tab").c_str())) {
		dbg->fatal("stadt_t::cityrules_init()", "Can't read cityrules.tab");
	}
	// The rules steer the growth of cities, which reads them from here once cities grow.
	tabfileobj_t contents;
	file.read(contents);
	return true;
}
