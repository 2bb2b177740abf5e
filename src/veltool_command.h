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
