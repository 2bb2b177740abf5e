/*
 * Generates the ground pictures of a 64-pixel tile: textures, light and blending masks for slopes,
 * water stages, walls, fences and outlines. Each function returns a fresh canvas and keeps no
 * state, so equal arguments give equal pictures. Sloped pictures go through paint_surface or
 * corners_t, which lift points by HEIGHT_STEP per level; flat ones fill the tile's diamond with a
 * polygon. Patterns that must continue on the next tile are built on coordinates that repeat with
 * period 1.
 */
#include "ground_images.h"

#include <algorithm>
#include <cmath>

texture_t parse_texture(std::string_view name)
{
	static constexpr std::pair<std::string_view, texture_t> names[] = {{"grass", texture_t::grass},
	    {"sand", texture_t::sand}, {"rock", texture_t::rock}, {"snow", texture_t::snow}, {"water", texture_t::water},
	    {"earth", texture_t::earth}};
	// The match is exact, including case; an unknown or empty name falls through to grass.
	for (const auto &[text, kind] : names) {
		if (name == text) {
			return kind;
		}
	}
	return texture_t::grass;
}

canvas_t ground_texture(texture_t kind, rgb_t color, int seed)
{
	canvas_t canvas(TILE, TILE);
	for (int y = 0; y < TILE; y++) {
		for (int x = 0; x < TILE; x++) {
			// Coordinates along the two tile diagonals, in which the picture repeats with period 1.
			const double s = (x + 0.5) / 64 + (y + 0.5) / 32, t = -(x + 0.5) / 64 + (y + 0.5) / 32;
			// A neighbouring tile lies 32 pixels right and 16 down, which adds 1 to s and 0 to t,
			// so the noise meets at the seam. The shifted seeds keep the layers from lining up.
			const double coarse = periodic_noise(s, t, 4, seed), fine = periodic_noise(s, t, 16, seed + 1);
			// The same tile step adds 64 and 0 here, which the mask removes. It also brings
			// negative values into 0 to 63.
			const double grain = hash_noise((x + 2 * y) & 63, (2 * y - x) & 63, seed + 2);
			double light = 1.0;
			rgb_t c = color;
			switch (kind) {
			case texture_t::grass:
				light = 0.82 + 0.22 * coarse + 0.12 * fine;
				// Grain is spread evenly, so about 7% of the pixels turn yellowish and 8% darker.
				if (grain > 0.93) {
					c = c.mix({230, 220, 120}, 0.35);
				}
				else if (grain < 0.08) {
					light *= 0.8;
				}
				break;
			case texture_t::sand:
				light = 0.9 + 0.08 * coarse + 0.1 * grain;
				break;
			case texture_t::earth:
				light = 0.8 + 0.2 * coarse + 0.15 * grain;
				break;
			case texture_t::rock:
				light = 0.7 + 0.35 * coarse + 0.1 * fine;
				// Noise close to its middle value forms thin winding lines, which look like
				// cracks.
				if (std::abs(periodic_noise(s, t, 8, seed + 3) - 0.5) < 0.03) {
					light *= 0.6;
				}
				break;
			case texture_t::snow:
				light = 0.93 + 0.05 * coarse + 0.03 * grain;
				c = c.mix({200, 215, 255}, 0.25 * fine);
				break;
			case texture_t::water:
				// s is multiplied by a whole number, so the wave still meets at the seam.
				light = 0.85 + 0.1 * std::sin(6.2831853 * (2 * s + coarse)) + 0.08 * fine;
				break;
			}
			canvas.set(x, y, pixel(c * light));
		}
	}
	return canvas;
}

namespace {

/// Paints the surface of a slope, nearer points last, with the code that `paint` gives for the point.
void paint_surface(canvas_t &canvas, int slope, const std::function<PIXVAL(double u, double v)> &paint)
{
	const corners_t corners(slope);
	// One step in u moves a sixth of a pixel across and a twelfth down, dense enough to leave no
	// holes in the surface.
	constexpr int SAMPLES = 192;
	// sum grows with u + v, that is, towards the viewer, so nearer ground covers what lies behind
	// it.
	for (int sum = 0; sum <= 2 * SAMPLES; sum++) {
		for (int i = std::max(0, sum - SAMPLES); i <= std::min(sum, SAMPLES); i++) {
			const double u = double(i) / SAMPLES, v = double(sum - i) / SAMPLES;
			const point_t p = iso(u, v, corners.height(u, v) * HEIGHT_STEP);
			// The far edges land exactly on 64, for example iso(1, 0) at x = 64, and are pulled
			// back to the last pixel.
			const int x = std::clamp(int(std::floor(p.x)), 0, TILE - 1),
			          y = std::clamp(int(std::floor(p.y)), 0, TILE - 1);
			const PIXVAL code = paint(u, v);
			if (code != CLEAR_PIXEL) {
				canvas.set(x, y, code);
			}
		}
	}
}

} // namespace

canvas_t light_image(int slope)
{
	canvas_t canvas(TILE, TILE);
	const corners_t c(slope);
	paint_surface(canvas, slope, [&](double u, double v) {
		// The rise towards east and south, interpolated from the four corners. Level ground gives
		// 0 for both.
		const double dhdu = (c.ne - c.nw) * (1 - v) + (c.se - c.sw) * v;
		const double dhdv = (c.sw - c.nw) * (1 - u) + (c.se - c.ne) * u;
		// Level ground gets 16. A full level of rise to the south gives 12.5, rounded to 13; the
		// same rise to the east gives 18.5, rounded to 19.
		const int light = std::clamp(int(std::lround(16 - 3.5 * dhdv + 2.5 * dhdu)), 4, 28);
		return PIXVAL(light << 10 | light << 5 | light);
	});
	return canvas;
}

canvas_t pavement_image(int slope, rgb_t color)
{
	canvas_t canvas(TILE, TILE);
	const corners_t c(slope);
	paint_surface(canvas, slope, [&](double u, double v) {
		const double dhdu = (c.ne - c.nw) * (1 - v) + (c.se - c.sw) * v;
		const double dhdv = (c.sw - c.nw) * (1 - u) + (c.se - c.ne) * u;
		double light = std::clamp(1.0 - 0.22 * dhdv + 0.16 * dhdu, 0.5, 1.3);
		// Joints between slabs of an eighth of the tile.
		const double ju = u * 8 - std::floor(u * 8), jv = v * 8 - std::floor(v * 8);
		// Each slab loses 9% of its width to a joint on its west and north sides.
		if (ju < 0.09 || jv < 0.09) {
			light *= 0.82;
		}
		return pixel(color * light);
	});
	return canvas;
}

canvas_t transition_mask(int slope, bool shore)
{
	// Square corners: top left south-west, top right north-west, bottom left south-east, bottom right north-east.
	const corners_t c(slope);
	canvas_t canvas(TILE, TILE);
	const auto ramp = [](double x) { return std::clamp(x, 0.0, 1.0); };
	for (int row = 0; row < TILE; row++) {
		for (int col = 0; col < TILE; col++) {
			// Dividing by 63 instead of 64 makes the border pixels hit the corner heights exactly.
			const double a = col / 63.0, b = row / 63.0;
			const double h = c.sw * (1 - a) * (1 - b) + c.nw * a * (1 - b) + c.se * (1 - a) * b + c.ne * a * b;
			// The first ramp climbs from height 0.3 to 0.7, the second from 1.3 to 1.7. Height 1
			// gives pure green 31, height 2 pure blue 31, and green cannot go negative because
			// first is full before second starts. For a shore, red is full at height 0 and fades
			// out.
			const int first = int(std::lround(31 * ramp((h - 0.3) / 0.4)));
			const int second = int(std::lround(31 * ramp((h - 1.3) / 0.4)));
			const int red = shore ? 31 - first : 0;
			const int blue = shore ? 0 : second, green = shore ? 0 : first - second;
			canvas.set(col, row, PIXVAL(red << 10 | green << 5 | blue));
		}
	}
	return canvas;
}

canvas_t water_tile(rgb_t color, int stage, int stages, int depth)
{
	canvas_t canvas(TILE, TILE);
	// Each step of depth keeps 86% of the light: depth 2 gives about 74%.
	const rgb_t deep = color * std::pow(0.86, depth);
	canvas.polygon({iso(0, 0), iso(1, 0), iso(1, 1), iso(0, 1)}, 0, [&](int x, int y) {
		const double s = (x + 0.5) / 64 + (y + 0.5) / 32, t = -(x + 0.5) / 64 + (y + 0.5) / 32;
		// All stages together move the wave by one period, so the last leads smoothly back to the
		// first. The sparkle below shifts by the same fraction and also repeats with period 1.
		const double phase = 6.2831853 * (2 * s + t + double(stage) / std::max(stages, 1));
		const double wave = std::sin(phase) * 0.5 + 0.5;
		const double sparkle = periodic_noise(s + double(stage) / std::max(stages, 1), t, 8, 7);
		return pixel(deep * (0.88 + 0.1 * wave + (sparkle > 0.8 ? 0.15 : 0)));
	});
	return canvas;
}

canvas_t outside_tile(rgb_t color)
{
	canvas_t canvas(TILE, TILE);
	canvas.polygon({iso(0, 0), iso(1, 0), iso(1, 1), iso(0, 1)}, pixel(color));
	// The box must span the whole width: it sets the tile size.
	canvas.set(0, 47, pixel(color));
	canvas.set(TILE - 1, 47, pixel(color));
	return canvas;
}

canvas_t wall_piece(int row, rgb_t color, bool bricks)
{
	// Drawn where the tile's own image is: a wall of two levels reaches to the top of the box.
	canvas_t canvas(TILE, TILE);
	// Rows 0 to 10 belong to the west edge and 11 to 21 to the north edge. From 22 on, only 24 and
	// 25 are north.
	const bool north = (row >= 11 && row < 22) || row == 24 || row == 25;
	int left = 1, right = 1;
	if (row < 22) {
		// The code holds two heights in levels: row 16 gives code 5, so left is 5 % 3 = 2 and
		// right is 5 / 3 = 1.
		const int code = row % 11;
		left = code % 3 + (code > 8 ? 1 : 0);
		right = code / 3 % 3 + (code > 8 ? 1 : 0);
		if (code == 0) {
			left = right = 0;
		}
	}
	else {
		left = right = row % 2 == 0 ? 1 : 2;
	}
	// The edge runs from the tile's west or north corner; the wall rises from it.
	const point_t a = north ? iso(0, 0) : iso(0, 1), b = north ? iso(1, 0) : iso(0, 0);
	const point_t c{b.x, b.y - right * HEIGHT_STEP}, d{a.x, a.y - left * HEIGHT_STEP};
	const rgb_t face = color * face_light(north ? face_t::south : face_t::east);
	canvas.polygon({a, b, c, d}, 0, [&](int x, int y) {
		double light = 0.9 + 0.15 * hash_noise(x / 3, y / 2, 11);
		// Courses are 5 rows high and bricks 8 pixels wide; each course shifts by 4, half a brick.
		if (bricks && (y % 5 == 0 || (x + (y / 5) * 4) % 8 == 0)) {
			light = 0.7;
		}
		if (!bricks && y % 7 == 0) {
			light *= 0.85;
		}
		return pixel(face * light);
	});
	return canvas;
}

canvas_t fence(int sides, rgb_t color)
{
	canvas_t canvas(TILE, TILE);
	const PIXVAL post = pixel(color * 0.7), rail = pixel(color);
	// Five posts of 9 pixels per side, then two rails drawn over them.
	const auto side = [&](point_t a, point_t b) {
		for (int k = 0; k <= 4; k++) {
			const point_t p{a.x + (b.x - a.x) * k / 4, a.y + (b.y - a.y) * k / 4};
			canvas.line(p, {p.x, p.y - 9}, post);
		}
		canvas.line({a.x, a.y - 7}, {b.x, b.y - 7}, rail);
		canvas.line({a.x, a.y - 3}, {b.x, b.y - 3}, rail);
	};
	// 0 draws the west side, 1 the north side, and other values draw both.
	if (sides != 1) {
		side(iso(0, 1), iso(0, 0));
	}
	if (sides != 0) {
		side(iso(0, 0), iso(1, 0));
	}
	return canvas;
}

canvas_t slope_outline(int slope, edges_t edges, PIXVAL code)
{
	canvas_t canvas(TILE, TILE);
	const corners_t c(slope);
	const auto at = [&](double u, double v) { return iso(u, v, c.height(u, v) * HEIGHT_STEP); };
	// Front means the south and east edges, back the west and north ones; any other value draws
	// all four.
	if (edges != edges_t::back) {
		canvas.line(at(0, 1), at(1, 1), code);
		canvas.line(at(1, 1), at(1, 0), code);
	}
	if (edges != edges_t::front) {
		canvas.line(at(0, 1), at(0, 0), code);
		canvas.line(at(0, 0), at(1, 0), code);
	}
	return canvas;
}

canvas_t shore_line(int slope, rgb_t color)
{
	canvas_t canvas(TILE, TILE);
	const corners_t c(slope);
	paint_surface(canvas, slope, [&](double u, double v) {
		const double h = c.height(u, v);
		// Paints only a strip just above height 0. Where the ground climbs evenly from 0 to 1
		// across the tile, it covers 2% to 18% of the way; ground that stays at 0 gets none.
		return h < 0.18 && h > 0.02 ? pixel(color * (0.9 + 0.2 * hash_noise(int(u * 40), int(v * 40), 5)))
		                            : CLEAR_PIXEL;
	});
	return canvas;
}
