/*
 * Files the loaded special grounds by name, derives the raster width and the water counts from
 * them, and picks the image of a bare tile. One table of names drives registration, the check
 * after loading and the reset, so the three stay in step. get_ground_tile() takes water straight
 * from the sea ground, but land and snow come from the composed images, so init_ground_textures()
 * has to run before it.
 */
#include "descriptor/ground_desc.h"

#include "descriptor/ground_textures.h"

#include "dataobj/environment.h"
#include "descriptor/desc_registry.h"
#include "display/velgraph16.h"

namespace {

ground_sources_t sources;

const special_obj_tpl<ground_desc_t> grounds[] = {
    {"Shore", &ground_desc_t::shore, false},
    {"ClimateTexture", &sources.climate_texture},
    {"LightTexture", &sources.light_texture},
    {"ShoreTrans", &sources.shore_transitions},
    {"SlopeTrans", &sources.slope_transitions},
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
	// Six lists give 4, the highest depth that get_ground_tile() uses. The clamp gives 0 for a
	// ground with fewer than two lists.
	ground_desc_t::water_depth_levels = std::clamp(images.get_count() - 2, 0, INT16_MAX);
}

const char *const climate_names[MAX_CLIMATES] = {
    "Water", "desert", "tropic", "mediterran", "temperate", "tundra", "rocky", "arctic"};

} // namespace

ground_sources_t &ground_texture_sources()
{
	return sources;
}

// The position in with_list is the list number: slope 9 stands fifth and gets list 4, while slope
// 2 is absent and keeps 255.
constinit const std::array<uint8, slope_t::max_number + 1> ground_desc_t::slopetable = [] {
	std::array<uint8, slope_t::max_number + 1> table;
	table.fill(255);
	const uint8 with_list[] = {0, 1, 3, 4, 9, 10, 12, 13, 27, 28, 30, 31, 36, 37, 39};
	for (uint8 list = 0; list < std::size(with_list); list++) {
		table[with_list[list]] = list;
	}
	table[slope_t::max_number] = 49;
	return table;
}();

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

image_id ground_desc_t::get_ground_tile(sint8 z, slope_t::type slope, sint8 water_height, sint8 snowline, climate cl)
{
	// A flat tile at water height is water, a slope at that height is land. With water at -2, the
	// tile at -4 and six lists, the depth is min(2, 4) = 2.
	if (z < water_height || (slope == slope_t::flat && z == water_height)) {
		const image_array_t &water = sea->get_images();
		const int depth = std::max(std::min(water_height - z, water.get_count() - 2), 0);
		return water.get_image_id(depth, 0);
	}
	if (z >= snowline) {
		return get_snow_tile(slope);
	}
	// Values outside tropic to arctic become water_climate, so a bad climate cannot index past the
	// climate images.
	return get_climate_tile(cl >= tropic_climate && cl <= arctic_climate ? cl : water_climate, slope);
}

const char *ground_desc_t::get_climate_name_from_bit(climate cl)
{
	return cl < MAX_CLIMATES ? climate_names[cl] : nullptr;
}

void ground_desc_t::reset()
{
	forget_ground_textures();
	for (const auto &ground : grounds) {
		*ground.desc = nullptr;
	}
	world = nullptr;
	water_animation_stages = 1;
	water_depth_levels = 0;
	double_grounds = true;
	doubleslope_to_imgnr = {};
}
