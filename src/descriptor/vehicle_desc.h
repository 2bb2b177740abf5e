#pragma once

#include "descriptor/goods_desc.h"
#include "descriptor/skin_desc.h"
#include "descriptor/sound_desc.h"

class vehicle_desc_t : public obj_desc_transport_related_t {
public:
	static constexpr obj_type TYPE = obj_vehicle;
	/// The child at which the coupling lists begin.
	static constexpr size_t FIRST_COUPLING = 6;
	vehicle_desc_t() : obj_desc_transport_related_t(TYPE) {}

	enum engine_t : uint8 { steam, diesel, electric, bio, sail, fuel_cell, hydrogene, battery, unknown = 255 };

	/// In a coupling list it allows every vehicle. Null until the pak set is loaded.
	static inline const vehicle_desc_t *any_vehicle = nullptr;

	uint16 capacity = 0;
	uint16 loading_time = 1000;
	uint32 weight = 0; ///< kilograms
	uint32 power = 0;  ///< kW
	uint16 running_cost = 0;
	uint32 fixed_cost = 0; ///< per month
	uint16 gear = 64;      ///< in 1/64
	uint8 len = 8;         ///< sixteenths of a tile
	sint16 sound = NO_SOUND;
	stored_sound_t stored_sound;
	uint8 prev = 0; ///< entries in the list of vehicles allowed in front; 0 allows all
	uint8 next = 0; ///< the same for behind
	uint8 engine_type = diesel;
	uint8 freight_image_type = 0; ///< number of goods with images of their own

	uint16 get_capacity() const { return capacity; }
	uint32 get_weight() const { return weight; }
	uint16 get_running_cost() const { return running_cost; }
	uint8 get_length() const { return len; }

	// Null for none.
	const goods_desc_t *get_freight_type() const { return get_child<goods_desc_t>(FREIGHT); }
	const skin_desc_t *get_smoke() const { return get_child<skin_desc_t>(SMOKE); }

	// A null vehicle stands for the end of the convoy.
	const vehicle_desc_t *get_leader(uint8 i) const;
	const vehicle_desc_t *get_trailer(uint8 i) const;
	bool can_lead(const vehicle_desc_t *other) const { return list_allows(FIRST_COUPLING + prev, next, other); }
	bool can_follow(const vehicle_desc_t *other) const { return list_allows(FIRST_COUPLING, prev, other); }

	/// `goods` is the load, or null for an empty vehicle.
	image_id get_image_id(uint8 direction, const goods_desc_t *goods) const;

	/// Only before the cross references are resolved.
	void calc_checksum(checksum_t *checksum) const;

private:
	enum child_t : uint8 { FREIGHT = 2, SMOKE, EMPTY_IMAGES, LOADED_IMAGES };

	bool list_allows(size_t first_child, uint8 count, const vehicle_desc_t *other) const;
	uint8 get_freight_kind(const goods_desc_t *goods) const;
};
