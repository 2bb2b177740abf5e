// The command tools that carry changes to lines, companies, signs, cities and names. A window or a script writes
// the command into the default parameter and selects the tool; in a network game the selection runs on every
// machine at the same step. The text comes from outside: every field is checked before it is used.
#pragma once

#include "veltool.h"

/// "c,0,type,window,schedule" creates, "d,line" deletes, "g,line,schedule" edits, "t,0,type[,percent]" trims,
/// "u,0" unifies and "w,line,flag" withdraws lines of the acting player.
class tool_change_line_t : public tool_t {
public:
	static constexpr uint16 ID = 0x2019;
	tool_change_line_t() : tool_t(ID) {}
	/// Always false: the tool acts when selected and is never kept selected.
	bool init(player_t *player) override;
};

/// "$,slot,amount" money (public player only), "a,slot,on" computer player activity, "c,slot,colour1,colour2".
class tool_change_player_t : public tool_t {
public:
	static constexpr uint16 ID = 0x201C;
	tool_change_player_t() : tool_t(ID) {}
	bool init(player_t *player) override;
};

/// "x,y,z,selector,value": a traffic light's phases, offset and directions, or a private-way sign's players.
class tool_change_traffic_light_t : public tool_t {
public:
	static constexpr uint16 ID = 0x201D;
	tool_change_traffic_light_t() : tool_t(ID) {}
	bool init(player_t *player) override;
};

/// "gx,y,value": whether the city of the building at x, y may grow; the public player only.
class tool_change_city_t : public tool_t {
public:
	static constexpr uint16 ID = 0x201E;
	tool_change_city_t() : tool_t(ID) {}
	bool init(player_t *player) override;
};

/// "cN,name", "hN,name", "lN,name", "pN,name", "tN,name", "fx,y,z,name" and "mx,y,z,name" rename a convoy, halt,
/// line, company, city, factory or marker.
class tool_rename_t : public tool_t {
public:
	static constexpr uint16 ID = 0x201F;
	tool_rename_t() : tool_t(ID) {}
	bool init(player_t *player) override;
};

/// "x,y,z,value,s" a signal's coupling option, "x,y,z,value,r" a one-way sign's lanes.
class tool_change_roadsign_t : public tool_t {
public:
	static constexpr uint16 ID = 0x2024;
	tool_change_roadsign_t() : tool_t(ID) {}
	bool init(player_t *player) override;
};

/// Forbids changing the active player for the rest of the game, once the public service has a password.
class tool_lock_game_t : public tool_t {
public:
	tool_lock_game_t() : tool_t(GENERAL_TOOL | 28) {}
	image_id get_icon(const player_t *) const override;
	const char *get_tooltip(const player_t *) const override;
	bool is_init_network_save() const override { return true; }
	bool init(player_t *player) override;
	const char *work(player_t *player, koord3d pos) override;
};

/// Adds a city car, or 100 with Shift, to a straight piece or curve of a road the player may remove.
class tool_add_citycar_t : public tool_t {
public:
	tool_add_citycar_t() : tool_t(GENERAL_TOOL | 29) {}
	const char *get_tooltip(const player_t *) const override;
	bool is_init_network_save() const override { return true; }
	bool init(player_t *) override { return true; }
	const char *work(player_t *player, koord3d pos) override;
};

/// Plants a forest over the dragged rectangle, charging the removal cost of each tree planted.
class tool_forest_t : public two_click_tool_t {
public:
	tool_forest_t() : two_click_tool_t(GENERAL_TOOL | 30) {}
	image_id get_icon(const player_t *) const override;
	const char *get_tooltip(const player_t *) const override;
	bool is_init_network_save() const override { return true; }
	bool init(player_t *player) override;
	bool move_has_effects() const override { return true; }

protected:
	void mark_tiles(player_t *player, const koord3d &start, const koord3d &end) override;
	const char *do_work(player_t *player, const koord3d &start, const koord3d &end) override;
	uint8 is_valid_pos(player_t *, const koord3d &, const char *&, const koord3d &) override { return VALID_TWO; }
};

class tool_increase_industry_t : public tool_t {
public:
	tool_increase_industry_t() : tool_t(SIMPLE_TOOL | 3) {}
	const char *get_tooltip(const player_t *) const override;
	bool init(player_t *player) override;
};

/// Removes the ways of the player's last way construction.
class tool_undo_t : public tool_t {
public:
	tool_undo_t() : tool_t(SIMPLE_TOOL | 4) {}
	const char *get_tooltip(const player_t *) const override;
	bool init(player_t *player) override;
};

/// "+" brighter, "-" darker, a number toggles between daylight and that darkness; this machine's view only.
class tool_daynight_level_t : public tool_t {
public:
	tool_daynight_level_t() : tool_t(SIMPLE_TOOL | 19) {}
	const char *get_tooltip(const player_t *) const override;
	bool is_init_network_save() const override { return true; }
	bool is_work_network_save() const override { return true; }
	bool init(player_t *player) override;
	const char *work(player_t *, koord3d) override { return nullptr; }
};
