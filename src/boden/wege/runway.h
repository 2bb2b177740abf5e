#pragma once

#include "boden/wege/schiene.h"
#include "tpl/vector_tpl.h"

/// A track for aircraft, which also lists the convoys whose reservation includes it.
class runway_t : public schiene_t {
public:
	static inline const way_desc_t *default_runway = nullptr;

	runway_t() { set_desc(default_runway); }
	explicit runway_t(loadsave_t *file) : schiene_t() { rdwr(file); }

	waytype_t get_waytype() const override { return air_wt; }
	void rdwr(loadsave_t *file) override;
	void info(cbuffer_t &buf) const override;
	bool unreserve(convoihandle_t cnv) override;

	/// Appends a convoy once.
	void add_waiting(convoihandle_t cnv);
	const vector_tpl<convoihandle_t> &get_waiting_convoys() const { return waiting_convoys; }

private:
	vector_tpl<convoihandle_t> waiting_convoys;
};
