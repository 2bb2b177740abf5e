#pragma once

#include <mutex>

#include "dataobj/ribi.h"
#include "descriptor/way_desc.h"
#include "tpl/stringhashtable_tpl.h"
#include "tpl/vector_tpl.h"
#include "velobj.h"

class grund_t;
class weg_t;

/// The toolbar's order of way objects: by way type, then top speed, then name.
bool compare_wayobj_desc(const way_obj_desc_t *a, const way_obj_desc_t *b);

/// Something that runs along a way, such as the overhead line that electrifies a track. Also keeps the kinds of
/// way objects.
class wayobj_t : public obj_no_info_t {
public:
	/// The fastest overhead line for track; may be null.
	static inline const way_obj_desc_t *default_oberleitung = nullptr;

	static bool register_desc(way_obj_desc_t *desc);
	static bool successfully_loaded();

	/// Null for an unknown name.
	static const way_obj_desc_t *find_desc(const char *name);
	/// The first overhead line for the way type available at the time (0 any).
	static const way_obj_desc_t *get_overhead_line(waytype_t wt, uint16 time);

	/// The kinds along ways of the type that have a building tool and are available now, in the toolbar's order.
	static vector_tpl<const way_obj_desc_t *> get_menu_wayobjs(waytype_t wt);
	/// The tools went with the menu; the descriptors let go of them.
	static void forget_builders();

	/// Forgets every kind, for the next pak set.
	static void reset();

	/// Builds or widens the way object on the ground at pos and joins it to its neighbours.
	static void extend_wayobj(koord3d pos, player_t *player, ribi_t::ribi dir, const way_obj_desc_t *desc,
	    bool keep_existing_faster_way);
	/// The directions of the same-type way object on the neighbour in dir; none without one.
	static ribi_t::ribi find_next_ribi(const grund_t *gr, ribi_t::ribi dir, waytype_t wt);

	wayobj_t(koord3d pos, player_t *owner, ribi_t::ribi dir, const way_obj_desc_t *desc);
	explicit wayobj_t(loadsave_t *file);
	/// Takes the electrification off the way and the directions off the neighbours.
	~wayobj_t() override;

	/// Charges the player the price.
	void cleanup(player_t *player) override;
	typ get_typ() const override { return obj_t::wayobj; }
	waytype_t get_waytype() const override { return desc ? desc->get_waytype() : invalid_wt; }
	void rotate90() override;
	/// False for an object whose way is gone, so that the list deletes it on the main thread.
	bool check_season(bool) override { return !orphaned; }
	image_id get_image() const override { return pick_image(false); }
	image_id get_front_image() const override { return pick_image(true); }
	void rdwr(loadsave_t *file) override;
	/// Electrifies the way and books the maintenance.
	void finish_rd() override;
	const char *is_deletable(const player_t *player) override;
	void calc_image() override;

	const way_obj_desc_t *get_desc() const { return desc; }
	ribi_t::ribi get_dir() const { return dir; }
	void set_dir(ribi_t::ribi d) { dir = d & 15; }
	bool is_diagonal() const { return diagonal; }
	slope_t::type get_hang() const { return hang; }

private:
	/// The way this object runs along: tram counts as track.
	weg_t *find_way(const grund_t *gr) const;
	/// An object along any way also runs along the second way of its ground.
	weg_t *second_way(const grund_t *gr) const;
	image_id pick_image(bool front) const;

	static inline stringhashtable_tpl<way_obj_desc_t *> table;
	static inline std::recursive_mutex wayobj_calc_image_mutex;

	const way_obj_desc_t *desc = nullptr;
	uint8 diagonal : 1 = 0;
	uint8 hang : 7 = 0;
	uint8 dir = 0;
	/// Set when the image calculation found no way. Images are also computed on the map-band threads, where the
	/// object must not delete itself; the list deletes it at its next season check.
	bool orphaned = false;
};
