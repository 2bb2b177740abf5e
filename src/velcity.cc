#include "velcity.h"

#include <algorithm>

#include "velworld.h"

stadt_t::stadt_t(player_t *owner, koord pos, sint32 citizens) :
    owner(owner), pos(pos), lo(pos), ur(pos + koord(1, 1)), citizens(citizens)
{
	city_history_month[0][HIST_CITIZENS] = citizens;
	city_history_year[0][HIST_CITIZENS] = citizens;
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
