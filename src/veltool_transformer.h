// The tool that joins a factory to the power network.
#pragma once

#include "veltool.h"

class fabrik_t;

/// Builds the one transformer of a factory: on bare flat land beside it, or below its square in a short power
/// tunnel when the game allows underground transformers.
class tool_transformer_t : public kartenboden_tool_t {
public:
	tool_transformer_t() : kartenboden_tool_t(GENERAL_TOOL | 8) {}

	/// None while no power line is available.
	image_id get_icon(const player_t *player) const override;
	const char *get_tooltip(const player_t *player) const override;
	bool is_init_network_save() const override { return true; }
	waytype_t get_waytype() const override { return powerline_wt; }
	bool init(player_t *player) override;
	const char *check_pos(player_t *player, koord3d pos) override;
	const char *work(player_t *player, koord3d pos) override;

	/// The factory on one of the four squares beside k, north, east, south, west; null for none.
	static fabrik_t *find_factory_beside(koord k);
	/// Whether a transformer already serves the factory, beside it or below it.
	static bool has_transformer(const fabrik_t *fab);
};
