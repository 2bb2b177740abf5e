#pragma once

#include "dataobj/ribi.h"
#include "descriptor/skin_desc.h"

class tool_t;

enum systemtype_t : uint8 {
	type_flat = 0,
	type_elevated = 1,
	type_runway = 1, ///< for air ways; the flat ones are taxiways
	type_tram = 7,   ///< for track
	type_all = 255   ///< matches every system type in searches
};

/// The three image lists of things that run along the ground.
enum class way_images_t : uint8 { flat, slope, diagonal };

/// The entry of a slope in a slope image list; -1 for a slope without an image.
int way_slope_index(slope_t::type slope);

class way_desc_t : public obj_desc_transport_related_t {
public:
	static constexpr obj_type TYPE = obj_way;
	way_desc_t() : obj_desc_transport_related_t(TYPE) {}

	uint32 max_weight = 0;
	uint8 styp = type_flat;
	uint8 ding = 0;    ///< not 0: the ground is drawn together with its objects
	uint8 seasons = 0; ///< not 0: has snow images
	bool front_images = false;
	/// Its building tool, set by the way registry; null without a menu icon.
	tool_t *builder = nullptr;

	systemtype_t get_styp() const { return static_cast<systemtype_t>(styp); }
	waytype_t get_finance_waytype() const { return styp == type_tram ? tram_wt : get_waytype(); }

	/// Without snow images the usual ones; without front images an empty list.
	const image_list_t &get_images(way_images_t list, bool snow, bool front) const;
	bool has_double_slopes() const;

	/// Image 0 is the cursor, image 1 the icon.
	const skin_desc_t &get_cursor() const { return get_child_or_empty<skin_desc_t>(5); }
	bool has_menu_icon() const { return get_cursor().get_images().has_image(1); }

	void calc_checksum(checksum_t *checksum) const;
};

/// Something that runs along a way of type wtype, such as an overhead line.
class way_obj_desc_t : public obj_desc_transport_related_t {
public:
	static constexpr obj_type TYPE = obj_way_obj;
	way_obj_desc_t() : obj_desc_transport_related_t(TYPE) {}

	uint8 own_wtype = ignore_wt; ///< the way type of the object itself
	/// Its building tool, set by the way-object registry; null without a menu icon.
	tool_t *builder = nullptr;

	bool is_overhead_line() const { return own_wtype == overheadlines_wt; }
	const image_list_t &get_images(way_images_t list, bool front) const;
	const skin_desc_t &get_cursor() const { return get_child_or_empty<skin_desc_t>(8); }

	void calc_checksum(checksum_t *checksum) const;
};
