// Road depots placed by hand, with kinds made in code.
#pragma once

#include <memory>
#include <vector>

#include "boden/grund.h"
#include "descriptor/building_desc.h"
#include "veldepot.h"

/// Places road depots of the player on grounds; each depot's kind lives as long as this.
class road_depots_t {
public:
	depot_t *place(grund_t *gr, player_t *player)
	{
		auto desc = std::make_unique<building_desc_t>();
		desc->type = building_desc_t::depot;
		desc->extra_data = road_wt;
		desc->size = koord(1, 1);
		desc->layouts = 1;
		auto tile = std::make_unique<building_tile_desc_t>();
		tile->building = desc.get();
		desc->children = {nullptr, nullptr, tile.get()};
		auto *d = new strassendepot_t(gr->get_pos(), player, tile.get());
		gr->obj_add(d);
		descs.push_back(std::move(desc));
		tiles.push_back(std::move(tile));
		return d;
	}

private:
	std::vector<std::unique_ptr<building_desc_t>> descs;
	std::vector<std::unique_ptr<building_tile_desc_t>> tiles;
};
