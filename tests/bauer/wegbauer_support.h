// Worlds of hand-made heights with the descriptors that the way builder needs.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "bauer/brueckenbauer.h"
#include "bauer/tunnelbauer.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/schiene.h"
#include "boden/wege/strasse.h"
#include "boden/wege/weg.h"
#include "dataobj/crossing_logic.h"
#include "dataobj/environment.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "support/way_fixture.h"
#include "veltool.h"
#include "velworld.h"
#include "world/world_support.h"

/// Road, track, tram, canal and power line kinds with menu icons, a road bridge and a road tunnel; a crossing of
/// road and track. The map's grid heights come from a function of the grid point.
class builder_test_t : public ::testing::Test {
protected:
	using heights_t = std::function<sint8(sint16 x, sint16 y)>;

	builder_test_t()
	{
		road = kind("road", road_wt, 100);
		fast_road = kind("fast road", road_wt, 130);
		track = kind("track", track_wt, 160);
		tram = kind("tram", track_wt, 60, type_tram);
		canal = kind("canal", water_wt, 20);
		line = kind("line", powerline_wt, 0);
		way_builder_t::leitung_desc = line;
		strasse_t::default_strasse = road;
		schiene_t::default_schiene = track;
		crossing_logic_t::register_desc(descs.crossing("level crossing", road_wt, track_wt, 80, 120));
		bridge = descs.bridge("road bridge", road_wt, 100, {0}, {0});
		descs.add_cursor(bridge, 4, "road bridge");
		bridge->price = 5000;
		bridge->maintenance = 200;
		bridge_builder_t::register_desc(bridge);
		tunnel = descs.tunnel("road tunnel", road_wt, 90);
		tunnel->price = 7000;
		tunnel->maintenance = 300;
		tunnel_builder_t::register_desc(tunnel);
	}
	~builder_test_t() override
	{
		world.reset();
		way_builder_t::reset();
		bridge_builder_t::reset();
		tunnel_builder_t::reset();
		crossing_logic_t::reset();
	}

	way_desc_t *kind(const char *name, waytype_t wt, sint32 speed, uint8 system_type = type_flat)
	{
		way_desc_t *d = descs.way(name, wt, speed, system_type);
		descs.add_cursor(d, 5);
		way_builder_t::register_desc(d);
		return d;
	}

	/// A map of w x h tiles; without heights flat at 0, with the ground water two steps below.
	void make_world(sint16 w, sint16 h, const heights_t &height = nullptr)
	{
		world.reset();
		settings_t sets = env_t::default_settings;
		sets.size_x = w;
		sets.size_y = h;
		sets.groundwater = -2;
		use_temperate_lowland(sets);
		std::vector<sint8> grid(size_t(w + 1) * (h + 1));
		for (sint16 y = 0; y <= h; y++) {
			for (sint16 x = 0; x <= w; x++) {
				grid[size_t(x + y * (w + 1))] = height ? height(x, y) : 0;
			}
		}
		world = std::make_unique<karte_t>();
		world->init(&sets, grid.data());
		company = world->get_player(0);
		rival = world->get_player(2);
		if (!rival) {
			world->init_new_player(2, 1);
			rival = world->get_player(2);
		}
	}

	grund_t *surface(sint16 x, sint16 y) const { return world->lookup_surface(koord(x, y)); }
	koord3d at(sint16 x, sint16 y) const { return surface(x, y)->get_pos(); }
	sint64 money(const player_t *p) const { return p->get_finance()->get_account_balance(); }

	/// A new way of the kind on the surface of (x, y).
	weg_t *lay(sint16 x, sint16 y, const way_desc_t *d, ribi_t::ribi ribi, player_t *owner = nullptr)
	{
		weg_t *w = weg_t::alloc(d->get_styp() == type_tram ? tram_wt : d->get_waytype());
		w->set_desc(d);
		surface(x, y)->neuen_weg_bauen(w, ribi, owner);
		return w;
	}

	desc_factory_t descs;
	way_desc_t *road, *fast_road, *track, *tram, *canal, *line;
	bridge_desc_t *bridge;
	tunnel_desc_t *tunnel;
	std::unique_ptr<karte_t> world;
	player_t *company = nullptr, *rival = nullptr;
};
