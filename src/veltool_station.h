// The station tool, which places stops, harbours and station extension buildings, and the building rotation tool.
#pragma once

#include <utility>

#include "velhalt.h"
#include "veltool.h"

class building_desc_t;
class grund_t;
class karte_t;

/// Places one station building of the descriptor that its parameter names ("name" or "name,rotation"): a single
/// click one building, Ctrl on the first click a rectangle of them.
class tool_build_station_t : public two_click_tool_t {
public:
	tool_build_station_t() : two_click_tool_t(GENERAL_TOOL | 19) { one_click = true; }

	/// A click for a harbour or station building above the land: on an elevated way or a bridge.
	static constexpr const char *NOT_ON_SURFACE = "Only on the surface of the land!";

	image_id get_icon(const player_t *player) const override;
	bool is_init_network_save() const override { return true; }
	const char *get_tooltip(const player_t *player) const override;
	bool init(player_t *player) override;
	const char *check_pos(player_t *player, koord3d pos) override;
	const char *move(player_t *player, uint16 buttonstate, koord3d pos) override;
	waytype_t get_waytype() const override;

	/// The descriptor that the parameter names, or null, and the rotation after its last comma (-1 without).
	std::pair<const building_desc_t *, sint8> get_desc() const;
	/// One station building at the position: null, or the refusal.
	const char *process(player_t *player, koord3d pos);

	const char *tool_station_aux(
	    player_t *player, koord3d pos, const building_desc_t *desc, waytype_t wt, const char *name_type);
	const char *tool_station_dock_aux(player_t *player, koord3d pos, const building_desc_t *desc);
	const char *tool_station_flat_dock_aux(player_t *player, koord3d pos, const building_desc_t *desc, sint8 rotation);
	const char *tool_station_building_aux(
	    player_t *player, bool as_public, koord3d pos, const building_desc_t *desc, sint8 rotation);

protected:
	void mark_tiles(player_t *player, const koord3d &start, const koord3d &end) override;
	const char *do_work(player_t *player, const koord3d &start, const koord3d &end) override;
	uint8 is_valid_pos(player_t *, const koord3d &, const char *&error, const koord3d &) override
	{
		error = nullptr;
		return VALID_TWO;
	}

private:
	/// The shared end of a placement: station kind, the name of a new station (by its name type, null for a
	/// station that existed) or the base position, and the catchment display.
	static void finish_station(halthandle_t halt, const char *new_name_type, koord pos, bool move_basis);
};

/// The station of the player that a new building of width x height with its north-west corner at pos joins: on
/// its square, along its way, then on the ring around it; the null handle when none.
halthandle_t suche_nahe_haltestelle(
    player_t *player, const karte_t *world, koord3d pos, sint16 width = 1, sint16 height = 1);

/// Turns a building to its next layout in place; switches the platform variant of a 16-layout stop.
class tool_rotate_building_t : public tool_t {
public:
	tool_rotate_building_t() : tool_t(GENERAL_TOOL | 40) {}
	const char *get_tooltip(const player_t *) const override;
	bool is_init_network_save() const override { return true; }
	const char *work(player_t *player, koord3d pos) override;
};

/// The first (0) or second (1) way of a ground, or null.
class weg_t;
weg_t *station_tool_way(const grund_t *gr, int n);
