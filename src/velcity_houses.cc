// City houses: which kind a site gets, which way a house faces, and the renovation of old houses.
#include <algorithm>

#include "bauer/hausbauer.h"
#include "boden/grund.h"
#include "obj/gebaeude.h"
#include "utils/velrandom.h"
#include "velcity.h"
#include "veldebug.h"
#include "velplan.h"
#include "velworld.h"

namespace {

/// South, east, north, west, then the diagonals.
constexpr koord neighbors[8] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
/// The growth offsets of a house into its neighbours' sites.
constexpr koord area3x3[7] = {{0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {0, 2}, {2, 2}};
/// The layout for the roads at the four sides (bits 1 south, 2 east, 4 north, 8 west); 128 marks no best side.
constexpr uint8 building_layout[16] = {128, 0, 1, 4, 2, 0, 5, 129, 3, 7, 1, 128, 6, 131, 130, 128};
/// The layout for the buildings at the four sides.
constexpr uint8 gb_dir_to_layout[16] = {128, 1, 0, 6, 1, 1, 7, 128, 0, 5, 0, 128, 4, 128, 128, 128};
/// The side sets without one best side, and those after which a building's layout turns by two.
constexpr uint16 AMBIGUOUS_SETS = 0xE881, TURNING_SETS = 1334;

// With along_slope set, a road whose own slope differs from its ground's, as on a bridge ramp,
// does not count as a road to face. A position without ground gives false.
bool road_at(koord k, bool along_slope)
{
	const grund_t *gr = karte_t::world->lookup_kartenboden(k);
	return gr && gr->hat_weg(road_wt) && (!along_slope || gr->get_weg_hang() == gr->get_grund_hang());
}

// Compares the sides as given and tries no turn, so callers pass the size already turned for the
// layout.
bool fits_within(koord size, koord maxsize)
{
	return size.x <= maxsize.x && size.y <= maxsize.y;
}

/// The building after the ways of the surface at k, or null.
gebaeude_t *building_at(koord k)
{
	const grund_t *gr = karte_t::world->lookup_surface(k);
	if (!gr) {
		return nullptr;
	}
	// The ways come first in the object list. On a tile with nothing after them the index equals
	// the top, and there is no object to read.
	const uint8 index = gr->get_first_obj_index();
	return index < gr->get_objlist().get_top() ? as_building(gr->obj_bei(index)) : nullptr;
}

/// A building on a foundation whose first object it is. The ground's objects are asked before its kind, which is a
/// call.
gebaeude_t *founded_building_at(koord k)
{
	const grund_t *gr = karte_t::world->lookup_surface(k);
	if (!gr) {
		return nullptr;
	}
	const uint8 index = gr->get_first_obj_index();
	return index < gr->get_objlist().get_top() && gr->get_typ() == grund_t::fundament
	    ? as_building(gr->obj_bei(index))
	    : nullptr;
}

bool is_single_tile_city_building(const gebaeude_t *gb)
{
	return gb && gb->is_city_building() && gb->get_tile()->building->get_area() == 1;
}

// The height of the ground's highest part: at height 5, flat ground gives 5, a single slope 6 and
// a double slope 7. A new house is compared with its neighbours at this height.
sint8 site_height(const grund_t *gr)
{
	const slope_t::type slope = gr->get_grund_hang();
	return sint8(gr->get_hoehe() + (slope != slope_t::flat ? 1 : 0) + (slope_t::is_doubles(slope) ? 1 : 0));
}

} // namespace

namespace {

/// The 5 x 5 square around a site as the neighbourhood score reads it, with the building after the ways of each
/// of its squares on the map: a renovation then tests the same neighbours again.
class site_square_t {
public:
	/// The city buildings by kind (residential, commercial, industrial).
	sint32 count[3] = {0, 0, 0};

	explicit site_square_t(koord pos) : corner(pos - koord(2, 2))
	{
		const karte_t *world = karte_t::world;
		const koord size = world->get_size();
		// The renovations ask this of millions of sites while a new map's towns grow, nearly all of them away from
		// the map's edge.
		if (corner.x >= 0 && corner.y >= 0 && pos.x + 2 < size.x && pos.y + 2 < size.y) {
			x_min = corner.x;
			x_max = sint16(pos.x + 2);
			y_min = corner.y;
			y_max = sint16(pos.y + 2);
			// The squares of a map row lie next to each other and rows are size.x apart, so one
			// pointer walks the whole square. The edge test above is what permits the unchecked
			// access.
			const planquadrat_t *row = world->access_nocheck(corner);
			for (int y = 0; y < 5; y++, row += size.x) {
#pragma GCC unroll 5
				for (int x = 0; x < 5; x++) {
					building[y][x] = read(row[x]);
				}
			}
			return;
		}
		// The rows that lie on the map, each read along its squares.
		x_min = std::max<sint16>(corner.x, 0);
		// At the map's edge the bounds shrink to the squares that exist, and the entries outside
		// them stay unset.
		x_max = std::min<sint16>(sint16(pos.x + 2), sint16(size.x - 1));
		y_min = std::max<sint16>(corner.y, 0);
		y_max = std::min<sint16>(sint16(pos.y + 2), sint16(size.y - 1));
		for (sint16 y = y_min; y <= y_max && x_min <= x_max; y++) {
			const planquadrat_t *row = world->access_nocheck(koord(x_min, y));
			for (sint16 x = x_min; x <= x_max; x++, row++) {
				// Indexed from the corner and not from the clipped bounds, as at() reads it.
				building[y - corner.y][x - corner.x] = read(*row);
			}
		}
	}

	/// building_at().
	gebaeude_t *building_at(koord k) const { return holds(k) ? at(k) : ::building_at(k); }

	/// founded_building_at().
	gebaeude_t *founded_building_at(koord k) const
	{
		// The square reaches two tiles from the site. The side of a footprint three tiles long
		// lies beyond that and is looked up on the map.
		if (!holds(k)) {
			return ::founded_building_at(k);
		}
		gebaeude_t *gb = at(k);
		// A building found here proves that the square has a ground, so its kind can be asked
		// without a null test.
		return gb && karte_t::world->access_nocheck(k)->get_kartenboden()->get_typ() == grund_t::fundament ? gb
		                                                                                                   : nullptr;
	}

private:
	/// The building after the ways of the square's surface, counted by kind when it is a city building.
	gebaeude_t *read(const planquadrat_t &square)
	{
		const grund_t *gr = square.get_kartenboden();
		if (!gr) {
			return nullptr;
		}
		const uint8 index = gr->get_first_obj_index();
		if (index >= gr->get_objlist().get_top()) {
			return nullptr;
		}
		gebaeude_t *gb = as_building(gr->obj_bei(index));
		const building_tile_desc_t *tile = gb ? gb->get_tile() : nullptr;
		if (tile) {
			// As an unsigned number, a type below residential wraps to a large value, so one
			// comparison rejects the types on both sides of the three. A building of several tiles
			// counts once for each tile inside the square.
			const uint32 kind = uint32(tile->building->get_type() - building_desc_t::residential);
			if (kind < 3) {
				count[kind]++;
			}
		}
		return gb;
	}
	// Must be true before at() is used, since entries outside the bounds are unset.
	bool holds(koord k) const { return k.x >= x_min && k.x <= x_max && k.y >= y_min && k.y <= y_max; }
	gebaeude_t *at(koord k) const { return building[k.y - corner.y][k.x - corner.x]; }

	koord corner;
	sint16 x_min, x_max, y_min, y_max;
	// Read once, when the square is made. It does not follow later changes on the map.
	gebaeude_t *building[5][5];
};

/// The cluster bits of a renovated building and of the city buildings on foundations at its four sides, which
/// only a choice among several candidates asks for.
struct renovation_clusters_t {
	// This and the pointer below are borrowed, so the square and the building's description must
	// outlive this object.
	const site_square_t &square;
	const building_desc_t *desc;
	koord origin, footprint;

	// Static with an untyped argument, so that the site can carry it as a plain function pointer
	// and run it when the bits are needed.
	static uint32 get(const void *site)
	{
		const auto &[square, desc, o, footprint] = *static_cast<const renovation_clusters_t *>(site);
		uint32 clusters = desc->extra_data;
		// One tile for each side, in the order south, east, north, west. The south and east ones
		// lie past the footprint, the other two just before the origin.
		for (const koord side : {koord(o.x, sint16(o.y + footprint.y)), koord(sint16(o.x + footprint.x), o.y),
		         koord(o.x, sint16(o.y - 1)), koord(sint16(o.x - 1), o.y)}) {
			const gebaeude_t *n = square.founded_building_at(side);
			if (n && n->is_city_building()) {
				clusters |= n->get_tile()->building->extra_data;
			}
		}
		return clusters;
	}
};

// Each score is its start value plus the tiles of each kind times that kind's weight. Three
// residential tiles add three times entry 0 of each weight table.
void score_neighbours(const sint32 (&count)[3], sint32 &ind_score, sint32 &com_score, sint32 &res_score)
{
	ind_score = stadt_t::ind_start_score;
	com_score = stadt_t::com_start_score;
	res_score = stadt_t::res_start_score;
	for (int c = 0; c < 3; c++) {
		ind_score += count[c] * stadt_t::ind_neighbour_score[c];
		com_score += count[c] * stadt_t::com_neighbour_score[c];
		res_score += count[c] * stadt_t::res_neighbour_score[c];
	}
}

} // namespace

void stadt_t::bewerte_res_com_ind(koord pos, sint32 &ind_score, sint32 &com_score, sint32 &res_score) const
{
	score_neighbours(site_square_t(pos).count, ind_score, com_score, res_score);
}

void stadt_t::build_city_building(koord k)
{
	karte_t *world = karte_t::world;
	grund_t *gr = world->lookup_surface(k);
	if (!gr || !gr->ist_natur()) {
		return;
	}
	for (uint8 i = gr->get_first_obj_index(); i < gr->get_objlist().get_top(); i++) {
		obj_t *obj = gr->obj_bei(i);
		if (obj->get_typ() != obj_t::pillar && obj->is_deletable(nullptr)) {
			return;
		}
	}
	// On a slope the house stands at the height of the top, so a ground already at that height
	// rules the site out.
	if (gr->get_grund_hang() != slope_t::flat && world->access(k)->get_boden_in_hoehe(world->max_hgt(k))) {
		return;
	}
	sint32 ind, com, res;
	bewerte_res_com_ind(k, ind, com, res);
	// Citizens without work favour shops and industry by a quarter of their number, citizens
	// without homes favour housing by the full number. With 1000 citizens, 600 jobs and 900 homes,
	// each score rises by 100.
	ind += (population - jobs) / 4;
	com += (population - jobs) / 4;
	res += population - homes;
	const uint16 date = choice_date();
	const climate cl = world->access(k)->get_climate();
	const sint8 v = site_height(gr);
	uint32 clusters = 0;
	uint32 singles = 0;
	for (int i = 0; i < 4; i++) {
		const gebaeude_t *gb = founded_building_at(k + neighbors[i]);
		if (gb && gb->is_city_building()) {
			clusters |= gb->get_tile()->building->extra_data;
			// Houses that may be merged into a larger one must have one tile and stand at the
			// height the new house will have.
			if (gb->get_pos().z == v && gb->get_tile()->building->get_area() == 1) {
				singles |= 1u << i;
			}
		}
	}
	koord maxsize(1, 1);
	// Only the south and east bits matter, because a building spreads from k towards larger x and
	// y.
	if ((singles & 3) == 1) {
		maxsize = koord(1, 2);
	}
	else if ((singles & 3) == 2) {
		maxsize = koord(2, 1);
	}
	else if ((singles & 3) == 3 && hausbauer_t::largest_city_building_area >= 3) {
		// Starts at (1, 1), as the sites to the south and east have been tested already.
		for (int i = 2; i < 7; i++) {
			const koord t = k + area3x3[i];
			const gebaeude_t *gb = world->is_within_limits(t) ? building_at(t) : nullptr;
			if (!is_single_tile_city_building(gb) || gb->get_pos().z != v) {
				break;
			}
			// The last site that passed sets the size, so the order of the table matters. When (1,
			// 1) and (2, 0) pass and (2, 1) fails, the size stays at 3 x 1.
			maxsize = area3x3[i] + koord(1, 1);
		}
	}
	const building_desc_t *desc = nullptr;
	// Commercial wins a tie with residential, and industrial wins a tie with commercial. When the
	// winning kind offers no house, another is tried only if its score ties; otherwise the site
	// stays empty.
	if (com > ind && com >= res) {
		desc = hausbauer_t::get_commercial(0, date, cl, clusters, koord(1, 1), maxsize);
	}
	if (!desc && ind >= com && ind > res) {
		desc = hausbauer_t::get_industrial(0, date, cl, clusters, koord(1, 1), maxsize);
	}
	if (desc) {
		// Level 2 adds 60 jobs here, while a residential house of level 2 adds 30 homes below.
		jobs += 20 * desc->level + 20;
	}
	else if (res > ind && res >= com) {
		desc = hausbauer_t::get_residential(0, date, cl, clusters, koord(1, 1), maxsize);
		if (desc) {
			homes += 10 * desc->level + 10;
		}
	}
	// Without a description the result is -1 too, so the test below also covers the case that no
	// house was found.
	const int r = orient_city_building(k, desc, maxsize);
	if (r >= 0) {
		gebaeude_t *gb = hausbauer_t::build(nullptr, gr->get_pos(), r, desc);
		add_gebaeude_to_stadt(gb);
	}
	update_city_street(k);
}

// Returns the layout for a building at k, or -1 when there is none or no layout suits maxsize.
// With may_draw_random false, the draws are replaced by 0 and the random sequence is not advanced.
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
		// The mask strips the mark 128. Roads south, east and north make set 7, whose entry 129
		// becomes layout 1, east.
		const int layout = building_layout[roads] & 127;
		if (layouts < 8) {
			// Folds the corner layouts onto the straight ones: roads south and east give 4, which
			// becomes 0 with four layouts. This relies on the number of layouts being a power of
			// two.
			return layout & (layouts - 1);
		}
		if (!((AMBIGUOUS_SETS >> roads) & 1)) {
			return layout;
		}
		// The roads leave the side open, so the buildings on foundations next door decide, if
		// their set is a clear one.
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
		// With roads south, east and north and a building only to the west, the table gives 0, and
		// the road to the north turns it to 2.
		return (roads & (4 | 8)) && ((TURNING_SETS >> buildings) & 1) ? adopted + 2 : adopted;
	}
	// A building with one layout cannot turn and must cover all of maxsize: a 2 x 2 building gets
	// 0 for 2 x 2, but -1 for 3 x 2.
	if (layouts <= 1) {
		return w >= maxsize.x && h >= maxsize.y ? 0 : -1;
	}
	// Side scores: south, east, north, west.
	int score[4] = {-w, -h, -w, -h};
	int roads = 0;
	for (sint16 x = sint16(k.x - 1); x <= k.x + w; x++) {
		// Corner tiles are met by both loops and count twice in this total, which is only compared
		// with zero.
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
		// Without a road the building must cover maxsize in at least one direction. If both
		// directions do, one of four layouts is drawn; straight alone allows 0 or 2, turned alone
		// 1 or 3.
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
		// Only a higher score replaces the best side, so the first of equal sides stays. The
		// companion is the last side that did not beat the best one so far.
		if (score[i] > score[best_side]) {
			best_side = i;
		}
		else {
			companion = i;
		}
	}
	// Odd layouts lie crosswise and swap width and height, among the corner layouts too.
	const auto footprint = [w, h](int layout) { return layout & 1 ? koord(h, w) : koord(w, h); };
	if (layouts > 4 && (companion - best_side == 1 || companion - best_side == 3)) {
		const int s = score[0], e = score[1], n = score[2], wst = score[3];
		int corner = -1;
		// The sides that fall short choose the corner, and the first match wins. Scores of 0 south
		// and east with the others negative reach the third case and give 4, the same as for a
		// single tile with roads south and east.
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
		// A corner layout that does not fit is no failure: the straight layouts below are tried
		// next.
		if (corner >= 0 && fits_within(footprint(corner), maxsize)) {
			return corner;
		}
	}
	const int best = score[best_side];
	int side = best_side;
	// When three neighbouring sides tie for the best score, the middle one is taken: south, east
	// and north give east, and south, west and north give west.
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

// Replaces a building by one of the same kind a level higher, or by one of another kind at the
// same level or above. It may grow over single-tile neighbours. Each early return before the last
// loop leaves the city as it was.
void stadt_t::renovate_city_building(gebaeude_t *gb)
{
	karte_t *world = karte_t::world;
	if (!gb->is_city_building()) {
		return;
	}
	const building_tile_desc_t *tile = gb->get_tile();
	const building_desc_t *d = tile->building;
	// A building of one tile, as nearly every city building is, has its index for its layout and no offset, which
	// take divisions otherwise.
	const bool one_tile = d->get_area() == 1;
	const uint8 old_layout = one_tile ? uint8(tile->index) : tile->get_layout();
	const koord o = gb->get_pos().get_2d() - (one_tile ? koord(0, 0) : tile->get_offset());
	const koord footprint = d->get_size(old_layout);
	const sint32 lv = d->level;
	const building_desc_t::btype a = d->get_type();

	const site_square_t square(o);
	sint32 ind, com, res;
	score_neighbours(square.count, ind, com, res);
	ind += (population - jobs) / 4;
	com += (population - jobs) / 4;
	// Housing counts a quarter here, unlike for a new house, where the full shortage of homes is
	// added.
	res += (population - homes) / 4;

	const uint16 date = choice_date();
	const climate cl = world->access(gb->get_pos().get_2d())->get_climate();
	koord maxsize = footprint;
	if (hausbauer_t::largest_city_building_area >= 2) {
		for (const koord offset : area3x3) {
			const gebaeude_t *n = square.building_at(o + offset);
			// The offset must match as well, so that a tile of the same building counts only in
			// its proper place.
			const bool own_tile =
			    n && n->get_tile()->building == d && n->is_same_building(gb) && n->get_tile()->get_offset() == offset;
			const bool small = n && n->get_tile()->building->get_area() == 1 && n->get_pos().z == gb->get_pos().z;
			if (!own_tile && !small) {
				break;
			}
			// As for a new house, the last site that passed sets the size, and the first failure
			// ends the search.
			maxsize = offset + koord(1, 1);
		}
	}

	const renovation_clusters_t clusters{square, d, o, footprint};
	// Holds a pointer to the local clusters above, so the site must not be kept beyond this call.
	const hausbauer_t::city_site_t site{date, cl, {renovation_clusters_t::get, &clusters}, footprint, maxsize};
	const auto wanted = [&](building_desc_t::btype kind) { return kind == a ? lv + 1 : lv; };
	const building_desc_t *n = nullptr;
	sint32 score = 0;
	const auto attempt = [&](building_desc_t::btype kind, sint32 kind_score) {
		const sint32 level = wanted(kind);
		const building_desc_t *c = hausbauer_t::get_city_building(kind, level, site);
		// A candidate below the wanted level is dropped, and n stays null for the next kind.
		if (c && c->level >= level) {
			n = c;
			score = kind_score;
		}
	};
	if (com > ind && com > res) {
		attempt(building_desc_t::commercial, com);
	}
	// Industry is also tried when commercial led but offered nothing, provided commercial beats
	// residential. Housing is the last resort, whatever its score.
	if (!n && ((ind > com && ind > res) || com > res)) {
		attempt(building_desc_t::industrial, ind);
	}
	if (!n) {
		attempt(building_desc_t::residential, res);
	}
	// A change of kind costs ten points per level: a house of level 3 needs a score above 30 to
	// become a shop, but one above 0 to grow within its kind.
	if (!n || score - (n->get_type() != a ? 10 * lv : 0) <= 0) {
		return;
	}
	// The loop at the end replaces only the tiles of the new size, so a smaller building would
	// leave parts of the old one standing.
	if (n->get_area() < d->get_area()) {
		dbg->fatal(
		    "stadt_t::renovate_city_building()", "new building %s is smaller than %s", n->get_name(), d->get_name());
	}
	// Buildings with cluster bits may stand next to their own kind. For the others, an equal
	// neighbour stops the renovation below.
	const bool clustering = n->is_city_building() && n->extra_data != 0;
	uint8 layout = 0;
	if (n->layouts > 1) {
		if (n->size.x == n->size.y || (n->size.x < maxsize.x && n->size.x < maxsize.y)) {
			uint32 roads = 0;
			for (int i = 0; i < 4; i++) {
				roads |= road_at(o + neighbors[i], true) ? 1u << i : 0;
			}
			layout = building_layout[roads] & 127;
			bool adopt = false;
			if (roads == 0) {
				int diagonal = -1, count = 0;
				for (int i = 4; i < 8; i++) {
					if (road_at(o + neighbors[i], true)) {
						diagonal = i;
						count++;
					}
				}
				// A single road at a diagonal gives its table index as the layout: one at (1, 1)
				// gives 4, the layout for south and east. With none or several, a neighbour's
				// layout is adopted.
				if (count == 1) {
					layout = uint8(diagonal);
				}
				else {
					adopt = true;
				}
			}
			else if ((AMBIGUOUS_SETS >> roads) & 1) {
				adopt = true;
			}
			if (adopt) {
				// The first neighbour needs at least as many layouts as the new building, and each
				// later one needs more than the one adopted.
				int k = n->layouts - 1;
				for (int i = 0; i < 4; i++) {
					const gebaeude_t *nb = square.founded_building_at(o + neighbors[i]);
					if (nb && nb->get_tile()->building->layouts > k) {
						layout = nb->get_tile()->get_layout();
						k = nb->get_tile()->building->layouts;
						if (nb->get_tile()->building == n && !clustering) {
							return;
						}
					}
				}
			}
		}
		else {
			// An oblong building is turned when it does not fit straight.
			layout = n->size.x > maxsize.x || n->size.y > maxsize.y ? 1 : 0;
		}
		layout = n->adjust_layout(layout);
	}
	const koord size = n->get_size(layout);
	if (!clustering) {
		for (const koord nb : neighbors) {
			// Moves the eight neighbour offsets outside the new size: for 2 x 1, (1, 1) becomes
			// (2, 1) from the origin. On a longer side the tiles in between are not tested.
			const koord t(sint16(o.x + (nb.x > 0 ? size.x : nb.x)), sint16(o.y + (nb.y > 0 ? size.y : nb.y)));
			const gebaeude_t *other = square.building_at(t);
			if (other && other->get_tile()->building == n) {
				return;
			}
		}
	}
	for (sint16 i = 0; i < size.x; i++) {
		for (sint16 j = 0; j < size.y; j++) {
			const koord t = o + koord(i, j);
			// This is the lookup on the map itself, not in the square read earlier.
			gebaeude_t *b = building_at(t);
			if (!b) {
				continue;
			}
			// Read before the tile is exchanged, because afterwards the building would report the
			// new description.
			const building_desc_t *old = b->get_tile()->building;
			if (old->get_type() == building_desc_t::residential) {
				// Homes and jobs are kept tile by tile: a one-tile house going from level 2 to 3
				// takes off 20 homes and adds 30. A neighbour that is built over loses its own
				// share in the same way.
				homes -= 10 * old->level;
			}
			else if (old->get_type() == building_desc_t::commercial || old->get_type() == building_desc_t::industrial) {
				jobs -= 20 * old->level;
			}
			// Marked while the old tile is still set, so that the area of the old image is drawn
			// again.
			b->mark_images_dirty();
			b->set_tile(n->get_tile(layout, i, j), true);
			world->lookup_surface(t)->calc_image();
			if (b->get_stadt() == this) {
				update_gebaeude_from_stadt(b);
			}
			update_city_street(t);
			if (n->get_type() == building_desc_t::residential) {
				homes += 10 * n->level;
			}
			else {
				jobs += 20 * n->level;
			}
		}
	}
}
