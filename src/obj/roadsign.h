#pragma once

#include "descriptor/roadsign_desc.h"
#include "tpl/stringhashtable_tpl.h"
#include "tpl/vector_tpl.h"
#include "velobj.h"
#include "velworld.h"

class grund_t;
class weg_t;

/// A sign beside a way: one-way signs, private-way signs, traffic lights and the base of signals. It closes the
/// directions of its way that it does not let pass. Also keeps the kinds of signs and signals.
class roadsign_t : public obj_t, public sync_steppable {
public:
	/// The last plain track signal that was loaded; may be null.
	static inline const roadsign_desc_t *default_signal = nullptr;

	static bool register_desc(roadsign_desc_t *desc);
	static bool successfully_loaded();

	/// Null for an unknown name.
	static const roadsign_desc_t *find_desc(const char *name);
	/// The first kind in the table's order with exactly these flags and this way type, available at the date (0
	/// any date); null when there is none.
	static const roadsign_desc_t *roadsign_search(uint16 flags, waytype_t wt, uint16 date);
	/// The kinds of the way type available at the world's timeline date, in the table's order. One list, refilled
	/// by every call.
	static const vector_tpl<const roadsign_desc_t *> &get_available_signs(waytype_t wt);
	/// The kinds of the way type that have a building tool (`roadsign_desc_t::builder`) and are available now, in
	/// the toolbar's order.
	static vector_tpl<const roadsign_desc_t *> get_menu_signs(waytype_t wt);
	/// The toolbar's order: by way type, then by the flags without the signal bit (a choose sign counting 120
	/// more), then by name.
	static bool menu_order(const roadsign_desc_t *a, const roadsign_desc_t *b);

	/// The tool registry is about to delete the building tools it owns: the kinds let go of them.
	static void forget_builders();
	/// Forgets every kind, for the next pak set.
	static void reset();

	roadsign_t(player_t *owner, koord3d pos, ribi_t::ribi dir, const roadsign_desc_t *desc, bool preview = false);
	explicit roadsign_t(loadsave_t *file);
	/// Opens its way's directions again.
	~roadsign_t() override;

	/// Charges the player the price.
	void cleanup(player_t *player) override;
	const char *get_name() const override { return "Roadsign"; }
	typ get_typ() const override { return roadsign; }
	waytype_t get_waytype() const override { return desc ? desc->get_waytype() : invalid_wt; }
	void rotate90() override;
	image_id get_image() const override { return image; }
	image_id get_front_image() const override { return foreground_image; }
	void rdwr(loadsave_t *file) override;
	void finish_rd() override;
	void info(cbuffer_t &buf) const override;
	/// The window of its kind: private way, traffic light, one-way sign at a junction (which it looks up first),
	/// choose signal, else the plain object window.
	void show_info() override;
	/// The front image at its own offsets.
	void display_after(int xpos, int ypos, sint8 clip_num) const override;
	void calc_image() override;
	/// Switches a traffic light's phases and a private-way sign's image; always stays in the list.
	sync_result sync_step(uint32 delta_t) override;

	/// Sets the way's mask for a one-way sign or signal, and the images.
	void set_dir(ribi_t::ribi d);
	ribi_t::ribi get_dir() const { return dir; }
	uint8 get_state() const { return state; }
	void set_state(uint8 s) { state = s & 3; }
	const roadsign_desc_t *get_desc() const { return desc; }
	bool is_automatic() const { return automatic; }
	uint8 get_ticks_ns() const { return phase0_ticks; }
	uint8 get_ticks_ow() const { return phase1_ticks; }
	void set_ticks(uint8 ns, uint8 ow, uint8 offset) { phase0_ticks = ns, phase1_ticks = ow, phase_offset = offset; }
	uint16 get_private_mask() const { return uint16(phase0_ticks | (phase1_ticks << 8)); }
	void set_private_mask(uint16 mask) { phase0_ticks = uint8(mask), phase1_ticks = uint8(mask >> 8); }
	uint8 get_ticks_offset() const { return phase_offset; }
	uint8 get_phase_dirs() const { return phase_dirs; }
	void set_phase_dirs(uint8 dirs) { phase_dirs = dirs; }
	uint8 get_lane_choice() const { return lane_choice; }
	void set_lane_choice(uint8 choice) { lane_choice = choice; }
	bool get_parent_convoy_only() const { return parent_convoy_only; }
	void set_parent_convoy_only(bool only) { parent_convoy_only = only; }
	sint8 get_foreground_xoffset() const { return foreground_xoffset; }
	sint8 get_foreground_yoffset() const { return foreground_yoffset; }

	/// The junction of three or four directions that a one-way sign leads to, along a chain of one-way roads of
	/// at most 500 tiles; koord3d::invalid when there is none.
	koord3d get_intersection() const;
	/// As last found by show_info(); (0, 0, 0) until then.
	koord3d get_stored_intersection() const { return intersection; }

protected:
	/// The way the sign acts on: tram signs act on the track.
	weg_t *find_way() const;
	void set_images(image_id back, image_id front)
	{
		image = back;
		foreground_image = front;
	}
	void decide_automatic();

	/// Whether the sign stands on the left of its way.
	bool is_on_left() const;
	/// The background's y offset (the object's) and the foreground's by the ground's way slope.
	void height_offsets(const grund_t *gr, bool left, sint8 &back_y, sint8 &front_y) const;
	/// Seen from above, a portal shows only the directions on its side of the hill.
	static ribi_t::ribi cut_at_portal(const grund_t *gr, ribi_t::ribi dirs);
	/// Places the images of the directions (north, south, west, east), with their offsets on the left side and
	/// the heights of height_offsets(); stores images and offsets. `only_back` moves a front image to the back.
	void place_by_directions(
	    const grund_t *gr, ribi_t::ribi dirs, bool left, const image_id (&entries)[4], bool only_back);

	const roadsign_desc_t *desc = nullptr;
	image_id image = IMG_EMPTY;
	image_id foreground_image = IMG_EMPTY;
	uint8 state : 2 = 0;
	uint8 dir : 4 = 0;
	uint8 automatic : 1 = 0;
	uint8 preview : 1 = 0;
	uint8 phase0_ticks = 16;
	uint8 phase1_ticks = 16;
	uint8 phase_offset = 0;
	uint8 phase_dirs = 165;
	bool parent_convoy_only = false;
	uint8 lane_choice = 4;
	sint8 foreground_xoffset = 0;
	sint8 foreground_yoffset = 0;
	koord3d intersection = koord3d(0, 0, 0);

private:
	static inline stringhashtable_tpl<roadsign_desc_t *> table;
};
