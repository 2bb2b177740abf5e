// Which images take the drawing player's colours, and which tables the alpha codes take at night.
#include <gtest/gtest.h>

#include "display/image_format.h"
#include "display/velgraph16.h"
#include "support/display_fixture.h"

namespace {

class PlayerAlphaTest : public display_test_t {
protected:
	~PlayerAlphaTest() override { display_day_night_shift(0); }

	/// Draws the image for a player on grey and returns the pixel at its middle.
	PIXVAL drawn(image_id image, sint8 player, bool daynight = true)
	{
		fill_screen(0x4210);
		(daynight ? display_img_aux : display_color_img)(image, 10, 10, player, daynight, false, 0);
		return pixel(12, 12);
	}
};

TEST_F(PlayerAlphaTest, OnlyPlainPlayerCodesTakeThePlayersColours)
{
	display_set_player_color_scheme(3, 40, 80);
	const image_id plain = add_image({pixels_t(4, PIXVAL(PLAYER_CODE_BASE + 3)), pixels_t(4, PIXVAL(PLAYER_CODE_BASE + 3)),
	    pixels_t(4, PIXVAL(PLAYER_CODE_BASE + 3)), pixels_t(4, PIXVAL(PLAYER_CODE_BASE + 3))});
	const PIXVAL translucent_code = alpha_code(3, 24);
	const image_id translucent = add_image({pixels_t(4, translucent_code), pixels_t(4, translucent_code),
	    pixels_t(4, translucent_code), pixels_t(4, translucent_code)});
	EXPECT_NE(drawn(plain, 3), drawn(plain, 0));
	EXPECT_EQ(drawn(translucent, 3), drawn(translucent, 0)) << "drawn for player 0";
}

TEST_F(PlayerAlphaTest, DayColoursAtNightBlendAlphaCodesWithTheNightTables)
{
	// An alpha colour (colour number 31 and up), white, at half opacity.
	const PIXVAL code = alpha_code(31 + 0x3FF, 16);
	const image_id image = add_image({pixels_t(4, code), pixels_t(4, code), pixels_t(4, code), pixels_t(4, code)});
	const PIXVAL day = drawn(image, 0, false);
	display_day_night_shift(4);
	const PIXVAL night = drawn(image, 0, false);
	EXPECT_NE(day, night);
	EXPECT_EQ(night, drawn(image, 0, true)) << "the same tables as the night drawing";
}

} // namespace
