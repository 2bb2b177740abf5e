// The depot tool.
#pragma once

#include "veltool.h"

class building_desc_t;

/// Builds the depot that its parameter names at the end of a way, or on open water for ships.
class tool_build_depot_t : public tool_t {
public:
	tool_build_depot_t() : tool_t(GENERAL_TOOL | 21) {}

	image_id get_icon(const player_t *player) const override;
	bool is_init_network_save() const override { return true; }
	bool init(player_t *player) override;
	const char *get_tooltip(const player_t *player) const override;
	waytype_t get_waytype() const override;
	const char *work(player_t *player, koord3d pos) override;

	/// Null without a descriptor or for a parameter that names no depot.
	const building_desc_t *get_desc() const;
	const char *tool_depot_aux(player_t *player, koord3d pos, const building_desc_t *desc, waytype_t wt);
};

/// After a building placed by hand the player's tool becomes the query tool again, where there is one.
void select_query_tool(player_t *player);
