// The tools that build bridges and tunnels of the descriptor that their parameter names.
#pragma once

#include "dataobj/ribi.h"
#include "veltool.h"

class bridge_desc_t;
class grund_t;
class tunnel_desc_t;
class way_desc_t;

/// Builds a bridge: one click where the bridge can only go one way, else a start and an end with a preview.
class tool_build_bridge_t : public two_click_tool_t {
public:
	tool_build_bridge_t() : two_click_tool_t(GENERAL_TOOL | 15) {}

	/// The refusals of a start or end tile that the bridge builder does not name itself.
	static constexpr const char *NO_GROUND = "No suitable ground!";
	static constexpr const char *NO_ROOM_ABOVE = "No room above for a bridge ramp!";
	static constexpr const char *NOT_STRAIGHT = "A bridge runs straight north, south, east or west!";
	static constexpr const char *WRONG_DIRECTION = "The bridge cannot leave its start that way!";
	static constexpr const char *NOT_ON_WAY = "A bridge must start on a way!";
	static constexpr const char *NOT_AT_END_OF_WAY = "A bridge must end on free land or where a way ends!";
	static constexpr const char *OTHER_WAY = "This bridge does not carry the way on this tile!";
	static constexpr const char *ON_CROSSING = "A bridge cannot start on a crossing!";
	static constexpr const char *NOT_AT_WAY_END = "A bridge must start at the end of a way!";
	static constexpr const char *POWER_ON_WAY = "A power line bridge cannot start on a way!";

	image_id get_icon(const player_t *player) const override;
	const char *get_tooltip(const player_t *player) const override;
	bool is_init_network_save() const override { return true; }
	waytype_t get_waytype() const override;
	/// Fails for a descriptor that the timeline does not offer now (not for the public service).
	bool init(player_t *player) override;
	bool exit(player_t *player) override;
	/// The two-click data, the allowed directions, the overtaking mode and the street flags.
	void rdwr_custom_data(memory_rw_t *packet) override;
	bool remove_preview_necessary() const override { return !first_click; }
	/// Road bridges show their overtaking mode on the icon.
	void draw_after(scr_coord pos, bool dirty) const override;

	/// For road bridges, as the road configuration sets them.
	sint32 overtaking_mode = 1;
	uint8 street_flags = 0;

protected:
	void mark_tiles(player_t *player, const koord3d &start, const koord3d &end) override;
	const char *do_work(player_t *player, const koord3d &start, const koord3d &end) override;
	uint8 is_valid_pos(player_t *player, const koord3d &pos, const char *&error, const koord3d &start) override;

private:
	const bridge_desc_t *get_desc() const;
	/// The directions a bridge may leave the first click's ground in; 0 with the reason when it cannot start there.
	uint8 check_start(player_t *player, const grund_t *gr, waytype_t wt, const char *&error);
	/// The end that the builder finds from start toward end; bridge_height receives the deck's offset, why (when
	/// given) the builder's refusal.
	koord3d find_end(
	    player_t *player, koord3d start, koord3d end, sint8 &bridge_height, const char **why = nullptr) const;

	/// Set by the first click: the second must lie in one of these directions from the start.
	ribi_t::ribi allowed_dirs = ribi_t::none;
};

/// Digs a tunnel from a surface tile with one click, or in the underground view drags a straight tunnel from a
/// tunnel tile.
class tool_build_tunnel_t : public two_click_tool_t {
public:
	tool_build_tunnel_t() : two_click_tool_t(GENERAL_TOOL | 16) {}

	/// A click that digs from above the land, on an elevated way or a bridge.
	static constexpr const char *NOT_ON_SURFACE = "A tunnel starts on the surface!";
	/// A drag whose two points no straight tunnel joins.
	static constexpr const char *NO_STRAIGHT_ROUTE = "No straight tunnel between these points!";

	const char *get_tooltip(const player_t *player) const override;
	bool is_init_network_save() const override { return true; }
	waytype_t get_waytype() const override;
	bool init(player_t *player) override;
	bool exit(player_t *player) override;
	/// In the all-underground view every position.
	const char *check_pos(player_t *player, koord3d pos) override;
	void rdwr_custom_data(memory_rw_t *packet) override;
	bool remove_preview_necessary() const override { return !first_click; }
	void draw_after(scr_coord pos, bool dirty) const override;

	sint32 overtaking_mode = 1;
	uint8 street_flags = 0;

protected:
	void mark_tiles(player_t *player, const koord3d &start, const koord3d &end) override;
	const char *do_work(player_t *player, const koord3d &start, const koord3d &end) override;
	uint8 is_valid_pos(player_t *player, const koord3d &pos, const char *&error, const koord3d &start) override;

private:
	const tunnel_desc_t *get_desc() const;
	/// The tunnel's own way, else the fitting way of its type.
	const way_desc_t *get_way_desc(const tunnel_desc_t *desc) const;
	void calc_route(class way_builder_t &builder, const tunnel_desc_t *desc, koord3d start, koord3d end) const;
};

/// The highlight of a selected road tool, with the overtaking mode's letter in the colour of the street flags.
void draw_road_tool_after(
    const tool_t *tool, waytype_t wt, sint32 overtaking_mode, uint8 street_flags, scr_coord pos, bool dirty);

/// Whether the timeline of the world offers the descriptor to the player now; always for the public service.
bool builder_tool_available(const class obj_desc_timelined_t *desc, const player_t *player);
/// The tooltip of a bridge or tunnel tool: name, price and monthly maintenance, then the speed unless it is a
/// power line's.
const char *bridge_tunnel_tooltip(const class obj_desc_transport_related_t *desc, const char *name);
