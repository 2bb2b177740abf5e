// The passenger player's construction cycle, its care of lines, and its record.
#include "player/ai_passenger.h"

#include "bauer/goods_manager.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "dataobj/loadsave.h"
#include "dataobj/schedule.h"
#include "dataobj/translator.h"
#include "descriptor/factory_desc.h"
#include "descriptor/vehicle_desc.h"
#include "descriptor/way_desc.h"
#include "obj/gebaeude.h"
#include "utils/cbuffer_t.h"
#include "utils/log.h"
#include "utils/velrandom.h"
#include "utils/velstring.h"
#include "velcity.h"
#include "velfab.h"
#include "vellinemgmt.h"
#include "velmesg.h"
#include "velworld.h"

namespace {

const char *const KI = "ai_passenger_t::do_passenger_ki()";

} // namespace

// Buses, ships and aircraft are allowed, rail is not. The world may not exist yet at this point,
// in which case the first wait counts from step 0.
ai_passenger_t::ai_passenger_t(uint8 player_nr) : ai_t(player_nr)
{
	road_transport = ship_transport = air_transport = true;
	rail_transport = false;
	next_construction_step = karte_t::world ? karte_t::world->get_steps() + 50 : 50;
}

// A request to switch on holds only if a passenger road vehicle can be found; otherwise the player
// is switched off instead. Switching off needs no search.
void ai_passenger_t::set_active(bool on)
{
	if (on) {
		on = vehikel_search(road_wt, 50, 80, goods_manager_t::passengers, false) != nullptr;
	}
	player_t::set_active(on);
}

// The base class gets its step every time, while the construction cycle rests until
// next_construction_step is reached.
void ai_passenger_t::step()
{
	player_t::step();
	if (!is_active() || karte_t::world->get_steps() < next_construction_step) {
		return;
	}
	do_passenger_ki();
}

// Chooses the next pair to connect: a start town with a place for a hub, and as target another
// town, an attraction or a factory. The previous plan's end town becomes the new start, so that
// the network grows from where it was last extended.
void ai_passenger_t::do_init()
{
	karte_t *world = karte_t::world;
	built_update_headquarter();
	// Set ahead of the tests, so that each early return below leads to the check of the lines.
	// Only a complete pair replaces it.
	state = NR_CHECK_LINES;
	if (!has_money_or_assets()) {
		dbg->message(KI, "%s builds nothing: it has neither money nor assets", get_name());
		return;
	}
	const weighted_vector_tpl<stadt_t *> &cities = world->get_cities();
	const uint32 n = cities.get_count();
	if (n == 0) {
		dbg->message(KI, "%s builds nothing: the map has no town", get_name());
		return;
	}
	uint32 i = n >= 2 ? velrand(n - 1) : 0;
	const stadt_t *last_start = start_city;
	// A plan that was given up has cleared end_city, and then a town is drawn anew by its weight.
	// A plan that succeeded has left it set.
	start_city = end_city;
	end_factory = nullptr;
	end_attraction = nullptr;
	end_city = nullptr;
	end_pos = koord::invalid;
	if (!start_city) {
		start_city = pick_any_weighted(cities);
		i = cities.index_of(start_city);
	}
	dbg->message(KI, "using city %s for start", start_city->get_name());
	if (!get_our_hub(start_city).is_bound()) {
		dbg->message(KI, "new_hub");
	}
	start_pos = find_place_for_hub(start_city);
	if (start_pos == koord::invalid) {
		return;
	}
	dbg->message(KI, "using place (%i,%i) for start", start_pos.x, start_pos.y);
	// With a single town no other can be the target, so the draw is skipped and an attraction or
	// factory is sought.
	if (n != 1 && velrand(3) != 0) {
		dbg->message(KI, "searching town");
		uint32 best = 9999999;
		for (uint32 k = 0; k < n; k++) {
			// The walk over the towns begins at index i and wraps round. As only a strictly
			// smaller distance replaces the best, i decides between towns equally far away.
			stadt_t *c = cities[(k + i) % n];
			if (c == last_start || c == start_city) {
				continue;
			}
			const uint32 d = koord_distance(start_pos, c->get_pos());
			const halthandle_t hub = get_our_hub(c);
			// A town whose hub can already be reached from the start for passengers needs no new
			// line.
			if (hub.is_bound() && is_connected(start_pos, hub->get_basis_pos(), goods_manager_t::passengers)) {
				continue;
			}
			if (d < best) {
				end_city = c;
				best = d;
			}
		}
		if (start_city && end_city) {
			state = NR_FIND_HUB;
			dbg->message(KI, "%s wants to built network between %s and %s", get_name(), start_city->get_name(),
			    end_city->get_name());
		}
		return;
	}
	dbg->message(KI, "searching attraction");
	const sint16 r = world->get_settings().station_coverage;
	uint32 best = 0xFFFFFFFFu;
	// Weighs one building as a target and keeps it if it beats the best so far. It has to belong
	// to the start town, in the sense that no other town is nearer, and the place for its stop
	// must not have a stop yet.
	const auto consider = [&](koord pos, koord size, gebaeude_t *attraction, fabrik_t *factory) {
		if (world->find_nearest_city(pos) != start_city) {
			return;
		}
		// The building's area is widened by the coverage radius on all sides, so that a stop found
		// there still reaches it.
		const koord place = find_area_for_hub(pos - koord(r, r), pos + size + koord(r, r), pos);
		if (place == koord::invalid || get_halt(place).is_bound()) {
			return;
		}
		const uint32 d = koord_distance(start_pos, place);
		const uint32 e = velrand(50);
		// A target fewer than four tiles away is not worth a line.
		if (d < 4) {
			return;
		}
		// The random part must be overcome by the newcomer but is not stored: with a best of 30, a
		// target at 20 fails with a draw of 15 (35) and passes with 5 (25), and the best is then
		// 20. The choice thus leans to near targets without always taking the nearest.
		if (d + e < best) {
			end_attraction = attraction;
			end_factory = factory;
			end_pos = place;
			best = d;
		}
	};
	// One draw decides between attractions and factories. If the chosen kind offers nothing, the
	// other is not tried and the plan ends.
	if (velrand(2) != 0) {
		for (gebaeude_t *building : world->get_attractions()) {
			if (building->get_mail_level() < 26) {
				continue;
			}
			const building_tile_desc_t *tile = building->get_tile();
			// The size is asked for the building's layout, since a turned building may swap its
			// width and depth.
			const koord size = tile->building->get_size(tile->get_layout());
			consider(building->get_pos().get_2d(), size, building, nullptr);
		}
	}
	else {
		for (const stadt_t::factory_entry_t &entry : start_city->get_factories_pax().entries) {
			fabrik_t *fab = entry.factory;
			if (!fab) {
				continue;
			}
			const factory_desc_t *desc = fab->get_desc();
			// A demand of 65535 means that the descriptor gives none; the building's level stands
			// in for it.
			const uint32 demand =
			    desc->get_pax_demand() == 65535 ? desc->get_building()->level : desc->get_pax_demand();
			if (demand < 11) {
				continue;
			}
			consider(fab->get_pos().get_2d(), fab->get_size(), nullptr, fab);
		}
	}
	if (end_pos != koord::invalid) {
		state = NR_FIND_HUB;
		dbg->message(KI, "decision: %s wants to built network between %s and %s", get_name(), start_city->get_name(),
		    end_attraction ? end_attraction->get_name() : end_factory->get_name());
	}
}

// The message carries the picture of the current bus, or an empty one while no bus is chosen.
void ai_passenger_t::announce(const char *text, koord pos) const
{
	const image_id image = road_vehicle ? road_vehicle->get_image_id(ribi_t::dir_south, nullptr) : IMG_EMPTY;
	karte_t::world->get_message()->add_message(
	    text, pos, message_t::ai, message_t::PLAYER_FLAG | get_player_nr(), image);
}

// Does one state's work per call and leaves the next in `state`. A bus route is tried first, then
// a ship, then an aircraft; success and clean-up both lead to the check of the lines, and from
// there back to the start.
void ai_passenger_t::do_passenger_ki()
{
	karte_t *world = karte_t::world;
	// A city removed since the plan began, or since it was saved, ends the plan.
	if (state >= NR_FIND_HUB && state <= NR_BUILD_WATER_ROUTE && !start_city) {
		state = NR_BUILD_CLEAN_UP;
	}
	switch (state) {
	case NR_INIT:
		do_init();
		break;

	case NR_FIND_HUB: {
		dbg->message(KI, "Find hub");
		// For an attraction or a factory do_init has already found the place; only a town's hub is
		// still to be sought.
		koord place = end_pos;
		if (end_city) {
			dbg->message(KI, "try to built connect to city %s", end_city->get_name());
			place = find_place_for_hub(end_city);
		}
		if (place == koord::invalid) {
			dbg->message(KI, "no suitable hub found");
			end_city = nullptr;
			state = NR_CHECK_LINES;
		}
		else {
			end_pos = place;
			dbg->message(KI, "hub found -> NR_BAUE_ROUTE1");
			state = NR_BAUE_ROUTE1;
		}
		break;
	}

	case NR_BAUE_ROUTE1:
		// The bus is chosen anew for each plan, and without one the plan ends here. A missing road
		// does not end it.
		road_vehicle = vehikel_search(road_wt, 50, 80, goods_manager_t::passengers, false);
		if (!road_vehicle) {
			end_city = nullptr;
			state = NR_CHECK_LINES;
			break;
		}
		road_way = way_builder_t::weg_search(road_wt, 10, timeline_month(), type_flat);
		state = NR_BUILD_BUS_ROUTE;
		dbg->message(KI, "using %s on %s", road_vehicle->get_name(), road_way ? road_way->get_name() : "no road");
		break;

	case NR_BUILD_BUS_ROUTE:
		// The next means of transport is entered beforehand, so a failed or forbidden bus route
		// needs no branch of its own.
		state = NR_BUILD_WATER_ROUTE;
		if (road_transport && create_bus_route()) {
			state = NR_BUILD_SUCCESS;
			cbuffer_t text;
			if (end_attraction) {
				text.printf(
				    translator::translate("%s now\noffers bus services\nbetween %s\nand attraction\n%s\nat (%i,%i).\n"),
				    get_name(), start_city->get_name(),
				    make_single_line_string(translator::translate(end_attraction->get_name()), 2),
				    end_attraction->get_pos().x, end_attraction->get_pos().y);
				// The target's position is taken over for the news. With end_city set to the start
				// town, the next plan sets out from the same town again.
				start_pos = end_attraction->get_pos().get_2d();
				announce(text, start_pos);
				end_city = start_city;
			}
			else if (end_factory) {
				text.printf(
				    translator::translate("%s now\noffers bus services\nbetween %s\nand factory\n%s\nat (%i,%i).\n"),
				    get_name(), start_city->get_name(),
				    make_single_line_string(translator::translate(end_factory->get_name()), 2),
				    end_factory->get_pos().x, end_factory->get_pos().y);
				start_pos = end_factory->get_pos().get_2d();
				announce(text, start_pos);
				end_city = start_city;
			}
			else if (end_city) {
				text.printf(translator::translate("Travellers now\nuse %s's\nbusses between\n%s \nand %s.\n"),
				    get_name(), start_city->get_name(), end_city->get_name());
				announce(text, start_pos);
				// A line between two towns is followed by local bus routes round both of its hubs.
				cover_city_with_bus_route(start_pos, 6);
				cover_city_with_bus_route(end_pos, 6);
			}
			else {
				// The target building went away after the plan was saved: the line stands, without news.
				end_city = start_city;
			}
		}
		break;

	case NR_BUILD_WATER_ROUTE:
		if (!ship_transport) {
			state = NR_BUILD_AIR_ROUTE;
		}
		else if (end_attraction || (!end_city && !end_factory)) {
			state = NR_BUILD_CLEAN_UP;
		}
		else if (create_water_transport_vehikel(
		             start_city, end_city ? end_city->get_pos() : end_factory->get_pos().get_2d())) {
			// The hub is asked for again after the ships are running, and the town's buses are
			// laid out round its base position.
			if (const halthandle_t hub = get_our_hub(start_city); hub.is_bound()) {
				cover_city_with_bus_route(hub->get_basis_pos(), 6);
			}
			if (end_city) {
				if (const halthandle_t hub = get_our_hub(end_city); hub.is_bound()) {
					cover_city_with_bus_route(hub->get_basis_pos(), 6);
				}
			}
			else {
				// From here on end_city is set in both cases, as the message below and the next
				// plan's start need it.
				end_city = start_city;
			}
			cbuffer_t text;
			text.printf(translator::translate("Ferry service by\n%s\nnow between\n%s \nand %s.\n"), get_name(),
			    start_city->get_name(), end_city->get_name());
			announce(text, end_city->get_pos());
			state = NR_BUILD_SUCCESS;
		}
		else {
			// Aircraft connect towns only, so a factory plan ends here.
			state = end_factory ? NR_BUILD_CLEAN_UP : NR_BUILD_AIR_ROUTE;
		}
		break;

	case NR_BUILD_AIR_ROUTE:
		// Clean-up is the answer unless everything below succeeds. The tests run from left to
		// right, so the airport is not attempted before money and target town are settled.
		state = NR_BUILD_CLEAN_UP;
		// A company in its first month has no last month: its row holds the starting money, and an airport bought
		// on it spent half the company's money before any line had earned.
		if (air_transport && get_player_age() > 0 &&
		    get_finance()->get_history_com_month(1, ATC_CASH) >= get_finance()->get_starting_money() &&
		    end_city && create_air_transport_vehikel(start_city, end_city)) {
			for (const stadt_t *city : {start_city, end_city}) {
				if (const halthandle_t hub = get_our_hub(city); hub.is_bound()) {
					cover_city_with_bus_route(hub->get_basis_pos(), 6);
				}
			}
			cbuffer_t text;
			text.printf(translator::translate("Airline service by\n%s\nnow between\n%s \nand %s.\n"), get_name(),
			    start_city->get_name(), end_city->get_name());
			announce(text, end_city->get_pos());
			state = NR_BUILD_SUCCESS;
		}
		break;

	case NR_BUILD_CLEAN_UP:
		state = NR_CHECK_LINES;
		// Without an end town the next plan draws a fresh start instead of building on from this
		// one.
		end_city = nullptr;
		break;

	case NR_BUILD_SUCCESS:
		state = NR_CHECK_LINES;
		// After a success the pause is at most about a sixteenth of the usual one. The lower bound
		// of 0 matters because a negative speed would turn into a huge unsigned number.
		next_construction_step = world->get_steps() + sint32(velrand(uint32(std::max(construction_speed, 0) / 16)));
		break;

	case NR_CHECK_LINES:
		state = NR_INIT;
		// State and pause are set before the lines are looked at, so they hold however early
		// do_check_lines returns. The added 25 steps are the shortest pause.
		next_construction_step = world->get_steps() + sint32(velrand(uint32(std::max(construction_speed, 0)))) + 25;
		do_check_lines();
		break;

	default:
		dbg->warning(KI, "Illegal state %d!", int(state));
		end_city = nullptr;
		state = NR_INIT;
	}
}

// Looks after the bus and air lines and makes at most one change per call: deleting an empty line,
// replacing old vehicles, adding a convoy or removing one. Ship lines are passed over.
void ai_passenger_t::do_check_lines()
{
	vector_tpl<linehandle_t> lines;
	get_line_management().get_lines(0, &lines);
	const uint32 count = lines.get_count();
	const uint32 s = velrand(count);
	for (uint32 j = 0; j < count; j++) {
		// The random start keeps the lines at the head of the list from always getting the one
		// change. With no lines the loop body, and with it the division by count, is never
		// reached.
		const linehandle_t line = lines[(s + j) % count];
		if (line->get_linetype() != velline_t::truckline && line->get_linetype() != velline_t::airline) {
			continue;
		}
		if (line->count_convoys() == 0) {
			get_line_management().delete_line(line);
			return;
		}
		if (replace_obsolete(line)) {
			return;
		}
		const sint64 capacity = line->get_finance_history(0, LINE_CAPACITY);
		const sint64 transported = line->get_finance_history(0, LINE_TRANSPORTED_GOODS);
		// A line without any figures yet has no share to work out, and the division below would be
		// by zero.
		if (capacity + transported == 0) {
			continue;
		}
		// The unused share in percent: 10 free against 190 carried gives 1000 / 200 = 5 and calls
		// for another convoy, 50 against 50 gives 50 and lets one go. From 10 to 40 the line stays
		// as it is, so that it does not swing between the two.
		const sint64 r = capacity * 100 / (capacity + transported);
		const convoihandle_t first = line->get_convoy(0);
		if (r <= 9 && !convoihandle_t::is_exhausted() && first->front()) {
			const convoihandle_t cnv = add_convoy(line, first->front()->get_desc(), nullptr, koord3d::invalid);
			const schedule_t *line_schedule = line->get_schedule();
			// Every second aircraft waits for a load at the other end, so that the two ends are served alike.
			if (cnv.is_bound() && line->get_linetype() != velline_t::truckline && line_schedule->get_count() >= 2 &&
			    line_schedule->get_entry(1).minimum_loading == 90 && line->count_convoys() % 2 == 0 &&
			    cnv->get_schedule() && cnv->get_schedule()->get_count() >= 2) {
				cnv->get_schedule()->access_entry(0).minimum_loading = 90;
				cnv->get_schedule()->access_entry(1).minimum_loading = 0;
			}
			return;
		}
		// The last convoy is never removed for lack of passengers.
		if (r >= 41 && line->count_convoys() >= 2) {
			first->self_destruct();
			return;
		}
	}
}

// Exchanges the obsolete convoys of a losing line for newer ones with at least the same total
// capacity. True means that the line was changed and the caller should stop for this time.
bool ai_passenger_t::replace_obsolete(linehandle_t line)
{
	const karte_t *world = karte_t::world;
	const uint16 month = timeline_month();
	// A line that does not lose money, one with a single convoy, and a game with month 0 are left
	// alone.
	if (line->get_finance_history(0, LINE_PROFIT) >= 0 || line->count_convoys() < 2 || month == 0) {
		return false;
	}
	const vehicle_t *first = line->get_convoy(0)->front();
	if (!first) {
		return false;
	}
	vector_tpl<convoihandle_t> old;
	uint32 capacity = 0;
	for (uint32 i = 0; i < line->count_convoys(); i++) {
		const convoihandle_t cnv = line->get_convoy(i);
		if (cnv->has_obsolete_vehicles() && cnv->front()) {
			// Only the first vehicle's capacity is counted, which matches the single vehicles
			// bought below.
			capacity += cnv->front()->get_desc()->get_capacity();
			old.append(cnv);
		}
	}
	if (capacity == 0) {
		return false;
	}
	const waytype_t wt = first->get_desc()->get_waytype();
	const vehicle_desc_t *desc = vehicle_builder_t::vehikel_search(wt, month, 50,
	    vehicle_builder_t::get_speedbonus(world->get_current_month(), wt), goods_manager_t::passengers, false, true);
	// A replacement that is itself retired or the same as the first convoy's brings nothing. One
	// without capacity would keep the loop below from ever reaching its goal.
	if (!desc || desc->is_retired(month) || desc == first->get_desc() || desc->get_capacity() == 0) {
		return false;
	}
	// Buys until the old capacity is covered: three old buses of 40 make 120, which three new ones
	// of 50 reach with 150.
	for (uint32 built = 0; built < capacity;) {
		if (!add_convoy(line, desc, nullptr, koord3d::invalid).is_bound()) {
			break;
		}
		built += desc->get_capacity();
	}
	// The list was taken before the purchase, so the new convoys are not among those removed.
	for (const convoihandle_t &cnv : old) {
		cnv->self_destruct();
	}
	return true;
}

// Saving and loading

void ai_passenger_t::rdwr(loadsave_t *file)
{
	karte_t *world = karte_t::world;
	const uint32 v = file->get_version_number();
	if (v <= 102001 || file->get_company_form() >= loadsave_t::AI_AS_PERSON) {
		player_t::rdwr(file);
		return;
	}
	xml_tag_t tag(file, "ai_passenger_t");
	ai_t::rdwr(file);
	file->rdwr(state);
	if (v <= 111000) {
		file->rdwr(construction_speed, air_transport, ship_transport);
		road_transport = true;
		rail_transport = false;
	}
	start_pos.rdwr(file);
	end_pos.rdwr(file);
	// Stored as the time still to wait, since the step counter on loading differs from the one on
	// saving. While saving, the sum two lines on gives back the same value.
	sint32 delay = next_construction_step - world->get_steps();
	file->rdwr(delay);
	next_construction_step = world->get_steps() + delay;
	// Towns, like the attraction and the factory, are stored by position and found again on
	// loading; the invalid position stands for none.
	koord city_pos[2] = {
	    start_city ? start_city->get_pos() : koord::invalid, end_city ? end_city->get_pos() : koord::invalid};
	for (koord &pos : city_pos) {
		pos.rdwr(file);
	}
	koord3d attraction_pos = end_attraction ? end_attraction->get_pos() : koord3d::invalid;
	attraction_pos.rdwr(file);
	koord3d factory_pos = end_factory ? end_factory->get_pos() : koord3d::invalid;
	factory_pos.rdwr(file);
	// The bus and the road it chose last, with which it goes on building: another choice after a load would
	// build otherwise than the saved game.
	kinds_loaded = file->get_edition_number() >= 29;
	if (kinds_loaded) {
		std::string names[2] = {road_vehicle ? road_vehicle->get_name() : "", road_way ? road_way->get_name() : ""};
		for (std::string &name : names) {
			file->rdwr_str(name);
		}
		if (file->is_loading()) {
			road_vehicle = names[0].empty() ? nullptr : vehicle_builder_t::get_info(names[0].c_str());
			road_way = names[1].empty() ? nullptr : way_builder_t::get_desc(names[1].c_str(), 0);
		}
	}
	// The rest turns positions back into pointers, which a saving game still has.
	if (file->is_saving()) {
		return;
	}
	start_city = city_pos[0] != koord::invalid ? world->find_nearest_city(city_pos[0]) : nullptr;
	end_city = city_pos[1] != koord::invalid ? world->find_nearest_city(city_pos[1]) : nullptr;
	end_attraction = nullptr;
	// The height has to agree as well, so that a building on ground that is no longer at the
	// recorded level is not taken for the attraction. If no building stands there, the target is
	// null and the bus route ends without news.
	if (const grund_t *gr = world->lookup_kartenboden(attraction_pos.get_2d());
	    gr && attraction_pos != koord3d::invalid && gr->get_hoehe() == attraction_pos.z) {
		end_attraction = static_cast<gebaeude_t *>(gr->suche_obj(obj_t::gebaeude));
	}
	end_factory = factory_pos != koord3d::invalid ? fabrik_t::get_fab(factory_pos.get_2d()) : nullptr;
}

void ai_passenger_t::finish_rd()
{
	player_t::finish_rd();
	// A file without the bus, or with none chosen yet, gets the usual one.
	if (!kinds_loaded || !road_vehicle) {
		road_vehicle = vehikel_search(road_wt, 50, 80, goods_manager_t::passengers, false);
	}
	// The flag serves only between rdwr and this call.
	kinds_loaded = false;
	// With no bus to be had the loaded plan cannot go on, so it is dropped and the cycle resumes
	// with the lines.
	if (!road_vehicle) {
		end_city = nullptr;
		state = NR_CHECK_LINES;
	}
}
