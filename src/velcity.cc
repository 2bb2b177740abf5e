#include "velcity.h"

#include <algorithm>

#include "dataobj/environment.h"
#include "dataobj/tabfile.h"
#include "veldebug.h"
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
