// The tools that build and remove ways and the objects along them.
#pragma once

#include "dataobj/route.h"
#include "descriptor/way_desc.h"
#include "veltool.h"

class grund_t;
class karte_t;
class way_builder_t;

/// Builds a way along the searched route between two clicks; the preview shows the route and its estimate.
class tool_build_way_t : public two_click_tool_t {
public:
	/// One remembered descriptor per way-type number 0 to 16, for numeric parameters.
	static inline const way_desc_t *defaults[17] = {};
	/// The refusal of a drag between two points that no route joins: a player sees why nothing was built.
	static constexpr const char *NO_ROUTE = "No route for the way!";
	/// The refusals of a start or end tile, each telling what the player can do about it.
	static constexpr const char *NO_GROUND = "No suitable ground!";
	static constexpr const char *NO_SLOPE = "No way on this slope!";
	static constexpr const char *NOT_IN_TUNNEL = "Only tram track on a road in a tunnel!";
	static constexpr const char *NO_ELEVATED_OVER_SEA = "The sea is too deep for an elevated way!";
	static constexpr const char *NO_ROOM_ABOVE = "No room for an elevated way here!";
	static constexpr const char *NOT_ON_WATER = "No way on water!";

	tool_build_way_t() : two_click_tool_t(GENERAL_TOOL | 14) {}

	/// Two letters: the mode's letter and the terminating zero.
	static void set_mode_str(char *str, sint32 mode);
	static uint8 get_flag_color(uint8 flags);
	/// The builder tool of the descriptor as a way tool; null when it is not offered for building.
	static tool_build_way_t *get_build_way_tool_from_toolbar(const way_desc_t *desc);

	/// The descriptor the parameter names, or for a way-type number the remembered or default one. month 0 asks
	/// for no availability.
	virtual const way_desc_t *get_desc(uint16 month, bool remember) const;

	image_id get_icon(const player_t *player) const override;
	const char *get_tooltip(const player_t *player) const override;
	const char *get_default_param(const player_t *player) const override;
	bool is_selected() const override;
	bool is_init_network_save() const override { return true; }
	bool remove_preview_necessary() const override;
	waytype_t get_waytype() const override;
	void rdwr_custom_data(memory_rw_t *packet) override;
	bool init(player_t *player) override { return init(player, false); }
	/// reopened: the drag came back to the start, the options are not offered again.
	bool init(player_t *player, bool reopened);
	bool exit(player_t *player) override;
	const char *move(player_t *player, uint16 buttonstate, koord3d pos) override;
	void draw_after(scr_coord pos, bool dirty) const override;

	/// Prepares the builder for the tool's descriptor and searches the route.
	void calc_route(way_builder_t &builder, const koord3d &start, const koord3d &end);

	/// The road's overtaking mode, -1 to 4 (strasse_t::overtaking_mode_t).
	sint32 overtaking_mode = 1;
	/// Set for the copies that the menu configuration makes: the options come from the descriptor's builder tool.
	bool take_settings_from_builder = false;
	/// Bit 0 keeps the road from becoming a city road, bit 1 keeps city cars off it.
	uint8 street_flags = 0;
	/// Above the world's way height clearance, 0 to 32.
	uint8 height_offset = 0;

protected:
	explicit tool_build_way_t(uint16 id) : two_click_tool_t(id) {}

	void mark_tiles(player_t *player, const koord3d &start, const koord3d &end) override;
	const char *do_work(player_t *player, const koord3d &start, const koord3d &end) override;
	uint8 is_valid_pos(player_t *player, const koord3d &pos, const char *&error, const koord3d &start) override;
	void start_at(koord3d &new_start) override;

	bool is_elevated() const;
	/// The tool whose options count: the builder tool with take_settings_from_builder, else this one.
	const tool_build_way_t *settings_source() const;
	/// The timeline month for availability; 0 without timeline.
	static uint16 timeline_month();

	const way_desc_t *desc = nullptr;
};

/// Builds the road that cities build, with sidewalks.
class tool_build_cityroad : public tool_build_way_t {
public:
	tool_build_cityroad() : tool_build_way_t(GENERAL_TOOL | 36) {}
	const way_desc_t *get_desc(uint16 month, bool remember) const override;
	image_id get_icon(const player_t *) const override { return icon; }
	bool is_selected() const override { return tool_t::is_selected(); }
	waytype_t get_waytype() const override { return road_wt; }

protected:
	const char *do_work(player_t *player, const koord3d &start, const koord3d &end) override;
};

/// The ground at pos when it carries a way (or power line) of the type that the player may remove; else null.
grund_t *tool_intern_koord_to_weg_grund(const player_t *player, const karte_t *world, koord3d pos, waytype_t wt);
/// Why that finds no ground there: the way's own refusal, or that the tile has no such way.
const char *tool_intern_way_refusal(const player_t *player, const karte_t *world, koord3d pos, waytype_t wt);

/// Removes the ways of one type along the route between two clicks, with bridges met at their start.
class tool_wayremover_t : public two_click_tool_t {
public:
	tool_wayremover_t() : two_click_tool_t(GENERAL_TOOL | 17) {}
	image_id get_icon(const player_t *player) const override;
	const char *get_tooltip(const player_t *player) const override;
	bool is_init_network_save() const override { return true; }
	waytype_t get_waytype() const override;

	/// Whether the stretch from start to end can be removed; the route along the ways in `route`.
	bool calc_route(route_t &route, player_t *player, const koord3d &start, const koord3d &end);

protected:
	void mark_tiles(player_t *player, const koord3d &start, const koord3d &end) override;
	const char *do_work(player_t *player, const koord3d &start, const koord3d &end) override;
	uint8 is_valid_pos(player_t *player, const koord3d &pos, const char *&error, const koord3d &start) override;

	const char *error = nullptr;
};

/// Puts way objects such as overhead lines along the route between two clicks, on every spacing-th tile; with the
/// build flag off removes those of one way type.
class tool_build_wayobj_t : public two_click_tool_t {
public:
	/// The way object the last building tool chose.
	static inline const way_obj_desc_t *default_electric = nullptr;

	tool_build_wayobj_t() : tool_build_wayobj_t(GENERAL_TOOL | 18, true) {}

	/// The descriptor the parameter names, else the last chosen, else the overhead line for track.
	const way_obj_desc_t *get_desc() const;
	static tool_build_wayobj_t *get_build_wayobj_tool_from_toolbar(const way_obj_desc_t *desc);

	const char *get_tooltip(const player_t *player) const override;
	bool is_selected() const override;
	bool is_init_network_save() const override { return true; }
	waytype_t get_waytype() const override;
	void rdwr_custom_data(memory_rw_t *packet) override;
	bool init(player_t *player) override;
	bool exit(player_t *player) override;
	void draw_after(scr_coord pos, bool dirty) const override;

	bool calc_route(route_t &route, player_t *player, const koord3d &start, const koord3d &end);

	/// Every spacing-th route tile is worked on, 1 to 50.
	uint8 spacing = 1;
	/// Set for the copies that the menu configuration makes: the spacing comes from the builder tool.
	bool take_spacing_from_builder = false;

protected:
	tool_build_wayobj_t(uint16 id, bool build) : two_click_tool_t(id), build(build) {}

	void mark_tiles(player_t *player, const koord3d &start, const koord3d &end) override;
	const char *do_work(player_t *player, const koord3d &start, const koord3d &end) override;
	uint8 is_valid_pos(player_t *player, const koord3d &pos, const char *&error, const koord3d &start) override;

	/// Never 0, whatever a command brought.
	uint8 get_spacing() const;

	bool build;
	const way_obj_desc_t *desc = nullptr;
	waytype_t wt = invalid_wt;
};

/// Removes the way objects of the way type its parameter numbers along a route.
class tool_remove_wayobj_t : public tool_build_wayobj_t {
public:
	tool_remove_wayobj_t() : tool_build_wayobj_t(GENERAL_TOOL | 33, false) {}
	bool is_selected() const override { return tool_t::is_selected(); }
};
