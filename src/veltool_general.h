// The general tools that work on the map without a builder: query, land, slopes, labels, trees, climate, water.
#pragma once

#include "veltool.h"

/// Opens the information windows of what lies on the clicked tile; the default tool of every player.
class tool_query_t : public tool_t {
public:
	tool_query_t() : tool_t(GENERAL_TOOL | 0) {}
	const char *get_tooltip(const player_t *) const override;
	bool is_init_network_save() const override { return true; }
	bool is_work_network_save() const override { return true; }
	const char *work(player_t *player, koord3d pos) override;
};

/// Carries a refusal text to a player: its work returns its parameter.
class tool_error_message_t : public tool_t {
public:
	tool_error_message_t() : tool_t(GENERAL_TOOL | 37) {}
	bool is_init_network_save() const override { return true; }
	const char *work(player_t *, koord3d) override { return default_param ? default_param : ""; }
};

/// Raising and lowering grid points: a click one step, a drag to the height of its first point, a Ctrl area
/// levelled to its start.
class tool_raise_lower_base_t : public two_click_tool_t {
public:
	explicit tool_raise_lower_base_t(uint16 id);

	image_id get_icon(const player_t *player) const override;
	bool is_init_network_save() const override { return true; }
	bool is_work_network_save() const override { return is_dragging; }
	bool is_grid_tool() const override { return true; }
	bool update_pos_after_use() const override { return true; }
	bool init(player_t *player) override;
	bool exit(player_t *player) override;
	const char *move(player_t *player, uint16 buttonstate, koord3d pos) override;

	/// Brings one grid point to the height h, adding the number of changed tiles to count.
	const char *drag(player_t *player, koord k, sint16 h, int &count);
	/// False (and the drag over) when dragging without a drag height.
	bool check_dragging();
	bool is_drag() const { return is_dragging; }

protected:
	virtual sint16 get_drag_height(koord k) = 0;
	/// One step at one grid point.
	virtual const char *process(player_t *player, koord3d pos) = 0;
	void mark_tiles(player_t *player, const koord3d &start, const koord3d &end) override;
	const char *do_work(player_t *player, const koord3d &start, const koord3d &end) override;
	uint8 is_valid_pos(player_t *, const koord3d &, const char *&, const koord3d &) override { return VALID_TWO; }

	/// The height of a grid point, read from the tile whose corner it is.
	sint16 grid_point_height(koord k) const;
	const char *process_step(player_t *player, koord3d pos, bool raise);
	void set_drag_param(sint16 h);

	bool is_dragging = false;
	sint16 drag_height = 0;
	bool is_area = false;
	char drag_param[16] = {};
};

class tool_raise_t : public tool_raise_lower_base_t {
public:
	tool_raise_t() : tool_raise_lower_base_t(GENERAL_TOOL | 2) {}
	const char *get_tooltip(const player_t *) const override;
	const char *check_pos(player_t *player, koord3d pos) override;

protected:
	sint16 get_drag_height(koord k) override { return sint16(grid_point_height(k) + 1); }
	const char *process(player_t *player, koord3d pos) override { return process_step(player, pos, true); }
};

class tool_lower_t : public tool_raise_lower_base_t {
public:
	tool_lower_t() : tool_raise_lower_base_t(GENERAL_TOOL | 3) {}
	const char *get_tooltip(const player_t *) const override;
	const char *check_pos(player_t *player, koord3d pos) override;

protected:
	sint16 get_drag_height(koord k) override { return sint16(grid_point_height(k) - 1); }
	const char *process(player_t *player, koord3d pos) override { return process_step(player, pos, false); }
};

/// Gives a single tile a slope, raises or lowers it a level, or restores its natural slope.
class tool_setslope_t : public tool_t {
public:
	/// Codes of the parameter beyond the slopes themselves.
	enum { RAISE = 82, LOWER = 83, RESTORE = 84, SINGLE_RAISE = 16, SINGLE_LOWER = 17, SINGLE_RESTORE = 18 };

	tool_setslope_t() : tool_t(GENERAL_TOOL | 4) {}
	const char *get_tooltip(const player_t *) const override;
	bool is_init_network_save() const override { return true; }
	const char *check_pos(player_t *player, koord3d pos) override;
	const char *work(player_t *player, koord3d pos) override;

	static const char *tool_set_slope_work(player_t *player, koord3d pos, int code);
};

class tool_restoreslope_t : public tool_t {
public:
	tool_restoreslope_t() : tool_t(GENERAL_TOOL | 5) {}
	const char *get_tooltip(const player_t *) const override;
	bool is_init_network_save() const override { return true; }
	const char *check_pos(player_t *player, koord3d pos) override;
	const char *work(player_t *player, koord3d pos) override;
};

/// Puts a player's text label on a tile.
class tool_marker_t : public kartenboden_tool_t {
public:
	tool_marker_t() : kartenboden_tool_t(GENERAL_TOOL | 6) {}
	const char *get_tooltip(const player_t *) const override;
	bool is_init_network_save() const override { return true; }
	const char *work(player_t *player, koord3d pos) override;
};

/// Frees the reservations on tracks and roads; shows them while selected.
class tool_clear_reservation_t : public tool_t {
public:
	tool_clear_reservation_t() : tool_t(GENERAL_TOOL | 7) {}
	const char *get_tooltip(const player_t *) const override;
	bool is_init_network_save() const override { return true; }
	bool init(player_t *player) override;
	bool exit(player_t *player) override;
	const char *work(player_t *player, koord3d pos) override;
};

/// Plants a tree: a random one for the climate, or the one its parameter names.
class tool_plant_tree_t : public kartenboden_tool_t {
public:
	tool_plant_tree_t() : kartenboden_tool_t(GENERAL_TOOL | 11) {}
	const char *get_tooltip(const player_t *) const override;
	bool is_init_network_save() const override { return true; }
	bool init(player_t *player) override;
	const char *move(player_t *player, uint16 buttonstate, koord3d pos) override;
	bool move_has_effects() const override { return true; }
	const char *work(player_t *player, koord3d pos) override;
};

/// Raises or lowers a connected body of water.
class tool_change_water_height_t : public tool_t {
public:
	tool_change_water_height_t() : tool_t(GENERAL_TOOL | 38) {}
	image_id get_icon(const player_t *player) const override;
	const char *get_tooltip(const player_t *) const override;
	bool is_init_network_save() const override { return true; }
	bool init(player_t *player) override;
	const char *work(player_t *player, koord3d pos) override;
};

/// Sets the climate of a rectangle of tiles.
class tool_set_climate_t : public two_click_tool_t {
public:
	tool_set_climate_t() : two_click_tool_t(GENERAL_TOOL | 39) {}
	const char *get_tooltip(const player_t *) const override;
	bool is_init_network_save() const override { return true; }

protected:
	void mark_tiles(player_t *player, const koord3d &start, const koord3d &end) override;
	const char *do_work(player_t *player, const koord3d &start, const koord3d &end) override;
	uint8 is_valid_pos(player_t *player, const koord3d &pos, const char *&error, const koord3d &start) override;
};

/// A tool of a number that the game does not know (from a menu file or a peer): it can be numbered and listed,
/// but does nothing.
class tool_unbuilt_t : public tool_t {
public:
	explicit tool_unbuilt_t(uint16 id) : tool_t(id) {}
	bool init(player_t *) override;
	bool is_init_network_save() const override { return true; }
	bool is_work_network_save() const override { return true; }
	const char *work(player_t *, koord3d) override { return ""; }
};
