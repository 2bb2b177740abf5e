// Special grounds drawn in code, for tests of the composed ground images and of what draws them.
#pragma once

#include <memory>
#include <vector>

#include "descriptor/ground_desc.h"

/// The colour codes of the fixture's textures: climate texture list k is flat colour texture_color(k).
PIXVAL texture_color(uint8 list);

/// The twelve special grounds for tiles of 64 pixels and height steps of 16, registered with the renderer and
/// with ground_desc_t; reset() and the registered images go on destruction.
class test_grounds_t {
public:
	struct options_t {
		uint16 water_stages = 4;
		bool double_heights = true;
		/// A light list that is left out (only one of 16 to 80 makes a difference).
		int missing_light_list = -1;
	};

	test_grounds_t() : test_grounds_t(options_t{}) {}
	explicit test_grounds_t(const options_t &options);
	~test_grounds_t();

	/// The light image of a slope: its tile shape in light 16, brighter toward the west.
	static std::unique_ptr<image_t> light_image(slope_t::type slope);

private:
	const ground_desc_t *add_ground(const char *name, std::vector<std::vector<std::unique_ptr<image_t>>> lists);

	std::vector<std::unique_ptr<obj_desc_t>> store;
	image_id first_image;
	sint8 old_height_step;
};
