// The tools that move a stop in the schedules, hand a station to the public service and merge two stations.
#pragma once

#include "velhalt.h"
#include "veltool.h"

/// First click the old stop or waypoint, second click the new one: the player's schedules that call at the old
/// place call at the new one instead.
class tool_stop_mover_t : public two_click_tool_t {
public:
	tool_stop_mover_t() : two_click_tool_t(GENERAL_TOOL | 31) {}

	bool is_init_network_save() const override { return true; }
	const char *get_tooltip(const player_t *) const override;

	/// The way types and the station at the start position, read from the map.
	void read_start_position(const player_t *player, koord3d pos);
	waytype_t get_start_waytype(int n) const { return start_waytypes[n & 1]; }
	halthandle_t get_start_halt() const { return start_halt; }

protected:
	void mark_tiles(player_t *, const koord3d &, const koord3d &) override {}
	const char *do_work(player_t *player, const koord3d &start, const koord3d &end) override;
	uint8 is_valid_pos(player_t *player, const koord3d &pos, const char *&error, const koord3d &start) override;
	image_id get_marker_image() const override { return cursor; }

private:
	/// Moves the schedule entries for one start way type; false ends the processing of further types.
	bool move_entries(player_t *player, waytype_t t, const grund_t *gr, koord3d start, koord3d target);

	waytype_t start_waytypes[2] = {invalid_wt, invalid_wt};
	halthandle_t start_halt;
};

/// Hands the player's station with its ways to the public service for months of maintenance; with Shift or Ctrl
/// takes a public station over.
class tool_make_stop_public_t : public tool_t {
public:
	tool_make_stop_public_t() : tool_t(GENERAL_TOOL | 32) {}

	bool is_init_network_save() const override { return true; }
	const char *get_tooltip(const player_t *) const override;
	bool init(player_t *player) override;
	bool exit(player_t *player) override { return init(player); }
	const char *work(player_t *player, koord3d pos) override;
	const char *move(player_t *player, uint16 buttonstate, koord3d pos) override;
	bool move_has_effects() const override { return true; }
};

/// Merges the station of the second click into the one of the first for a cost that grows with their distance.
class tool_merge_stop_t : public two_click_tool_t {
public:
	tool_merge_stop_t() : two_click_tool_t(GENERAL_TOOL | 41) {}

	bool is_init_network_save() const override { return true; }
	const char *get_tooltip(const player_t *) const override;

	/// The smallest distance in tiles between two tiles of the stations; INT32_MAX for one without tiles.
	static sint32 distance(halthandle_t a, halthandle_t b);
	/// The cost of a merge over that distance, scaled to the month length.
	static sint64 cost(const karte_t *world, sint32 d);

protected:
	void mark_tiles(player_t *player, const koord3d &start, const koord3d &end) override;
	const char *do_work(player_t *player, const koord3d &start, const koord3d &end) override;
	uint8 is_valid_pos(player_t *player, const koord3d &pos, const char *&error, const koord3d &start) override;
	image_id get_marker_image() const override { return cursor; }

private:
	/// The estimate, or the refusal for stations too far apart, as the static tooltip.
	void show_estimate(sint32 d);

	halthandle_t absorbed_halt, absorbing_halt;
};
