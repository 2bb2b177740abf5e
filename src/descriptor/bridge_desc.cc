/*
 * Turns slopes and directions into image numbers of a bridge, and picks the list in which such a
 * number is looked up. Starts and ramps share one search and differ only in their slope tables.
 * Images for two height steps are used only where the bridge has them; else the single ones take
 * their place.
 */
#include "descriptor/bridge_desc.h"

#include "descriptor/ground_desc.h"
#include "network/checksum.h"

namespace {

using img_t = bridge_desc_t::img_t;
/// In the order of the four images of a start or a ramp.
using end_slopes_t = std::array<slope_t::type, 4>;

constexpr end_slopes_t START_SLOPES = {
    slope_t::rising_south, slope_t::rising_north, slope_t::rising_west, slope_t::rising_east};
// The reverse of START_SLOPES: n_ramp belongs to the slope rising north, n_start to the one rising
// south.
constexpr end_slopes_t RAMP_SLOPES = {
    slope_t::rising_north, slope_t::rising_south, slope_t::rising_east, slope_t::rising_west};

img_t find_end_image(const end_slopes_t &slopes, slope_t::type slope, img_t first_single, img_t first_double)
{
	// A double slope has twice the value of its single one. The position is added to the first
	// image: rising_west, at position 2 for starts, gives n_start + 2, which is e_start.
	for (size_t side = 0; side < slopes.size(); side++) {
		if (slope == slopes[side] || slope == 2 * slopes[side]) {
			return static_cast<img_t>((slope == slopes[side] ? first_single : first_double) + side);
		}
	}
	return bridge_desc_t::no_image;
}

} // namespace

const image_list_t &bridge_desc_t::get_images(bool snow, bool front) const
{
	// From offset on come back, front, cursor, snow back and snow front, so the front list with
	// snow is offset + 4.
	return get_child_or_empty<image_list_t>(offset + (snow && seasons == 1 ? 3 : 0) + front);
}

img_t bridge_desc_t::get_straight(ribi_t::ribi ribi, uint8 height) const
{
	if (height > 1 && has_back_image(ns_segment2)) {
		return ribi & ribi_t::northsouth ? ns_segment2 : ew_segment2;
	}
	return ribi & ribi_t::northsouth ? ns_segment : ew_segment;
}

img_t bridge_desc_t::get_start(slope_t::type slope) const
{
	const bool doubles = ground_desc_t::double_grounds && has_back_image(n_start2);
	return find_end_image(START_SLOPES, slope, n_start, doubles ? n_start2 : n_start);
}

img_t bridge_desc_t::get_ramp(slope_t::type slope) const
{
	const bool doubles = ground_desc_t::double_grounds && has_double_ramp();
	return find_end_image(RAMP_SLOPES, slope, n_ramp, doubles ? n_ramp2 : n_ramp);
}

img_t bridge_desc_t::get_end(slope_t::type test_slope, slope_t::type ground_slope, slope_t::type way_slope) const
{
	return test_slope != slope_t::flat ? get_start(ground_slope) : get_ramp(way_slope);
}

void bridge_desc_t::calc_checksum(checksum_t *checksum) const
{
	obj_desc_transport_related_t::calc_checksum(checksum);
	checksum->input_all(pillars, asymmetric, max_length, max_height);
}
