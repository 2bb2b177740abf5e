#pragma once

#include "descriptor/image_list.h"

/// The images of the bare land. The game knows each ground by its name.
class ground_desc_t : public obj_named_desc_t {
public:
	static constexpr obj_type TYPE = obj_ground;
	static constexpr const char *OUTSIDE_NAME = "Outside";
	ground_desc_t() : obj_named_desc_t(TYPE) {}

	const image_array_t &get_images() const { return get_child_or_empty<image_array_t>(2); }

	/// Only the shore may be null after loading.
	static inline const ground_desc_t *shore, *fundament, *slopes, *fences, *marker, *borders, *sea, *outside;

	static inline uint16 water_animation_stages = 1;
	static inline sint16 water_depth_levels = 0;
	/// Whether slopes with corners two steps high have images of their own.
	static inline bool double_grounds = true;

	/// False for a name that the game does not know.
	static bool register_desc(const ground_desc_t *desc);
	/// Ends the program when a required ground is missing.
	static bool successfully_loaded();
};
