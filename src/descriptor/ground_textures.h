// The steps of composing ground images, for the ground descriptor and its tests.
#pragma once

#include <memory>

#include "descriptor/ground_desc.h"

/// The special grounds that only the composition reads.
struct ground_sources_t {
	const ground_desc_t *climate_texture = nullptr, *light_texture = nullptr, *shore_transitions = nullptr,
	                    *slope_transitions = nullptr;
};
ground_sources_t &ground_texture_sources();

// None of these registers the new image. Images that break the layout rules end the program.

/// A transition mask turned anticlockwise by `angle` and then mirrored (1 left to right, 2 top to bottom); null when
/// there is no source image.
std::unique_ptr<image_t> make_transition_mask(const image_t *source, sint16 angle, uint8 flip);
/// The reference texture with the opaque pixels of the tile stamped in, repeated so that it tiles seamlessly.
std::unique_ptr<image_t> create_texture_from_tile(const image_t &ref, const image_t *tile);
/// The light image's shape in the texture's colours: copied, or shaded with 16 as the neutral light.
std::unique_ptr<image_t> create_textured_tile(const image_t *light, const image_t &texture, bool copy_mode);
/// The sloped shape of the light image filled from the flat square mask.
std::unique_ptr<image_t> create_alpha_tile(const image_t *light, slope_t::type slope, const image_t *mask);

/// Frees the composed images and forgets their numbers.
void forget_ground_textures();
