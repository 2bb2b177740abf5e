#pragma once

#include <array>
#include <memory>
#include <vector>

#include "dataobj/ribi.h"
#include "descriptor/image_list.h"
#include "veltypes.h"

class karte_t;
class grund_t;

/// The images of the bare land. The game knows each ground by its name; from the special ones it composes, for
/// each world, every image that a bare tile can show, and finds them again by arithmetic on slope and climate.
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
	/// Whether slopes with corners two steps high have images of their own. Once off, off for the run.
	static inline bool double_grounds = true;
	/// The first composed image; IMG_EMPTY before the first composition.
	static inline image_id image_offset = IMG_EMPTY;
	/// The world that the composed images were made for.
	static inline const karte_t *world = nullptr;

	/// The LightTexture list of a slope without double heights; 255 for a slope without one.
	static const std::array<uint8, slope_t::max_number + 1> slopetable;
	/// The running number of a slope among those with images; 255 for a slope without images.
	static inline std::array<uint16, slope_t::max_number + 1> doubleslope_to_imgnr{};

	/// False for a name that the game does not know.
	static bool register_desc(const ground_desc_t *desc);
	/// Ends the program when a required ground is missing.
	static bool successfully_loaded();

	/// Composes every ground image anew, freeing those of the previous world. Main thread, while nothing draws.
	static void init_ground_textures(const karte_t *world);

	// Image numbers of the composed images. No bounds tests: slopes 0 to 79, corner sets 1 to 15 (bit 0 south-west,
	// 1 south-east, 2 north-east, 3 north-west).

	/// Climates 0 and 1 both give the first climate's tile.
	static image_id get_climate_tile(climate cl, slope_t::type slope);
	static image_id get_snow_tile(slope_t::type slope);
	static image_id get_water_tile(slope_t::type slope, uint16 stage);
	/// IMG_EMPTY for a slope without images.
	static image_id get_alpha_tile(slope_t::type slope);
	static image_id get_alpha_tile(slope_t::type slope, uint8 corners);
	static image_id get_beach_tile(slope_t::type slope, uint8 corners);

	/// The bare land of a tile at height `z` with water height `water_height`; `cl` is the climate of the map square,
	/// water_climate outside the map. get_ground_tile(grund_t) of the ground calls this with its world's values.
	static image_id get_ground_tile(sint8 z, slope_t::type slope, sint8 water_height, sint8 snowline, climate cl);
	/// Defined with the grounds, which know their world.
	static image_id get_ground_tile(const grund_t *gr);

	/// Null for a climate above 7.
	static const char *get_climate_name_from_bit(climate cl);

	/// Forgets the special grounds, the composed images and what was counted from them; the next pak set starts
	/// afresh. Double grounds become possible again.
	static void reset();
};
