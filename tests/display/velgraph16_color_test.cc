/*
 * Checks how colour indices, player shades, lights and translucent codes turn into screen colours
 * by day and by night. The tests mostly register images of a single pixel, draw them with drawn()
 * and compare the result with an RGB value passed through rgb(). Night level and player schemes
 * are global display state, so each test sets what it depends on before drawing.
 */
#include "dataobj/environment.h"
#include "display/image_format.h"
#include "support/display_fixture.h"
#include "velsys.h"

namespace {

PIXVAL rgb(uint32 color)
{
	return get_system_color(color >> 16, color >> 8 & 0xFF, color & 0xFF);
}

class color_test : public display_test_t {
protected:
	// The target pixel is blackened first, so a translucent image blends with black and the result
	// depends on the image alone.
	static PIXVAL drawn(image_id n, sint8 player = 0, bool daynight = true)
	{
		*textur = 0;
		display_color_img(n, 0, 0, player, daynight, false, 0);
		return pixel(0, 0);
	}
};

TEST_F(color_test, indices_name_the_same_colours_by_day_and_night)
{
	display_day_night_shift(3);
	for (const auto &[index, color] : {std::pair{0, 0x244B67}, {COL_WHITE, 0xFFFFFF}, {223, 0xC6BFE8}, {224, 0x57656F},
	         {COL_DARK_GREY, 0x6B6B6B}, {239, 0}, {255, 0}}) {
		EXPECT_EQ(get_color_rgb(index), uint32(color)) << index;
		// An index wraps after 256, so adding 256 must give the same colour.
		EXPECT_EQ(color_idx_to_rgb(index + 256), rgb(color)) << index;
	}
	// The reverse lookup gives the lowest index where entries share a colour: 155 for 156, and 239
	// rather than 255 for black.
	EXPECT_EQ(color_rgb_to_idx(color_idx_to_rgb(156)), 155);
	EXPECT_EQ(color_rgb_to_idx(0), 239);
	// A colour not in the table yields index 0, although entry 0 is a different colour.
	EXPECT_EQ(color_rgb_to_idx(1), 0);

	env_t::tooltip_color = 1;
	env_t_rgb_to_system_colors();
	EXPECT_EQ(env_t::tooltip_color, rgb(env_t::tooltip_color_rgb));
}

TEST_F(color_test, indices_give_the_screen_colour_of_their_rgb_as_the_configuration_reads_it)
{
	for (int index = 0; index < 256; index++) {
		EXPECT_EQ(color_idx_to_rgb(index), rgb_to_system_color(get_color_rgb(index))) << index;
	}
}

TEST_F(color_test, night_darkens_colours_and_turns_the_lights_on)
{
	const image_id white = add_image({{0x7FFF}});
	const image_id shade = add_image({{PLAYER_CODE_BASE + 7}});
	const image_id light = add_image({{LIGHT_CODE_BASE}});
	const struct {
		int shift;
		uint32 white, shade, light;
	} cases[] = {
	    {1, 0xBABACD, 0x849DD3, 0x767C73},
	    {2, 0x8B8BAA, 0x6376AF, 0x959477},
	    {6, 0x2C2C51, 0x1F2553, 0xD3C380},
	    {-1, 0xFFFFFF, 0xEAFFFF, 0x384D6A},
	    {0, 0xF8F8F8, 0xB0D2FF, 0x57656F},
	};
	for (const auto &test : cases) {
		SCOPED_TRACE(test.shift);
		display_day_night_shift(test.shift);
		EXPECT_EQ(take_dirty_rects().size(), 1u);
		// Setting the same level again must not mark the screen for redrawing.
		display_day_night_shift(test.shift);
		EXPECT_TRUE(take_dirty_rects().empty());
		EXPECT_EQ(drawn(white), rgb(test.white));
		EXPECT_EQ(drawn(shade), rgb(test.shade));
		EXPECT_EQ(drawn(light), rgb(test.light));
		// With daynight off these three keep their day colours at each level. Shade 7 of player 1
		// is colour index 8 * 1 + 7 = 15.
		EXPECT_EQ(drawn(white, 0, false), rgb(0xF8F8F8));
		EXPECT_EQ(drawn(shade, 1, false), rgb(0xDBDBDB));
		EXPECT_EQ(drawn(light, 0, false), rgb(0x57656F));
	}
}

TEST_F(color_test, translucent_colours_darken_at_night_also_in_day_colours)
{
	const image_id glass = add_image({{alpha_code(FIRST_ALPHA_COLOR + 1000, 16)}});
	const image_id thin_glass = add_image({{alpha_code(FIRST_ALPHA_COLOR + 1000, 15)}});
	for (const image_id n : {glass, thin_glass}) {
		SCOPED_TRACE(n);
		display_day_night_shift(0);
		const PIXVAL by_day = drawn(n);
		// Black would mean that nothing was drawn, and the comparisons below would prove little.
		ASSERT_NE(by_day, 0);
		EXPECT_EQ(drawn(n, 0, false), by_day);
		display_day_night_shift(4);
		const PIXVAL at_night = drawn(n);
		EXPECT_NE(at_night, by_day);
		// Unlike opaque pixels, translucent ones follow the night level even when day colours are
		// requested.
		EXPECT_EQ(drawn(n, 0, false), at_night);
	}
}

TEST_F(color_test, players_have_their_own_copies_until_their_scheme_changes)
{
	const image_id first = add_image({{PLAYER_CODE_BASE + 2}});
	const image_id second = add_image({{PLAYER_CODE_BASE + 8 + 5}});
	const image_id glass = add_image({{alpha_code(7, 16)}});
	for (sint8 player = 0; player < 16; player++) {
		// By default a player's first colour starts at index 8 * player and the second 24 further
		// on: 42 and 69 for player 5 with these shades.
		EXPECT_EQ(drawn(first, player), color_idx_to_rgb(8 * player + 2));
		EXPECT_EQ(drawn(second, player), color_idx_to_rgb(8 * player + 24 + 5));
		// Translucent player shades alone do not make an image one of player colours: it shows player 0's.
		EXPECT_EQ(drawn(glass, player), 2 * RGB565.quarter(color_idx_to_rgb(7)));
	}
	// A negative player number draws with the colours of player 0.
	EXPECT_EQ(drawn(first, -1), color_idx_to_rgb(2));

	display_set_player_color_scheme(5, 128, 144);
	EXPECT_EQ(take_dirty_rects().size(), 1u);
	// The scheme gives the start of each shade range, so shade 2 is now index 128 + 2 = 130, and
	// shade 5 of the second colour is 144 + 5 = 149.
	EXPECT_EQ(drawn(first, 5), rgb(0x800000));
	EXPECT_EQ(drawn(second, 5), rgb(0x005EFF));
	EXPECT_EQ(drawn(first, 4), color_idx_to_rgb(34));

	// Schemes come from saved games and from the network.
	display_set_player_color_scheme(5, 255, 255);
	// Player 16 is one past the last, and the call must leave the others' colours as they are.
	display_set_player_color_scheme(16, 0, 0);
	// A start of 255 runs past the table: 255 + 2 = 257 wraps round to index 1.
	EXPECT_EQ(drawn(first, 5), color_idx_to_rgb(1));
}

} // namespace
