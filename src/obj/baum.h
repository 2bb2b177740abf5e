#pragma once

#include <string_view>

#include "descriptor/tree_desc.h"
#include "tpl/stringhashtable_tpl.h"
#include "tpl/vector_tpl.h"
#include "tpl/weighted_vector_tpl.h"
#include "velobj.h"

class grund_t;
struct corners_t;

// A map holds more trees than any other object: packed as its base is, a tree fills a node of 20 bytes.
#pragma pack(push, 4)
/// A tree on plain land. The class keeps the kinds of trees, by name and by climate, and plants forests.
class baum_t : public obj_t {
public:
	/// After loading: the kinds in name order, then a null entry.
	static inline vector_tpl<const tree_desc_t *> tree_list;
	/// Indices into tree_list, weighted by the kinds' distribution weights.
	static inline weighted_vector_tpl<uint32> tree_list_per_climate[MAX_CLIMATES];
	/// The outline of hidden trees; 0 when trees are not hidden with transparency.
	static inline uint32 outline_color = 0;

	static bool register_desc(const tree_desc_t *desc);
	static bool successfully_loaded();
	/// Null for an unknown name.
	static const tree_desc_t *find_tree(const char *name);
	static uint32 get_count(climate cl);
	/// A random kind by weight, 0xFFFF when none grows there.
	static uint16 random_tree_for_climate_intern(climate cl);
	/// Forgets every kind, for the next pak set.
	static void reset();

	static uint8 plant_tree_on_coordinate(koord pos, uint8 maximum_count, uint8 count);
	static bool plant_tree_on_coordinate(koord pos, const tree_desc_t *desc, bool check_climate, bool random_age);
	static uint32 create_forest(koord center, koord size);
	static void fill_trees(int dichte);
	static void distribute_trees(int dichte);

	/// A random kind for the climate of the square, aged at random.
	explicit baum_t(koord3d pos);
	baum_t(koord3d pos, const tree_desc_t *desc);
	baum_t(koord3d pos, uint8 tree_id, sint32 age, uint8 slope);
	explicit baum_t(loadsave_t *file);

	static void *operator new(size_t size);
	static void operator delete(void *node, size_t size);

	const char *get_name() const override { return "Baum"; }
	typ get_typ() const override { return baum; }
	void cleanup(player_t *player) override;
	bool check_season(bool) override;
	void rotate90() override;
	image_id get_image() const override;
	FLAGGED_PIXVAL get_outline_colour() const override { return outline_color; }
	image_id get_outline_image() const override;
	void rdwr(loadsave_t *file) override;
	void finish_rd() override;
	void info(cbuffer_t &buf) const override;
	void show_info() override;
	void calc_image() override;

	const tree_desc_t *get_desc() const;
	uint8 get_tree_id() const { return tree_id; }
	/// In months, 0 to 65535.
	uint32 get_age() const;
	uint8 get_season() const { return season; }
	uint8 get_zoff() const { return zoff; }
	void calc_off(uint8 slope, sint8 x = -128, sint8 y = -128);
	/// After the slope of the ground changed.
	void recalc_off();
	/// A tree read with a missing kind takes a random kind of its climate; false when none grows there.
	bool replace_missing_kind();
	/// Whether the pak set has the tree's kind.
	bool has_kind() const { return tree_id < tree_list.get_count() && tree_list[tree_id]; }
	/// Sows a tree of this kind near it.
	bool saee_baum();

	/// The growth stage by age.
	static uint8 get_age_index(uint32 age);
	/// For the tests: the image of a kind, season set and growth stage.
	static image_id get_tree_image(uint8 id, uint8 season, uint8 stage);

private:
	static inline stringhashtable_tpl<const tree_desc_t *> desc_table;

	/// The index in tree_list of a kind by the name that a saved game gives it.
	static uint8 id_of_stored_name(std::string_view name);
	/// The record of a binary file read in one piece; false, having read nothing, where that cannot be.
	bool rd_in_one_piece(loadsave_t *file);
	/// The same record written in one piece; false, having written nothing, where that cannot be.
	bool wr_in_one_piece(loadsave_t *file) const;

	/// What the trees planted on one surface ground share.
	struct site_t;

	/// plant_tree_on_coordinate() on the surface of a square of climate `cl`.
	static uint8 plant_on_surface(grund_t *gr, climate cl, uint8 maximum_count, uint8 count);
	/// A random kind of the site's climate, aged at random, for the surface of the map that it has yet to join,
	/// where `on_tile` objects stand: what baum_t(koord3d) makes there, without looking up the ground and the
	/// climate again.
	baum_t(const site_t &site, uint32 on_tile);

	/// A value that differs between trees on one tile and is the same on every machine: `on_tile` is the number of
	/// objects that stood there when the tree was placed.
	uint32 spread(uint32 on_tile) const;
	/// calc_off() with the number of objects on the tile given.
	void place(uint8 slope, uint32 on_tile, sint8 x, sint8 y);
	/// The offsets of the place (ix, iy), 0 to 31 each, on a ground of these corners.
	void set_offsets(const corners_t &corners, sint32 ix, sint32 iy);
	/// set_offsets() with the height offset that the corners give at the place.
	void set_offsets_at(sint32 ix, sint32 iy, uint8 height);
	/// calc_image() with the climate of the square given.
	void calc_season(climate cl);

	uint16 planting_month;
	uint8 tree_id = 0;
	uint8 season : 3 = 0;
	uint8 zoff : 4 = 0;
};
#pragma pack(pop)
