#include "descriptor/ground_desc.h"

#include "dataobj/environment.h"
#include "descriptor/desc_registry.h"
#include "display/velgraph16.h"

namespace {

const ground_desc_t *boden_texture, *light_map, *transition_water_texture, *transition_slope_texture;

const special_obj_tpl<ground_desc_t> grounds[] = {
    {"Shore", &ground_desc_t::shore, false},
    {"ClimateTexture", &boden_texture},
    {"LightTexture", &light_map},
    {"ShoreTrans", &transition_water_texture},
    {"SlopeTrans", &transition_slope_texture},
    {"Basement", &ground_desc_t::fundament},
    {"Slopes", &ground_desc_t::slopes},
    {"Fence", &ground_desc_t::fences},
    {"Marker", &ground_desc_t::marker},
    {"Borders", &ground_desc_t::borders},
    {"Water", &ground_desc_t::sea},
    {ground_desc_t::OUTSIDE_NAME, &ground_desc_t::outside},
};

/// List 0 holds the stages of the animation, the other lists the depths.
void count_water_images(const image_array_t &images)
{
	uint16 stages = 0;
	for (; images.get_list(0).has_image(stages); stages++) {
		dbg->message("ground_desc_t::register_desc()", "image(0,%i)=%u", stages, images.get_image_id(0, stages));
	}
	// Animation phases are taken modulo this number.
	ground_desc_t::water_animation_stages = std::max<uint16>(stages, 1);
	if (ground_desc_t::water_animation_stages == 1) {
		env_t::water_animation = 0;
	}
	ground_desc_t::water_depth_levels = std::clamp(images.get_count() - 2, 0, INT16_MAX);
}

} // namespace

bool ground_desc_t::register_desc(const ground_desc_t *desc)
{
	if (!register_special(grounds, desc)) {
		return false;
	}
	const image_t *tile = desc->get_images().get_image(0, 0);
	if (desc == outside && tile) {
		dbg->message("ground_desc_t::register_desc()", "setting raster width to %i", tile->w);
		display_set_base_raster_width(tile->w);
	}
	if (desc == sea) {
		count_water_images(desc->get_images());
	}
	return true;
}

bool ground_desc_t::successfully_loaded()
{
	dbg->message("ground_desc_t::successfully_loaded()", "boden");
	require_specials<ground_desc_t>(grounds, "ground");
	return true;
}
