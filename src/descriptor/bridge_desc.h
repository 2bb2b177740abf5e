#pragma once

#include "dataobj/ribi.h"
#include "descriptor/skin_desc.h"

class tool_t;

class bridge_desc_t : public obj_desc_transport_related_t {
public:
	static constexpr obj_type TYPE = obj_bridge;
	bridge_desc_t() : obj_desc_transport_related_t(TYPE) {}

	/// An index into the image lists. Starts and ramps are named after the side on which they stand.
	enum img_t : sint8 {
		no_image = -1,
		ns_segment,
		ew_segment,
		n_start,
		s_start,
		e_start,
		w_start,
		n_ramp,
		s_ramp,
		e_ramp,
		w_ramp,
		ns_pillar,
		ew_pillar,
		// Two height steps.
		ns_segment2,
		ew_segment2,
		n_start2,
		s_start2,
		e_start2,
		w_start2,
		n_ramp2,
		s_ramp2,
		e_ramp2,
		w_ramp2
	};

	/// Set by the builder's registry; owned by tool_t::general_tool.
	tool_t *builder = nullptr;
	uint8 pillars = 0;       ///< tiles from pillar to pillar; 0 for none
	bool asymmetric = false; ///< pillars are drawn on one side only
	sint32 offset = 0;       ///< the child of the first image list: old nodes have no name and author
	uint8 max_length = 0;    ///< 0 for no limit
	uint8 max_height = 0;    ///< 0 for no limit
	uint8 seasons = 0;       ///< 1: has snow images

	/// Image 0 is the cursor, image 1 the icon.
	const skin_desc_t &get_cursor() const { return get_child_or_empty<skin_desc_t>(offset + 2); }
	/// A bridge goes by the name of its cursor.
	const char *get_name() const { return get_cursor().get_name(); }
	uint8 get_max_length() const { return max_length; }
	uint8 get_max_height() const { return max_height; }

	/// Without snow images the usual ones.
	const image_list_t &get_images(bool snow, bool front) const;

	img_t get_straight(ribi_t::ribi ribi, uint8 height) const;
	static img_t get_pillar(ribi_t::ribi ribi) { return ribi & ribi_t::northsouth ? ns_pillar : ew_pillar; }
	img_t get_start(slope_t::type slope) const;
	img_t get_ramp(slope_t::type slope) const;
	/// A ramp where `test_slope` is flat, else a start.
	img_t get_end(slope_t::type test_slope, slope_t::type ground_slope, slope_t::type way_slope) const;

	bool has_double_ramp() const { return has_back_image(n_ramp2) || get_images(false, true).has_image(n_ramp2); }
	bool has_double_start() const { return has_back_image(n_start2) || get_images(false, true).has_image(n_start2); }

	void calc_checksum(checksum_t *checksum) const;

private:
	bool has_back_image(img_t image) const { return get_images(false, false).has_image(image); }
};
