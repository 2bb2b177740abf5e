/*
 * Paints small test images pixel by pixel, encodes them and hangs them into descriptor trees that
 * are registered as the special grounds. The constructor prepares the image lists of each ground
 * and passes them to add_ground, which registers the images and keeps every node in `store`, since
 * the trees link their nodes by plain pointers. The destructor takes back the registrations, the
 * images and the changed height step.
 */
#include "support/ground_fixture.h"

#include <algorithm>
#include <functional>

#include "dataobj/environment.h"
#include "descriptor/writer/image_encoder.h"
#include "display/velgraph16.h"

namespace {

constexpr int TILE = 64;

std::unique_ptr<image_t> square(int size, const std::function<PIXVAL(int x, int y)> &color)
{
	std::vector<PIXVAL> pixels(size * size);
	for (int y = 0; y < size; y++) {
		for (int x = 0; x < size; x++) {
			pixels[y * size + x] = color(x, y);
		}
	}
	return encode_image(pixels, size);
}

/// Mask k: red grows to the right, green downwards, and blue is k.
std::unique_ptr<image_t> mask_image(uint8 k)
{
	// Halving brings 0..63 into the 0..31 of a 5-bit channel, so two neighbouring columns or rows
	// share a value; k must stay below 32.
	return square(TILE, [k](int x, int y) { return PIXVAL((x / 2) << 10 | (y / 2) << 5 | k); });
}

} // namespace

// List 0 gives red 4, green 20, blue 8 and list 7 gives 25, 6, 15. The formula holds up to list 9;
// at 10 green reaches 0 and red outgrows its 5 bits.
PIXVAL texture_color(uint8 list)
{
	// Distinct 5-5-5 colours, none of whose channels is 0.
	return PIXVAL((4 + list * 3) << 10 | (20 - list * 2) << 5 | (8 + list));
}

std::unique_ptr<image_t> test_grounds_t::light_image(slope_t::type slope)
{
	const int step = 16, half = TILE / 2;
	// Screen rows of the four tile corners; rows count downwards, so a raised corner subtracts 16
	// per height. Flat ground has west and east at 48, north at 32 and south at 64; a north corner
	// of height 2 moves to row 0.
	const int west = 3 * TILE / 4 - step * slope_t::corner_sw(slope);
	const int east = 3 * TILE / 4 - step * slope_t::corner_ne(slope);
	const int south = TILE - step * slope_t::corner_se(slope);
	const int north = half - step * slope_t::corner_nw(slope);
	std::vector<PIXVAL> pixels(TILE * TILE, CLEAR_PIXEL);
	for (int x = 0; x < TILE; x++) {
		// The edges run straight from corner to corner: on flat ground column 16 reaches from row
		// 40 to row 56.
		const int top = x < half ? west + (north - west) * x / half : north + (east - north) * (x - half) / half;
		const int bottom = x < half ? west + (south - west) * x / half : south + (east - south) * (x - half) / half;
		for (int y = std::max(top, 0); y <= std::min(bottom, TILE - 1); y++) {
			// Falls from 20 in column 0 over 16 in the middle to 13 in column 63.
			const PIXVAL light = PIXVAL(16 + (half - x) / 8);
			pixels[y * TILE + x] = PIXVAL(light << 10 | light << 5 | light);
		}
	}
	return encode_image(pixels, TILE);
}

// The image count and the height step are noted before anything changes, as the destructor returns
// to both.
test_grounds_t::test_grounds_t(const options_t &options)
    : first_image(get_image_count()), old_height_step(env_t::pak_tile_height_step)
{
	env_t::pak_tile_height_step = 16;
	using lists_t = std::vector<std::vector<std::unique_ptr<image_t>>>;
	// Built with push_back because a braced list would have to copy the unique_ptr.
	const auto single = [](std::unique_ptr<image_t> image) {
		lists_t lists(1);
		lists[0].push_back(std::move(image));
		return lists;
	};

	lists_t climate(8);
	for (uint8 k = 0; k < 8; k++) {
		climate[k].push_back(square(TILE, [k](int, int) { return texture_color(k); }));
	}
	lists_t light(options.double_heights ? slope_t::max_number + 1 : 50);
	for (slope_t::type s = 0; s <= slope_t::max_number; s++) {
		const uint32 list = options.double_heights ? s : ground_desc_t::slopetable[s];
		// A left-out list stays in the array, but empty, so the lists after it keep their numbers;
		// -1 matches none.
		if (list < light.size() && int(list) != options.missing_light_list) {
			light[list].push_back(light_image(s));
		}
	}
	lists_t slope_trans(15), shore_trans(12);
	for (uint8 k = 0; k < slope_trans.size(); k++) {
		slope_trans[k].push_back(mask_image(k));
	}
	for (uint8 k = 0; k < shore_trans.size(); k++) {
		// Blue from 16 to 27 tells shore masks from slope masks, which have 0 to 14.
		shore_trans[k].push_back(mask_image(16 + k));
	}
	// Stage i has a blue dot in column 8 i; list d is the water of depth d.
	lists_t water(4);
	// Stage 2 marks columns 16 and 17 of row 40; from stage 8 on the dot would lie outside the
	// tile.
	for (uint16 i = 0; i < options.water_stages; i++) {
		water[0].push_back(
		    square(TILE, [i](int x, int y) { return x / 2 == 4 * i && y == 40 ? PIXVAL(31) : CLEAR_PIXEL; }));
	}
	for (int d = 1; d < 4; d++) {
		water[d].push_back(square(8, [d](int, int) { return PIXVAL(d); }));
	}

	add_ground("ClimateTexture", std::move(climate));
	add_ground("LightTexture", std::move(light));
	add_ground("SlopeTrans", std::move(slope_trans));
	add_ground("ShoreTrans", std::move(shore_trans));
	add_ground("Water", std::move(water));
	for (const char *name : {"Basement", "Slopes", "Fence", "Marker", "Borders"}) {
		add_ground(name, single(square(4, [](int, int) { return PIXVAL(7); })));
	}
	add_ground("Outside", single(test_grounds_t::light_image(0)));
}

test_grounds_t::~test_grounds_t()
{
	// `store` is destroyed after this body, so the descriptors still exist while reset() runs.
	ground_desc_t::reset();
	display_free_all_images_above(first_image);
	env_t::pak_tile_height_step = old_height_step;
}

const ground_desc_t *test_grounds_t::add_ground(
    const char *name, std::vector<std::vector<std::unique_ptr<image_t>>> lists)
{
	// Moves the ownership into `store` and returns the pointer in its concrete type, so that the
	// fields can still be filled in.
	const auto keep = [this](auto desc) {
		auto *pointer = desc.get();
		store.push_back(std::move(desc));
		return pointer;
	};
	auto *ground = keep(std::make_unique<ground_desc_t>());
	auto *text = keep(std::make_unique<text_desc_t>());
	text->text = name;
	auto *array = keep(std::make_unique<image_array_t>());
	array->count = uint16(lists.size());
	for (auto &images : lists) {
		auto *list = keep(std::make_unique<image_list_t>());
		list->count = uint16(images.size());
		for (auto &image : images) {
			// Must come before the move in the next step, which leaves `image` null.
			register_image(image.get());
			list->children.push_back(keep(std::move(image)));
		}
		array->children.push_back(list);
	}
	ground->children = {text, nullptr, array};
	ground_desc_t::register_desc(ground);
	return ground;
}
