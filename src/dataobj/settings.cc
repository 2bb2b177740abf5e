/*
 * Works out the settings whose answer depends on a year, a date or a player slot. Starting money
 * and locality factor share one table lookup, which yields the entry in force and the next one;
 * money is then blended linearly and the factor along an exponential curve. The road getters write
 * missing dates back into their table and are therefore not const. Colours are stored per slot as
 * an index or as not set, and the unset ones are filled in when a player starts.
 */
#include "dataobj/settings.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <ranges>
#include <vector>

#include "bauer/wegbauer.h"
#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "utils/velrandom.h"

namespace {

/// The entry of a year table that is in force in a year, and the one to interpolate toward, or null.
template <class entry_t, size_t N>
std::pair<const entry_t *, const entry_t *> entries_around(const std::array<entry_t, N> &table, sint16 year)
{
	// An empty table and a year before the first entry both give the first entry alone, so callers
	// always have something to read.
	if (table[0].year == 0 || year < table[0].year) {
		return {&table[0], nullptr};
	}
	size_t next = 1;
	// With entries for 1900 and 1950, the year 1920 stops at next = 1 and gives that pair; 1960
	// gives 1950 and null. Of equal years the last one counts.
	while (next < N && table[next].year != 0 && table[next].year <= year) {
		next++;
	}
	return {&table[next - 1], next < N && table[next].year != 0 ? &table[next] : nullptr};
}

const way_desc_t *find_road(settings_t::road_table_t &table, uint16 year_month)
{
	const way_desc_t *newest = nullptr;
	for (settings_t::road_type_t &road : table.entries | std::views::take(table.count)) {
		const way_desc_t *way = way_builder_t::get_desc(road.name.c_str());
		if (!way) {
			continue;
		}
		// Without timeline the first name that has a way wins, and no dates are filled in.
		if (year_month == 0) {
			return way;
		}
		if (road.intro == 0) {
			road.intro = way->intro_date;
		}
		if (road.retire == 0) {
			// A retire date left at 0 would fail the test below for every date.
			road.retire = way->retire_date != 0 ? way->retire_date : settings_t::NEVER_RETIRES;
		}
		if (road.intro <= year_month && year_month < road.retire && (!newest || way->intro_date > newest->intro_date)) {
			newest = way;
		}
	}
	return newest;
}

} // namespace

settings_t::settings_t()
    : just_in_time(env_t::just_in_time), ai_construction_speed(env_t::default_ai_construction_speed)
{
	set_default_climates();
	locality_factor_table[0].factor = DEFAULT_LOCALITY_FACTOR;
	default_player_color.fill({NO_PLAYER_COLOR, NO_PLAYER_COLOR});

	// The clearance has to suit the pak set's bridges, whatever else is reset.
	const sint8 clearance = env_t::default_settings.way_height_clearance;
	if (clearance >= 0 && clearance <= 2) {
		way_height_clearance = clearance;
	}
}

void settings_t::set_default_climates()
{
	climate_borders = {0, -3, -2, 3, 6, 8, 10, 10};
	winter_snowline = 7;
}

sint64 settings_t::get_starting_money(sint16 year) const
{
	if (starting_money > 0) {
		return starting_money;
	}
	const auto [from, to] = entries_around(starting_money_table, year);
	if (!to || !from->interpolate) {
		return from->money;
	}
	// The product can pass 64 bits; the result lies between the two entries' amounts.
	const __int128 span = __int128(to->money) - from->money;
	// 100 in 1900 and 200 in 1950 give 100 + 20 * 100 / 50 = 140 in 1920. The years differ, as the
	// next entry starts after the given year.
	return sint64(from->money + (year - from->year) * span / (to->year - from->year));
}

sint32 settings_t::get_locality_factor(sint16 year) const
{
	const auto [from, to] = entries_around(locality_factor_table, year);
	if (!to) {
		return from->factor;
	}
	// 100 in 1900 and 200 in 1920 give 138 in 1910, less than the linear 150.
	const auto growth = [start = from->year](int until) { return std::exp((until - start) / 20.0) - 1; };
	const double change = growth(year) * (static_cast<double>(to->factor) - from->factor) / growth(to->year);
	// Spans of many thousand years overflow exp(), and infinity over infinity cannot be cast.
	return from->factor + (std::isfinite(change) ? static_cast<sint64>(change + 0.5) : 0);
}

const way_desc_t *settings_t::get_city_road_type(uint16 year_month)
{
	return find_road(city_roads, year_month);
}

const way_desc_t *settings_t::get_intercity_road_type(uint16 year_month)
{
	return find_road(intercity_roads, year_month);
}

void settings_t::set_default_player_color(uint8 player, uint8 color1, uint8 color2)
{
	const auto checked = [](uint8 color) { return color < PLAYER_COLORS ? color : NO_PLAYER_COLOR; };
	if (player < PLAYER_SLOTS) {
		default_player_color[player] = {checked(color1), checked(color2)};
	}
}

settings_t::color_pair_t settings_t::choose_player_colors(uint8 player, const colors_in_use_t &in_use) const
{
	color_pair_t chosen = default_player_color[player];
	for (int which = 0; which < 2; which++) {
		if (chosen[which] < PLAYER_COLORS) {
			continue;
		}
		if (!random_player_colors) {
			chosen[which] = player + 3 * which;
			continue;
		}

		// At most one colour goes for each slot, so some always remain.
		std::vector<uint8> free_colors(PLAYER_COLORS);
		std::iota(free_colors.begin(), free_colors.end(), 0);
		for (int slot = 0; slot < PLAYER_SLOTS; slot++) {
			if (slot != player) {
				// A slot without a player reserves its configured colour; NO_PLAYER_COLOR removes
				// nothing.
				std::erase(free_colors, in_use[slot].value_or(default_player_color[slot])[which]);
			}
		}
		if (which == 1) {
			std::erase(free_colors, chosen[0]);
		}
		chosen[which] = free_colors[velrand(free_colors.size())];
	}
	return chosen;
}

int settings_t::get_name_language_id() const
{
	const int shared = env_t::networkmode ? translator::get_language(name_language_iso) : -1;
	return shared >= 0 ? shared : translator::get_language();
}

uint64 settings_t::get_citycar_routing_param() const
{
	// The cast to uint16 keeps a negative speed weight from setting the bits above its own 16.
	return uint64{citycar_route_weight_crowded} | uint64{citycar_route_weight_vacant} << 16 |
	    uint64{static_cast<uint16>(citycar_route_weight_speed)} << 32;
}
