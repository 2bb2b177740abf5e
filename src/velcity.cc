// The city record: founding, loading and saving, its buildings and its area.
#include "velcity.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "bauer/hausbauer.h"
#include "boden/grund.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "gui/city_info.h"
#include "gui/minimap.h"
#include "gui/velwin.h"
#include "obj/gebaeude.h"
#include "player/velplayer.h"
#include "utils/velrandom.h"
#include "veldebug.h"
#include "velfab.h"
#include "velworld.h"

namespace {

/// y first, then x.
bool before(koord a, koord b)
{
	// Rows count first: (9, 1) comes before (0, 2). The ordered insert in add_gebaeude_to_stadt()
	// searches by this order.
	return a.y < b.y || (a.y == b.y && a.x < b.x);
}

/// Tiles per hundred squares of the area between the corners.
sint64 density(uint32 tiles, koord min, koord max)
{
	// The spans are differences of the corners, so the + 1 keeps a single square from dividing by
	// zero. 20 tiles between (0, 0) and (9, 9) give 2000 / (81 + 1) = 24. The 64-bit casts keep
	// the products from overflowing.
	return sint64(tiles) * 100 / (sint64(std::abs(max.x - min.x)) * std::abs(max.y - min.y) + 1);
}

/// A name of the list that no city of the world carries, taken in steps of a prime that does not divide the
/// list's length, so that the names spread; "velcity" when all are taken.
std::string choose_name()
{
	const uint32 n = translator::city_name_list.get_count();
	if (n == 0) {
		// The result is dropped; the call matters only for the number it takes from the generator.
		velrand(5);
		return "velcity";
	}
	static constexpr uint32 primes[] = {
	    19, 31, 109, 199, 409, 571, 631, 829, 1489, 1999, 2341, 2971, 3529, 4621, 4789, 7039, 7669, 8779, 9721};
	// A step of 1 remains when every prime divides n. With n = 38 the 19 is passed over and the
	// step is 31.
	uint32 step = 1;
	for (const uint32 p : primes) {
		if (n % p != 0) {
			step = p;
			break;
		}
	}
	uint32 index = velrand(n);
	// As step and n share no factor, n rounds visit each index once. With n = 10 and step 19, a
	// start at 3 goes on to 2, 1, 0, 9 and so forth.
	for (uint32 i = 0; i < n; i++, index = (index + step) % n) {
		const std::string &candidate = translator::city_name_list[index];
		bool taken = false;
		if (karte_t::world) {
			for (const stadt_t *city : karte_t::world->get_cities()) {
				taken |= candidate == city->get_name();
			}
		}
		if (!taken) {
			return candidate;
		}
	}
	return "velcity";
}

} // namespace

vector_tpl<std::unique_ptr<stadt_t::rule_t>> stadt_t::house_rules, stadt_t::road_rules;

stadt_t::stadt_t(player_t *owner, koord pos, sint32 citizens)
    : owner(owner), townhall_pos(pos), townhall_road_pos(koord(0, 0)), bounds_min(pos), bounds_max(pos)
{
	assert(karte_t::world && karte_t::world->is_within_limits(pos));
	buildings.resize(16);
	name = choose_name();
	dbg->message("stadt_t::stadt_t()", "founding new city named '%s'", name.c_str());
	// The town hall comes before the citizens: its tiles are the first of the list, and
	// change_size() below runs only when the list holds one.
	check_bau_townhall(true);
	growth_accumulator = 0;
	growth_enabled = true;
	if (!buildings.empty()) {
		change_size(citizens, true);
	}
	// Comes last because every row is filled with the citizen count, which is known only after the
	// growth above.
	init_history();
}

stadt_t::stadt_t(loadsave_t *file)
{
	rdwr(file);
}

// Gives all twelve rows of both tables the present citizens, so a new city's past shows a level
// line instead of a jump from zero; the other columns start at 0.
void stadt_t::init_history()
{
	const sint32 c = get_einwohner();
	for (auto *table : {&history_year, &history_month}) {
		for (auto &row : *table) {
			row.fill(0);
			row[COL_CITIZENS] = c;
		}
	}
}

stadt_t::~stadt_t()
{
	// Windows are registered under the city's address, so this one must go before the address
	// becomes invalid.
	destroy_win(reinterpret_cast<ptrdiff_t>(this));
	minimap_t::get_instance()->forget_city(this);
	karte_t *world = karte_t::world;
	if (!world || world->get_size_x() <= 1) {
		return;
	}
	// The label points to the city's name, or may do so, and is taken off even when the world is
	// being torn down; only the work on the buildings below is left out then.
	if (grund_t *gr = world->lookup_surface(townhall_pos)) {
		gr->set_text(nullptr);
	}
	if (world->is_destroying()) {
		return;
	}
	// Takes tiles from the end and reads the count afresh each round, so the list may also shrink
	// while a building is being demolished.
	while (!buildings.empty()) {
		gebaeude_t *gb = buildings[buildings.get_count() - 1];
		buildings.remove_at(buildings.get_count() - 1);
		// A null entry or a second entry of the same tile stops the program here, before a tile
		// could be removed twice.
		if (!gb || buildings.is_contained(gb)) {
			dbg->fatal("stadt_t::~stadt_t()", "building list of %s is damaged", name.c_str());
		}
		if (gb->is_headquarter()) {
			// A headquarters stays standing. Without another city it is left bound to none.
			gb->set_stadt(nullptr);
			if (stadt_t *other = world->find_nearest_city(gb->get_pos().get_2d()); other && other != this) {
				gb->set_stadt(other);
				other->buildings.append(gb, uint32(std::max<sint32>(gb->get_passagier_level(), 0)));
			}
		}
		else {
			// Unbound before the demolition, so that the tile no longer points to a city half
			// destroyed.
			gb->set_stadt(nullptr);
			hausbauer_t::remove(world->get_public_player(), gb);
		}
	}
}

sint32 stadt_t::get_einwohner() const
{
	// The shift halves and rounds down, also below zero. With population 300, jobs 100, homes 200
	// and a weight sum of 20 this is (600 - 300) / 2 + 6 * 20 = 270. Any change of a tile's weight
	// therefore changes the citizens.
	return ((2 * population - jobs - homes) >> 1) + 6 * sint32(buildings.get_sum_weight());
}

koord stadt_t::get_center() const
{
	return koord(sint16(bounds_min.x / 2 + bounds_max.x / 2), sint16(bounds_min.y / 2 + bounds_max.y / 2));
}

void stadt_t::set_name(const char *new_name)
{
	if (!new_name) {
		return;
	}
	name = new_name;
	if (karte_t::world) {
		if (grund_t *gr = karte_t::world->lookup_surface(townhall_pos)) {
			gr->set_text(name.c_str());
		}
	}
	// The window is looked up by the city's address; the cast gives null when none is open or it
	// is of another type.
	if (auto *win = dynamic_cast<city_info_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(this)))) {
		win->update_data();
	}
}

// Any tile of the building may be passed: the origin is found from the tile's offset and the whole
// footprint is walked from there. With ordered set, the list must already be sorted by position,
// as the place is found by binary search.
void stadt_t::add_gebaeude_to_stadt(gebaeude_t *building, bool ordered)
{
	if (!building || !building->get_tile() || !karte_t::world) {
		return;
	}
	const building_tile_desc_t *tile = building->get_tile();
	const building_desc_t *desc = tile->building;
	const koord size = desc->get_size(tile->get_layout());
	// A tile at (12, 7) with offset (1, 0) belongs to a building with its origin at (11, 7).
	const koord origin = building->get_pos().get_2d() - tile->get_offset();
	for (sint16 y = 0; y < size.y; y++) {
		for (sint16 x = 0; x < size.x; x++) {
			const koord k = origin + koord(x, y);
			const grund_t *gr = karte_t::world->lookup_surface(k);
			if (!gr || gr->get_first_obj_index() >= gr->get_objlist().get_top()) {
				continue;
			}
			auto *gb = as_building(gr->obj_bei(gr->get_first_obj_index()));
			// A footprint may have squares where this building has no tile; whatever else stands
			// there is not taken in.
			if (!gb || !gb->is_same_building(building)) {
				continue;
			}
			// The + 1 gives a building of level 0 a weight too, so that it counts in weighted
			// picks and in get_einwohner().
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
			// finish_rd() builds a new town hall unless this flag was set while the tiles came in.
			if (gb->is_townhall()) {
				townhall = true;
			}
		}
	}
	// A headquarters does not widen the town, as recalc_city_size() leaves it out: a loaded game gets the same borders.
	if (!ordered && desc->get_type() != building_desc_t::headquarter) {
		// Runs after the tiles are listed, because the margin depends on their number. The two
		// opposite corners are enough to take in the whole footprint.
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
	// The tile may have held a border in place, so the area is worked out again from those that
	// remain.
	recalc_city_size();
}

// Removing and appending puts the tile at the end of the list, so its place changes along with its
// weight, and with both the picks that follow.
void stadt_t::update_gebaeude_from_stadt(gebaeude_t *tile)
{
	buildings.remove(tile);
	buildings.append(tile, uint32(tile->get_tile()->building->level) + 1);
}

namespace {

/// Keeps the corners on the map.
void clamp_area(koord &min, koord &max)
{
	// The lower corner is held at 0 and the upper one at the last square of the map. Without a
	// world only the lower limit applies.
	min = koord(std::max<sint16>(min.x, 0), std::max<sint16>(min.y, 0));
	if (const karte_t *world = karte_t::world) {
		max = koord(std::min<sint16>(max.x, sint16(world->get_size_x() - 1)),
		    std::min<sint16>(max.y, sint16(world->get_size_y() - 1)));
	}
}

} // namespace

// The area has two states: with a margin of two squares on each side while the city is small (up
// to 9 tiles) or dense, and without it otherwise. The state must match the stored corners, as the
// margin is subtracted and added again by it.
void stadt_t::pruefe_grenzen(koord k)
{
	const uint32 n = buildings.get_count();
	if (bounds_with_margin) {
		if (n > 9) {
			// The density is measured without the margin. Ten tiles in an area from (8, 8) to (16,
			// 16) are weighed over (10, 10) to (14, 14): 1000 / 17 = 58, so at a minimum of 25 the
			// margin stays.
			bounds_with_margin = density(n, bounds_min + koord(2, 2), bounds_max - koord(2, 2)) > min_building_density;
			if (!bounds_with_margin) {
				// The margin can't just be cut off, since clamping at the map's edge may have
				// shortened it; the tiles are scanned instead.
				recalc_city_size();
				return;
			}
		}
		else {
			bounds_with_margin = true;
		}
	}
	else {
		bounds_with_margin = n <= 9 || density(n, bounds_min, bounds_max) > min_building_density;
		if (!bounds_with_margin) {
			bounds_min = koord(std::min(bounds_min.x, k.x), std::min(bounds_min.y, k.y));
			bounds_max = koord(std::max(bounds_max.x, k.x), std::max(bounds_max.y, k.y));
			clamp_area(bounds_min, bounds_max);
			return;
		}
		// The city has just become dense enough: the old borders get their margin before k is
		// taken in with its own.
		bounds_min -= koord(2, 2);
		bounds_max += koord(2, 2);
	}
	// With k = (20, 30) the area reaches at least from (18, 28) to (22, 32), before it is clamped
	// to the map.
	bounds_min =
	    koord(std::min<sint16>(bounds_min.x, sint16(k.x - 2)), std::min<sint16>(bounds_min.y, sint16(k.y - 2)));
	bounds_max =
	    koord(std::max<sint16>(bounds_max.x, sint16(k.x + 2)), std::max<sint16>(bounds_max.y, sint16(k.y + 2)));
	clamp_area(bounds_min, bounds_max);
}

void stadt_t::recalc_city_size()
{
	// Starts from the town hall's square, so a city without tiles still has a valid area.
	bounds_min = bounds_max = townhall_pos;
	for (const gebaeude_t *gb : buildings) {
		if (gb->get_tile() && gb->get_tile()->building->get_type() != building_desc_t::headquarter) {
			const koord k = gb->get_pos().get_2d();
			bounds_min = koord(std::min(bounds_min.x, k.x), std::min(bounds_min.y, k.y));
			bounds_max = koord(std::max(bounds_max.x, k.x), std::max(bounds_max.y, k.y));
		}
	}
	// Headquarters tiles are left out of the corners but do count in this number.
	const uint32 n = buildings.get_count();
	bounds_with_margin = n <= 9 || density(n, bounds_min, bounds_max) > min_building_density;
	if (bounds_with_margin) {
		bounds_min -= koord(2, 2);
		bounds_max += koord(2, 2);
	}
	clamp_area(bounds_min, bounds_max);
}

// Turns (x, y) into (y_size - y, x), so y_size is the highest y, not the count of rows: with 63,
// (10, 20) becomes (43, 10). A position with both coordinates negative stays as it is.
void stadt_t::rotate90(sint16 y_size)
{
	for (koord *k : {&townhall_pos, &townhall_road_pos, &bounds_min, &bounds_max}) {
		if (k->x >= 0 || k->y >= 0) {
			*k = koord(sint16(y_size - k->y), k->x);
		}
	}
	// The turn reverses one axis. With y_size 63, corners (2, 3) and (5, 9) become (60, 2) and
	// (54, 5); swapping x restores the order as (54, 2) and (60, 5).
	std::swap(bounds_min.x, bounds_max.x);
	// The best sites were found on the map as it lay before, so the search starts afresh.
	best_haus = best_strasse = {0, townhall_pos};
	for (sparse_tpl<uint16> *map : {&dest_map_previous, &dest_map_current}) {
		sparse_tpl<uint16> turned(256, 256);
		for (uint32 y = 0; y < 256; y++) {
			for (uint32 x = 0; x < 256; x++) {
				if (const uint16 v = map->get(x, y)) {
					// The same turn within the 256 x 256 map; zeros are skipped, as the new map
					// starts empty.
					turned.set(255 - y, x, v);
				}
			}
		}
		*map = std::move(turned);
	}
	dest_map_changes++;
}

// Saves and loads with the same calls, so their order is the file format. Each field that depends
// on the version must be passed over, or read as a placeholder, under the same condition for both;
// otherwise everything after it is read from the wrong place.
void stadt_t::rdwr(loadsave_t *file)
{
	const uint32 v = file->get_version_number();
	file->rdwr_str(name);
	townhall_pos.rdwr(file);
	// The corners are stored as 32-bit values.
	for (sint16 *c : {&bounds_min.x, &bounds_min.y, &bounds_max.x, &bounds_max.y}) {
		// Widened with its sign, so that -1 is stored as 0xFFFFFFFF and comes back as -1.
		uint32 stored = uint32(sint32(*c));
		file->rdwr_long(stored);
		*c = sint16(stored);
	}
	sint32 owner_n = file->is_saving() ? karte_t::sp2num(owner) : 0;
	file->rdwr_long(owner_n);
	if (file->is_loading()) {
		// The mask keeps a damaged number within 0 to 15.
		owner = karte_t::world ? karte_t::world->get_player(uint8(owner_n & 15)) : nullptr;
	}
	file->rdwr(population, jobs, homes);
	// Far beyond any map's city, and small enough that 2 * population - jobs - homes cannot overflow.
	constexpr sint32 MAX_COUNT = 1 << 28;
	// Taken in 64 bits because the absolute value of the smallest 32-bit number does not fit into
	// 32. At the limit the sum in get_einwohner() reaches 4 * 2^28 = 2^30, still in range.
	if (file->is_loading() && (std::abs(sint64(population)) > MAX_COUNT || std::abs(sint64(jobs)) > MAX_COUNT ||
	                              std::abs(sint64(homes)) > MAX_COUNT)) {
		file->report_corrupt(
		    "stadt_t::rdwr()", "city with %d citizens, %d jobs and %d homes", population, jobs, homes);
		population = jobs = homes = 0;
	}
	if (v >= 112009) {
		file->rdwr_longlong(growth_accumulator);
	}
	else if (file->is_loading()) {
		growth_accumulator = 0;
	}
	if (v <= 99017) {
		file->rdwr_placeholder<sint32>(0);
		file->rdwr_placeholder<sint32>(0);
	}
	// Cleared first, as the older versions below fill only some columns or none.
	if (file->is_loading()) {
		for (auto *table : {&history_year, &history_month}) {
			for (auto &row : *table) {
				row.fill(0);
			}
		}
		history_year[0][COL_CITIZENS] = get_einwohner();
	}
	const auto rdwr_history = [&](std::initializer_list<int> columns) {
		for (auto *table : {&history_year, &history_month}) {
			for (auto &row : *table) {
				for (const int c : columns) {
					file->rdwr_longlong(row[size_t(c)]);
				}
			}
		}
	};
	if (v < 86000) {
		dbg->message("stadt_t::rdwr()", "is old version: No history!");
	}
	else if (v <= 99015) {
		rdwr_history({0, 1, 4, 5});
		for (int i = 0; i < 4; i++) {
			file->rdwr_placeholder<sint32>(0);
		}
	}
	else if (v <= 120000) {
		// These versions have no columns 5 and 8, the walked passengers and mail; they keep the
		// zeros from above.
		rdwr_history({0, 1, 2, 3, 4, 6, 7, 9, 10, 11, 12});
	}
	else {
		rdwr_history({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
	}
	if (v >= 99016) {
		file->rdwr_long(chart_curves);
	}
	if (v >= 120001) {
		for (auto &factor : growth_factors) {
			file->rdwr(factor.demand, factor.supply);
		}
	}
	else if (file->is_loading()) {
		city_growth_get_factors(growth_factors, 0);
	}
	if (v == 99015) {
		file->rdwr_placeholder<sint32>(0);
		file->rdwr_placeholder<sint32>(0);
	}
	if (v >= 102002) {
		file->rdwr_bool(growth_enabled);
	}
	else if (file->is_loading()) {
		growth_enabled = true;
	}
	if (v >= 102003) {
		townhall_road_pos.rdwr(file);
	}
	else if (file->is_loading()) {
		// Tells finish_rd() to work the square out from the town hall's layout.
		townhall_road_pos = koord::invalid;
	}
	factories_pax.rdwr(file);
	factories_mail.rdwr(file);
	// The bounds grow with each building by rules that looking at the tiles again does not give back.
	bounds_loaded = file->get_edition_number() >= 25;
	if (bounds_loaded) {
		file->rdwr_bool(bounds_with_margin);
	}
	// The time toward the next passengers and the next growth, and the building whose turn it is: a load that
	// started them again would generate and grow on other steps than the saved game.
	timers_loaded = file->get_edition_number() >= 29;
	if (timers_loaded) {
		file->rdwr(generation_index, generation_time, growth_time);
		rdwr_targets(file);
	}
	loaded_order = {};
	if (file->get_edition_number() >= 30) {
		rdwr_building_order(file);
	}
	if (file->is_loading()) {
		const karte_t *world = karte_t::world;
		const bool on_map = world && world->is_within_limits(townhall_pos) && world->is_within_limits(bounds_min) &&
		    world->is_within_limits(bounds_max) && bounds_min.x <= bounds_max.x && bounds_min.y <= bounds_max.y;
		// An error already found is not reported a second time.
		if (!on_map && !file->has_error()) {
			file->report_corrupt(
			    "stadt_t::rdwr()", "city %s lies off the map at (%s)", name.c_str(), townhall_pos.get_str());
		}
		dbg->message(
		    "stadt_t::rdwr()", "borders (%i,%i) -> (%i,%i)", bounds_min.x, bounds_min.y, bounds_max.x, bounds_max.y);
		if (on_map && !bounds_loaded) {
			recalc_city_size();
		}
	}
	else {
		// Both flags speak of a loaded record only, so saving must not leave them set.
		bounds_loaded = timers_loaded = false;
	}
}

void stadt_t::rdwr_targets(loadsave_t *file)
{
	// Weighed when they were last counted (at the month's change, or when a city or attraction came), which the
	// cities' sizes of today do not give back.
	attraction_center.rdwr(file);
	const weighted_vector_tpl<stadt_t *> &cities = karte_t::world->get_cities();
	uint32 count = target_cities.get_count();
	file->rdwr(count);
	loaded_targets = {};
	loaded_targets.loaded = file->is_loading();
	for (uint32 i = 0; i < count && !file->has_error(); i++) {
		// A town that left the world's list is no destination any more.
		uint32 place =
		    file->is_saving() && cities.is_contained(target_cities[i]) ? cities.index_of(target_cities[i]) : UINT32_MAX;
		// The weight is written even for a town without a place. finish_targets_rd() drops such an
		// entry, as UINT32_MAX is beyond any list.
		uint32 weight = file->is_saving() ? target_cities.get_weight(i) : 0;
		file->rdwr(place, weight);
		if (file->is_loading()) {
			loaded_targets.cities.emplace_back(place, weight);
		}
	}
	count = target_attractions.get_count();
	file->rdwr(count);
	for (uint32 i = 0; i < count && !file->has_error(); i++) {
		// Pointers mean nothing in a file, so an attraction is known by its position and looked up
		// again in finish_targets_rd().
		koord3d pos = file->is_saving() ? target_attractions[i]->get_pos() : koord3d::invalid;
		uint32 weight = file->is_saving() ? target_attractions.get_weight(i) : 0;
		pos.rdwr(file);
		file->rdwr(weight);
		if (file->is_loading()) {
			loaded_targets.attractions.emplace_back(pos, weight);
		}
	}
}

void stadt_t::rdwr_building_order(loadsave_t *file)
{
	xml_tag_t tag(file, "building_order");
	uint32 count = buildings.get_count();
	file->rdwr(count);
	// A tile stands on one square: more than the map's squares is a damaged count.
	const karte_t *world = karte_t::world;
	// On a map of 64 x 64 more than 4096 tiles are refused. The return comes before `loaded` is
	// set, so apply_building_order() then leaves the list alone.
	if (file->is_loading() && world && count > uint32(world->get_size_x()) * uint32(world->get_size_y())) {
		file->report_corrupt("stadt_t::rdwr_building_order()", "city %s with %u building tiles", name.c_str(), count);
		return;
	}
	loaded_order.loaded = file->is_loading();
	for (uint32 i = 0; i < count && !file->has_error(); i++) {
		koord3d pos = file->is_saving() ? buildings[i]->get_pos() : koord3d::invalid;
		uint32 weight = file->is_saving() ? buildings.get_weight(i) : 0;
		pos.rdwr(file);
		file->rdwr(weight);
		if (file->is_loading()) {
			loaded_order.tiles.emplace_back(pos, weight);
		}
	}
}

void stadt_t::apply_building_order()
{
	if (!loaded_order.loaded) {
		return;
	}
	// Moved out and reset at once, so that no way out of this method leaves an old order behind.
	const auto tiles = std::move(loaded_order.tiles);
	loaded_order = {};
	const auto key = [](const koord3d &k) { return std::tuple(k.x, k.y, k.z); };
	// The list's places by position; a position may hold a tile once only.
	std::vector<std::pair<koord3d, uint32>> places;
	for (uint32 i = 0; i < buildings.get_count(); i++) {
		places.emplace_back(buildings[i]->get_pos(), i);
	}
	std::sort(places.begin(), places.end(), [&](auto &a, auto &b) { return key(a.first) < key(b.first); });
	std::vector<bool> taken(buildings.get_count());
	weighted_vector_tpl<gebaeude_t *> ordered(buildings.get_count());
	// Equal counts, and each saved position found and not yet taken, together prove that both
	// lists hold the same tiles. One miss ends the loop, and the list is untouched until the end.
	bool same = tiles.size() == buildings.get_count();
	for (size_t i = 0; same && i < tiles.size(); i++) {
		const auto it = std::lower_bound(places.begin(), places.end(), tiles[i].first,
		    [&](auto &place, const koord3d &pos) { return key(place.first) < key(pos); });
		same = it != places.end() && it->first == tiles[i].first && !taken[it->second];
		if (same) {
			taken[it->second] = true;
			// The saved weight is used rather than one worked out from the level, so weighted
			// picks fall as they did in the saved game.
			ordered.append(buildings[it->second], tiles[i].second);
		}
	}
	if (!same) {
		dbg->warning("stadt_t::apply_building_order()",
		    "the saved order of the %u building tiles of %s does not match its %u tiles; kept by position",
		    uint32(tiles.size()), name.c_str(), buildings.get_count());
		return;
	}
	buildings = std::move(ordered);
}

// Needs the world's list of cities in the order it had when saved, as a city is known only by its
// place there. Attractions no longer found at their position are dropped.
void stadt_t::finish_targets_rd()
{
	if (!loaded_targets.loaded) {
		recalc_target_cities();
		return;
	}
	const weighted_vector_tpl<stadt_t *> &cities = karte_t::world->get_cities();
	target_cities.clear();
	for (const auto &[place, weight] : loaded_targets.cities) {
		if (place < cities.get_count()) {
			target_cities.append(cities[place], weight);
		}
	}
	target_attractions.clear();
	for (const auto &[pos, weight] : loaded_targets.attractions) {
		for (gebaeude_t *attraction : karte_t::world->get_attractions()) {
			if (attraction->get_pos() == pos) {
				target_attractions.append(attraction, weight);
				break;
			}
		}
	}
	loaded_targets = {};
}

void stadt_t::finish_rd()
{
	// Must come before the town hall and the growth below: a tile added by them would make the
	// counts differ, and the saved order would be rejected.
	apply_building_order();
	if (!timers_loaded) {
		generation_index = generation_time = growth_time = 0;
	}
	if (name.empty()) {
		set_name("velcity");
	}
	if (!townhall) {
		dbg->warning("stadt_t::finish_rd()",
		    "City %s has no valid townhall after loading the savegame, try to build a new one.", name.c_str());
		check_bau_townhall(true);
	}
	if (buildings.empty()) {
		step_grow_city(true);
	}
	init_pax_destinations();
	// The more tiles, the shorter the interval: 10 tiles give 524288 / 41 = 12787. The + 1 avoids
	// a division by zero for an empty list, and the result is at least 1.
	const uint32 divisor = 4 * buildings.get_count() + 1;
	generation_interval = divisor < 524288 ? 524288 / divisor : 1;
	if (townhall_road_pos == koord::invalid) {
		if (const grund_t *gr = karte_t::world->lookup_surface(townhall_pos)) {
			const uint8 first = gr->get_first_obj_index();
			auto *gb = first < gr->get_objlist().get_top() ? as_building(gr->obj_bei(first)) : nullptr;
			if (gb && gb->is_townhall()) {
				const uint8 layout = gb->get_tile()->get_layout();
				const koord size = gb->get_tile()->building->get_size(layout);
				const koord p = townhall_pos;
				// The road square lies just outside the footprint, on the side the layout faces.
				// With the origin at (10, 10) and a size of 3 x 2, layout 0 gives (10, 12) and
				// layout 1 gives (13, 10).
				switch (layout) {
				case 1:
					townhall_road_pos = p + koord(size.x, 0);
					break;
				case 2:
					townhall_road_pos = p + koord(0, -1);
					break;
				case 3:
					townhall_road_pos = p + koord(-1, 0);
					break;
				default:
					townhall_road_pos = p + koord(0, size.y);
					break;
				}
			}
		}
	}
	// By now the list also holds what was built above, so the scan covers it.
	if (!bounds_loaded) {
		recalc_city_size();
	}
	bounds_loaded = timers_loaded = false;
	factories_pax.resolve_factories();
	factories_mail.resolve_factories();
}

uint16 stadt_t::choice_date()
{
	const karte_t *world = karte_t::world;
	// Only the lowest bit of the setting is asked here.
	return world && (world->get_settings().use_timeline & 1) ? uint16(world->get_current_month()) : 0;
}

// The column must be below MAX_CITY_HISTORY: the index is not checked, and a negative one turns
// into a huge number.
void stadt_t::book(int column, sint64 amount)
{
	history_month[0][size_t(column)] += amount;
	history_year[0][size_t(column)] += amount;
}
