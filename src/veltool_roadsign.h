// The tool that places road signs, traffic lights and signals, one by one or every few tiles along a route.
#pragma once

#include "tpl/vector_tpl.h"
#include "veltool.h"

class grund_t;
class roadsign_desc_t;
class roadsign_t;
class route_t;

/// Places or turns one sign with a click; a drag places one every `spacing` tiles along the route between its
/// ends. One tool object for each sign kind, whose name is its parameter.
class tool_build_roadsign_t : public two_click_tool_t {
public:
	/// Three bytes of a network command.
	struct sign_options {
		/// The distance between signs in tiles.
		uint8 spacing = 2;
		/// Remove the player's removable signs between the placed ones.
		bool remove_intermediate = true;
		/// Replace a sign of another kind where a new one is due.
		bool replace_other = true;
	};

	tool_build_roadsign_t() : two_click_tool_t(GENERAL_TOOL | 20) {}

	const char *get_tooltip(const player_t *player) const override;
	bool is_init_network_save() const override { return true; }
	waytype_t get_waytype() const override;
	void draw_after(scr_coord pos, bool dirty) const override;
	bool init(player_t *player) override;
	/// Also closes the options dialog.
	bool exit(player_t *player) override;
	/// The two-click data, then the current options.
	void rdwr_custom_data(memory_rw_t *packet) override;

	void get_values(const player_t *player, uint8 &spacing, bool &remove, bool &replace) const;
	void set_values(const player_t *player, uint8 spacing, bool remove, bool replace);

	/// The route along the sign's way from start to end; false when there is none, or when neighbours joined by
	/// the way are reached only by a detour.
	bool calc_route(route_t &route, player_t *player, koord3d start, koord3d end);
	/// Null when a sign of the kind may stand at pos, else the refusal.
	const char *check_pos_intern(player_t *player, koord3d pos);
	/// Places a sign of the kind on the ground, or turns the one there.
	const char *place_sign_intern(player_t *player, grund_t *gr);

	/// The directions of the markers of the last preview; 0 for a sign to remove.
	const vector_tpl<uint8> &get_directions() const { return directions; }
	const sign_options &get_current_options() const { return current_options; }

protected:
	void mark_tiles(player_t *player, const koord3d &start, const koord3d &end) override;
	const char *do_work(player_t *player, const koord3d &start, const koord3d &end) override;
	uint8 is_valid_pos(player_t *player, const koord3d &pos, const char *&error, const koord3d &start) override;

private:
	const roadsign_desc_t *lookup_desc();
	/// The way type that carries the sign: track for tram signs.
	waytype_t carrying_waytype() const;
	/// The sign on the ground that a sign of this kind would meet: a signal, else a road sign.
	static roadsign_t *find_sign(const grund_t *gr);

	const roadsign_desc_t *desc = nullptr;
	sign_options player_options[16];
	sign_options current_options;
	vector_tpl<uint8> directions;
};
