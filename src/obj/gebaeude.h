#pragma once

#include "descriptor/building_desc.h"
#include "velobj.h"
#include "velworld.h"

class fabrik_t;
class stadt_t;

/// One tile of a building: city house, attraction, monument, town hall, headquarters, factory, station or depot.
class gebaeude_t : public obj_t, public sync_steppable {
public:
	/// Images of each season set: the wanted season (columns, 4 is snow) by number of seasons (rows).
	static constexpr uint8 effective_season[5][5] = {
	    {0, 0, 0, 0, 0}, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 1}, {0, 1, 2, 3, 2}, {0, 1, 2, 3, 4}};

	/// Books the maintenance of the building to the owner.
	gebaeude_t(koord3d pos, player_t *owner, const building_tile_desc_t *tile);
	gebaeude_t();
	explicit gebaeude_t(loadsave_t *file);
	/// Takes over a tile that a saved game had under another kind before its world is finished; `loaded` is left
	/// holding nothing, to be deleted.
	explicit gebaeude_t(gebaeude_t *loaded);
	~gebaeude_t() override;

	const char *get_name() const override;
	typ get_typ() const override { return gebaeude; }
	waytype_t get_waytype() const override;
	bool check_season(bool) override
	{
		calc_image();
		return true;
	}
	void rotate90() override;
	image_id get_image() const override;
	image_id get_image(int layer) const override;
	image_id get_front_image() const override;
	FLAGGED_PIXVAL get_outline_colour() const override;
	image_id get_outline_image() const override;
	void rdwr(loadsave_t *file) override;
	void finish_rd() override;
	void info(cbuffer_t &buf) const override;
	/// A factory's building opens the factory window, a town hall the city window, headquarters the company's
	/// headquarters window.
	void show_info() override;
	void cleanup(player_t *player) override;
	void calc_image() override;
	sync_result sync_step(uint32 delta_t) override;

	void set_tile(const building_tile_desc_t *new_tile, bool start_with_construction);
	const building_tile_desc_t *get_tile() const { return tile; }
	void set_fab(fabrik_t *fab);
	void set_stadt(stadt_t *city);
	stadt_t *get_stadt() const { return is_factory ? nullptr : static_cast<stadt_t *>(ptr); }
	fabrik_t *get_fabrik() const { return is_factory ? static_cast<fabrik_t *>(ptr) : nullptr; }
	void add_alter(uint32 months_as_ticks);
	uint32 get_construction_time() const { return construction_time; }
	bool is_under_construction() const { return show_construction; }
	bool is_in_sync_list() const { return sync; }
	uint8 get_anim_frame() const { return anim_frame; }
	uint8 get_season() const { return season; }

	sint32 get_passagier_level() const;
	sint32 get_mail_level() const;
	bool is_same_building(const gebaeude_t *other) const;
	/// The tile of the building's first tile with an image, or this one.
	gebaeude_t *get_first_tile();
	void mark_images_dirty() const;

	bool is_townhall() const { return type_is(building_desc_t::townhall); }
	bool is_monument() const { return type_is(building_desc_t::monument); }
	bool is_headquarter() const { return type_is(building_desc_t::headquarter); }
	bool is_city_building() const { return tile && tile->building->is_city_building(); }

private:
	/// The first tile of the building with an image, in the order of its layout, that `wanted` accepts; null if none.
	template <class F>
	gebaeude_t *first_tile_where(F &&wanted) const;
	bool type_is(building_desc_t::btype t) const { return tile && tile->building->get_type() == t; }
	/// The image of an image list at a layer for the current frame, rule of the frame image.
	image_id frame_image(bool background, int layer) const;
	sint64 maintenance() const;
	bool producing() const;
	/// The station tiles next to this one along its axis show their ends.
	void show_station_ends() const;
	/// True while hiding applies to this building.
	bool hidden() const;

	const building_tile_desc_t *tile = nullptr;
	uint16 anim_time = 0;
	uint8 sync : 1 = 0;
	uint8 show_construction : 1 = 0;
	uint8 is_factory : 1 = 0;
	uint8 season : 3 = 0;
	uint8 background_animated : 1 = 0;
	uint8 remove_ground : 1 = 1;
	uint8 anim_frame = 0;
	uint32 construction_time = 0;
	void *ptr = nullptr;
};

/// The object as a building, depots included, or null. It reads the type, which costs far less than a
/// dynamic_cast where the towns look at every tile around a site.
inline gebaeude_t *as_building(obj_t *obj)
{
	if (!obj) {
		return nullptr;
	}
	switch (obj->get_typ()) {
	case obj_t::gebaeude:
	case obj_t::bahndepot:
	case obj_t::strassendepot:
	case obj_t::schiffdepot:
	case obj_t::airdepot:
	case obj_t::monoraildepot:
	case obj_t::tramdepot:
	case obj_t::maglevdepot:
	case obj_t::narrowgaugedepot:
		return static_cast<gebaeude_t *>(obj);
	default:
		return nullptr;
	}
}

inline const gebaeude_t *as_building(const obj_t *obj)
{
	return as_building(const_cast<obj_t *>(obj));
}
