#pragma once

#include "boden/wege/weg.h"
#include "tpl/quickstone_tpl.h"

class convoi_t;
typedef quickstone_tpl<convoi_t> convoihandle_t;

/// Track for trains and trams, which one convoy at a time reserves.
class schiene_t : public weg_t {
public:
	static inline const way_desc_t *default_schiene = nullptr;
	/// Draw reserved tiles with an outline.
	static inline bool show_reservations = false;

	schiene_t();
	explicit schiene_t(loadsave_t *file);

	/// Cuts a reserved tile's directions so that its convoy looks for another route.
	void cleanup(player_t *player) override;
	waytype_t get_waytype() const override { return track_wt; }
	FLAGGED_PIXVAL get_outline_colour() const override;
	image_id get_outline_image() const override { return get_image(); }
	void rdwr(loadsave_t *file) override;
	void info(cbuffer_t &buf) const override;

	/// False while another existing convoy holds the tile. A bend over a junction shows the switch set taken.
	bool reserve(convoihandle_t cnv, ribi_t::ribi dir);
	/// True when the convoy held the tile, which is then free.
	virtual bool unreserve(convoihandle_t cnv);
	bool has_reservation() const { return reserved.is_bound(); }
	convoihandle_t get_reserving_convoy() const { return reserved; }

protected:
	/// The record of the track kinds: the way, two obsolete fields and the descriptor's name.
	void rdwr_track(loadsave_t *file);
	/// Gives a loaded track of a kind a descriptor of its own way type when the saved one is of another; without
	/// one the file is damaged.
	void repair_desc(loadsave_t *file, waytype_t own, const char *kind_name, const char *reporter);

	convoihandle_t reserved;
};
