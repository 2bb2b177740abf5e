// The removal tool: one thing off the map per step, in a fixed order of precedence.
#pragma once

#include "veltool.h"

/// Removes the first removable thing of a ground per step: labels, city cars, pedestrians, power lines, signs,
/// stops, way objects, bridges, tunnels, fields, depots, buildings, loose objects, then ways. Its parameter may
/// restrict it to one object type.
class tool_remover_t : public two_click_tool_t {
public:
	tool_remover_t() : two_click_tool_t(GENERAL_TOOL | 1) { one_click = true; }

	image_id get_icon(const player_t *player) const override;
	const char *get_tooltip(const player_t *player) const override;
	bool is_init_network_save() const override { return true; }
	bool init(player_t *player) override;
	bool exit(player_t *player) override { return init(player); }

	/// One step on the ground at pos; false with the refusal in msg (maybe "" or null) when nothing was removed.
	/// remove_all lets a tunnel go that branches.
	static bool tool_remover_intern(
	    player_t *player, koord3d pos, sint8 type, const char *&msg, bool remove_all = false);

	/// Whether working at start, or over the area to end (invalid for a click), would take a stop or a depot off
	/// the map; found without changing anything. A click takes what its first step finds; with shift, which repeats
	/// the steps, any stop of the player's there and any depot that may go.
	bool takes_stop_or_depot(player_t *player, const koord3d &start, const koord3d &end) const;

protected:
	/// One step with the parameter's type; on success the neighbouring grounds are redrawn. Null when removed.
	const char *process(player_t *player, koord3d pos);
	/// The parameter as a removal type; -1 for anything.
	sint8 removal_type() const;
	/// The grounds an area removal treats, as the preview shows them.
	vector_tpl<koord3d> area_grounds(const koord3d &start, const koord3d &end) const;

	void mark_tiles(player_t *player, const koord3d &start, const koord3d &end) override;
	const char *do_work(player_t *player, const koord3d &start, const koord3d &end) override;
	uint8 is_valid_pos(player_t *, const koord3d &, const char *&, const koord3d &) override { return VALID_TWO; }
};
