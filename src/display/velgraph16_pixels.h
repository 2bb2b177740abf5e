// The routines that write runs of pixels. They work on eight pixels at a time where they can.
#pragma once

#include <cstring>

#include "display/velgraph16_images.h"

/// Eight pixels, with the operators of a number. The compiler maps it to the machine's vector registers.
using pixel_vector_t [[gnu::vector_size(16)]] = PIXVAL;
constexpr int VECTOR_PIXELS = sizeof(pixel_vector_t) / sizeof(PIXVAL);

template <int Count>
inline void copy_fixed(PIXVAL *dest, const PIXVAL *source)
{
	memcpy(dest, source, Count * sizeof(PIXVAL));
}

/// Copies Count to 2 * Count pixels as two blocks that may overlap.
template <int Count>
inline void copy_both_ends(PIXVAL *dest, const PIXVAL *source, int count)
{
	copy_fixed<Count>(dest, source);
	copy_fixed<Count>(dest + count - Count, source + count - Count);
}

/// Runs are too short for a call of memcpy() to pay.
[[gnu::always_inline]] inline void pix_copy(PIXVAL *dest, const PIXVAL *source, int count)
{
	if (count >= 16) {
		for (; count > 32; count -= 16, dest += 16, source += 16) {
			copy_fixed<16>(dest, source);
		}
		copy_both_ends<16>(dest, source, count);
	}
	else if (count >= 8) {
		copy_both_ends<8>(dest, source, count);
	}
	else if (count >= 4) {
		copy_both_ends<4>(dest, source, count);
	}
	else if (count > 0) {
		dest[0] = source[0];
		dest[count / 2] = source[count / 2];
		dest[count - 1] = source[count - 1];
	}
}

/// Replaces every pixel by op(its value, the matching value of each source), all of them pixel vectors.
template <class Op, class... Sources>
[[gnu::always_inline]] inline void transform_pixels(PIXVAL *dest, int count, Op op, const Sources *...sources)
{
	if (count >= VECTOR_PIXELS) {
		const auto load = [](const PIXVAL *pixels) {
			pixel_vector_t vector;
			memcpy(&vector, pixels, sizeof vector);
			return vector;
		};
		// The last block may overlap the one before, so it is computed first.
		const int last = count - VECTOR_PIXELS;
		const pixel_vector_t tail = op(load(dest + last), load(sources + last)...);
		for (int i = 0; i < last; i += VECTOR_PIXELS) {
			const pixel_vector_t result = op(load(dest + i), load(sources + i)...);
			memcpy(dest + i, &result, sizeof result);
		}
		memcpy(dest + last, &tail, sizeof tail);
	}
	else if (count >= VECTOR_PIXELS / 2) {
		// The first four and the last four pixels share a vector.
		using halves_t [[gnu::vector_size(16)]] = uint64;
		const int last = count - VECTOR_PIXELS / 2;
		const auto load = [last](const PIXVAL *pixels) {
			uint64 head, tail;
			memcpy(&head, pixels, sizeof head);
			memcpy(&tail, pixels + last, sizeof tail);
			return pixel_vector_t(halves_t{head, tail});
		};
		const halves_t result = halves_t(op(load(dest), load(sources)...));
		const uint64 head = result[0], tail = result[1];
		memcpy(dest, &head, sizeof head);
		memcpy(dest + last, &tail, sizeof tail);
	}
	else if (count > 0) {
		const int middle = count / 2, last = count - 1;
		const auto load = [=](const PIXVAL *pixels) { return pixel_vector_t{pixels[0], pixels[middle], pixels[last]}; };
		const pixel_vector_t result = op(load(dest), load(sources)...);
		dest[0] = result[0];
		dest[middle] = result[1];
		dest[last] = result[2];
	}
}

/// The ways to put a colour over a background, in one pixel format.
template <const pixel_format_t &Format>
struct pixel_ops_t {
	using vector = pixel_vector_t;

	/// See pixel_format_t::mix().
	static vector mix_quarters(vector back, vector color, PIXVAL quarters)
	{
		if (quarters == 2) {
			return (color >> 1 & Format.half_mask) + (back >> 1 & Format.half_mask);
		}
		return (color >> 2 & Format.quarter_mask) * quarters + (back >> 2 & Format.quarter_mask) * PIXVAL(4 - quarters);
	}

	/// opacity / OPAQUE of the colour, channel by channel and rounded down.
	static vector mix_channels(vector back, vector color, vector opacity)
	{
		const auto mix = [&](int shift, PIXVAL max) {
			return ((color >> shift & max) * opacity + (back >> shift & max) * (OPAQUE - opacity)) >> 5 << shift;
		};
		return mix(Format.red_shift, 31) | mix(5, Format.green_max) | mix(0, 31);
	}

	/// A pixel of a special run. At exactly one, two or three quarters, both colours lose their two lowest bits.
	static vector mix_translucent(vector back, vector color, vector opacity)
	{
		const vector in_quarters = vector(((opacity & 7) == 0) & (opacity != OPAQUE));
		const vector kept_bits = ~in_quarters | PIXVAL(Format.quarter_mask << 2);
		return mix_channels(back & kept_bits, color & kept_bits, opacity);
	}

	/// The opacity is the sum of those channels of the 5-5-5 mask pixel that are set in `channels`.
	static vector mix_masked(vector back, vector color, vector mask, PIXVAL channels)
	{
		mask &= channels;
		const vector sum = (mask >> 10) + (mask >> 5 & 31) + (mask & 31);
		const vector full = vector(sum > 30);
		const vector opacity = sum + (vector(sum > 15) & 1);
		return mix_channels(back, color, (full & OPAQUE) | (~full & opacity));
	}
};

/// Calls action(ops) with the pixel_ops_t of the screen.
template <class Action>
inline void with_pixel_ops(Action action)
{
	if (bitdepth == 0) {
		action(pixel_ops_t<RGB565>());
	}
	else {
		action(pixel_ops_t<RGB555>());
	}
}
