// A world with canals, runways, harbours and airports, a ship and an aircraft, and the helpers to run them.
#pragma once

#include "boden/wege/kanal.h"
#include "boden/wege/runway.h"
#include "descriptor/way_desc.h"
#include "vehicle/rail_support.h"
#include "vehicle/velvehicle_air.h"
#include "vehicle/velvehicle_water.h"

/// Canals of 20 km/h and runways of 500 km/h; a ship of 300 kW and 30 km/h with 50 seats, an aircraft of
/// 2000 kW and 400 km/h with 60 seats.
class shipair_world_test_t : public rail_world_test_t {
protected:
	shipair_world_test_t()
	{
		desc_factory_t::way_options_t no_images;
		no_images.flat = no_images.slope = no_images.diagonal = 0;
		canal = descs.way("canal", water_wt, 20, 0, no_images);
		way_builder_t::register_desc(canal);
		kanal_t::default_kanal = canal;
		runway = descs.way("runway", air_wt, 500, type_runway, no_images);
		way_builder_t::register_desc(runway);
		runway_t::default_runway = runway;
		ship = vehicle("Ship", water_wt, 300, 60000, 30, 50, passengers);
		plane = vehicle("Plane", air_wt, 2000, 20000, 400, 60, passengers);
		vehicle_builder_t::successfully_loaded();
	}

	/// A canal or runway from (x0, y) to (x1, y), x0 < x1.
	void way_row(sint16 x0, sint16 x1, sint16 y, const way_desc_t *kind) { track_row(x0, x1, y, kind); }

	/// A convoy of one vehicle of the kind standing on (x, y), with a schedule over the tiles.
	convoi_t *single_at(sint16 x, sint16 y, const vehicle_desc_t *kind, const std::vector<koord> &stops)
	{
		return train_at(x, y, stops, {kind});
	}

	air_vehicle_t *aircraft(convoi_t *cnv) const { return static_cast<air_vehicle_t *>(cnv->front()); }

	way_desc_t *canal, *runway;
	vehicle_desc_t *ship, *plane;
};
