// The headquarters tool.
#pragma once

#include "veltool.h"

class building_desc_t;

/// Builds the player's headquarters and each use the next level: in place when the shape stays, else anew at the
/// clicked place.
class tool_headquarter_t : public kartenboden_tool_t {
public:
	tool_headquarter_t() : kartenboden_tool_t(GENERAL_TOOL | 27) {}

	/// The headquarters of the player's next level at the timeline date, or null.
	static const building_desc_t *next_level(const player_t *player);

	bool is_init_network_save() const override { return true; }
	const char *get_tooltip(const player_t *player) const override;
	bool init(player_t *player) override;
	const char *work(player_t *player, koord3d pos) override;
};
