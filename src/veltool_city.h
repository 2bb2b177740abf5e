// The tools that act on cities: founding one, buying one of its houses and changing its size.
#pragma once

#include "veltool.h"

/// Founds a city on bare flat land for the public service; the player pays for it.
class tool_add_city_t : public kartenboden_tool_t {
public:
	tool_add_city_t() : kartenboden_tool_t(GENERAL_TOOL | 9) {}
	const char *get_tooltip(const player_t *player) const override;
	bool is_init_network_save() const override { return true; }
	const char *work(player_t *player, koord3d pos) override;
};

/// Makes the nearest city grow or shrink by the citizens of the parameter.
class tool_change_city_size_t : public tool_t {
public:
	tool_change_city_size_t() : tool_t(GENERAL_TOOL | 10) {}
	const char *get_tooltip(const player_t *player) const override;
	bool is_init_network_save() const override { return true; }
	bool init(player_t *player) override;
	const char *work(player_t *player, koord3d pos) override;
};

/// Takes a city house and its maintenance over from its owner.
class tool_buy_house_t : public kartenboden_tool_t {
public:
	tool_buy_house_t() : kartenboden_tool_t(GENERAL_TOOL | 35) {}
	const char *get_tooltip(const player_t *player) const override;
	bool is_init_network_save() const override { return true; }
	const char *work(player_t *player, koord3d pos) override;
};
