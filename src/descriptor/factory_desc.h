// A factory and its parts. Goods and skins are null when their cross reference was not resolved.
#pragma once

#include "descriptor/building_desc.h"
#include "descriptor/goods_desc.h"
#include "descriptor/sound_desc.h"
#include "tpl/weighted_vector_tpl.h"

class field_class_desc_t : public obj_desc_t {
public:
	static constexpr obj_type TYPE = obj_ffldclass;
	field_class_desc_t() : obj_desc_t(TYPE) {}

	uint8 snow_image = 0;
	uint16 production = 0; ///< per field
	uint16 storage_capacity = 0;
	uint16 spawn_weight = 1000;

	const skin_desc_t *get_images() const { return get_child<skin_desc_t>(0); }

	void calc_checksum(checksum_t *checksum) const;
};

class field_group_desc_t : public obj_desc_t {
public:
	static constexpr obj_type TYPE = obj_ffield;
	field_group_desc_t() : obj_desc_t(TYPE) {}

	uint16 probability = 0; ///< of planting a field, per 10000
	uint16 max_fields = 0;
	uint16 min_fields = 0;
	uint16 start_fields = 0;
	uint16 field_classes = 0;
	/// The numbers of the classes by spawn weight.
	weighted_vector_tpl<uint16> field_class_indices;
	/// The only class of an old node, which has none as a child.
	std::unique_ptr<field_class_desc_t> inline_class;

	const field_class_desc_t *get_field_class(uint16 i) const
	{
		return i < field_classes ? get_child<field_class_desc_t>(i) : nullptr;
	}

	void init_field_class_indices();
	void calc_checksum(checksum_t *checksum) const;
};

class factory_smoke_desc_t : public obj_desc_t {
public:
	static constexpr obj_type TYPE = obj_fsmoke;
	factory_smoke_desc_t() : obj_desc_t(TYPE) {}

	koord pos_off; ///< the tile in layout 0
	koord xy_off;  ///< pixels on that tile

	const skin_desc_t *get_images() const { return get_child<skin_desc_t>(0); }
};

class factory_supplier_desc_t : public obj_desc_t {
public:
	static constexpr obj_type TYPE = obj_fsupplier;
	factory_supplier_desc_t() : obj_desc_t(TYPE) {}

	uint16 capacity = 0;
	uint16 supplier_count = 0;
	uint16 consumption = 0;

	const goods_desc_t *get_goods() const { return get_child<goods_desc_t>(0); }

	void calc_checksum(checksum_t *checksum) const;
};

class factory_product_desc_t : public obj_desc_t {
public:
	static constexpr obj_type TYPE = obj_fproduct;
	factory_product_desc_t() : obj_desc_t(TYPE) {}

	uint16 capacity = 0;
	uint16 factor = 256; ///< output per unit of production, in 1/256

	const goods_desc_t *get_goods() const { return get_child<goods_desc_t>(0); }

	void calc_checksum(checksum_t *checksum) const;
};

class factory_desc_t : public obj_desc_t {
public:
	static constexpr obj_type TYPE = obj_factory;
	/// The child at which the supplier slots begin; the product slots and the field group follow them.
	static constexpr size_t FIRST_SUPPLIER = 2;
	/// In the productivity of old nodes: it counts per tile.
	static constexpr uint16 PRODUCTIVITY_PER_TILE = 0x8000;
	static constexpr uint16 DEFAULT_DEMAND = 65535;
	factory_desc_t() : obj_desc_t(TYPE) {}

	enum site_t : uint32 { land, water, city, river, shore, forest };

	site_t placement = land;
	uint16 productivity = 0;
	uint16 range = 0; ///< random addition to the productivity
	uint16 chance = 0;
	uint8 color = 0;
	uint16 supplier_count = 0;
	uint16 product_count = 0;
	uint8 fields = 0; ///< not 0: has a field group
	uint16 level = 12;
	bool electricity_producer = false;
	uint16 expand_probability = 0; ///< per 10000
	uint16 expand_minimum = 0;
	uint16 expand_range = 0;
	uint16 expand_times = 0;
	uint16 electric_boost = 256; ///< boosts are in 1/256
	uint16 pax_boost = 0;
	uint16 mail_boost = 0;
	uint16 electric_demand = DEFAULT_DEMAND;
	uint16 pax_demand = DEFAULT_DEMAND;
	uint16 mail_demand = DEFAULT_DEMAND;
	sint16 sound_id = NO_SOUND;
	stored_sound_t stored_sound;
	uint32 sound_interval = UINT32_MAX;

	// The reader makes sure that the building and every slot below its count exist.
	const building_desc_t *get_building() const { return get_child<building_desc_t>(0); }
	const factory_supplier_desc_t *get_supplier(uint16 i) const;
	const factory_product_desc_t *get_product(uint16 i) const;

	// Null for none.
	const factory_smoke_desc_t *get_smoke() const { return get_child<factory_smoke_desc_t>(1); }
	field_group_desc_t *get_field_group();
	const field_group_desc_t *get_field_group() const { return const_cast<factory_desc_t *>(this)->get_field_group(); }

	const char *get_name() const { return get_building()->get_name(); }
	const char *get_author_text() const { return get_building()->get_author_text(); }
	bool is_electricity_producer() const { return electricity_producer; }
	uint16 get_electric_boost() const { return electric_boost; }
	uint16 get_pax_boost() const { return pax_boost; }
	uint16 get_mail_boost() const { return mail_boost; }
	uint16 get_electric_demand() const { return electric_demand; }
	uint16 get_pax_demand() const { return pax_demand; }
	uint16 get_mail_demand() const { return mail_demand; }

	bool produces(const goods_desc_t *goods) const;

	/// Only after the cross references are resolved.
	void calc_checksum(checksum_t *checksum) const;
};
