// A world with track, the signal kinds, rail stations and trains, and the helpers to run them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "boden/wege/schiene.h"
#include "dataobj/schedule.h"
#include "descriptor/building_desc.h"
#include "descriptor/vehicle_desc.h"
#include "obj/gebaeude.h"
#include "obj/signal.h"
#include "player/velplayer.h"
#include "support/goods_fixture.h"
#include "support/way_fixture.h"
#include "vehicle/velvehicle_rail.h"
#include "velconvoi.h"
#include "velhalt.h"

/// Track of 120 km/h; an engine of 1000 kW, 40 t and 100 km/h and a coach of 40 seats, each half a tile long.
class rail_world_test_t : public goods_world_test_t {
protected:
	rail_world_test_t()
	{
		desc_factory_t::way_options_t no_images;
		no_images.flat = no_images.slope = no_images.diagonal = 0;
		track = descs.way("track", track_wt, 120, 0, no_images);
		way_builder_t::register_desc(track);
		schiene_t::default_schiene = track;
		block = descs.sign("block", track_wt, roadsign_desc_t::SIGNAL, 8);
		pre = descs.sign("pre", track_wt, roadsign_desc_t::SIGNAL | roadsign_desc_t::PRE_SIGNAL, 12);
		priority = descs.sign("priority", track_wt, roadsign_desc_t::SIGNAL | roadsign_desc_t::PRIORITY_SIGNAL, 12);
		choose = descs.sign("choose", track_wt, roadsign_desc_t::SIGNAL | roadsign_desc_t::CHOOSE_SIGN, 16);
		longblock = descs.sign("longblock", track_wt, roadsign_desc_t::SIGNAL | roadsign_desc_t::LONGBLOCK_SIGNAL, 16);
		engine = vehicle("Engine", track_wt, 1000, 40000, 100, 0, none);
		coach = vehicle("Coach", track_wt, 0, 20000, 100, 40, passengers);
		vehicle_builder_t::successfully_loaded();
		player = world->get_player(0);
	}
	~rail_world_test_t() override
	{
		// The world lives in a base class and would otherwise outlive the descriptors this class
		// owns. It goes first, while the descriptors its ways and vehicles refer to still exist;
		// the builders are then reset before those are freed.
		world.reset();
		vehicle_builder_t::reset();
		way_builder_t::reset();
	}

	vehicle_desc_t *vehicle(const std::string &name, waytype_t wt, uint32 power, uint32 weight, sint32 topspeed,
	    uint16 capacity, const goods_desc_t *freight)
	{
		auto d = std::make_unique<vehicle_desc_t>();
		// The three slots are the name, an empty one and the freight. They take raw non-const
		// pointers, hence the cast; labels keeps the text alive.
		d->children = {label(name), nullptr, const_cast<goods_desc_t *>(freight)};
		d->power = power;
		d->gear = 64;
		d->weight = weight;
		d->topspeed = topspeed;
		d->capacity = capacity;
		d->wtype = wt;
		d->price = 500000;
		d->running_cost = 100;
		// Half a tile: eight such vehicles, 8 * 8 = 64, measure four tiles, so 16 make one.
		d->len = 8;
		vehicle_desc_t *raw = d.get();
		// The builder gets a raw pointer, so the descriptor stays in vehicles until the fixture
		// ends. Moving the unique_ptr does not move the object.
		vehicles.push_back(std::move(d));
		vehicle_builder_t::register_desc(raw);
		return raw;
	}

	/// Track from (x0, y) to (x1, y), x0 < x1.
	void track_row(sint16 x0, sint16 x1, sint16 y, const way_desc_t *kind = nullptr)
	{
		for (sint16 x = x0; x <= x1; x++) {
			// The end tiles open inward only: track_row(1, 5, 5) gives x 1 east, x 5 west and the
			// tiles between both. To join another line, add the missing direction with
			// track_tile().
			track_tile(x, y, ribi_t::ribi((x > x0 ? ribi_t::west : 0) | (x < x1 ? ribi_t::east : 0)), kind);
		}
	}

	void track_column(sint16 x, sint16 y0, sint16 y1, const way_desc_t *kind = nullptr)
	{
		for (sint16 y = y0; y <= y1; y++) {
			track_tile(x, y, ribi_t::ribi((y > y0 ? ribi_t::north : 0) | (y < y1 ? ribi_t::south : 0)), kind);
		}
	}

	void track_tile(sint16 x, sint16 y, ribi_t::ribi r, const way_desc_t *kind = nullptr)
	{
		const way_desc_t *d = kind ? kind : track;
		if (weg_t *w = surface(x, y)->get_weg(d->get_waytype())) {
			// Directions are added and none removed, so a tile can be laid in several calls. The
			// way keeps its present descriptor; kind then merely chooses the waytype to look for.
			w->add_ribi(r);
			surface(x, y)->calc_image();
			return;
		}
		weg_t *w = weg_t::alloc(d->get_waytype());
		w->set_desc(d);
		surface(x, y)->neuen_weg_bauen(w, r, nullptr);
	}

	/// A signal on (x, y) that trains pass leaving the tile toward `toward`.
	signal_t *signal_at(sint16 x, sint16 y, ribi_t::ribi toward, const roadsign_desc_t *kind)
	{
		grund_t *gr = surface(x, y);
		// The direction stored is opposite to the one trains leave by: toward east gives west.
		const ribi_t::ribi masked = ribi_t::backward(toward);
		auto *s = new signal_t(player, gr->get_pos(), masked, kind);
		gr->obj_add(s);
		s->set_dir(masked);
		return s;
	}

	/// A rail station of the player over the tiles, for passengers and mail.
	halthandle_t rail_stop(const std::vector<koord> &tiles, const char *name, waytype_t wt = track_wt)
	{
		// One descriptor serves all tiles of this station. The list must not be empty, as its
		// first tile takes the name below.
		building_tile_desc_t *tile = stop_tile(wt);
		const halthandle_t halt = haltestelle_t::create(player, haltestelle_t::railstation);
		for (const koord k : tiles) {
			grund_t *gr = surface(k.x, k.y);
			gr->obj_add(new gebaeude_t(gr->get_pos(), player, tile));
			halt->add_grund(gr);
		}
		halt->recalc_station_type();
		surface(tiles.front().x, tiles.front().y)->set_text(name);
		return halt;
	}

	/// A train standing on (x, y): the kinds from the front, in a new convoy with a schedule over the tiles.
	convoi_t *train_at(
	    sint16 x, sint16 y, const std::vector<koord> &stops, std::vector<const vehicle_desc_t *> kinds = {})
	{
		if (kinds.empty()) {
			kinds = {engine, coach};
		}
		auto *cnv = new convoi_t(player);
		for (const vehicle_desc_t *k : kinds) {
			// All vehicles are built on the same tile, however long the train. The convoy is
			// returned unstarted, so the caller can still alter its schedule before start().
			cnv->add_vehikel(vehicle_builder_t::build(surface(x, y)->get_pos(), player, nullptr, k));
		}
		schedule_t *s = cnv->front()->generate_new_schedule();
		for (const koord k : stops) {
			s->append(surface(k.x, k.y));
		}
		s->finish_editing();
		cnv->set_schedule(s);
		return cnv;
	}

	/// Frames of 64 ticks for every convoy, each followed by a world step, until done() or the limit.
	template <class done_t>
	int run(const std::vector<convoi_t *> &convoys, int max_frames, done_t done)
	{
		for (int frame = 0; frame < max_frames; frame++) {
			// Tested before each frame: a condition true at the start returns 0 without a step,
			// and one that comes true in the last frame is not seen, so -1 comes back.
			if (done()) {
				return frame;
			}
			for (convoi_t *c : convoys) {
				c->sync_step(64);
			}
			world->step();
		}
		return -1;
	}

	schiene_t *track_on(sint16 x, sint16 y, waytype_t wt = track_wt) const
	{
		// Null when the tile has no way of this type. wt has to be a waytype whose ways are
		// schiene_t, as the cast is not checked.
		return static_cast<schiene_t *>(surface(x, y)->get_weg(wt));
	}
	/// The handle id holding the track, 0 for none.
	uint16 holder(sint16 x, sint16 y, waytype_t wt = track_wt) const
	{
		const schiene_t *t = track_on(x, y, wt);
		// 0 also comes back when the tile has no track at all.
		return t && t->has_reservation() ? t->get_reserving_convoy().get_id() : 0;
	}

	desc_factory_t descs;
	way_desc_t *track;
	const roadsign_desc_t *block, *pre, *priority, *choose, *longblock;
	vehicle_desc_t *engine, *coach;
	player_t *player;
	std::vector<std::unique_ptr<vehicle_desc_t>> vehicles;

private:
	building_tile_desc_t *stop_tile(waytype_t wt)
	{
		auto b = std::make_unique<building_desc_t>();
		b->type = building_desc_t::station;
		b->extra_data = uint32(wt);
		b->enables = building_desc_t::ENABLES_PAX | building_desc_t::ENABLES_MAIL;
		b->size = koord(1, 1);
		b->layouts = 1;
		auto t = std::make_unique<building_tile_desc_t>();
		t->building = b.get();
		// Building and tile point at each other with raw pointers, so both are kept, in buildings
		// and tiles, for as long as the fixture lives.
		b->children = {nullptr, nullptr, t.get()};
		building_tile_desc_t *raw = t.get();
		buildings.push_back(std::move(b));
		tiles.push_back(std::move(t));
		return raw;
	}
	obj_desc_t *label(const std::string &s)
	{
		auto t = std::make_unique<text_desc_t>();
		t->text = s;
		obj_desc_t *raw = t.get();
		labels.push_back(std::move(t));
		return raw;
	}
	std::vector<std::unique_ptr<building_desc_t>> buildings;
	std::vector<std::unique_ptr<building_tile_desc_t>> tiles;
	std::vector<std::unique_ptr<text_desc_t>> labels;
};
