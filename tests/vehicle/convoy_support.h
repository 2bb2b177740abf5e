// A world with roads, goods, stations and a bus kind, and the helpers to run convoys on it.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "boden/wege/strasse.h"
#include "dataobj/schedule.h"
#include "descriptor/building_desc.h"
#include "descriptor/vehicle_desc.h"
#include "obj/gebaeude.h"
#include "player/velplayer.h"
#include "support/goods_fixture.h"
#include "support/way_fixture.h"
#include "vehicle/velvehicle.h"
#include "velhalt.h"
#include "velconvoi.h"

/// A road vehicle that can be loaded by hand.
class hand_loaded_vehicle_t : public road_vehicle_t {
public:
	using road_vehicle_t::road_vehicle_t;
	void carry(const ware_t &w)
	{
		cargo.append(w);
		total_freight = uint16(total_freight + w.get_amount());
		current_weight += w.get_amount() * w.get_desc()->get_weight_per_unit();
	}
};

/// Roads of 50 km/h, and a bus of 100 kW, 10 t and 80 km/h with 30 seats, registered by the name "Bus".
class convoy_world_test_t : public goods_world_test_t {
protected:
	convoy_world_test_t()
	{
		// Without images: the numbers the factory gives would name images of other kinds in a drawn view.
		desc_factory_t::way_options_t no_images;
		no_images.flat = no_images.slope = no_images.diagonal = 0;
		road = descs.way("road", road_wt, 50, 0, no_images);
		way_builder_t::register_desc(road);
		strasse_t::default_strasse = road;
		bus = vehicle("Bus", 100, 10000, 80, 30, passengers);
		vehicle_builder_t::successfully_loaded();
		player = world->get_player(0);
	}
	~convoy_world_test_t() override
	{
		world.reset();
		vehicle_builder_t::reset();
		way_builder_t::reset();
	}

	/// A registered road vehicle kind; capacity 0 for none.
	vehicle_desc_t *vehicle(const std::string &name, uint32 power, uint32 weight, sint32 topspeed, uint16 capacity,
	    const goods_desc_t *freight)
	{
		auto d = std::make_unique<vehicle_desc_t>();
		d->children = {label(name), nullptr, const_cast<goods_desc_t *>(freight)};
		d->power = power;
		d->weight = weight;
		d->topspeed = topspeed;
		d->capacity = capacity;
		d->wtype = road_wt;
		d->price = 100000;
		d->running_cost = 120;
		d->len = 8;
		vehicle_desc_t *raw = d.get();
		vehicles.push_back(std::move(d));
		vehicle_builder_t::register_desc(raw);
		return raw;
	}

	/// Road from (x0, y) to (x1, y), x0 < x1, each tile joined to its neighbours.
	void road_row(sint16 x0, sint16 x1, sint16 y)
	{
		for (sint16 x = x0; x <= x1; x++) {
			const ribi_t::ribi r = (x > x0 ? ribi_t::west : 0) | (x < x1 ? ribi_t::east : 0);
			road_tile(x, y, r);
		}
	}

	void road_column(sint16 x, sint16 y0, sint16 y1)
	{
		for (sint16 y = y0; y <= y1; y++) {
			const ribi_t::ribi r = (y > y0 ? ribi_t::north : 0) | (y < y1 ? ribi_t::south : 0);
			road_tile(x, y, r);
		}
	}

	void road_tile(sint16 x, sint16 y, ribi_t::ribi r)
	{
		if (surface(x, y)->get_weg(road_wt)) {
			surface(x, y)->weg_erweitern(road_wt, r);
			return;
		}
		weg_t *w = weg_t::alloc(road_wt);
		w->set_desc(road);
		surface(x, y)->neuen_weg_bauen(w, r, nullptr);
	}

	/// A bus stop of the player on (x, y) for passengers, mail and freight, named by its ground's text.
	halthandle_t stop(sint16 x, sint16 y, const char *name)
	{
		if (!stop_building) {
			stop_building = std::make_unique<building_desc_t>();
			stop_building->type = building_desc_t::station;
			stop_building->extra_data = uint32(road_wt);
			stop_building->enables =
			    building_desc_t::ENABLES_PAX | building_desc_t::ENABLES_MAIL | building_desc_t::ENABLES_FREIGHT;
			stop_building->size = koord(1, 1);
			stop_building->layouts = 1;
			stop_tile = std::make_unique<building_tile_desc_t>();
			stop_tile->building = stop_building.get();
			stop_building->children = {nullptr, nullptr, stop_tile.get()};
		}
		const halthandle_t halt = haltestelle_t::create(player, haltestelle_t::busstop);
		add_stop_tile(halt, x, y);
		surface(x, y)->set_text(name);
		return halt;
	}

	/// One more tile of a stop made by stop().
	void add_stop_tile(halthandle_t halt, sint16 x, sint16 y)
	{
		grund_t *gr = surface(x, y);
		gr->obj_add(new gebaeude_t(gr->get_pos(), player, stop_tile.get()));
		halt->add_grund(gr);
		halt->recalc_station_type();
	}

	/// A bus standing on (x, y) in a new convoy of the player, with a schedule over the given tiles.
	convoi_t *bus_at(sint16 x, sint16 y, const std::vector<koord> &stops, const vehicle_desc_t *kind = nullptr)
	{
		auto *cnv = new convoi_t(player);
		auto *v = new road_vehicle_t(surface(x, y)->get_pos(), kind ? kind : bus, player, nullptr);
		// Bought as the vehicle builder buys it, so that the owner's assets hold its value.
		player->book_new_vehicle(-sint64(v->get_desc()->get_price()), koord(x, y), road_wt);
		cnv->add_vehikel(v);
		auto *s = new truck_schedule_t();
		for (const koord k : stops) {
			s->append(surface(k.x, k.y));
		}
		s->finish_editing();
		cnv->set_schedule(s);
		return cnv;
	}

	/// Runs frames of 64 ticks of the convoy, a world step after each, until done() or the frame limit. The
	/// world step, not the convoy's own, advances the step counter by which a station works its loading queue.
	template <class done_t>
	int run(convoi_t *cnv, int max_frames, done_t done)
	{
		for (int frame = 0; frame < max_frames; frame++) {
			if (done()) {
				return frame;
			}
			cnv->sync_step(64);
			world->step();
		}
		return -1;
	}

	/// A lane-crossing request of a convoy or a city car made 100 ticks in reads for 8000 ticks; a new one waits
	/// until the old one is 10000 ticks old. The world must be at normal speed.
	template <class mover_t>
	void expect_lane_crossing_timing(mover_t &mover)
	{
		const auto advance = [&](uint32 ticks) {
			for (; ticks > 0; ticks -= std::min<uint32>(ticks, 5000)) {
				world->sync_step(std::min<uint32>(ticks, 5000), true, false);
			}
		};
		ASSERT_EQ(world->get_time_multiplier(), 16);
		advance(100);
		mover.set_next_cross_lane(true);
		advance(8000);
		EXPECT_TRUE(mover.get_next_cross_lane()) << "8000 ticks old";
		advance(1);
		EXPECT_FALSE(mover.get_next_cross_lane()) << "8001 ticks old";
		EXPECT_FALSE(mover.get_next_cross_lane()) << "cleared";
		// The time of the old request is kept.
		const struct {
			uint32 since_first;
			bool taken;
		} renewals[] = {{9999, false}, {10001, true}};
		uint32 elapsed = 8001;
		for (const auto &[since_first, taken] : renewals) {
			advance(since_first - elapsed);
			elapsed = since_first;
			mover.set_next_cross_lane(true);
			EXPECT_EQ(mover.get_next_cross_lane(), taken) << since_first;
		}
	}

	desc_factory_t descs;
	way_desc_t *road;
	vehicle_desc_t *bus;
	player_t *player;
	std::vector<std::unique_ptr<vehicle_desc_t>> vehicles;

private:
	std::unique_ptr<building_desc_t> stop_building;
	std::unique_ptr<building_tile_desc_t> stop_tile;
	obj_desc_t *label(const std::string &s)
	{
		auto t = std::make_unique<text_desc_t>();
		t->text = s;
		obj_desc_t *raw = t.get();
		labels.push_back(std::move(t));
		return raw;
	}
	std::vector<std::unique_ptr<text_desc_t>> labels;
};
