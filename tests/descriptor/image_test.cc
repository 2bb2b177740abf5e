/*
 * Turns small pictures into the run words of image_t and compares those words, for the encoder
 * itself and for rotated and flipped copies. encode_image builds the inputs from plain pixel
 * codes, and words_of makes the stored data comparable.
 */
#include "descriptor/pak_fixtures.h"
#include "descriptor/writer/image_encoder.h"
#include "display/image_format.h"

using testing::ElementsAre;
using testing::FieldsAre;

namespace {

std::vector<PIXVAL> words_of(const image_t &image)
{
	return {image.data, image.data + image.len};
}

} // namespace

TEST(Image, IsRotatedAndFlipped)
{
	const auto square = encode_image(std::vector<PIXVAL>{1, 2, 3, 4}, 2);
	square->imageid = 5;
	const struct {
		std::unique_ptr<image_t> copy;
		PIXVAL pixels[4];
	} cases[] = {{square->copy_rotate(90), {2, 4, 1, 3}}, {square->copy_rotate(180), {4, 3, 2, 1}},
	    {square->copy_rotate(270), {3, 1, 4, 2}}, {square->copy_rotate(45), {1, 2, 3, 4}},
	    {square->copy_flipvertical(), {3, 4, 1, 2}}, {square->copy_fliphorizontal(), {2, 1, 4, 3}}};
	// A row of two pixels is stored as gap 0, count 2, the codes and a closing 0. Turning by 90
	// puts the right column, 2 and 4, on top; 45 changes nothing. The id 5 is not copied.
	for (const auto &[copy, pixels] : cases) {
		EXPECT_THAT(words_of(*copy), ElementsAre(0, 2, pixels[0], pixels[1], 0, 0, 2, pixels[2], pixels[3], 0));
		EXPECT_EQ(copy->imageid, IMG_EMPTY);
	}
	const auto pixel = image_t::create_single_pixel();
	EXPECT_STREQ(check_image_data(pixel->data, pixel->len, pixel->w, pixel->h), nullptr);
}

TEST(ImageEncoder, CutsTheBoxAndSeparatesAlphaRuns)
{
	const PIXVAL _ = CLEAR_PIXEL, glass = alpha_code(40, 16);
	// clang-format off
	const auto image = encode_image(std::vector<PIXVAL>{
	    _, _, _,     _,      _, _,
	    _, 1, glass, 0x8000, _, _,
	    _, _, _,     _,      _, _,
	    _, _, 2,     _,      0, _}, 6);
	// The box shrinks to columns 1 to 4 and rows 1 to 3; column 4 stays because code 0 is a drawn
	// colour. The alpha code needs its own run, which NO_GAP joins to its neighbours.
	EXPECT_THAT(words_of(*image), ElementsAre(
	    0, 1, 1, NO_GAP, SPECIAL_RUN | 1, glass, NO_GAP, 1, 0x8000, 0,
	    0, 0, 0,
	    1, 1, 2, 1, 1, 0, 0));
	// clang-format on
	EXPECT_THAT(std::tuple(image->x, image->y, image->w, image->h), FieldsAre(1, 1, 4, 3));

	const auto empty = encode_image(std::vector<PIXVAL>{_, _}, 2);
	EXPECT_THAT(std::tuple(empty->h, empty->len), FieldsAre(0, 0));
}
