#pragma once

#include "dataobj/ribi.h"
#include "descriptor/way_desc.h"

class tool_t;

class tunnel_desc_t : public obj_desc_transport_related_t {
public:
	static constexpr obj_type TYPE = obj_tunnel;
	tunnel_desc_t() : obj_desc_transport_related_t(TYPE) {}

	/// By slope: the first portal image, or -1. Each further kind of portal follows four images later.
	static constexpr auto slope_indices = make_table<slope_t::max_number + 1>([](slope_t::type slope) {
		constexpr ribi_t::ribi sides[] = {ribi_t::north, ribi_t::south, ribi_t::east, ribi_t::west};
		const auto *side = std::ranges::find(sides, ribi_type(slope));
		return side == std::end(sides) ? -1 : static_cast<int>(side - sides);
	});

	/// Set by the builder's registry; owned by tool_t::general_tool.
	tool_t *builder = nullptr;
	uint8 seasons = 0;   ///< 1: has snow images
	uint8 has_way = 0;   ///< not 0: names the way that runs inside
	uint8 b_portals = 0; ///< not 0: has images of broad portals

	/// Without snow images the usual ones.
	const image_list_t &get_images(bool snow, bool front) const
	{
		return get_child_or_empty<image_list_t>((snow && seasons == 1 ? 5 : 2) + front);
	}

	/// Image 0 is the cursor, image 1 the icon.
	const skin_desc_t &get_cursor() const { return get_child_or_empty<skin_desc_t>(4); }
	const way_desc_t *get_way_desc() const { return has_way ? get_child<way_desc_t>(5 + 2 * seasons) : nullptr; }

	waytype_t get_finance_waytype() const
	{
		const way_desc_t *way = get_way_desc();
		return way && way->styp == type_tram ? tram_wt : get_waytype();
	}
};
