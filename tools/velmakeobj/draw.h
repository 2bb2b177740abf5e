// Drawing in code: a canvas of pixel codes, colours, shading, noise and the isometric projection of a 64-pixel tile.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "descriptor/writer/image_encoder.h"
#include "descriptor/writer/pak_writer.h"
#include "display/image_format.h"

struct rgb_t {
	double r = 0, g = 0, b = 0; ///< 0 to 255

	rgb_t operator*(double f) const { return {r * f, g * f, b * f}; }
	rgb_t mix(rgb_t o, double t) const { return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t}; }
};

/// "#RRGGBB"; `fallback` for anything else.
rgb_t parse_color(std::string_view text, rgb_t fallback = {128, 128, 128});
/// The 5-5-5 code of a colour. Never the code of no pixel.
PIXVAL pixel(rgb_t c);
/// A shade 0 (dark) to 7 (light) of the player's first colour, or of the second.
constexpr PIXVAL player_pixel(int shade, bool second = false)
{
	return PLAYER_CODE_BASE + (second ? SHADE_COUNT : 0) + (shade < 0 ? 0 : shade > 7 ? 7 : shade);
}

/// Deterministic noise in [0, 1).
double hash_noise(int x, int y, int seed);
/// Smooth noise on a grid of `cells` that repeats with period 1 in both coordinates.
double periodic_noise(double s, double t, int cells, int seed);

struct point_t {
	double x, y;
};

/// A picture of `w` x `h` pixel codes, transparent where nothing was drawn.
class canvas_t {
public:
	canvas_t(int w, int h) : w(w), h(h), pixels(size_t(w) * h, CLEAR_PIXEL) {}

	int w, h;

	void set(int x, int y, PIXVAL code)
	{
		if (x >= 0 && y >= 0 && x < w && y < h) {
			pixels[size_t(y) * w + x] = code;
		}
	}
	PIXVAL get(int x, int y) const
	{
		return x >= 0 && y >= 0 && x < w && y < h ? pixels[size_t(y) * w + x] : CLEAR_PIXEL;
	}
	void fill(PIXVAL code);
	void rect(int x, int y, int rw, int rh, PIXVAL code);
	void frame(int x, int y, int rw, int rh, PIXVAL code);
	void line(point_t a, point_t b, PIXVAL code, double width = 1);
	void ellipse(point_t centre, double rx, double ry, PIXVAL code);
	/// Fills the pixels whose centres lie inside the polygon; `shader` may choose each pixel's code.
	void polygon(
	    const std::vector<point_t> &corners, PIXVAL code, const std::function<PIXVAL(int x, int y)> &shader = nullptr);
	/// Draws `other` on top with its top left corner at (x, y).
	void paste(const canvas_t &other, int x, int y);

	pak_node_t image_node(bool zoomable = true) const;

	std::vector<PIXVAL> pixels;
};

// The tile: 64 pixels wide, its flat diamond in rows 32 to 63. u runs east, v south, z up in pixels.

constexpr int TILE = 64;
constexpr int HEIGHT_STEP = 16;

inline point_t iso(double u, double v, double z = 0, double base_y = 32)
{
	return {TILE / 2 + (u - v) * TILE / 2, base_y + (u + v) * TILE / 4 - z};
}

/// The light of a face: 1 for the top, less for the walls that face south and east.
enum class face_t { top, south, east, north, west };
double face_light(face_t face);

/// A box on the tile from (u0, v0) to (u1, v1) and from z0 to z1 pixels, with its visible faces.
struct box_t {
	double u0, v0, u1, v1, z0, z1;
};
void draw_box(canvas_t &canvas, const box_t &box, PIXVAL top, PIXVAL south, PIXVAL east);
void draw_box(canvas_t &canvas, const box_t &box, rgb_t color);
/// With the player's colour instead: shades from the light of each face.
void draw_player_box(canvas_t &canvas, const box_t &box, bool second = false);
/// A roof along u (ridge) or v over the box's top.
void draw_roof(canvas_t &canvas, const box_t &box, double height, rgb_t color, bool ridge_along_u);
