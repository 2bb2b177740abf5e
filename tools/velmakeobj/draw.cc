/*
 * Implements the colour conversion, the repeatable noise and the drawing of shapes on a canvas, up
 * to shaded boxes and roofs. Shapes end in canvas_t::set, which drops pixels outside the picture,
 * so callers may draw past the edges. Boxes and roofs are projected corner by corner with iso and
 * filled by polygon. Later drawing covers earlier drawing, so scenes must be painted from back to
 * front.
 */
#include "draw.h"

#include <algorithm>
#include <cmath>

#include "descriptor/writer/image_encoder.h"

rgb_t parse_color(std::string_view text, rgb_t fallback)
{
	while (!text.empty() && text.front() == ' ') {
		text.remove_prefix(1);
	}
	// Text after the sixth digit is ignored, while one bad digit rejects the whole colour.
	// "#FF8000" gives 255, 128, 0.
	if (text.size() < 7 || text[0] != '#') {
		return fallback;
	}
	unsigned value = 0;
	for (size_t i = 1; i < 7; i++) {
		const char c = text[i];
		const int digit = c >= '0' && c <= '9' ? c - '0'
		    : c >= 'a' && c <= 'f'             ? c - 'a' + 10
		    : c >= 'A' && c <= 'F'             ? c - 'A' + 10
		                                       : -1;
		if (digit < 0) {
			return fallback;
		}
		value = value * 16 + digit;
	}
	return {double(value >> 16), double((value >> 8) & 0xFF), double(value & 0xFF)};
}

PIXVAL pixel(rgb_t c)
{
	// Rounds to the nearest of 32 levels: 128 becomes 16. The clamp matters because shading may
	// multiply a colour beyond 255.
	const auto channel = [](double v) { return PIXVAL(std::clamp(int(v * 31.0 / 255.0 + 0.5), 0, 31)); };
	return PIXVAL(channel(c.r) << 10 | channel(c.g) << 5 | channel(c.b));
}

double hash_noise(int x, int y, int seed)
{
	// Unsigned arithmetic wraps by definition, so negative coordinates work and the result is the
	// same everywhere. Dividing 24 bits by 2^24 keeps it below 1.
	uint32 h = uint32(x) * 374761393u + uint32(y) * 668265263u + uint32(seed) * 2246822519u;
	h = (h ^ (h >> 13)) * 1274126177u;
	h ^= h >> 16;
	return (h & 0xFFFFFF) / double(0x1000000);
}

double periodic_noise(double s, double t, int cells, int seed)
{
	// Only the fraction counts, also below zero: with 4 cells, s = -0.25 becomes 0.75 * 4 = 3.
	// cells must be at least 1.
	s = (s - std::floor(s)) * cells;
	t = (t - std::floor(t)) * cells;
	const int i = int(s), j = int(t);
	const double fs = s - i, ft = t - j;
	// The modulo makes the last cell blend into the first, which hides the seam where the pattern
	// repeats.
	const auto at = [&](int a, int b) { return hash_noise(a % cells, b % cells, seed); };
	// The curve is level at 0 and 1, so no creases show along the grid lines.
	const auto smooth = [](double f) { return f * f * (3 - 2 * f); };
	const double a = at(i, j) + (at(i + 1, j) - at(i, j)) * smooth(fs);
	const double b = at(i, j + 1) + (at(i + 1, j + 1) - at(i, j + 1)) * smooth(fs);
	return a + (b - a) * smooth(ft);
}

void canvas_t::fill(PIXVAL code)
{
	std::ranges::fill(pixels, code);
}

void canvas_t::rect(int x, int y, int rw, int rh, PIXVAL code)
{
	for (int j = y; j < y + rh; j++) {
		for (int i = x; i < x + rw; i++) {
			set(i, j, code);
		}
	}
}

void canvas_t::frame(int x, int y, int rw, int rh, PIXVAL code)
{
	rect(x, y, rw, 1, code);
	rect(x, y + rh - 1, rw, 1, code);
	rect(x, y, 1, rh, code);
	rect(x + rw - 1, y, 1, rh, code);
}

void canvas_t::line(point_t a, point_t b, PIXVAL code, double width)
{
	const double length = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
	// Two steps per pixel of the longer axis leave no gaps. Equal end points still draw a dot.
	const int steps = std::max(1, int(length * 2));
	const int r = int(width / 2);
	for (int k = 0; k <= steps; k++) {
		const double t = double(k) / steps;
		const int x = int(std::floor(a.x + (b.x - a.x) * t)), y = int(std::floor(a.y + (b.y - a.y) * t));
		// An even width has no middle pixel, so one is taken off the far side: width 2 covers -1
		// to 0, width 3 covers -1 to 1.
		for (int dy = -r; dy <= r + (width > 1 && int(width) % 2 == 0 ? -1 : 0); dy++) {
			for (int dx = -r; dx <= r + (width > 1 && int(width) % 2 == 0 ? -1 : 0); dx++) {
				set(x + dx, y + dy, code);
			}
		}
	}
}

void canvas_t::ellipse(point_t centre, double rx, double ry, PIXVAL code)
{
	// The extra pixel on each side makes up for int() cutting off fractions; the test on pixel
	// centres decides.
	for (int y = int(centre.y - ry) - 1; y <= int(centre.y + ry) + 1; y++) {
		for (int x = int(centre.x - rx) - 1; x <= int(centre.x + rx) + 1; x++) {
			const double dx = (x + 0.5 - centre.x) / rx, dy = (y + 0.5 - centre.y) / ry;
			if (dx * dx + dy * dy <= 1) {
				set(x, y, code);
			}
		}
	}
}

void canvas_t::polygon(
    const std::vector<point_t> &corners, PIXVAL code, const std::function<PIXVAL(int x, int y)> &shader)
{
	if (corners.size() < 3) {
		return;
	}
	double top = corners[0].y, bottom = top;
	for (const point_t &p : corners) {
		top = std::min(top, p.y);
		bottom = std::max(bottom, p.y);
	}
	for (int y = std::max(0, int(std::floor(top))); y <= std::min(h - 1, int(std::ceil(bottom))); y++) {
		const double cy = y + 0.5;
		std::vector<double> crossings;
		for (size_t i = 0; i < corners.size(); i++) {
			const point_t a = corners[i], b = corners[(i + 1) % corners.size()];
			// Counting one end of an edge but not the other gives a shared corner its due once and
			// keeps crossings in pairs. It also skips level edges, which would divide by zero.
			if ((a.y <= cy) != (b.y <= cy)) {
				crossings.push_back(a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y));
			}
		}
		std::ranges::sort(crossings);
		for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
			// Takes centres from the left crossing up to but not including the right one: 2.3 to
			// 5.5 fills pixels 2 to 4. Polygons that share an edge thus neither overlap nor leave
			// a gap.
			for (int x = std::max(0, int(std::ceil(crossings[i] - 0.5)));
			     x < std::min<double>(w, crossings[i + 1] - 0.5); x++) {
				set(x, y, shader ? shader(x, y) : code);
			}
		}
	}
}

void canvas_t::paste(const canvas_t &other, int x, int y)
{
	for (int j = 0; j < other.h; j++) {
		for (int i = 0; i < other.w; i++) {
			if (other.get(i, j) != CLEAR_PIXEL) {
				set(x + i, y + j, other.get(i, j));
			}
		}
	}
}

pak_node_t canvas_t::image_node(bool zoomable) const
{
	// The :: is needed, since the member of the same name would hide the free function.
	return ::image_node(*encode_image(pixels, w, zoomable));
}

double face_light(face_t face)
{
	switch (face) {
	case face_t::top:
		return 1.0;
	case face_t::south:
		return 0.8;
	case face_t::west:
		return 0.85;
	case face_t::east:
		return 0.6;
	case face_t::north:
		return 0.7;
	}
	return 1.0;
}

// Draws the faces at v1, u1 and z1, so u0, v0 and z0 must be the smaller values.
void draw_box(canvas_t &canvas, const box_t &b, PIXVAL top, PIXVAL south, PIXVAL east)
{
	canvas.polygon({iso(b.u0, b.v1, b.z0), iso(b.u1, b.v1, b.z0), iso(b.u1, b.v1, b.z1), iso(b.u0, b.v1, b.z1)}, south);
	canvas.polygon({iso(b.u1, b.v1, b.z0), iso(b.u1, b.v0, b.z0), iso(b.u1, b.v0, b.z1), iso(b.u1, b.v1, b.z1)}, east);
	canvas.polygon({iso(b.u0, b.v0, b.z1), iso(b.u1, b.v0, b.z1), iso(b.u1, b.v1, b.z1), iso(b.u0, b.v1, b.z1)}, top);
}

void draw_box(canvas_t &canvas, const box_t &box, rgb_t color)
{
	draw_box(canvas, box, pixel(color * face_light(face_t::top)), pixel(color * face_light(face_t::south)),
	    pixel(color * face_light(face_t::east)));
}

void draw_player_box(canvas_t &canvas, const box_t &box, bool second)
{
	// Shades 6, 4 and 2 follow the order of face_light: top brightest, then south, then east.
	draw_box(canvas, box, player_pixel(6, second), player_pixel(4, second), player_pixel(2, second));
}

// The ridge runs over the middle of the box, height pixels above z1. Along u this draws the south
// slope and the east gable, otherwise the east slope and the south gable.
void draw_roof(canvas_t &canvas, const box_t &b, double height, rgb_t color, bool along_u)
{
	const double z = b.z1, top = b.z1 + height;
	const PIXVAL lit = pixel(color), dark = pixel(color * 0.65), gable = pixel(color * 0.8);
	if (along_u) {
		const double vm = (b.v0 + b.v1) / 2;
		canvas.polygon({iso(b.u0, vm, top), iso(b.u1, vm, top), iso(b.u1, b.v1, z), iso(b.u0, b.v1, z)}, lit);
		canvas.polygon({iso(b.u1, b.v0, z), iso(b.u1, vm, top), iso(b.u1, b.v1, z)}, gable);
	}
	else {
		const double um = (b.u0 + b.u1) / 2;
		canvas.polygon({iso(um, b.v0, top), iso(um, b.v1, top), iso(b.u1, b.v1, z), iso(b.u1, b.v0, z)}, dark);
		canvas.polygon({iso(b.u0, b.v1, z), iso(um, b.v1, top), iso(b.u1, b.v1, z)}, gable);
	}
}
