// A world with way and crossing descriptors registered.
#pragma once

#include "bauer/wegbauer.h"
#include "boden/wege/schiene.h"
#include "boden/wege/strasse.h"
#include "dataobj/crossing_logic.h"
#include "support/way_fixture.h"
#include "world/world_support.h"

/// Road 100 km/h, track 160, tram track, canal, and a crossing of road and track; the kinds' defaults set.
class way_world_test_t : public world_test_t {
protected:
	explicit way_world_test_t(sint16 w = 8, sint16 h = 8, const desc_factory_t::way_options_t &options = {}) :
	    world_test_t(w, h)
	{
		road = descs.way("road", road_wt, 100, 0, options);
		track = descs.way("track", track_wt, 160, 0, options);
		tram = descs.way("tram", track_wt, 60, type_tram, options);
		canal = descs.way("canal", water_wt, 20, 0, options);
		for (way_desc_t *d : {road, track, tram, canal}) {
			way_builder_t::register_desc(d);
		}
		level_crossing = descs.crossing("level crossing", road_wt, track_wt, 80, 120);
		crossing_logic_t::register_desc(level_crossing);
		strasse_t::default_strasse = road;
		schiene_t::default_schiene = track;
	}
	~way_world_test_t() override
	{
		world.reset();
		way_builder_t::reset();
		crossing_logic_t::reset();
	}

	/// A new way of the descriptor on the surface of (x, y).
	weg_t *build(sint16 x, sint16 y, const way_desc_t *d, ribi_t::ribi ribi, player_t *player = nullptr)
	{
		weg_t *w = weg_t::alloc(d->get_styp() == type_tram ? tram_wt : d->get_waytype());
		w->set_desc(d);
		surface(x, y)->neuen_weg_bauen(w, ribi, player);
		if (surface(x, y)->get_weg(w->get_waytype()) != w) {
			w->set_flag(obj_t::not_on_map);
			delete w;
			return nullptr;
		}
		return w;
	}

	desc_factory_t descs;
	way_desc_t *road, *track, *tram, *canal;
	crossing_desc_t *level_crossing;
};
