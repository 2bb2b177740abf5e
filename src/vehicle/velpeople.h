// Pedestrians: figures that walk the roads after passengers arrived at or left a station.
#pragma once

#include "dataobj/koord3d.h"
#include "descriptor/pedestrian_desc.h"
#include "tpl/stringhashtable_tpl.h"
#include "tpl/weighted_vector_tpl.h"
#include "vehicle/velroadtraffic.h"

/// A walking figure of nobody's, stepped in the world's sync list for a fixed walking time; the class keeps the
/// kinds of pedestrians.
class pedestrian_t : public road_user_t {
public:
	static inline stringhashtable_tpl<const pedestrian_desc_t *> table;

	static bool register_desc(const pedestrian_desc_t *desc);
	static bool successfully_loaded();
	/// The kinds available at the world's date, by introduction and name.
	static void build_timeline_list(karte_t *world);
	static bool list_empty() { return list_timeline.empty(); }
	/// Places up to four walkers on the road at pos, which must be a straight piece or a bend; returns how many
	/// of count are left to place.
	static int generate_pedestrians_at(koord3d pos, int count);
	/// Forgets every kind, for the next pak set.
	static void reset();

	/// The caller adds the figure to the ground's object list and to the world's sync list.
	explicit pedestrian_t(grund_t *gr);
	/// Joins the sync list only with a descriptor; the object list drops one without.
	explicit pedestrian_t(loadsave_t *file);
	~pedestrian_t() override;

	const char *get_name() const override { return "Fussgaenger"; }
	typ get_typ() const override { return pedestrian; }
	waytype_t get_waytype() const override { return road_wt; }
	const pedestrian_desc_t *get_desc() const { return desc; }
	void rotate90() override;
	image_id get_image() const override;
	void rdwr(loadsave_t *file) override;
	void info(cbuffer_t &buf) const override;
	void calc_image() override;
	grund_t *hop_check() override;
	void hop(grund_t *gr) override;
	void get_screen_offset(int &xoff, int &yoff, sint16 raster_width) const override;
	sync_result sync_step(uint32 delta_t) override;

	bool is_on_left() const { return on_left; }
	uint16 get_steps_offset() const { return steps_offset; }

	/// Walking times in world ticks, one drawn for each new figure.
	static constexpr sint32 strecke[8] = {6000, 11000, 15000, 20000, 25000, 30000, 35000, 40000};

private:
	static inline weighted_vector_tpl<const pedestrian_desc_t *> list_timeline;

	void calc_disp_lane();

	const pedestrian_desc_t *desc = nullptr;
	uint16 animation_steps = 0;
	uint16 steps_offset = 0;
	uint16 ped_offset = 20;
	bool on_left = false;
};
