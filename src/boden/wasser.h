#pragma once

#include "boden/grund.h"

/// Open water. Its image field holds the depth level; the drawing picks the sea image of that depth and stage.
class wasser_t : public grund_t {
public:
	/// The current wave animation stage and whether it changed since the last redraw.
	static inline uint32 stage = 0;
	static inline bool change_stage = false;

	/// Stands at the water height of the square, not at pos.z. By reference for the reason of objlist_t::rdwr().
	explicit wasser_t(const koord3d &pos);

	const char *get_name() const override { return "Water"; }
	typ get_typ() const override { return wasser; }
	bool is_water() const override { return true; }
	void rotate90() override;
	ribi_t::ribi get_weg_ribi(waytype_t type) const override { return type == water_wt ? get_water_ribi() : ribi_t::none; }
	ribi_t::ribi get_weg_ribi_unmasked(waytype_t type) const override { return get_weg_ribi(type); }
	void calc_image_internal(bool calc_only_snowline_change) override;

	void recalc_ribis();
	void recalc_water_neighbours();
	/// The directions open to ships.
	ribi_t::ribi get_water_ribi() const { return drawn_bits() | other_bits(); }
	ribi_t::ribi get_canal_ribi() const { return drawn_bits() & other_bits(); }
	ribi_t::ribi get_display_ribi() const { return drawn_bits(); }

	/// Advances the animation stage before a refresh.
	static void prepare_for_refresh();

private:
	// The three sets of directions in the ground's byte of its kind: a direction is open and drawn, open but not
	// drawn, a canal end (which is drawn), or closed. The low half holds drawn_ribi, the high half the directions
	// open but not drawn and the canal ends.
	ribi_t::ribi drawn_bits() const { return ribi_t::ribi(get_kind_bits() & 15); }
	ribi_t::ribi other_bits() const { return ribi_t::ribi(get_kind_bits() >> 4); }
	void set_ribis(ribi_t::ribi water, ribi_t::ribi canal_end, ribi_t::ribi drawn)
	{
		set_kind_bits(uint8((drawn & 15) | (((water & ~drawn) | canal_end) & 15) << 4));
	}
};

/// All four directions for water, else the ground's water way directions.
ribi_t::ribi get_base_water_ribi(const grund_t *gr);
