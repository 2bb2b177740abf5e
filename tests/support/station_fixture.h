// A world with goods, roads, stop buildings and convoys that call at them, for the station tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bauer/wegbauer.h"
#include "boden/wege/strasse.h"
#include "dataobj/schedule.h"
#include "descriptor/building_desc.h"
#include "descriptor/vehicle_desc.h"
#include "obj/gebaeude.h"
#include "support/goods_fixture.h"
#include "support/way_fixture.h"
#include "vehicle/velvehicle.h"
#include "velconvoi.h"
#include "velhalt.h"

class station_world_test_t : public goods_world_test_t {
protected:
	static constexpr uint8 all_goods =
	    building_desc_t::ENABLES_PAX | building_desc_t::ENABLES_MAIL | building_desc_t::ENABLES_FREIGHT;

	station_world_test_t()
	{
		road = descs.way("road", road_wt, 100);
		way_builder_t::register_desc(road);
		strasse_t::default_strasse = road;
		owner = world->get_player(0);
	}
	~station_world_test_t() override
	{
		haltestelle_t::destroy_all();
		world.reset();
		way_builder_t::reset();
	}

	/// A stop building of a way type taking the goods classes, of a capacity and level.
	const building_tile_desc_t *stop_kind(waytype_t wt, uint8 enables, uint16 capacity, uint16 level = 0,
	    building_desc_t::btype type = building_desc_t::station)
	{
		auto desc = std::make_unique<building_desc_t>();
		desc->type = type;
		desc->extra_data = uint32(wt);
		desc->enables = enables;
		desc->capacity = capacity;
		desc->level = level;
		desc->size = koord(1, 1);
		desc->layouts = 1;
		auto tile = std::make_unique<building_tile_desc_t>();
		tile->building = desc.get();
		desc->children = {nullptr, nullptr, tile.get()};
		const building_tile_desc_t *raw = tile.get();
		buildings.push_back(std::move(desc));
		tiles.push_back(std::move(tile));
		return raw;
	}

	/// A road on (x, y) with a stop building of the kind on it.
	grund_t *stop_tile(sint16 x, sint16 y, const building_tile_desc_t *kind)
	{
		grund_t *gr = surface(x, y);
		if (!gr->get_weg(road_wt)) {
			weg_t *w = weg_t::alloc(road_wt);
			w->set_desc(road);
			gr->neuen_weg_bauen(w, ribi_t::all, nullptr);
		}
		gr->obj_add(new gebaeude_t(gr->get_pos(), owner, kind));
		return gr;
	}

	/// A station of the player on the given squares, each a road stop of the kind, named after its first tile.
	halthandle_t stop(
	    std::initializer_list<koord> squares, const building_tile_desc_t *kind = nullptr, player_t *player = nullptr)
	{
		if (!kind) {
			kind = stop_kind(road_wt, all_goods, 100);
		}
		const halthandle_t halt = haltestelle_t::create(*squares.begin(), player ? player : owner);
		for (const koord k : squares) {
			EXPECT_TRUE(halt->add_grund(stop_tile(k.x, k.y, kind)));
		}
		halt->recalc_station_type();
		const std::string name = "S" + std::to_string(squares.begin()->x) + "," + std::to_string(squares.begin()->y);
		halt->set_name(name.c_str());
		return halt;
	}

	/// A vehicle kind of the goods' category.
	const vehicle_desc_t *vehicle_kind(const goods_desc_t *goods, uint16 capacity = 40)
	{
		auto desc = std::make_unique<vehicle_desc_t>();
		desc->children = {nullptr, nullptr, const_cast<goods_desc_t *>(goods)};
		desc->capacity = capacity;
		desc->wtype = road_wt;
		desc->power = 100;
		desc->topspeed = 80;
		const vehicle_desc_t *raw = desc.get();
		vehicles.push_back(std::move(desc));
		return raw;
	}

	struct stop_t {
		halthandle_t halt;
		uint8 flags = 0;
	};

	/// A convoy of one vehicle for the goods whose schedule calls at the stops in order.
	convoihandle_t convoy(const std::vector<stop_t> &stops, const goods_desc_t *goods, uint8 schedule_flags = 0)
	{
		auto *cnv = new convoi_t(owner);
		cnv->add_vehikel(new road_vehicle_t(koord3d::invalid, vehicle_kind(goods), owner, nullptr));
		auto *schedule = new truck_schedule_t();
		for (const stop_t &s : stops) {
			EXPECT_TRUE(schedule->append(world->lookup(s.halt->get_basis_pos3d()), 0, 0, s.flags));
		}
		schedule->set_flags(schedule_flags);
		cnv->set_schedule(schedule);
		return cnv->self_handle();
	}

	/// Runs the routing pass to its end; false if it does not end within the steps given.
	bool run_routing(int max_steps = 1000)
	{
		haltestelle_t::step_all();
		for (int i = 0; i < max_steps; i++) {
			if (haltestelle_t::status_step == 0) {
				return true;
			}
			haltestelle_t::step_all();
		}
		return false;
	}

	/// The weight of the connection from a to b for the category, -1 without one.
	static int weight(halthandle_t a, halthandle_t b, uint8 catg)
	{
		for (const haltestelle_t::connection_t &c : a->get_link(catg).connections) {
			if (c.halt == b) {
				return c.get_weight();
			}
		}
		return -1;
	}

	/// A packet of the goods for the square, with no route yet.
	ware_t bound_for(const goods_desc_t *goods, uint32 amount, koord target)
	{
		return packet(goods, amount, {}, {}, target);
	}

	desc_factory_t descs;
	way_desc_t *road = nullptr;
	player_t *owner = nullptr;

private:
	std::vector<std::unique_ptr<building_desc_t>> buildings;
	std::vector<std::unique_ptr<building_tile_desc_t>> tiles;
	std::vector<std::unique_ptr<vehicle_desc_t>> vehicles;
};
