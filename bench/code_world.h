// What the benchmarks on worlds built in code share: an empty map and the descriptors made for it.
#pragma once

#include <memory>
#include <vector>

#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "descriptor/obj_desc.h"
#include "descriptor/vehicle_desc.h"
#include "descriptor/way_desc.h"
#include "velintr.h"
#include "velworld.h"

/// A level map of w x h tiles one step above the sea, without interrupts. Without heights of its own the world
/// would raise the hills and lakes of the default settings, which cut the ways a benchmark lays.
inline std::unique_ptr<karte_t> flat_world(sint16 w, sint16 h)
{
	settings_t sets = env_t::default_settings;
	sets.size_x = w;
	sets.size_y = h;
	const std::vector<sint8> heights(size_t(w + 1) * size_t(h + 1), sint8(sets.groundwater + 1));
	auto world = std::make_unique<karte_t>();
	world->init(&sets, heights.data());
	intr_disable();
	return world;
}

/// A flat map whose descriptors made in code live as long as the world; the registries forget them with it.
struct code_world_t {
	code_world_t(sint16 w, sint16 h) : world(flat_world(w, h)) {}
	~code_world_t()
	{
		world.reset();
		vehicle_builder_t::reset();
		way_builder_t::reset();
	}
	code_world_t(const code_world_t &) = delete;
	code_world_t &operator=(const code_world_t &) = delete;

	obj_desc_t *text(const char *s)
	{
		auto t = std::make_unique<text_desc_t>();
		t->text = s;
		return keep(std::move(t));
	}

	template <class T>
	T *keep(std::unique_ptr<T> desc)
	{
		T *kept = desc.get();
		store.push_back(std::move(desc));
		return kept;
	}

	/// A way kind, registered with the way builder.
	way_desc_t *add_way(waytype_t wtype, sint32 topspeed, const char *name)
	{
		auto desc = std::make_unique<way_desc_t>();
		desc->wtype = wtype;
		desc->topspeed = topspeed;
		desc->children = {text(name), text("bench")};
		way_desc_t *way = keep(std::move(desc));
		way_builder_t::register_desc(way);
		return way;
	}

	/// A bus kind for road_wt, registered with the vehicle builder, which then counts as loaded.
	vehicle_desc_t *add_bus(sint32 topspeed)
	{
		auto desc = std::make_unique<vehicle_desc_t>();
		desc->children = {text("Bus"), nullptr, nullptr};
		desc->power = 100;
		desc->weight = 10000;
		desc->topspeed = topspeed;
		desc->wtype = road_wt;
		desc->running_cost = 100;
		vehicle_desc_t *bus = keep(std::move(desc));
		vehicle_builder_t::register_desc(bus);
		vehicle_builder_t::successfully_loaded();
		return bus;
	}

	/// Lays a way of the kind on the surface at pos with the given directions.
	void lay_way(koord pos, const way_desc_t *desc, ribi_t::ribi r)
	{
		weg_t *w = weg_t::alloc(desc->get_waytype());
		w->set_desc(desc);
		world->lookup_surface(pos)->neuen_weg_bauen(w, r, nullptr);
	}

	std::unique_ptr<karte_t> world;
	std::vector<std::unique_ptr<obj_desc_t>> store;
};
