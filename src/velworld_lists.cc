// The world's lists of cities and factories and what is derived from them.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <vector>

#include "bauer/fabrikbauer.h"
#include "bauer/goods_manager.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "descriptor/goods_desc.h"
#include "obj/gebaeude.h"
#include "player/velplayer.h"
#include "utils/log.h"
#include "veldebug.h"
#include "velcity.h"
#include "veldepot.h"
#include "velfab.h"
#include "velhalt.h"
#include "velworld.h"

// Keeps the lists of cities, attractions and factories in step with what other objects hold about
// them. Adding an entry announces it to the cities concerned, and removing a city or factory
// clears the references to it before the object is deleted. The goods list is a cache: factory
// changes empty it, and get_goods_list() fills it again on demand. The order of the attractions is
// saved as positions and applied on load to the entries already in the list.
void karte_t::add_city(stadt_t *city)
{
	settings.city_count++;
	cities.append(city, std::max<sint32>(city->get_einwohner(), 0));
	for (stadt_t *other : cities) {
		other->add_target_city(city);
	}
	city->recalc_target_cities();
	city->recalc_target_attractions();
}

// Deletes the city only if it was in the list; for null or an unlisted city it returns false and
// changes nothing.
bool karte_t::remove_city(stadt_t *city)
{
	if (!city || cities.empty()) {
		return false;
	}
	dbg->message("karte_t::remove_city()", "%s", city->get_name());
	if (!cities.remove(city)) {
		return false;
	}
	settings.city_count--;
	for (stadt_t *other : cities) {
		other->get_target_cities().remove(city);
	}
	for (fabrik_t *fab : fab_list) {
		fab->remove_target_city(city);
	}
	dbg->message("karte_t::remove_city()", "delete");
	delete city;
	return true;
}

stadt_t *karte_t::find_nearest_city(koord k) const
{
	if (!is_within_limits(k) || cities.empty()) {
		return nullptr;
	}
	stadt_t *best = nullptr;
	uint32 best_distance = 99999999;
	bool contained = false;
	for (stadt_t *city : cities) {
		const koord lo = city->get_linksoben(), ur = city->get_rechtsunten();
		const koord centre(static_cast<sint16>(lo.x / 2 + ur.x / 2), static_cast<sint16>(lo.y / 2 + ur.y / 2));
		const uint32 distance = koord_distance(k, centre);
		const bool inside = lo.x <= k.x && k.x < ur.x && lo.y <= k.y && k.y < ur.y;
		// The first city whose area contains k replaces any nearer one outside, and from then on
		// only containing cities compete by distance. A city around k with its centre 40 away thus
		// beats one 5 away that does not contain k. At equal distance the earlier city stays.
		if (inside && !contained) {
			contained = true;
			best = city;
			best_distance = distance;
		}
		else if (inside == contained && distance < best_distance) {
			best = city;
			best_distance = distance;
		}
	}
	return best;
}

void karte_t::add_attraction(gebaeude_t *gb)
{
	assert(gb != NULL && "gb != NULL");
	attractions.append(gb, gb->get_tile() ? gb->get_tile()->building->level : 0);
	for (stadt_t *city : cities) {
		city->add_target_attraction(gb);
	}
}

void karte_t::remove_attraction(gebaeude_t *gb)
{
	attractions.remove(gb);
	for (stadt_t *city : cities) {
		city->get_target_attractions().remove(gb);
	}
}

// Loading neither adds nor drops attractions: it rearranges the present ones, weights included, or
// leaves the list as it was if the positions do not match one to one.
void karte_t::rdwr_attraction_order(loadsave_t *file)
{
	xml_tag_t tag(file, "attraction_order");
	uint32 count = attractions.get_count();
	file->rdwr(count);
	if (file->is_saving()) {
		for (gebaeude_t *gb : attractions) {
			koord3d pos = gb->get_pos();
			pos.rdwr(file);
		}
		return;
	}
	// The count sizes the vector below, so one larger than the number of map squares is refused
	// before memory is taken for it.
	if (count > uint32(get_size_x()) * uint32(get_size_y())) {
		file->report_corrupt("karte_t::rdwr_attraction_order()", "%u attraction tiles", count);
		return;
	}
	std::vector<koord3d> order(count);
	// All positions are read before any is compared, so that the stream stands behind this section
	// even when the order is not used.
	for (koord3d &pos : order) {
		pos.rdwr(file);
	}
	if (file->has_error()) {
		return;
	}
	weighted_vector_tpl<gebaeude_t *> ordered(attractions.get_count());
	std::vector<bool> taken(attractions.get_count());
	bool same = count == attractions.get_count();
	for (uint32 i = 0; same && i < count; i++) {
		// Few tiles: a look through the list is enough.
		uint32 at = 0;
		// An entry is matched once only: a position saved twice needs two attractions there, or
		// the whole order is given up.
		while (at < attractions.get_count() && (taken[at] || attractions[at]->get_pos() != order[i])) {
			at++;
		}
		same = at < attractions.get_count();
		if (same) {
			taken[at] = true;
			ordered.append(attractions[at], attractions.get_weight(at));
		}
	}
	if (!same) {
		dbg->warning("karte_t::rdwr_attraction_order()",
		    "the saved order of %u attraction tiles does not match the %u of the map; kept in the map's order", count,
		    attractions.get_count());
		return;
	}
	attractions = std::move(ordered);
}

void karte_t::add_fab(fabrik_t *fab)
{
	assert(fab != NULL);
	fab_list.insert(fab);
	goods_in_game.clear();
}

bool karte_t::rem_fab(fabrik_t *fab)
{
	if (!fab_list.remove(fab)) {
		return false;
	}
	goods_in_game.clear();
	for (const std::unique_ptr<player_t> &player : players) {
		if (player) {
			player->notify_factory(player_t::notify_delete, fab);
		}
	}
	for (const halthandle_t &halt : haltestelle_t::alle_haltestellen) {
		halt->remove_fabriken(fab);
	}
	// Other factories drop their links by position, which has to be read while fab still exists.
	const koord pos = fab->get_pos().get_2d();
	for (fabrik_t *other : fab_list) {
		other->rem_lieferziel(pos);
		other->rem_supplier(pos);
	}
	fab->clear_target_cities();
	delete fab;
	factory_builder_t::new_world();
	return true;
}

const vector_tpl<const goods_desc_t *> &karte_t::get_goods_list()
{
	if (!goods_in_game.empty()) {
		return goods_in_game;
	}
	// A depot's goods filter is an index into this list: one that named a good may name another now.
	for (depot_t *depot : depot_t::get_depot_list()) {
		if (depot->selected_filter > 1) {
			depot->selected_filter = 1;
		}
	}
	const auto name_of = [](const goods_desc_t *good) { return translator::translate(good->get_name()); };
	for (const fabrik_t *fab : fab_list) {
		const std::unique_ptr<slist_tpl<const goods_desc_t *>> produced(fab->get_produced_goods());
		for (const goods_desc_t *good : *produced) {
			// The insertion point keeps the list sorted by translated name. A good made by several
			// factories is entered once.
			const auto at = std::lower_bound(goods_in_game.begin(), goods_in_game.end(), good,
			    [&](const goods_desc_t *a, const goods_desc_t *b) { return strcmp(name_of(a), name_of(b)) < 0; });
			if (!goods_in_game.is_contained(good)) {
				goods_in_game.insert_at(static_cast<uint32>(at - goods_in_game.begin()), good);
			}
		}
	}
	// Passengers and mail go in front only now, since the binary search above needs the whole list
	// sorted by name. Mail gets index 1 behind passengers, or 0 without them.
	if (goods_manager_t::passengers) {
		goods_in_game.insert_at(0, goods_manager_t::passengers);
	}
	if (goods_manager_t::mail) {
		goods_in_game.insert_at(goods_manager_t::passengers ? 1 : 0, goods_manager_t::mail);
	}
	return goods_in_game;
}
