/*
 * Registers vehicle descriptors, keeps them in lists sorted for each sort mode, picks engines and
 * cars from those lists, builds vehicles and computes the reference speed for the speed bonus.
 * Descriptors are first appended unsorted; once loading is done, successfully_loaded() puts each
 * list in order. The searches read the list in freight order and score one candidate after another
 * against the best so far, so the outcome can depend on that order. The lists, the name table and
 * the bonus tables are state shared by these methods, and reset() empties them together.
 */
#include "bauer/vehicle_builder.h"

#include <algorithm>
#include <array>

#include "dataobj/loadsave.h"
#include "dataobj/tabfile.h"
#include "dataobj/translator.h"
#include "descriptor/desc_registry.h"
#include "player/velplayer.h"
#include "utils/velrandom.h"
#include "vehicle/velvehicle.h"
#include "vehicle/velvehicle_air.h"
#include "vehicle/velvehicle_rail.h"
#include "vehicle/velvehicle_water.h"

namespace {

constexpr sint32 UNPOWERED = 134217727;

stringhashtable_tpl<const vehicle_desc_t *> name_fahrzeuge;
std::array<std::array<slist_tpl<const vehicle_desc_t *>, vehicle_builder_t::LIST_COUNT>, vehicle_builder_t::sb_length>
    typ_fahrzeuge;

struct bonus_record_t {
	sint32 year;  ///< month count
	sint32 speed; ///< km/h
};

constexpr size_t BONUS_TABLES = 8;
std::array<vector_tpl<bonus_record_t>, BONUS_TABLES> speedbonus;
constexpr sint32 default_speedbonus[BONUS_TABLES] = {60, 80, 35, 350, 80, 200, 60, 60};
/// The key of each table in "speedbonus.tab".
constexpr const char *bonus_keys[BONUS_TABLES] = {
    "road", "track", "water", "air", "monorail_track", "maglev_track", "tram_track", "narrowgauge_track"};

uint8 list_index(waytype_t wt)
{
	// Way types 1 to 8 have a list each; others, such as air_wt, share list 0. That list can mix
	// way types, which is why is_candidate() compares the way type again.
	return wt >= 0 && wt < vehicle_builder_t::LIST_COUNT ? uint8(wt) : 0;
}

size_t bonus_index(waytype_t wt)
{
	// Way types count from 1 and tables from 0: road_wt, 1, gives 0 and narrowgauge_wt, 8, gives
	// 7. Air, as 16, would also land on 7, so it is sent to its own table by hand.
	return wt == air_wt ? 3 : size_t((int(wt) - 1 + 8) % 8);
}

const goods_desc_t &freight_of(const vehicle_desc_t *desc)
{
	static const goods_desc_t no_freight;
	const goods_desc_t *freight = desc->get_freight_type();
	return freight ? *freight : no_freight;
}

sint32 counted_power(const vehicle_desc_t *desc)
{
	// In ascending order of power, vehicles without an engine thus come after those with one.
	return desc->power == 0 ? UNPOWERED : sint32(desc->power);
}

uint32 effective_power(const vehicle_desc_t *desc)
{
	// A gear of 64 means a factor of 1: power 1000 with gear 96 counts as 1500.
	return uint32(desc->gear) * desc->power / 64;
}

/// The freight category and, for category 0, the goods index.
sint32 compare_freight(const vehicle_desc_t *a, const vehicle_desc_t *b)
{
	const goods_desc_t &fa = freight_of(a), &fb = freight_of(b);
	sint32 diff = sint32(fa.catg) - sint32(fb.catg);
	if (diff == 0 && fa.catg == 0) {
		diff = sint32(fa.goods_index) - sint32(fb.goods_index);
	}
	return diff;
}

sint32 compare_names(const vehicle_desc_t *a, const vehicle_desc_t *b)
{
	return strcmp(translator::translate(a->get_name()), translator::translate(b->get_name()));
}

sint32 compare_own_keys(const vehicle_desc_t *a, const vehicle_desc_t *b, vehicle_builder_t::sort_mode_t mode)
{
	using vb = vehicle_builder_t;
	sint32 diff = 0;
	switch (mode) {
	case vb::sb_freight:
		return compare_freight(a, b);
	case vb::sb_name:
		return compare_names(a, b);
	case vb::sb_price:
		diff = a->price - b->price;
		return diff ? diff : sint32(a->running_cost) - sint32(b->running_cost);
	case vb::sb_cost:
		diff = sint32(a->running_cost) - sint32(b->running_cost);
		return diff ? diff : a->price - b->price;
	case vb::sb_cost_per_unit:
		// Multiplying crosswise compares the cost per unit without a division, so a capacity of 0
		// cannot divide by zero. With a at cost 200 for 50 units and b at 300 for 100, the result
		// is 20000 - 15000 = 5000, and b comes first.
		return sint32(b->capacity) * a->running_cost - sint32(a->capacity) * b->running_cost;
	case vb::sb_speed:
		return a->topspeed - b->topspeed;
	case vb::sb_power:
		return counted_power(a) - counted_power(b);
	case vb::sb_weight:
		return sint32(a->weight) - sint32(b->weight);
	case vb::sb_intro_date:
		diff = sint32(a->intro_date) - sint32(b->intro_date);
		return diff ? diff : sint32(a->retire_date) - sint32(b->retire_date);
	case vb::sb_retire_date:
		diff = sint32(a->retire_date) - sint32(b->retire_date);
		return diff ? diff : sint32(a->intro_date) - sint32(b->intro_date);
	default:
		return 0;
	}
}

sint32 compare_common_keys(const vehicle_desc_t *a, const vehicle_desc_t *b)
{
	const auto engine = [](const vehicle_desc_t *desc) {
		return desc->capacity + desc->power == 0 ? 0 : sint32(desc->engine_type);
	};
	const sint32 diffs[] = {compare_freight(a, b), sint32(a->capacity) - sint32(b->capacity), engine(a) - engine(b),
	    a->topspeed - b->topspeed, counted_power(a) - counted_power(b), sint32(a->intro_date) - sint32(b->intro_date)};
	for (sint32 diff : diffs) {
		if (diff != 0) {
			return diff;
		}
	}
	return compare_names(a, b);
}

/// Whether the vehicle must have a trailer: it has trailer constraints, none of which is "nothing".
bool needs_trailer(const vehicle_desc_t *desc)
{
	if (desc->next == 0) {
		return false;
	}
	for (uint8 i = 0; i < desc->next; i++) {
		if (!desc->get_trailer(i)) {
			return false;
		}
	}
	return true;
}

/// Whether the vehicle may run first: no leader constraints, or one of them is "nothing".
bool can_lead_convoy(const vehicle_desc_t *desc)
{
	for (uint8 i = 0; i < desc->prev; i++) {
		if (!desc->get_leader(i)) {
			return true;
		}
	}
	return desc->prev == 0;
}

/// The score of a car against the best so far, as both searches use it; lower is better.
sint32 car_score(const vehicle_desc_t *test, const vehicle_desc_t *best, uint32 target_weight, uint16 month)
{
	// Each property adds or subtracts a fixed amount, however large the gap, and a tie counts
	// against the newcomer. Without a target weight, a car with better capacity per running cost
	// that is slower and dearer scores -20 + 10 + 5 = -5, while one equal to the best scores 35.
	sint32 difference = 0;
	const auto per_cost = [](const vehicle_desc_t *desc) {
		return sint64(desc->capacity) * 1000 / (desc->running_cost + 1);
	};
	difference += per_cost(best) < per_cost(test) ? -20 : 20;
	if (target_weight) {
		difference += effective_power(best) < effective_power(test) ? -10 : 10;
	}
	difference += best->topspeed < test->topspeed ? -10 : 10;
	difference += best->price > test->price ? -5 : 5;
	if (month != 0 && test->is_retired(month)) {
		difference += 5;
	}
	return difference;
}

sint32 engine_score(const vehicle_desc_t *test, uint32 target_weight, sint32 target_speed, sint32 random)
{
	const sint32 power = sint32(effective_power(test));
	const sint32 speed = test->topspeed;
	// The power needed grows with the square of the speed: at 100 km/h the divisor is 10000 / 2500
	// + 1 = 5, so power 1000 counts as 200 against the weight.
	const sint32 p = power / (speed * speed / 2500 + 1);
	const sint32 w = sint32(test->weight / 1000 + target_weight);
	// The term p - max(w, p) is 0 when the engine is strong enough and otherwise the shortfall as
	// a penalty: with p 200 and w 380 it is -180.
	sint32 score = random + p - std::max(w, p) + sint32(sint64(power) * 100 / (test->running_cost + 1)) + speed -
	    sint32(test->weight / 1000) - test->price / 25000;
	// Being too slow costs points but does not exclude, so a slow engine can still win when
	// nothing better exists.
	if (speed < target_speed) {
		score -= 250;
	}
	return score;
}

/// The checks both searches share: the way type and the dates.
bool is_candidate(const vehicle_desc_t *test, waytype_t wt, uint16 month, bool allow_retired)
{
	return test->get_waytype() == wt && !(month != 0 && test->intro_date > month) &&
	    !(!allow_retired && test->retire_date <= month);
}

} // namespace

const char *const vehicle_builder_t::vehicle_sort_by[sb_length] = {"Fracht", "Vehicle Name", "Capacity", "Price",
    "Cost", "Cost per unit", "Max. speed", "Vehicle Power", "Weight", "Intro. date", "Retire date"};

const char *const vehicle_builder_t::engine_type_names[9] = {
    "unknown", "steam", "diesel", "electric", "bio", "sail", "fuel_cell", "hydrogene", "battery"};

bool vehicle_builder_t::register_desc(const vehicle_desc_t *desc)
{
	const uint8 index = list_index(desc->get_waytype());
	if (const vehicle_desc_t *const *old = name_fahrzeuge.access(desc->get_name())) {
		for (auto &lists : typ_fahrzeuge) {
			lists[index].remove(*old);
		}
	}
	register_by_name(name_fahrzeuge, "vehicle", desc);
	// The new entry goes to the end of each list, so the order holds again only once
	// successfully_loaded() has run.
	for (auto &lists : typ_fahrzeuge) {
		lists[index].append(desc);
	}
	return true;
}

bool vehicle_builder_t::successfully_loaded()
{
	dbg->message("vehicle_builder_t::sort_lists()", "called");
	for (uint8 mode = 0; mode < sb_length; mode++) {
		for (auto &list : typ_fahrzeuge[mode]) {
			std::vector<const vehicle_desc_t *> sorted;
			while (!list.empty()) {
				sorted.push_back(list.remove_first());
			}
			std::ranges::sort(sorted, [mode](const vehicle_desc_t *a, const vehicle_desc_t *b) {
				return compare_vehicles(a, b, sort_mode_t(mode));
			});
			for (const vehicle_desc_t *desc : sorted) {
				list.append(desc);
			}
		}
	}
	return true;
}

const vehicle_desc_t *vehicle_builder_t::get_info(const char *name)
{
	return find_by_name(name_fahrzeuge, name);
}

const slist_tpl<const vehicle_desc_t *> &vehicle_builder_t::get_info(waytype_t wt, sort_mode_t mode)
{
	return typ_fahrzeuge[mode < sb_length ? mode : sb_freight][list_index(wt)];
}

bool vehicle_builder_t::compare_vehicles(const vehicle_desc_t *a, const vehicle_desc_t *b, sort_mode_t mode)
{
	const sint32 own = compare_own_keys(a, b, mode);
	// The common keys decide only on a tie. Two equal vehicles give false both ways round, as the
	// sort requires of its comparison.
	return (own != 0 ? own : compare_common_keys(a, b)) < 0;
}

const vehicle_desc_t *vehicle_builder_t::vehikel_search(waytype_t wt, uint16 month, uint32 target_weight,
    sint32 target_speed, const goods_desc_t *target_freight, bool include_electric, bool not_obsolete)
{
	const char *const who = "vehicle_builder_t::vehikel_search()";
	if (target_weight == 0 && !target_freight) {
		return nullptr;
	}
	const bool allow_retired = month == 0 || !not_obsolete;
	const vehicle_desc_t *best = nullptr;
	sint32 best_score = -100000;
	for (const vehicle_desc_t *test : get_info(wt)) {
		if ((wt == road_wt && needs_trailer(test)) || (wt == track_wt && test->next > 0)) {
			continue;
		}
		// A target weight asks for something that can pull at the head of a convoy: it needs
		// power, must be able to lead, and may be electric only when the caller allows it.
		if (target_weight > 0 &&
		    (test->power == 0 || !can_lead_convoy(test) ||
		        (test->engine_type == vehicle_desc_t::electric && !include_electric))) {
			continue;
		}
		if (!is_candidate(test, wt, month, allow_retired)) {
			continue;
		}
		if (target_freight) {
			if (test->capacity == 0 || freight_of(test).catg_index != target_freight->catg_index) {
				continue;
			}
			// The first fitting car is taken as it is. Later ones must score below a random
			// number, so a negative score wins outright while a score of 5 wins only on a higher
			// roll; searches with equal input can thus differ.
			if (!best || car_score(test, best, target_weight, month) < sint32(velrand(25))) {
				best = test;
				dbg->message(who, "Found car %s", best->get_name());
			}
		}
		else if (test->capacity == 0 && can_lead_convoy(test)) {
			const sint32 score = engine_score(test, target_weight, target_speed, sint32(velrand(100)));
			if (score > best_score) {
				best_score = score;
				best = test;
				dbg->message(who, "Found engine %s", best->get_name());
			}
		}
	}
	if (!best) {
		dbg->warning(who, "could not find a suitable vehicle! (speed %i, weight %i)", target_speed, target_weight);
	}
	return best;
}

const vehicle_desc_t *vehicle_builder_t::get_best_matching(waytype_t wt, uint16 month, uint32 target_weight,
    uint32 target_power, sint32 target_speed, const goods_desc_t *target_freight, bool not_obsolete,
    const vehicle_desc_t *prev_veh, bool is_last)
{
	const char *const who = "vehicle_builder_t::get_best_matching()";
	const bool allow_retired = month == 0 || !not_obsolete;
	const vehicle_desc_t *best = nullptr;
	sint32 best_score = -100000;
	for (const vehicle_desc_t *test : get_info(wt)) {
		if (target_power > 0 && test->power == 0) {
			continue;
		}
		if (test->power > 0 && test->engine_type == vehicle_desc_t::electric) {
			continue;
		}
		if (target_weight == 0 && !target_freight && test->capacity > 0) {
			continue;
		}
		if (!is_candidate(test, wt, month, allow_retired)) {
			continue;
		}
		if (test->prev > 0) {
			bool allowed = false;
			for (uint8 i = 0; i < test->prev; i++) {
				const vehicle_desc_t *leader = test->get_leader(i);
				// With a vehicle in front, one of the leaders must be that vehicle or any_vehicle;
				// without one, a null leader must say that nothing may stand in front.
				allowed = allowed ||
				    (prev_veh ? leader == prev_veh || (leader && leader == vehicle_desc_t::any_vehicle) : !leader);
			}
			if (!allowed) {
				continue;
			}
		}
		// A last vehicle is refused when its first trailer constraint names a vehicle; one further
		// ahead is refused when its single constraint says that nothing may follow.
		if (is_last ? test->next > 0 && test->get_trailer(0) : test->next == 1 && !test->get_trailer(0)) {
			continue;
		}
		if (target_freight) {
			if (test->capacity == 0 || freight_of(test).catg_index != target_freight->catg_index) {
				continue;
			}
			// A fixed limit replaces the roll of vehikel_search(), so equal input gives an equal
			// result. It lets in a car with worse capacity per cost if it is faster and cheaper:
			// 20 - 10 - 5 = 5 without a target weight.
			if (!best || car_score(test, best, target_weight, month) <= 11) {
				best = test;
				dbg->message(who, "Found car %s", best->get_name());
			}
		}
		else if (test->capacity == 0 && can_lead_convoy(test)) {
			const sint32 score = engine_score(test, target_weight, target_speed, 50);
			if (score > best_score) {
				best_score = score;
				best = test;
				dbg->message(who, "Found engine %s", best->get_name());
			}
		}
	}
	if (!best) {
		dbg->warning("vehicle_builder_t::get_best_matching", "could not find a suitable vehicle! (speed %i, weight %i)",
		    target_speed, target_weight);
	}
	return best;
}

sint32 vehicle_builder_t::get_fastest_vehicle_speed(waytype_t wt, uint16 month, bool use_timeline, bool allow_obsolete)
{
	sint32 fastest = 0;
	for (const vehicle_desc_t *desc : get_info(wt)) {
		if (desc->power == 0) {
			continue;
		}
		if (use_timeline && month != 0 && (desc->is_future(month) || (!allow_obsolete && desc->is_retired(month)))) {
			continue;
		}
		fastest = std::max(fastest, desc->topspeed);
	}
	return fastest;
}

bool vehicle_builder_t::speedbonus_init(const std::string &objfilename)
{
	const char *const who = "vehicle_builder_t::speedbonus_init()";
	tabfile_t file;
	if (!file.open((objfilename + "config/speedbonus.tab").c_str())) {
		dbg->warning(who, "Can't read speedbonus.tab");
		return false;
	}
	tabfileobj_t contents;
	file.read(contents);
	for (size_t i = 0; i < BONUS_TABLES; i++) {
		std::vector<sint32> values = contents.get_ints(bonus_keys[i]);
		// Element 0 is the count.
		size_t count = values.empty() ? 0 : size_t(values[0]);
		if (count % 2 != 0) {
			dbg->warning(who, "Ill formed line in speedbonus.tab\nFormat is year,speed[,year,speed]!");
			count--;
		}
		speedbonus[i].clear();
		for (size_t j = 0; j + 1 < count && j + 2 < values.size(); j += 2) {
			speedbonus[i].append({values[j + 1] * 12, values[j + 2]});
		}
	}
	return true;
}

sint32 vehicle_builder_t::get_speedbonus(sint32 monthyear, waytype_t wt)
{
	const size_t index = bonus_index(wt);
	if (monthyear == 0) {
		return default_speedbonus[index];
	}
	const vector_tpl<bonus_record_t> &table = speedbonus[index];
	if (!table.empty()) {
		if (monthyear < table[0].year) {
			return table[0].speed;
		}
		if (monthyear >= table.back().year) {
			return table.back().speed;
		}
		uint32 i = 1;
		// The two tests above leave only months between the first and the last record. With
		// records in ascending order, this loop therefore stops inside the table and the divisor
		// below is positive.
		while (table[i].year <= monthyear) {
			i++;
		}
		const bonus_record_t &from = table[i - 1], &to = table[i];
		// Linear between two records: with 60 at month 23160 and 80 at month 23400, month 23220
		// gives 60 + 20 * 60 / 240 = 65.
		return from.speed + (to.speed - from.speed) * (monthyear - from.year) / (to.year - from.year);
	}
	// Without a table, the average of the engines of the time.
	sint64 speed_sum = 0;
	sint32 count = 0;
	const uint16 month = uint16(monthyear);
	for (const vehicle_desc_t *desc : get_info(wt)) {
		if (desc->power > 0 && (month == 0 || (desc->intro_date <= month && month < desc->retire_date))) {
			speed_sum += desc->topspeed;
			count++;
		}
	}
	return count > 0 ? sint32(speed_sum / count) : default_speedbonus[index];
}

void vehicle_builder_t::rdwr_speedbonus(loadsave_t *file)
{
	for (auto &table : speedbonus) {
		// Each table is stored as its count followed by its records. The number of tables is not
		// stored, so changing BONUS_TABLES or the order of the tables breaks the reading of
		// existing saved games.
		sint32 count = sint32(table.get_count());
		file->rdwr_long(count);
		if (file->is_loading()) {
			table.clear();
			// A read error ends the loop, so a damaged count cannot keep it running.
			for (sint32 i = 0; i < count && !file->has_error(); i++) {
				bonus_record_t record{};
				file->rdwr_long(record.year);
				file->rdwr_long(record.speed);
				table.append(record);
			}
		}
		else {
			for (bonus_record_t &record : table) {
				file->rdwr_long(record.year);
				file->rdwr_long(record.speed);
			}
		}
	}
}

void vehicle_builder_t::reset()
{
	// The lists must go together with the name table, or searches would still return vehicles of
	// the previous pak set.
	name_fahrzeuge.clear();
	for (auto &lists : typ_fahrzeuge) {
		for (auto &list : lists) {
			list.clear();
		}
	}
	for (auto &table : speedbonus) {
		table.clear();
	}
}

vehicle_t *vehicle_builder_t::build(koord3d k, player_t *player, convoi_t *cnv, const vehicle_desc_t *vb)
{
	vehicle_t *v = nullptr;
	switch (vb->get_waytype()) {
	case road_wt: v = new road_vehicle_t(k, vb, player, nullptr); break;
	case track_wt:
	case tram_wt: v = new rail_vehicle_t(k, vb, player, nullptr); break;
	case monorail_wt: v = new monorail_vehicle_t(k, vb, player, nullptr); break;
	case maglev_wt: v = new maglev_vehicle_t(k, vb, player, nullptr); break;
	case narrowgauge_wt: v = new narrowgauge_vehicle_t(k, vb, player, nullptr); break;
	case water_wt: v = new water_vehicle_t(k, vb, player, nullptr); break;
	case air_wt: v = new air_vehicle_t(k, vb, player, nullptr); break;
	default:
		// Nothing has been booked at this point, so the caller gets null and the player pays
		// nothing.
		dbg->error("vehicle_builder_t::build()", "vehicles of way type %d cannot be built yet", int(vb->get_waytype()));
		return nullptr;
	}
	if (player) {
		player->book_new_vehicle(-sint64(vb->get_price()), k.get_2d(), vb->get_waytype());
	}
	if (cnv) {
		v->set_convoi(cnv);
	}
	return v;
}
