// Composing the images of bare land from the special grounds.
#include "descriptor/ground_textures.h"

#include <algorithm>
#include <cstdio>

#include "dataobj/environment.h"
#include "display/image_format.h"
#include "display/velgraph16.h"
#include "veldebug.h"

namespace {

constexpr const char *WHO = "ground_desc_t::init_ground_textures()";
constexpr slope_t::type ALL_DOUBLE = slope_t::max_number;
// Running numbers stay below 81, so 255 cannot be mistaken for one.
constexpr uint16 NO_IMAGES = 255;

enum flip_t : uint8 { no_flip, flip_horizontal, flip_vertical };

struct mask_rule_t {
	uint8 list;
	sint16 angle;
	flip_t flip = no_flip;
};

/// The SlopeTrans mask of each slope with the complete transition set; list 255 for none.
constexpr auto complete_masks = [] {
	// Slope 5, for example, takes list 8 unturned and mirrored left to right. The flat slope and
	// the slopes with all four corners raised keep 255, apart from the full slope.
	std::array<mask_rule_t, ALL_DOUBLE + 1> table;
	table.fill({255, 0});
	const struct {
		uint8 slope;
		mask_rule_t rule;
	} entries[] = {{1, {2, 180}}, {2, {6, 180}}, {3, {2, 270}}, {4, {0, 180}}, {5, {8, 0, flip_horizontal}},
	    {6, {6, 270}}, {7, {8, 180}}, {8, {4, 180}}, {9, {2, 0}}, {10, {3, 90}}, {11, {9, 0}}, {12, {0, 270}},
	    {13, {1, 270}}, {14, {10, 0, flip_horizontal}}, {15, {8, 90, flip_vertical}}, {16, {13, 270}}, {17, {12, 0}},
	    {18, {6, 0}}, {19, {9, 180}}, {20, {7, 90}}, {21, {8, 270}}, {22, {10, 270}}, {23, {11, 0}}, {24, {4, 270}},
	    {25, {12, 270, flip_vertical}}, {26, {5, 270}}, {27, {2, 90}}, {28, {0, 90}}, {29, {8, 90}}, {30, {3, 0}},
	    {31, {1, 180}}, {32, {13, 180}}, {33, {9, 90}}, {34, {10, 180}}, {35, {12, 180, flip_horizontal}}, {36, {0, 0}},
	    {37, {1, 90}}, {38, {10, 90}}, {39, {1, 0}}, {42, {10, 90, flip_vertical}}, {45, {8, 0, flip_vertical}},
	    {46, {10, 180, flip_horizontal}}, {47, {11, 180}}, {48, {13, 0}}, {51, {12, 90}}, {54, {6, 90}},
	    {55, {8, 90, flip_horizontal}}, {56, {4, 90}}, {57, {9, 270}}, {58, {10, 270, flip_vertical}}, {59, {12, 270}},
	    {60, {7, 0}}, {61, {11, 270}}, {62, {5, 180}}, {63, {8, 0}}, {64, {13, 90}}, {65, {12, 90, flip_vertical}},
	    {66, {10, 0}}, {69, {11, 90}}, {72, {4, 0}}, {73, {12, 180}}, {74, {5, 90}}, {75, {12, 0, flip_horizontal}},
	    {78, {5, 0}}, {80, {14, 0}}};
	for (const auto &[slope, rule] : entries) {
		table[slope] = rule;
	}
	return table;
}();

bool has_double_corner(slope_t::type slope)
{
	return slope_t::corner_sw(slope) == 2 || slope_t::corner_se(slope) == 2 || slope_t::corner_ne(slope) == 2 ||
	    slope_t::corner_nw(slope) == 2;
}

/// The slope-transition mask with the basic set, and the shore mask with either set: single-height slopes only,
/// and the full slope from a list of its own.
mask_rule_t basic_mask(slope_t::type slope, bool shore, bool complete)
{
	if (slope == ALL_DOUBLE) {
		return {uint8(shore && complete ? 11 : 0), 0};
	}
	// The rows of single-height slopes use lists 0 to 3 only, which is why both sets can share
	// them.
	return has_double_corner(slope) ? mask_rule_t{255, 0} : complete_masks[slope];
}

/// Whether every row is a single run across the whole width, as textures and masks must be.
bool has_full_rows(const image_t &image)
{
	// A full row is a skip of 0, the run length, w pixels and a closing 0. With w = 64 that makes
	// 67 words, and pixel (row, column) lies at row * 67 + 2 + column. The functions below index
	// textures and masks this way without walking the runs.
	const size_t row_words = size_t(image.w) + 3;
	if (image.x != 0 || image.w <= 0 || image.len < size_t(image.h) * row_words) {
		return false;
	}
	for (sint32 row = 0; row < image.h; row++) {
		const PIXVAL *line = image.data + row * row_words;
		if (line[0] != 0 || (line[1] & RUN_LENGTH_MASK) != image.w || line[row_words - 1] != 0) {
			return false;
		}
	}
	return true;
}

void require(bool condition, const char *check)
{
	if (!condition) {
		dbg->fatal(WHO, "internal check failed: %s", check);
	}
}

/// Calls visit(row, column, pixel) for every pixel in the runs of the image's data.
template <class Visitor>
void for_each_pixel(const image_t &image, Visitor visit)
{
	// The walk below tests no bounds, so damaged data has to be stopped here.
	require(image.data && check_image_data(image.data, image.len, image.w, image.h) == nullptr, "runlen >= 0");
	const PIXVAL *line = image.data;
	for (sint32 row = 0; row < image.h; row++) {
		sint32 column = 0;
		// A row that starts at the left edge begins with a skip of 0, so 0 means the end of the
		// row only after a run. The words 4, 2, a, b, 3, 1, c, 0 visit columns 4, 5 and 9.
		do {
			column += line[0] & RUN_LENGTH_MASK;
			const sint32 count = line[1] & RUN_LENGTH_MASK;
			for (sint32 i = 0; i < count; i++) {
				// Passes the position of the word, not the pixel, so that a visitor can write to
				// the same place in a copy with the same runs.
				visit(row, column + i, size_t(line + 2 + i - image.data));
			}
			column += count;
			line += 2 + count;
		} while (*line != 0);
		line++;
	}
}

const image_t *usable(const image_t *image)
{
	return image && image->data && image->len > 0 ? image : nullptr;
}

sint32 div0(sint32 a, sint32 b)
{
	// Half the width is 0 for an image one pixel wide.
	return b == 0 ? 0 : a / b;
}

} // namespace

std::unique_ptr<image_t> make_transition_mask(const image_t *source, sint16 angle, uint8 flip)
{
	if (!usable(source)) {
		return nullptr;
	}
	// Rotating and mirroring work on the rows of a square without offset.
	require(source->w == source->h && source->y == 0 && has_full_rows(*source),
	    "image_alphamap->get_pic()->w == image_alphamap->get_pic()->h");
	// Turning comes before mirroring, as the mask rules expect. At 90 or 270 degrees the opposite
	// order would leave the mask turned by a further 180 degrees.
	auto mask = source->copy_rotate(angle);
	if (flip == flip_horizontal) {
		mask = mask->copy_fliphorizontal();
	}
	else if (flip == flip_vertical) {
		mask = mask->copy_flipvertical();
	}
	return mask;
}

std::unique_ptr<image_t> create_texture_from_tile(const image_t &ref, const image_t *tile)
{
	// The reference covers the lower part of a square: with w = 64 and y = 16 it has 48 rows, and
	// its first row is row 16 of the square.
	require(ref.w == ref.y + ref.h && ref.x == 0 && has_full_rows(ref), "ref->w == ref->y + ref->h && ref->x == 0");
	if (!usable(tile) || tile->w <= 1) {
		return image_t::create_single_pixel();
	}
	auto texture = image_t::copy_image(ref);
	const sint32 w = ref.w;
	const size_t row_words = size_t(w) + 3;
	const auto stamp = [&](sint32 x, sint32 y, PIXVAL pixel) {
		if (x < 0 || x >= w || y < ref.y || y >= ref.h) {
			return;
		}
		// Rows count from the top of the reference. With w = 64 and y = 16, the point (5, 20) is
		// in row 4, at word 4 * 67 + 2 + 5 = 275.
		const size_t index = size_t(y - ref.y) * row_words + 2 + x;
		require(index < texture->len, "index < image_dest->len");
		texture->data[index] = pixel;
	};
	for_each_pixel(*tile, [&](sint32 row, sint32 column, size_t word) {
		const sint32 x = tile->x + column, y = tile->y + row;
		const PIXVAL pixel = tile->data[word];
		// The tile is stamped once in place and once at each of its four diagonal neighbours,
		// which for a width of 64 lie 32 across and 16 up or down. Where stamps overlap, the later
		// one wins.
		stamp(x, y, pixel);
		stamp(x + w / 2, y + w / 4, pixel);
		stamp(x - w / 2, y + w / 4, pixel);
		stamp(x + w / 2, y - w / 4, pixel);
		stamp(x - w / 2, y - w / 4, pixel);
	});
	return texture;
}

std::unique_ptr<image_t> create_textured_tile(const image_t *light, const image_t &texture, bool copy_mode)
{
	// An empty water stage gives fully transparent tiles.
	if (!usable(light) || texture.w <= 1) {
		return image_t::create_single_pixel();
	}
	require(has_full_rows(texture), "runlen >= 0");
	// The copy keeps the skips and runs of the light image, and thus its outline; only pixel words
	// are replaced below.
	auto tile = light->copy_rotate(0);
	const size_t row_words = size_t(texture.w) + 3;
	for_each_pixel(*light, [&](sint32 row, sint32 column, size_t word) {
		const PIXVAL shade = light->data[word];
		// Copy mode leaves black light pixels black. Shading needs no such test, since a shade of
		// 0 gives 0 anyway.
		if (copy_mode && shade == 0) {
			return;
		}
		// Both images are placed by their own y: row 3 of a light image at y = 20 meets row 7 of a
		// texture at y = 16. A light image that reaches beyond the texture ends the program.
		const sint32 texture_row = light->y + row - texture.y;
		require(texture_row >= 0 && texture_row < texture.h && column < texture.w, "offset+x>0");
		const PIXVAL pixel = texture.data[texture_row * row_words + 2 + column];
		if (copy_mode) {
			tile->data[word] = pixel;
			return;
		}
		PIXVAL result = 0;
		for (int shift : {10, 5, 0}) {
			// A channel of 20 stays 20 under shade 16 and becomes 30 under shade 24. Shade 31
			// would give 38, which the next line limits to 31 so that it cannot spill into the
			// neighbouring channel.
			const uint32 channel = ((pixel >> shift) & 31) * ((shade >> shift) & 31) >> 4;
			result |= PIXVAL(std::min<uint32>(channel, 31) << shift);
		}
		tile->data[word] = result;
	});
	return tile;
}

std::unique_ptr<image_t> create_alpha_tile(const image_t *light, slope_t::type slope, const image_t *mask)
{
	if (!usable(light) || !usable(mask) || mask->w <= 1) {
		return image_t::create_single_pixel();
	}
	require(mask->w == mask->h && has_full_rows(*mask), "image_alphamap->get_pic()->w == image_alphamap->get_pic()->h");
	auto tile = light->copy_rotate(0);
	const sint32 c = light->w, d = mask->w, e = light->y;
	// Pixels per height step: a width of 128 and a step of 16 give 32.
	const sint32 g = (c * env_t::pak_tile_height_step) >> 6;
	const sint32 half = c / 2;
	// Screen rows of the tile's corners, each lifted by its height. A flat tile 64 wide has west
	// and east at 48, south at 64 and north at 32.
	const sint32 y_west = 3 * c / 4 - g * slope_t::corner_sw(slope);
	const sint32 y_east = 3 * c / 4 - g * slope_t::corner_ne(slope);
	const sint32 y_south = c - g * slope_t::corner_se(slope);
	const sint32 y_north = half - g * slope_t::corner_nw(slope);
	const sint32 y_centre = (y_south + y_north) / 2;

	for_each_pixel(*light, [&](sint32 row, sint32 x, size_t word) {
		const sint32 y = e + row;
		sint32 edge = 0; // the line from west to east
		if (c >= 2) {
			edge = x < half ? y_west + div0((y_centre - y_west) * x, half)
			                : y_centre + div0((y_centre - y_east) * (half - x), half);
		}
		// Each pixel maps to column x - spread and row x + spread of the square mask. West is its
		// top left corner, north the top right, south the bottom left and east the bottom right.
		// On a flat tile 64 wide, pixel (16, 44) has edge 48 and upper 40, so spread is -4 * 16 /
		// 8 = -8, giving column 24 and row 8.
		sint32 spread = 0;
		if (y < edge) {
			const sint32 g0 = x < half ? x : c - x;
			const sint32 upper = x <= half ? y_west + div0((y_north - y_west) * g0, half)
			                               : y_north + div0((half - g0) * (y_east - y_north), half);
			// The comparison also keeps the divisor positive. A pixel on or above the upper
			// outline takes the border of the mask, as does one on or below the lower outline
			// further down.
			spread = upper < y ? (y - edge) * g0 / (edge - upper) : -g0;
		}
		else if (y > edge) {
			const sint32 g0 = 2 * x < c ? x : c - x;
			sint32 lower = 0;
			if (x > half) {
				lower = y_south + div0((half - g0) * (y_east - y_south), half);
			}
			else if (c >= 2) {
				lower = y_west + div0((y_south - y_west) * g0, half);
			}
			spread = y < lower ? g0 * (y - edge) / (lower - edge) : g0;
		}
		// With a and b below c, the scaled row and column stay below d. For c = 64 and d = 128,
		// column 24 and row 8 become column 48 and row 16.
		const sint32 top = std::max(c - 1, 0);
		const sint32 a = std::clamp(x - spread, 0, top), b = std::clamp(x + spread, 0, top);
		const size_t index = size_t(d + 3) * (d * b / c) + 2 + d * a / c;
		require(index < mask->len, "index < image_alphamap->len");
		tile->data[word] = mask->data[index] & 0x7FFF;
	});
	return tile;
}

namespace {

/// The composed images of the current world, owned here and registered with the renderer.
std::vector<std::unique_ptr<image_t>> ground_image_list;

image_id water_image = IMG_EMPTY;
// Entries 0 to 6 belong to the climates, entry 7 to snow. Each is the number of the flat tile,
// from which the other slopes are counted.
std::array<image_id, 8> climate_image;
std::array<image_id, ALL_DOUBLE> alpha_image;
// Indexed by slope * 15 + corners - 1, so slope 2 with set 5 is entry 34. The numbers are stored
// because beach tiles without a mask take none, which rules out arithmetic.
std::array<image_id, ALL_DOUBLE * 15> alpha_corners_image, alpha_water_image;

/// The slope whose height-one corners are the corners of the set; the full slope for all four.
slope_t::type slope_of_corners(uint8 corners)
{
	// Adding up all four corners would give a slope that has no mask; the full slope has one.
	if (corners == 15) {
		return ALL_DOUBLE;
	}
	return (corners & 1 ? slope_t::southwest : 0) + (corners & 2 ? slope_t::southeast : 0) +
	    (corners & 4 ? slope_t::northeast : 0) + (corners & 8 ? slope_t::northwest : 0);
}

bool has_images(slope_t::type slope)
{
	return ground_desc_t::doubleslope_to_imgnr[slope] != NO_IMAGES;
}

const image_t *light_image(slope_t::type slope)
{
	const ground_desc_t *light = ground_texture_sources().light_texture;
	// A null result is still composed, as a transparent pixel, so the slope keeps its place in the
	// numbering.
	const uint32 list = ground_desc_t::double_grounds ? slope : ground_desc_t::slopetable[slope];
	return list == 255 || !light ? nullptr : usable(light->get_images().get_image(list, 0));
}

/// Registers the image and keeps it; its number.
image_id add_image(std::unique_ptr<image_t> image)
{
	if (!register_image(image.get())) {
		// The numbering is by arithmetic, so every composed image must take a number.
		dbg->fatal(WHO, "cannot register ground image %u", unsigned(ground_image_list.size()));
	}
	// The renderer points into the image's data, so the image must live until it is freed there.
	// Growth of the vector moves only the pointers.
	ground_image_list.push_back(std::move(image));
	return ground_image_list.back()->imageid;
}

void check_double_grounds(const image_array_t &light)
{
	// One missing list from 16 up is enough to turn double grounds off. Nothing here turns them on
	// again; reset() does.
	for (uint32 list = 16; list <= ALL_DOUBLE && ground_desc_t::double_grounds; list++) {
		if (!usable(light.get_image(list, 0))) {
			ground_desc_t::double_grounds = false;
		}
	}
}

bool has_complete_transitions(const image_array_t &slope_trans, const image_array_t &shore_trans)
{
	// Lists 0 to 3 belong to the basic set as well and so say nothing about completeness. Shore
	// masks go up to list 11 only.
	for (uint32 list = 4; list <= 14; list++) {
		if (!usable(slope_trans.get_image(list, 0)) || (list <= 11 && !usable(shore_trans.get_image(list, 0)))) {
			return false;
		}
	}
	return true;
}

struct masks_t {
	std::array<std::unique_ptr<image_t>, ALL_DOUBLE + 1> slope, shore;
};

/// Numbers the slopes that get images and makes their masks.
void number_slopes(masks_t &masks, bool complete)
{
	const image_array_t &slope_trans = ground_texture_sources().slope_transitions->get_images();
	const image_array_t &shore_trans = ground_texture_sources().shore_transitions->get_images();
	const auto mask_from = [](const image_array_t &images, const mask_rule_t &rule) {
		return rule.list == 255 ? nullptr : make_transition_mask(images.get_image(rule.list, 0), rule.angle, rule.flip);
	};
	// Slopes that are passed over below keep this mark, and the other functions skip them by it.
	ground_desc_t::doubleslope_to_imgnr.fill(NO_IMAGES);
	ground_desc_t::doubleslope_to_imgnr[0] = 0;
	uint16 counter = 1;
	for (slope_t::type s = 1; s <= ALL_DOUBLE; s++) {
		const uint32 flags = slope_t::flags[s];
		// The flags miss the double corner of slopes 33 and 34, which have no light image of their own either.
		const bool doubles = (flags & slope_t::doubles) || has_double_corner(s);
		// The full slope is let through because its masks serve corner set 15. It comes last and
		// gets no tiles, so its number leaves no gap.
		if (s != ALL_DOUBLE && ((flags & slope_t::all_up) || (!ground_desc_t::double_grounds && doubles))) {
			continue;
		}
		// Only slopes with images advance the counter, which keeps the numbers dense: without
		// double grounds slope 2 is passed over and slope 3 gets number 2.
		ground_desc_t::doubleslope_to_imgnr[s] = counter++;
		masks.slope[s] = mask_from(slope_trans, complete ? complete_masks[s] : basic_mask(s, false, false));
		masks.shore[s] = mask_from(shore_trans, basic_mask(s, true, complete));
	}
}

void compose_water(const image_t &reference)
{
	const image_array_t &water = ground_desc_t::sea->get_images();
	const uint16 stages = ground_desc_t::water_animation_stages;
	std::vector<std::unique_ptr<image_t>> textures;
	for (uint16 i = 0; i < stages; i++) {
		textures.push_back(create_texture_from_tile(reference, water.get_image(0, i)));
	}
	// The order, slopes outside and stages inside, is the one get_water_tile() computes: with 3
	// stages, number 2 at stage 1 is the image at offset 7.
	for (slope_t::type s = 0; s < ALL_DOUBLE; s++) {
		if (has_images(s)) {
			for (const auto &texture : textures) {
				add_image(create_textured_tile(light_image(s), *texture, true));
			}
		}
	}
}

void compose_climate(uint8 texture_list)
{
	const image_t *texture = usable(ground_texture_sources().climate_texture->get_images().get_image(texture_list, 0));
	require(texture != nullptr, "climate texture");
	for (slope_t::type s = 0; s < ALL_DOUBLE; s++) {
		if (has_images(s)) {
			// Exactly one image for each numbered slope, even if it is a single pixel, or the
			// arithmetic on climate_image would go wrong.
			add_image(create_textured_tile(light_image(s), *texture, false));
		}
	}
}

void compose_alphas(const masks_t &masks)
{
	alpha_image.fill(IMG_EMPTY);
	for (slope_t::type s = 1; s < ALL_DOUBLE; s++) {
		if (has_images(s)) {
			alpha_image[s] = add_image(create_alpha_tile(light_image(s), s, masks.slope[s].get()));
		}
	}
	alpha_corners_image.fill(IMG_EMPTY);
	alpha_water_image.fill(IMG_EMPTY);
	for (slope_t::type s = 0; s < ALL_DOUBLE; s++) {
		if (!has_images(s)) {
			continue;
		}
		for (uint8 corners = 1; corners <= 15; corners++) {
			const size_t entry = s * 15 + corners - 1;
			const slope_t::type land = slope_of_corners(corners);
			// The shore mask describes the corners that are not in the set: for set 5 it is that
			// of set 10. Set 15 leaves none, so it takes the full slope.
			const slope_t::type water = corners == 15 ? ALL_DOUBLE : slope_of_corners(~corners & 15);
			alpha_corners_image[entry] = add_image(create_alpha_tile(light_image(s), s, masks.slope[land].get()));
			// Without a shore mask the entry stays IMG_EMPTY, whereas the land image above is
			// added even without its mask.
			if (masks.shore[water]) {
				alpha_water_image[entry] = add_image(create_alpha_tile(light_image(s), s, masks.shore[water].get()));
			}
		}
	}
}

} // namespace

void forget_ground_textures()
{
	if (ground_desc_t::image_offset != IMG_EMPTY) {
		// If the count ends with our last image, nothing was registered after it and all can go at
		// once.
		const image_id end = ground_desc_t::image_offset + image_id(ground_image_list.size());
		if (get_image_count() == end) {
			display_free_all_images_above(ground_desc_t::image_offset);
		}
		else {
			// Images registered after ours (a theme read later) keep their numbers.
			for (const auto &image : ground_image_list) {
				display_free_image(image->imageid);
			}
		}
	}
	// Only now may the images be destroyed: the renderer used their data, and the loop above reads
	// their numbers.
	ground_image_list.clear();
	ground_desc_t::image_offset = IMG_EMPTY;
	water_image = IMG_EMPTY;
}

void ground_desc_t::init_ground_textures(const karte_t *for_world)
{
	world = for_world;
	printf("Calculating textures ...");
	fflush(stdout);
	// Must come before image_offset is set anew, since it frees by the old offset and the old
	// list.
	forget_ground_textures();

	const ground_sources_t &sources = ground_texture_sources();
	// The steps below follow these pointers without testing them.
	require(sources.climate_texture && sources.light_texture && sources.slope_transitions &&
	        sources.shore_transitions && sea && outside,
	    "all grounds loaded");
	const image_t *reference = usable(sources.climate_texture->get_images().get_image(0, 0));
	const image_t *outside_image = outside->get_images().get_image(0, 0);
	require(reference && outside_image && reference->w == outside_image->w, "boden_texture->w == outside->w");

	// Settles double_grounds, which the check below, the numbering and light_image() all read.
	check_double_grounds(sources.light_texture->get_images());
	const bool complete =
	    has_complete_transitions(sources.slope_transitions->get_images(), sources.shore_transitions->get_images());
	// Slopes with double corners find their masks only in the complete set. The complete set
	// without double grounds is allowed.
	require(!double_grounds || complete, "!double_grounds || full_climate");

	masks_t masks;
	number_slopes(masks, complete);

	image_offset = get_image_count();
	dbg->message(WHO, "image_offset=%d", int(image_offset));
	water_image = image_offset;
	compose_water(*reference);
	// Climate texture 0 is the reference for water, so the climates use lists 1 to 7.
	for (uint8 c = 0; c < 7; c++) {
		climate_image[c] = get_image_count();
		compose_climate(c + 1);
	}
	climate_image[7] = get_image_count();
	// Snow is composed from the same list as the last climate, but under numbers of its own.
	compose_climate(7);
	compose_alphas(masks);
	printf("done\n");
}

image_id ground_desc_t::get_climate_tile(climate cl, slope_t::type slope)
{
	// Climate 4 and slope number 5 give climate_image[3] + 5. The slope must have images, as the
	// 255 of one without would be added like a number.
	return climate_image[std::max(int(cl) - 1, 0)] + doubleslope_to_imgnr[slope];
}

image_id ground_desc_t::get_snow_tile(slope_t::type slope)
{
	return climate_image[7] + doubleslope_to_imgnr[slope];
}

image_id ground_desc_t::get_water_tile(slope_t::type slope, uint16 stage)
{
	return water_image + doubleslope_to_imgnr[slope] * water_animation_stages + stage;
}

image_id ground_desc_t::get_alpha_tile(slope_t::type slope)
{
	return alpha_image[slope];
}

image_id ground_desc_t::get_alpha_tile(slope_t::type slope, uint8 corners)
{
	// Set 0 has no entry; it would read the last one of the slope before.
	return alpha_corners_image[slope * 15 + corners - 1];
}

image_id ground_desc_t::get_beach_tile(slope_t::type slope, uint8 corners)
{
	return alpha_water_image[slope * 15 + corners - 1];
}
