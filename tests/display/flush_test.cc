// What a flush hands to the window: the marked tiles of this frame and the last, in the colours that SDL's own
// conversion makes of the buffer's, and nothing else.
#include <gtest/gtest.h>

#include <SDL.h>

#include "support/display_fixture.h"
#include "velsys.h"

namespace {

constexpr scr_coord_val WIDTH = 704, HEIGHT = 300;

class FlushTest : public display_test_t {
protected:
	FlushTest() : display_test_t({WIDTH, HEIGHT})
	{
		for (SDL_Window *found = nullptr; !found && window_id < 1000; window_id++) {
			found = SDL_GetWindowFromID(window_id);
			window = found;
		}
		surface = window ? SDL_GetWindowSurface(window) : nullptr;
	}

	/// 0xRRGGBB as the window shows it.
	uint32 shown(int x, int y) const
	{
		const auto *row = static_cast<const uint8 *>(surface->pixels) + ptrdiff_t(y) * surface->pitch;
		const int bytes = surface->format->BytesPerPixel;
		uint32 value = 0;
		memcpy(&value, row + x * bytes, bytes);
		return rgb(value, surface->format);
	}

	/// 0xRRGGBB of what SDL's own conversion makes of a buffer colour for the window.
	uint32 expected(PIXVAL color) const
	{
		uint32 converted = 0;
		SDL_ConvertPixels(1, 1, SDL_PIXELFORMAT_RGB565, &color, 2, surface->format->format, &converted, 4);
		return rgb(converted, surface->format);
	}

	static uint32 rgb(uint32 value, const SDL_PixelFormat *format)
	{
		Uint8 r, g, b;
		SDL_GetRGB(value, format, &r, &g, &b);
		return uint32(r) << 16 | uint32(g) << 8 | b;
	}

	/// Two flushes leave no mark of this frame or the last.
	static void settle()
	{
		dr_flush();
		dr_flush();
	}

	Uint32 window_id = 1;
	SDL_Window *window = nullptr;
	SDL_Surface *surface = nullptr;
};

TEST_F(FlushTest, EveryColourReachesTheWindowAsSdlWouldConvertIt)
{
	ASSERT_TRUE(surface) << SDL_GetError();
	ASSERT_GE(WIDTH * HEIGHT, 0x10000);
	for (int y = 0; y < HEIGHT; y++) {
		for (int x = 0; x < WIDTH; x++) {
			*pixel_address(x, y) = PIXVAL(x + y * WIDTH);
		}
	}
	mark_screen_dirty();
	dr_flush();
	int wrong = 0;
	for (int y = 0; y < HEIGHT; y++) {
		for (int x = 0; x < WIDTH; x++) {
			if (shown(x, y) != expected(pixel(x, y)) && wrong++ < 5) {
				ADD_FAILURE() << "colour " << std::hex << pixel(x, y) << " shown as " << shown(x, y) << " at "
				              << std::dec << x << ", " << y;
			}
		}
	}
	EXPECT_EQ(wrong, 0);
}

TEST_F(FlushTest, OnlyTheMarkedTilesOfThisFrameAndTheLastReachTheWindow)
{
	ASSERT_TRUE(surface) << SDL_GetError();
	struct case_t {
		const char *name;
		scr_rect marked;
		scr_rect tiles; ///< what must change: the marked tiles, cut at the screen's edges
	};
	const case_t cases[] = {
	    {"one pixel", {0, 0, 1, 1}, {0, 0, 16, 16}},
	    {"across the 32nd tile", {500, 20, 40, 10}, {496, 16, 48, 16}},
	    {"the last tile of both edges", {695, 290, 20, 20}, {688, 288, 16, 12}},
	    {"a block", {100, 100, 200, 50}, {96, 96, 208, 64}},
	};
	for (const auto &[name, marked, tiles] : cases) {
		SCOPED_TRACE(name);
		fill_screen(0x1234);
		mark_screen_dirty();
		settle();
		fill_screen(0xF81F);
		mark_rect_dirty_wc(marked.x, marked.y, marked.get_right() - 1, marked.get_bottom() - 1);
		dr_flush();
		const auto inside = [&](int x, int y) {
			return x >= tiles.x && x < tiles.get_right() && y >= tiles.y && y < tiles.get_bottom();
		};
		int wrong = 0;
		for (int y = 0; y < HEIGHT; y++) {
			for (int x = 0; x < WIDTH; x++) {
				const uint32 wanted = expected(inside(x, y) ? 0xF81F : 0x1234);
				if (shown(x, y) != wanted && wrong++ < 3) {
					ADD_FAILURE() << "at " << x << ", " << y << ": " << std::hex << shown(x, y) << " for " << wanted;
				}
			}
		}
		EXPECT_EQ(wrong, 0);

		// The next frame copies the tiles of this one again and the ones it marks itself.
		fill_screen(0x07E0);
		mark_rect_dirty_wc(0, HEIGHT - 1, 0, HEIGHT - 1);
		dr_flush();
		EXPECT_EQ(shown(tiles.x, tiles.y), expected(0x07E0));
		EXPECT_EQ(shown(tiles.get_right() - 1, tiles.get_bottom() - 1), expected(0x07E0));
		EXPECT_EQ(shown(0, HEIGHT - 1), expected(0x07E0));
		EXPECT_EQ(shown(WIDTH / 2, 70), expected(0x1234)) << "marked in no frame";
	}
}

} // namespace
