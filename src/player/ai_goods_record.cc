// The freight player's record in saved games and its answers to the world's events: the turn of the year, a map
// rotation, switching it off, a removed factory and a convoy without route.
#include "player/ai_goods.h"

#include <string>

#include "bauer/goods_manager.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "dataobj/loadsave.h"
#include "descriptor/goods_desc.h"
#include "descriptor/vehicle_desc.h"
#include "descriptor/way_desc.h"
#include "utils/log.h"
#include "velfab.h"
#include "velworld.h"

namespace {

// A factory is recorded by its position, and none as the invalid position. Saving leaves the
// pointer untouched; loading looks up whatever stands at that position.
void rdwr_factory(loadsave_t *file, fabrik_t *&fab)
{
	koord3d pos = fab ? fab->get_pos() : koord3d::invalid;
	pos.rdwr(file);
	if (file->is_loading()) {
		fab = pos != koord3d::invalid ? fabrik_t::get_fab(pos.get_2d()) : nullptr;
	}
}

/// A descriptor by its name; a name the pak set lacks reads as null, as does an empty one.
template <typename T, typename F>
void rdwr_desc(loadsave_t *file, const T *&desc, F find)
{
	std::string name = desc ? desc->get_name() : "";
	file->rdwr_str(name);
	if (file->is_loading()) {
		desc = name.empty() ? nullptr : find(name.c_str());
	}
}

void rdwr_goods(loadsave_t *file, const goods_desc_t *&goods)
{
	// Saving ignores the finder and writes just the name.
	rdwr_desc(file, goods, [](const char *name) {
		const goods_desc_t *g = goods_manager_t::get_info(name);
		// The lookup answers `none` for an unknown name, which no factory makes.
		return g == goods_manager_t::none ? nullptr : g;
	});
}

} // namespace

// The order of the three calls is the order in the file, and ai_goods_t::rdwr relies on each
// record being read whole.
void ai_goods_t::fabconnection_t::rdwr(loadsave_t *file)
{
	rdwr_factory(file, supplier);
	rdwr_factory(file, consumer);
	rdwr_goods(file, goods);
}

// Reads and writes with the same sequence of calls, so a field that moves or joins in needs a
// version test like those below. Old versions and the newer company form keep the base class's
// part alone.
void ai_goods_t::rdwr(loadsave_t *file)
{
	karte_t *world = karte_t::world;
	const uint32 v = file->get_version_number();
	if (v <= 102001) {
		player_t::rdwr(file);
		return;
	}
	if (file->get_company_form() >= loadsave_t::FREIGHT_AI_AS_ANY_AI) {
		ai_t::rdwr(file);
		return;
	}
	xml_tag_t tag(file, "ai_goods_t");
	ai_t::rdwr(file);
	file->rdwr(state);
	start_place.rdwr(file);
	start_size.rdwr(file);
	end_place.rdwr(file);
	end_size.rdwr(file);
	file->rdwr(rail_car_count, road_car_count, plan_counter);
	if (v <= 111000) {
		file->rdwr(road_transport, rail_transport, ship_transport);
		air_transport = false;
	}
	// The step counter differs between sessions, so the file holds the remaining wait: a next step
	// of 1050 at step 1000 is stored as 50 and added to the counter found on loading.
	sint32 delay = next_construction_step - world->get_steps();
	file->rdwr(delay);
	if (file->is_loading()) {
		next_construction_step = world->get_steps() + delay;
	}
	rdwr_factory(file, root_factory);
	rdwr_factory(file, start_factory);
	rdwr_factory(file, target_factory);
	rdwr_goods(file, freight);
	for (const vehicle_desc_t **desc : {&rail_engine, &rail_wagon, &road_vehicle, &ship_vehicle}) {
		rdwr_desc(file, *desc, [](const char *name) { return vehicle_builder_t::get_info(name); });
	}
	for (const way_desc_t **desc : {&rail_way, &road_way}) {
		rdwr_desc(file, *desc, [](const char *name) { return way_builder_t::get_desc(name, 0); });
	}
	sint32 count = sint32(blocked_connections.get_count());
	file->rdwr(count);
	if (file->is_saving()) {
		for (fabconnection_t *c : blocked_connections) {
			c->rdwr(file);
		}
	}
	else {
		// The list owns its records, so those from before the load are deleted first.
		while (!blocked_connections.empty()) {
			delete blocked_connections.remove_first();
		}
		// A damaged count must not run the reader on for ever: every record holds at least its two positions.
		for (sint32 i = 0; i < count && !file->is_eof(); i++) {
			fabconnection_t c;
			c.rdwr(file);
			// A record whose factory or goods no longer exist is dropped, but only after it was
			// read in full, which keeps the following records in step.
			if (c.supplier && c.consumer && c.goods) {
				blocked_connections.append(new fabconnection_t(c));
			}
		}
	}
	if (v >= 110001) {
		harbour_pos.rdwr(file);
	}
}

// Three blocked connections at most are released from the front of the list each year and may then
// be tried again.
void ai_goods_t::new_year()
{
	for (int i = 0; i < 3 && !blocked_connections.empty(); i++) {
		delete blocked_connections.remove_first();
	}
}

void ai_goods_t::rotate90(sint16 y_size)
{
	player_t::rotate90(y_size);
	for (koord *k : {&start_place, &end_place, &harbour_pos}) {
		// Positions turn within the map: with y_size 63, (10, 5) becomes (58, 10). A pair with
		// both parts negative, such as the invalid position, stays as it is.
		if (k->x >= 0 || k->y >= 0) {
			*k = koord(sint16(y_size - k->y), k->x);
		}
	}
	for (koord *k : {&start_size, &end_size}) {
		// An extent has no origin, so the map size does not enter: (3, 0) becomes (0, 3), and (-3,
		// 0) becomes (0, -3).
		if (k->x >= 0 || k->y >= 0) {
			*k = koord(sint16(-k->y), k->x);
		}
	}
}

// Switching off drops the plan, so a later start begins with a new search; the blocked connections
// stay.
void ai_goods_t::set_active(bool on)
{
	if (on == is_active()) {
		return;
	}
	player_t::set_active(on);
	if (!on) {
		state = NR_INIT;
		start_factory = nullptr;
		target_factory = nullptr;
	}
}

// Must run before the factory is gone for good, since the plan and the blocked connections hold
// bare pointers to it.
void ai_goods_t::notify_factory(notification_factory_t type, const fabrik_t *fab)
{
	if (type != notify_delete) {
		return;
	}
	if (fab == start_factory || fab == target_factory || fab == root_factory) {
		start_factory = target_factory = root_factory = nullptr;
		// How far the plan has come decides what follows: nothing built yet starts afresh, a route
		// under construction is cleaned up, and a finished one goes on to the check of its
		// convoys.
		switch (state) {
		case NR_FIND_CONNECTION:
		case NR_CHOOSE_TRANSPORT:
			state = NR_INIT;
			break;
		case NR_BUILD_RAIL_ROUTE:
		case NR_BUILD_ROAD_ROUTE:
		case NR_BUILD_WATER_ROUTE:
			state = NR_BUILD_CLEAN_UP;
			break;
		case NR_RAIL_BUILT:
		case NR_ROAD_BUILT:
		case 9:
			state = NR_CHECK_CONVOYS;
			break;
		default:
			break;
		}
	}
	for (auto it = blocked_connections.begin(); it != blocked_connections.end();) {
		if ((*it)->supplier == fab || (*it)->consumer == fab) {
			delete *it;
			// Erasing invalidates the iterator, so the loop goes on with the one returned.
			it = blocked_connections.erase(it);
		}
		else {
			++it;
		}
	}
}

bool ai_goods_t::report_vehicle_problem(convoihandle_t cnv, koord3d target)
{
	return let_lost_convoy_go(cnv, target);
}
