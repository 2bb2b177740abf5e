/*
 * Draws the objects of the game on fresh canvases: vehicles, ways, bridges, signs, buildings,
 * plants and small effects. Positions are given on the tile, u to the east and v to the south from
 * 0 to 1, with a height on top, and iso turns them into canvas points. Later drawing covers
 * earlier drawing, so the order of calls decides what hides what, and only the ruin sorts its
 * parts. Solid bodies go through draw_prism, while way surfaces go from way_segments through
 * way_distance and way_pixel to paint_way. Where a function takes a front flag, its picture is
 * split into a layer behind the traffic and one before it.
 */
#include "object_images.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "ground_images.h"

namespace {

constexpr rgb_t GLASS{60, 80, 110}, BLACK{30, 30, 34}, STEEL{170, 170, 180}, WHITE{235, 235, 235};
constexpr rgb_t RED{200, 40, 30}, GREEN{40, 190, 60}, YELLOW{240, 200, 40}, WOOD{130, 90, 50};
constexpr rgb_t GRAIN{225, 190, 90}, STONE{150, 145, 135};

int player_shade(double light)
{
	return std::clamp(int(std::lround((light - 0.5) * 12)), 0, 7);
}

point_t add(point_t a, point_t b, double f = 1)
{
	return {a.x + b.x * f, a.y + b.y * f};
}

/// The four corners of a rectangle around `centre` along `along`.
std::vector<point_t> oriented_rect(point_t centre, point_t along, double length, double width)
{
	// The direction turned by a quarter. It has the length of `along`, so `along` must be a unit
	// vector for length and width to come out in tile units.
	const point_t side{-along.y, along.x};
	return {add(add(centre, along, -length / 2), side, -width / 2),
	    add(add(centre, along, length / 2), side, -width / 2), add(add(centre, along, length / 2), side, width / 2),
	    add(add(centre, along, -length / 2), side, width / 2)};
}

} // namespace

// Paints the walls that face the viewer, then the top over their upper edges. The base may run
// either way round but should be convex, because its walls are not sorted among themselves.
// Without a top it paints just a band, which callers use for windows and stripes. With
// player_colored the colour argument has no effect.
void draw_prism(canvas_t &canvas, const std::vector<point_t> &base, double z0, double z1, rgb_t color,
    bool player_colored, bool with_top)
{
	// The shoelace sum, twice the signed area. Only its sign matters: it tells which way round the
	// corners run and so which side of an edge is outside.
	double area = 0;
	for (size_t i = 0; i < base.size(); i++) {
		const point_t a = base[i], b = base[(i + 1) % base.size()];
		area += a.x * b.y - b.x * a.y;
	}
	const double orientation = area >= 0 ? 1 : -1;
	for (size_t i = 0; i < base.size(); i++) {
		const point_t a = base[i], b = base[(i + 1) % base.size()];
		const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
		// Two equal corners in a row have no normal, and dividing by their distance would fail.
		if (len < 1e-9) {
			continue;
		}
		// The outward normal; the viewer looks from the south-east.
		const double nu = orientation * dy / len, nv = -orientation * dx / len;
		// Keeps walls whose normal points towards the south-east; those seen edge-on or from
		// behind are left out.
		if (nu + nv <= 1e-6) {
			continue;
		}
		// A south wall gets 0.8 and an east wall 0.6, so the two visible sides of a box differ.
		// The top keeps the full colour.
		const double light = 0.7 + 0.1 * (nv - nu);
		const PIXVAL code = player_colored ? player_pixel(player_shade(light)) : pixel(color * light);
		canvas.polygon({iso(a.x, a.y, z0), iso(b.x, b.y, z0), iso(b.x, b.y, z1), iso(a.x, a.y, z1)}, code);
	}
	if (with_top) {
		std::vector<point_t> top;
		for (const point_t &p : base) {
			top.push_back(iso(p.x, p.y, z1));
		}
		canvas.polygon(top, player_colored ? player_pixel(6) : pixel(color));
	}
}

// Gives a unit vector, so diagonals are shortened to about 0.71 on both axes. Numbers four apart
// are opposite: 0 is south and 4 north, 1 west and 5 east.
point_t direction_step(int direction)
{
	static constexpr point_t steps[8] = {{0, 1}, {-1, 0}, {-1, 1}, {1, 1}, {0, -1}, {1, 0}, {1, -1}, {-1, -1}};
	const point_t s = steps[direction & 7];
	const double len = std::hypot(s.x, s.y);
	return {s.x / len, s.y / len};
}

// Picks the body by style name; an unknown style becomes a car. The load shows on trucks and on
// flat, hopper and goods wagons, and the other styles ignore `loaded`.
canvas_t vehicle_image(const vehicle_look_t &look, int direction, bool loaded)
{
	canvas_t canvas(TILE, TILE);
	const point_t along = direction_step(direction), centre{0.5, 0.5};
	const double len = look.length;
	// One block of the body. from and to are fractions of the vehicle's length, with -0.5 the rear
	// and 0.5 the front, while width is in tile units and does not grow with the length.
	const auto part = [&](double from, double to, double width, double z0, double z1, rgb_t color, bool player,
	                      bool top = true) {
		const point_t mid = add(centre, along, (from + to) / 2 * len);
		draw_prism(canvas, oriented_rect(mid, along, (to - from) * len, width), z0, z1, color, player, top);
	};
	const std::string &s = look.style;
	// Parts are ordered back to front along the direction of travel where it matters.
	const bool facing_viewer = along.x + along.y > 0;
	if (s == "bus" || s == "tram" || s == "coach" || s == "electric") {
		const double width = s == "tram" ? 0.3 : 0.28;
		part(-0.5, 0.5, width * 0.8, 0, 3, BLACK, false);
		part(-0.5, 0.5, width, 3, s == "electric" ? 15 : 14, look.color, s != "coach" || true);
		// The glass is slightly wider than the body and has no top, so it paints a window band
		// over the walls and leaves the roof alone.
		part(-0.48, 0.48, width + 0.005, 8, 12, GLASS, false, false);
		if (s == "tram" || s == "electric") {
			part(-0.1, 0.1, 0.04, 14, 19, STEEL, false);
		}
	}
	else if (s == "truck" || s == "flatbed" || s == "tipper") {
		const double cab = facing_viewer ? 1 : -1;
		const auto segment = [&](bool is_cab) {
			if (is_cab) {
				part(cab > 0 ? 0.25 : -0.5, cab > 0 ? 0.5 : -0.25, 0.26, 2, 12, look.color, true);
				part(cab > 0 ? 0.25 : -0.5, cab > 0 ? 0.5 : -0.25, 0.265, 7, 10, GLASS, false, false);
				return;
			}
			const double from = cab > 0 ? -0.5 : -0.22, to = cab > 0 ? 0.22 : 0.5;
			if (s == "flatbed") {
				// A wooden deck with stakes; the load is a stack of plates held by a strap.
				part(from, to, 0.28, 2, 4, WOOD, false);
				if (loaded) {
					// The load is narrower than the deck, so a rim of wood stays visible around
					// it.
					part(from + 0.03, to - 0.03, 0.22, 4, 8, look.color, false);
					part((from + to) / 2 - 0.02, (from + to) / 2 + 0.02, 0.225, 4, 8.5, BLACK, false);
				}
				for (const double at : {from + 0.02, to - 0.02}) {
					part(at - 0.015, at + 0.015, 0.28, 4, 9, BLACK, false, false);
				}
			}
			else if (s == "tipper") {
				// An open steel body, dark inside when empty and heaped with the load when full.
				part(from, to, 0.28, 2, 9, STEEL * 0.75, true);
				if (loaded) {
					part(from + 0.04, to - 0.04, 0.22, 9, 11, look.color, false);
				}
				else {
					// A dark slab set a little inside the rim; its top face reads as the inside of
					// the empty body.
					part(from + 0.02, to - 0.02, 0.25, 8, 9, BLACK * 1.3, false);
				}
			}
			else {
				// Loading changes both height and colour: a low steel deck up to 5 when empty, a
				// box up to 13 in the vehicle's colour when full.
				part(from, to, 0.28, 2, loaded ? 13 : 5, loaded ? look.color : STEEL, false);
			}
		};
		part(-0.5, 0.5, 0.2, 0, 2, BLACK, false);
		segment(!facing_viewer);
		segment(facing_viewer);
	}
	else if (s == "steam") {
		part(-0.5, 0.5, 0.24, 0, 3, RED * 0.8, false);
		const double front = facing_viewer ? 1 : -1;
		const auto boiler = [&] { part(front > 0 ? -0.15 : -0.5, front > 0 ? 0.5 : 0.15, 0.2, 3, 11, BLACK, false); };
		const auto chimney = [&] { part(front * 0.32 - 0.04, front * 0.32 + 0.04, 0.07, 11, 16, BLACK * 0.8, false); };
		const auto cab = [&] { part(front > 0 ? -0.5 : 0.15, front > 0 ? -0.15 : 0.5, 0.26, 3, 15, look.color, true); };
		if (facing_viewer) {
			cab();
			boiler();
			chimney();
		}
		else {
			boiler();
			chimney();
			cab();
		}
	}
	else if (s == "mail" || s == "goods" || s == "tanker" || s == "flat" || s == "hopper") {
		// The dark underframe shared by these wagons. It is narrower than the bodies that go on
		// top of it, apart from the tanker's, which has the same width.
		part(-0.5, 0.5, 0.22, 0, 3, BLACK, false);
		if (s == "flat") {
			// A wooden deck between stakes; the load is a row of plates held by straps.
			part(-0.48, 0.48, 0.26, 3, 5, WOOD, false);
			if (loaded) {
				part(-0.42, 0.42, 0.2, 5, 9, look.color, false);
				for (const double at : {-0.2, 0.2}) {
					part(at - 0.015, at + 0.015, 0.205, 5, 9.5, BLACK, false);
				}
			}
			for (const double at : {-0.45, 0.0, 0.45}) {
				part(at - 0.015, at + 0.015, 0.26, 5, 10, BLACK, false, false);
			}
		}
		else if (s == "hopper") {
			// Two chutes under a ribbed body, open at the top: dark when empty, the load heaped when full.
			part(-0.35, -0.1, 0.16, 2, 6, look.color * 0.6, false);
			part(0.1, 0.35, 0.16, 2, 6, look.color * 0.6, false);
			part(-0.47, 0.47, 0.26, 6, 14, look.color, false);
			// The ribs stand out by 0.005 from the body, just enough for their walls to be painted
			// over it.
			for (const double at : {-0.24, 0.0, 0.24}) {
				part(at - 0.015, at + 0.015, 0.265, 6, 14, look.color * 0.75, false, false);
			}
			if (loaded) {
				part(-0.42, 0.42, 0.2, 14, 16, GRAIN, false);
			}
			else {
				part(-0.45, 0.45, 0.24, 13, 14, BLACK * 1.3, false);
			}
		}
		else if (s == "tanker") {
			part(-0.45, 0.45, 0.22, 3, 11, look.color, false);
			part(-0.42, 0.42, 0.225, 6, 7, STEEL, false, false);
		}
		else if (s == "goods") {
			part(-0.48, 0.48, 0.26, 3, 8, look.color, false);
			if (loaded) {
				part(-0.44, 0.44, 0.22, 8, 10, look.color * 0.6, false);
			}
		}
		else {
			part(-0.48, 0.48, 0.26, 3, 13, look.color, false);
			part(-0.48, 0.48, 0.265, 7, 8, YELLOW, false, false);
		}
		// The owner's stripe comes last and runs round the foot of the body. A hopper's body
		// starts at 6 and not at 3, so its stripe sits higher.
		if (s == "hopper") {
			part(-0.47, 0.47, 0.262, 6, 8, look.color * 0.5, true, false);
		}
		else {
			part(-0.48, 0.48, 0.262, 3, 5, look.color * 0.5, true, false);
		}
	}
	else if (s == "ship" || s == "ferry") {
		const point_t side{-along.y, along.x};
		// A point on the ship: a counts in ship lengths forwards, b in tile units to the side.
		const auto at = [&](double a, double b) { return add(add(centre, along, a * len), side, b); };
		const std::vector<point_t> hull = {
		    at(-0.5, -0.16), at(0.25, -0.16), at(0.5, 0), at(0.25, 0.16), at(-0.5, 0.16)};
		// The hull is two stacked prisms on one outline, pointed at the bow. The lower one has the
		// ship's colour, the upper one the owner's, and the decks then stand on its top at 6.
		draw_prism(canvas, hull, -2, 4, look.color, false);
		draw_prism(canvas, hull, 4, 6, look.color, true);
		if (s == "ferry") {
			// Two passenger decks over most of the hull, a row of windows in each.
			part(-0.42, 0.2, 0.19, 6, 16, WHITE, false);
			part(-0.4, 0.18, 0.195, 8, 9, GLASS, false, false);
			part(-0.4, 0.18, 0.195, 12, 13, GLASS, false, false);
			part(-0.2, -0.1, 0.06, 16, 22, look.color, false);
		}
		else {
			part(-0.4, 0.0, 0.18, 6, 13, WHITE, false);
			part(-0.35, -0.25, 0.06, 13, 20, BLACK, false);
		}
	}
	else if (s == "plane") {
		const point_t side{-along.y, along.x};
		const auto wing = [&](double z) {
			// The rectangle's long axis is `side`, so the wings lie across the flight. Their span
			// of 0.9 tiles does not follow the length of the plane.
			draw_prism(canvas, oriented_rect(add(centre, along, -0.05), side, 0.9, 0.16), z, z + 2, WHITE * 0.9, false);
		};
		const auto tail = [&] { part(-0.5, -0.38, 0.04, 10, 20, look.color, true); };
		const auto body = [&] { part(-0.5, 0.5, 0.12, 8, 15, WHITE, false); };
		// The tail is at the rear: it is farthest away when the plane comes towards the viewer and
		// nearest when it leaves, so it is drawn first or last.
		if (facing_viewer) {
			tail();
			wing(9);
			body();
		}
		else {
			body();
			wing(9);
			tail();
		}
		// A player-coloured stripe round the fuselage, which is 0.12 wide; at 0.125 the stripe
		// lies just outside it.
		part(-0.45, 0.45, 0.125, 11, 12, look.color, true, false);
	}
	else {
		// A car.
		part(-0.5, 0.5, 0.24, 1, 6, look.color, false);
		part(-0.25, 0.2, 0.22, 6, 10, GLASS, false);
		part(-0.22, 0.17, 0.2, 10, 11, look.color, false);
	}
	return canvas;
}

// Names not in the table fall back to road, so a misspelt style still gives an image.
way_style_t parse_way_style(std::string_view name)
{
	static constexpr std::pair<std::string_view, way_style_t> names[] = {{"road", way_style_t::road},
	    {"cityroad", way_style_t::cityroad}, {"rail", way_style_t::rail}, {"tram", way_style_t::tram},
	    {"canal", way_style_t::canal}, {"runway", way_style_t::runway}, {"taxiway", way_style_t::taxiway},
	    {"powerline", way_style_t::powerline}, {"overhead", way_style_t::overhead}};
	for (const auto &[text, style] : names) {
		if (name == text) {
			return style;
		}
	}
	return way_style_t::road;
}

namespace {

struct segment_t {
	point_t a, b;
};

/// The pieces of way from the tile centre to the edges of a direction set, or along a diagonal.
std::vector<segment_t> way_segments(way_kind_t kind, int index)
{
	static constexpr point_t edge[4] = {{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}}; // north, east, south, west
	const point_t centre{0.5, 0.5};
	std::vector<segment_t> segments;
	if (kind == way_kind_t::diagonal) {
		// Pairs of edges joined by a diagonal: 0 north and east, 1 east and south, 2 north and
		// west, 3 south and west.
		static constexpr int pairs[4][2] = {{0, 1}, {1, 2}, {0, 3}, {2, 3}};
		segments.push_back({edge[pairs[index & 3][0]], edge[pairs[index & 3][1]]});
	}
	else if (kind == way_kind_t::slope) {
		// Must agree with way_slope: indexes 0, 3, 4 and 7 rise to the south or north, the others
		// to the east or west.
		const bool north_south = index % 4 == 0 || index % 4 == 3;
		segments.push_back(north_south ? segment_t{edge[0], edge[2]} : segment_t{edge[1], edge[3]});
	}
	else {
		for (int bit = 0; bit < 4; bit++) {
			// The index is a set of directions: 1 north, 2 east, 4 south, 8 west. Index 5 gives
			// two pieces that form a straight way from north to south.
			if (index & (1 << bit)) {
				segments.push_back({centre, edge[bit]});
			}
		}
		if (segments.empty()) {
			// Without directions a short stub is laid at the centre. The list is thus never empty,
			// and its pieces have a length, which way_distance divides by.
			segments.push_back({{0.42, 0.5}, {0.58, 0.5}});
		}
	}
	return segments;
}

/// The slope under a way slope image.
int way_slope(int index)
{
	// One-step slopes that rise to the south, east, west and north, then the same four with two
	// steps. Slope 12 decodes to sw 0, se 1, ne 1, nw 0, so its east side is high.
	static constexpr int slopes[8] = {4, 12, 28, 36, 8, 24, 56, 72};
	return slopes[index & 7];
}

/// Distance across and along the nearest piece.
std::pair<double, double> way_distance(const std::vector<segment_t> &segments, double u, double v)
{
	double best = 1e9, along = 0;
	for (const segment_t &s : segments) {
		const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y, l2 = dx * dx + dy * dy;
		// Position of the nearest point on the piece, 0 at its start and 1 at its end. The clamp
		// makes points past an end measure to that end, which rounds off the ends of a way.
		const double t = std::clamp(((u - s.a.x) * dx + (v - s.a.y) * dy) / l2, 0.0, 1.0);
		const double px = s.a.x + dx * t - u, py = s.a.y + dy * t - v, d = std::hypot(px, py);
		if (d < best) {
			best = d;
			// Measured from the start of the piece. For pieces that leave the tile centre, dashes
			// and sleepers therefore count outwards from the centre.
			along = t * std::sqrt(l2);
		}
	}
	return {best, along};
}

// Colours a point by its distance d from the middle of the way. The first match wins, so markings
// and rails are tested before the surface below them, and past the edge the point stays clear.
PIXVAL way_pixel(way_style_t style, double d, double along, double u, double v)
{
	const double grain = hash_noise(int(u * 60), int(v * 60), 3);
	switch (style) {
	case way_style_t::road:
	case way_style_t::cityroad: {
		const double half = style == way_style_t::cityroad ? 0.2 : 0.2;
		// The centre line: dashes of 0.1 tile repeated at 0.2.
		if (d < 0.015 && std::fmod(along + 10, 0.2) < 0.1) {
			return pixel(WHITE * 0.9);
		}
		if (d < half) {
			return pixel(rgb_t{95, 95, 100} * (0.9 + 0.15 * grain));
		}
		if (style == way_style_t::cityroad && d < 0.3) {
			// The pavement of a city road begins where the carriageway ends at 0.2; its first
			// strip up to 0.215 is darker, like a kerb.
			return pixel(rgb_t{175, 170, 160} * (d < 0.215 ? 0.7 : 0.95 + 0.05 * grain));
		}
		return CLEAR_PIXEL;
	}
	case way_style_t::rail:
	case way_style_t::tram: {
		// d has no sign, so this one test gives both rails. It comes before the sleepers, which
		// would otherwise cut through the steel.
		if (d > 0.08 && d < 0.1) {
			return pixel(STEEL);
		}
		// Sleepers of 0.05 tile, one in each 0.125, which makes eight to a straight tile. They
		// reach beyond the rails but not to the edge of the ballast.
		if (d < 0.15 && std::fmod(along + 10, 0.125) < 0.05) {
			return pixel(style == way_style_t::tram ? rgb_t{120, 120, 120} : WOOD);
		}
		if (d < (style == way_style_t::tram ? 0.2 : 0.18)) {
			return pixel(style == way_style_t::tram ? rgb_t{150, 145, 135} * (0.9 + 0.1 * grain)
			                                        : rgb_t{120, 110, 100} * (0.75 + 0.3 * grain));
		}
		return CLEAR_PIXEL;
	}
	case way_style_t::canal:
		if (d < 0.22) {
			return pixel(rgb_t{50, 100, 170} * (0.9 + 0.1 * grain));
		}
		return d < 0.28 ? pixel(rgb_t{160, 150, 140} * (0.85 + 0.1 * grain)) : CLEAR_PIXEL;
	case way_style_t::runway:
		// The dashed centre line, or the solid line near either edge of the runway, which ends at
		// 0.36.
		if ((d < 0.02 && std::fmod(along + 10, 0.25) < 0.12) || (d > 0.3 && d < 0.32)) {
			return pixel(WHITE);
		}
		return d < 0.36 ? pixel(rgb_t{70, 70, 75} * (0.9 + 0.1 * grain)) : CLEAR_PIXEL;
	case way_style_t::taxiway:
		// Narrower than a runway, with the yellow centre line that leads aircraft to their stands.
		if (d < 0.02) {
			return pixel(YELLOW);
		}
		return d < 0.24 ? pixel(rgb_t{85, 85, 88} * (0.9 + 0.1 * grain)) : CLEAR_PIXEL;
	case way_style_t::powerline:
	case way_style_t::overhead:
		// These styles have no surface; draw_wires gives them their picture.
		return CLEAR_PIXEL;
	}
	return CLEAR_PIXEL;
}

/// Paints a way on the surface of a slope, nearer points last.
void paint_way(canvas_t &canvas, int slope, const std::function<PIXVAL(double u, double v)> &paint)
{
	const corners_t corners(slope);
	constexpr int SAMPLES = 160;
	// Walks a grid of 161 by 161 points along lines of equal u + v. That sum grows towards the
	// viewer, so on a slope nearer points overwrite those behind them.
	for (int sum = 0; sum <= 2 * SAMPLES; sum++) {
		// The limits keep both i and sum - i between 0 and SAMPLES: for sum 200, i runs from 40 to
		// 160.
		for (int i = std::max(0, sum - SAMPLES); i <= std::min(sum, SAMPLES); i++) {
			const double u = double(i) / SAMPLES, v = double(sum - i) / SAMPLES;
			const PIXVAL code = paint(u, v);
			if (code != CLEAR_PIXEL) {
				const point_t p = iso(u, v, corners.height(u, v) * HEIGHT_STEP);
				canvas.set(int(std::floor(p.x)), int(std::floor(p.y)), code);
			}
		}
	}
}

/// Masts and wires above a way, for power lines and overhead lines.
void draw_wires(canvas_t &canvas, const std::vector<segment_t> &segments, int slope, bool power, bool front)
{
	const corners_t corners(slope);
	const double mast = power ? 30 : 20;
	// z counts from the ground at that point, so masts and wires follow the slope.
	const auto at = [&](point_t p, double z) { return iso(p.x, p.y, corners.height(p.x, p.y) * HEIGHT_STEP + z); };
	const PIXVAL wire = pixel(BLACK), pole = pixel(power ? STEEL * 0.8 : rgb_t{90, 90, 90});
	for (const segment_t &s : segments) {
		// At right angles to the piece; divided by its length, it places the wire 0.22 tiles to
		// one side.
		const point_t side{-(s.b.y - s.a.y), s.b.x - s.a.x};
		const double len = std::hypot(side.x, side.y);
		const point_t offset{side.x / len * 0.22, side.y / len * 0.22};
		const point_t a = add(s.a, offset), b = add(s.b, offset);
		// A wire on the south-east side belongs to the front image, any other to the back one, so
		// it appears in just one of the two. The second wire of a power line goes with the first.
		const bool is_front = offset.x + offset.y > 0;
		if (is_front == front) {
			canvas.line(at(a, mast - 2), at(b, mast - 2), wire);
			if (power) {
				canvas.line(at(add(s.a, offset, -1), mast - 2), at(add(s.b, offset, -1), mast - 2), wire);
			}
		}
	}
	// The mast stands at the tile centre and is put in the back image alone; otherwise it would be
	// painted twice.
	if (!front) {
		const point_t centre{0.5, 0.5};
		canvas.line(at(centre, 0), at(centre, mast), pole, power ? 2 : 1);
		if (power) {
			canvas.line(at({0.3, 0.3}, mast - 2), at({0.7, 0.7}, mast - 2), pole);
		}
	}
}

} // namespace

// index means a direction set, a diagonal or a slope, depending on kind, and only the slope kind
// lifts the ground.
canvas_t way_image(way_style_t style, way_kind_t kind, int index, bool front)
{
	canvas_t canvas(TILE, TILE);
	const std::vector<segment_t> segments = way_segments(kind, index);
	const int slope = kind == way_kind_t::slope ? way_slope(index) : 0;
	if (style == way_style_t::powerline || style == way_style_t::overhead) {
		draw_wires(canvas, segments, slope, style == way_style_t::powerline, front);
		return canvas;
	}
	// A surface lies wholly behind the traffic, so its front image stays empty.
	if (front) {
		return canvas;
	}
	paint_way(canvas, slope, [&](double u, double v) {
		const auto [d, along] = way_distance(segments, u, v);
		return way_pixel(style, d, along, u, v);
	});
	return canvas;
}

// The index covers two bridge heights: 0, 1, 12 and 13 are flat spans, 10 and 11 pillars, and the
// rest ramps. The canvas is two tiles high to leave room for the pillar under the deck.
canvas_t bridge_image(way_style_t style, int index, bool front, rgb_t color)
{
	canvas_t canvas(TILE, TILE * 2);
	// The slope under each start and ramp image (2 to 9, 14 to 21); 0 for the spans and pillars.
	static constexpr int slopes[22] = {0, 0, 4, 36, 28, 12, 36, 4, 12, 28, 0, 0, 0, 0, 8, 72, 56, 24, 72, 8, 24, 56};
	const int slope = slopes[index];
	// slope % 9 holds the two southern corners: 4 means both one step up, 8 both two steps. 36 and
	// 72 raise the two northern corners, so these slopes also run from north to south.
	const bool north_south = slope ? slope % 9 == 4 || slope % 9 == 8 || slope == 36 || slope == 72
	                               : index == 0 || index == 10 || index == 12;
	if (index == 10 || index == 11) {
		if (!front) {
			// The pillar ends at -4, just inside the slab that a span draws from -5 to 0, so no
			// gap shows between them.
			draw_prism(canvas, {{0.42, 0.42}, {0.58, 0.42}, {0.58, 0.58}, {0.42, 0.58}}, -64, -4, color * 0.8);
		}
		return canvas;
	}
	// The deck takes up the middle half of the tile; the railings below use its edges at 0.25 and
	// 0.75.
	const std::vector<point_t> deck = north_south ? std::vector<point_t>{{0.25, 0}, {0.75, 0}, {0.75, 1}, {0.25, 1}}
	                                              : std::vector<point_t>{{0, 0.25}, {1, 0.25}, {1, 0.75}, {0, 0.75}};
	const bool ramp = slope != 0;
	if (!front) {
		if (ramp) {
			// The deck follows the slope from the low end to the bridge height.
			canvas_t surface(TILE, TILE);
			paint_way(surface, slope, [&](double u, double v) {
				const bool on = north_south ? u > 0.25 && u < 0.75 : v > 0.25 && v < 0.75;
				if (!on) {
					return CLEAR_PIXEL;
				}
				// A bridge is straight, so the distance from its middle and the position along it
				// come directly from u and v, without way pieces.
				const double d = north_south ? std::abs(u - 0.5) : std::abs(v - 0.5);
				const PIXVAL way = way_pixel(style, d, north_south ? v : u, u, v);
				// A ramp has no slab under it, so the deck colour has to fill the places that the
				// way leaves clear.
				return way != CLEAR_PIXEL ? way : pixel(color);
			});
			canvas.paste(surface, 0, 0);
		}
		else {
			draw_prism(canvas, deck, -5, 0, color);
			canvas_t surface(TILE, TILE);
			paint_way(surface, 0, [&](double u, double v) {
				const bool on = north_south ? u > 0.25 && u < 0.75 : v > 0.25 && v < 0.75;
				const double d = north_south ? std::abs(u - 0.5) : std::abs(v - 0.5);
				// Clear points are kept here, because the slab drawn before already shows through
				// them.
				return on ? way_pixel(style, d, north_south ? v : u, u, v) : CLEAR_PIXEL;
			});
			canvas.paste(surface, 0, 0);
		}
	}
	// Railings: the back one behind the vehicles, the front one before them.
	const PIXVAL rail = pixel(color * 0.6);
	const double offset = front ? 0.75 : 0.25;
	const point_t a = north_south ? point_t{offset, 0} : point_t{0, offset};
	const point_t b = north_south ? point_t{offset, 1} : point_t{1, offset};
	// Ramps get no railing, so their front image stays empty.
	if (!ramp) {
		canvas.line(iso(a.x, a.y, 6), iso(b.x, b.y, 6), rail);
		// Five posts at quarter steps, the first and last on the tile's edges.
		for (int k = 0; k <= 4; k++) {
			const point_t p{a.x + (b.x - a.x) * k / 4, a.y + (b.y - a.y) * k / 4};
			canvas.line(iso(p.x, p.y, 0), iso(p.x, p.y, 6), rail);
		}
	}
	return canvas;
}

canvas_t tunnel_image(int index, bool front, rgb_t color)
{
	canvas_t canvas(TILE, TILE);
	// These rise to the north, south, east and west for indexes 0 to 3.
	static constexpr int slopes[4] = {36, 4, 12, 28};
	const corners_t c(slopes[index & 3]);
	// The portal stands on the low edge of the slope and faces down it.
	const bool north_south = index % 4 == 0 || index % 4 == 1;
	// Tells which side is low: 1 for south or east, 0 for north or west. The portal then stands a
	// quarter of a tile in from that side. Index 0 rises to the north, so its portal is at v =
	// 0.75.
	const double edge = index % 4 == 0 || index % 4 == 3 ? 1.0 : 0.0;
	const auto at = [&](double along, double z) {
		const point_t p =
		    north_south ? point_t{along, edge == 1.0 ? 0.75 : 0.25} : point_t{edge == 1.0 ? 0.75 : 0.25, along};
		return iso(p.x, p.y, c.height(p.x, p.y) * HEIGHT_STEP + z);
	};
	std::vector<point_t> arch, opening;
	// Thirteen points of a half ellipse, from 0.82 across to 0.18 for the arch. The two ground
	// points added afterwards continue in that order, so the outline does not cross itself.
	for (int k = 0; k <= 12; k++) {
		const double angle = 3.14159265 * k / 12;
		arch.push_back(at(0.5 + 0.32 * std::cos(angle), 16 * std::sin(angle) + 2));
		opening.push_back(at(0.5 + 0.22 * std::cos(angle), 12 * std::sin(angle)));
	}
	arch.push_back(at(0.18, 0));
	arch.push_back(at(0.82, 0));
	opening.push_back(at(0.28, 0));
	opening.push_back(at(0.72, 0));
	if (front) {
		canvas.polygon(arch, pixel(color));
		// Cuts the opening out of the masonry, so that what lies behind it, such as the dark
		// inside from the back image, can be seen.
		canvas.polygon(opening, CLEAR_PIXEL);
		for (int y = 0; y < TILE; y++) {
			for (int x = 0; x < TILE; x++) {
				// Joints go on drawn pixels only; without this test they would also fill the
				// opening and the space around the portal.
				if (canvas.get(x, y) == CLEAR_PIXEL) {
					continue;
				}
				if ((x + y / 3) % 6 == 0 || y % 4 == 0) {
					canvas.set(x, y, pixel(color * 0.75));
				}
			}
		}
	}
	else {
		canvas.polygon(opening, pixel(BLACK * 0.6));
	}
	return canvas;
}

canvas_t crossing_image(int direction, bool closed, bool front)
{
	canvas_t canvas(TILE, TILE);
	// Barriers stand beside the road, which runs across the track.
	const bool road_north_south = direction == 0;
	const point_t post = front ? (road_north_south ? point_t{0.8, 0.75} : point_t{0.75, 0.8})
	                           : (road_north_south ? point_t{0.2, 0.25} : point_t{0.25, 0.2});
	draw_prism(canvas,
	    {{post.x - 0.03, post.y - 0.03}, {post.x + 0.03, post.y - 0.03}, {post.x + 0.03, post.y + 0.03},
	        {post.x - 0.03, post.y + 0.03}},
	    0, 12, WHITE * 0.8);
	const point_t across = road_north_south ? point_t{-1, 0} : point_t{0, -1};
	// A closed barrier reaches 0.55 tiles over the road, the front and the back one in opposite
	// directions. For direction 0 the front one runs from u 0.8 to 0.25 and the back one from 0.2
	// to 0.75.
	const point_t tip = closed ? add(post, across, front ? 0.55 : -0.55) : post;
	// An open barrier has its tip straight above the post at 30; a closed one stays level at 9.
	const double tip_z = closed ? 9 : 30;
	// Six pieces in turn red and white, red at the post, with the height rising evenly from 9 to
	// the tip.
	for (int k = 0; k < 6; k++) {
		const double t0 = k / 6.0, t1 = (k + 1) / 6.0;
		const point_t a{post.x + (tip.x - post.x) * t0, post.y + (tip.y - post.y) * t0};
		const point_t b{post.x + (tip.x - post.x) * t1, post.y + (tip.y - post.y) * t1};
		canvas.line(
		    iso(a.x, a.y, 9 + (tip_z - 9) * t0), iso(b.x, b.y, 9 + (tip_z - 9) * t1), pixel(k % 2 ? WHITE : RED), 2);
	}
	// The warning lamp, bright when closed and dim when open.
	canvas.ellipse(iso(post.x, post.y, 14), 2, 2, pixel(closed ? RED : rgb_t{80, 30, 30}));
	return canvas;
}

// direction only chooses the place of the post, and the picture on a plate is not turned. Styles
// that match no branch get the one-way sign.
canvas_t sign_image(std::string_view style, int direction, int aspect)
{
	canvas_t canvas(TILE, TILE);
	static constexpr point_t places[4] = {
	    {0.85, 0.7}, {0.15, 0.3}, {0.3, 0.85}, {0.7, 0.15}}; // north, south, west, east
	const point_t p = places[direction & 3];
	const bool signal = is_signal_style(style);
	const double height = signal ? 22 : 14;
	canvas.line(iso(p.x, p.y, 0), iso(p.x, p.y, height), pixel(signal ? BLACK : STEEL * 0.8), signal ? 2 : 1);
	const point_t head = iso(p.x, p.y, height);
	if (signal) {
		canvas.rect(int(head.x) - 2, int(head.y) - 1, 5, 9, pixel(BLACK));
		// Aspect 1 is green, 2 and above yellow, and anything else red. Green also sits lower in
		// the head than the other two.
		const rgb_t lamp = aspect == 1 ? GREEN : aspect >= 2 ? YELLOW : RED;
		canvas.ellipse({head.x + 0.5, head.y + (aspect == 1 ? 6 : 2)}, 1.6, 1.6, pixel(lamp));
		// A band under the head tells the kinds apart.
		if (style != "signal") {
			const rgb_t band = style == "presignal" ? YELLOW
			    : style == "choosesignal"           ? WHITE
			    : style == "prioritysignal"         ? RED
			                                        : rgb_t{60, 110, 220};
			// The head covers nine rows from head.y - 1, so this row is the first below it. A long
			// block signal has the same blue as other unlisted kinds and differs by its second
			// row.
			canvas.rect(int(head.x) - 2, int(head.y) + 8, 5, style == "longblocksignal" ? 2 : 1, pixel(band));
		}
	}
	else if (style == "trafficlight") {
		canvas.rect(int(head.x) - 2, int(head.y) - 2, 5, 10, pixel(BLACK));
		canvas.ellipse({head.x + 0.5, head.y + (aspect ? 6 : 1)}, 1.6, 1.6, pixel(aspect ? GREEN : RED));
	}
	else if (style == "choosesign") {
		// A green plate with a white fork.
		canvas.rect(int(head.x) - 4, int(head.y) - 3, 9, 6, pixel({30, 130, 60}));
		canvas.line({head.x - 3, head.y}, {head.x, head.y}, pixel(WHITE));
		canvas.line({head.x, head.y}, {head.x + 3, head.y - 2}, pixel(WHITE));
		canvas.line({head.x, head.y}, {head.x + 3, head.y + 2}, pixel(WHITE));
	}
	else if (style == "endchoose") {
		// A white plate struck through.
		canvas.rect(int(head.x) - 4, int(head.y) - 3, 9, 6, pixel(WHITE));
		canvas.line({head.x - 4, head.y + 2}, {head.x + 4, head.y - 2}, pixel(BLACK));
	}
	else if (style == "privateway") {
		// A red disc with a white bar: no entry but for the owners.
		canvas.ellipse({head.x + 0.5, head.y}, 4, 4, pixel(RED));
		canvas.rect(int(head.x) - 2, int(head.y), 5, 1, pixel(WHITE));
	}
	else {
		// A one-way sign: a blue plate with a white arrow.
		canvas.rect(int(head.x) - 4, int(head.y) - 3, 9, 6, pixel({30, 70, 170}));
		canvas.line({head.x - 3, head.y}, {head.x + 3, head.y}, pixel(WHITE));
		canvas.set(int(head.x) + 2, int(head.y) - 1, pixel(WHITE));
		canvas.set(int(head.x) + 2, int(head.y) + 1, pixel(WHITE));
	}
	return canvas;
}

// Draws one of eight posts. In phase 1 the posts for north-south traffic are green, in other
// phases those for east-west traffic.
canvas_t traffic_light_image(int post, int phase)
{
	canvas_t canvas(TILE, TILE);
	static constexpr point_t places[8] = {
	    {0.2, 0.9}, {0.8, 0.1}, {0.9, 0.8}, {0.1, 0.2}, {0.9, 0.9}, {0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9}};
	const point_t p = places[post & 7];
	// Posts beside the north and south entries face north-south traffic.
	const bool faces_north_south = post == 0 || post == 1 || post == 4 || post == 5;
	// Two equal truths mean go: post 2 faces east-west, so in phase 0 both sides are false and its
	// light is green, while post 0 shows red.
	const bool go = faces_north_south == (phase == 1);
	canvas.line(iso(p.x, p.y, 0), iso(p.x, p.y, 16), pixel(BLACK), 1);
	const point_t head = iso(p.x, p.y, 16);
	canvas.rect(int(head.x) - 2, int(head.y) - 2, 5, 10, pixel(BLACK));
	canvas.ellipse({head.x + 0.5, head.y + (go ? 6 : 1)}, 1.6, 1.6, pixel(go ? GREEN : RED));
	return canvas;
}

canvas_t building_image(const building_look_t &look, bool front)
{
	canvas_t canvas(TILE, TILE);
	// Buildings are drawn wholly in the back image.
	if (front) {
		return canvas;
	}
	const std::string &s = look.style;
	// A level below 1 would give no floors, and windows divides by their number.
	const int level = std::max(1, look.level);
	// Changes with the seed and the tile, so the walls of neighbouring houses differ a little in
	// brightness.
	const double noise = hash_noise(look.seed, look.x * 7 + look.y, 9);
	const auto windows = [&](const box_t &b, int floors) {
		// Rows of windows on the two faces that the viewer sees.
		for (int f = 0; f < floors; f++) {
			// Shares the height out among the floors: a box of 24 with three floors gets windows
			// from 3, 10.3 and 17.7 up, each 3 high.
			const double z0 = b.z0 + 3 + f * (b.z1 - b.z0 - 2) / floors, z1 = z0 + 3;
			for (double t = 0.15; t < 0.9; t += 0.25) {
				const double u0 = b.u0 + (b.u1 - b.u0) * t, u1 = u0 + (b.u1 - b.u0) * 0.12;
				canvas.polygon(
				    {iso(u0, b.v1, z0), iso(u1, b.v1, z0), iso(u1, b.v1, z1), iso(u0, b.v1, z1)}, pixel(GLASS));
				const double v0 = b.v0 + (b.v1 - b.v0) * t, v1 = v0 + (b.v1 - b.v0) * 0.12;
				canvas.polygon(
				    {iso(b.u1, v0, z0), iso(b.u1, v1, z0), iso(b.u1, v1, z1), iso(b.u1, v0, z1)}, pixel(GLASS * 0.8));
			}
		}
	};
	const auto ground = [&](rgb_t color) {
		canvas.polygon({iso(0.05, 0.05), iso(0.95, 0.05), iso(0.95, 0.95), iso(0.05, 0.95)}, pixel(color));
	};
	if (s == "house" || s == "shop" || s == "industry" || s == "headquarters" || s == "townhall") {
		const int floors = std::min(level, s == "townhall" ? 3 : 4);
		// Floors are capped, so walls reach at most 24 for a town hall and 30 for the other
		// styles, whatever the level.
		const double height = 6 + floors * 6;
		const box_t b{0.15, 0.15, 0.85, 0.85, 0, height};
		ground(s == "industry" ? rgb_t{120, 115, 110} : rgb_t{110, 150, 80});
		draw_box(canvas, b, look.wall * (0.9 + 0.2 * noise));
		windows(b, floors);
		if (s == "shop") {
			// A strip in the player's colour on the south wall. It follows the windows because it
			// covers the lower part of the bottom row.
			canvas.polygon(
			    {iso(0.15, 0.85, 2), iso(0.85, 0.85, 2), iso(0.85, 0.85, 5), iso(0.15, 0.85, 5)}, player_pixel(5));
		}
		if (s == "industry") {
			// The chimney stands near the back corner on a flat top; industry gets no pitched
			// roof.
			draw_prism(
			    canvas, {{0.2, 0.2}, {0.3, 0.2}, {0.3, 0.3}, {0.2, 0.3}}, height, height + 12, rgb_t{140, 70, 50});
		}
		else if (s == "headquarters") {
			draw_player_box(canvas, {0.15, 0.15, 0.85, 0.85, height, height + 3});
			canvas.line(iso(0.5, 0.5, height + 3), iso(0.5, 0.5, height + 14), pixel(BLACK));
			canvas.rect(int(iso(0.5, 0.5, height + 14).x), int(iso(0.5, 0.5, height + 14).y), 6, 4, player_pixel(6));
		}
		else {
			// The last argument changes from one tile to the next going east, so roofs in a row
			// are not all alike.
			draw_roof(canvas, b, s == "townhall" ? 10 : 8, look.roof, (look.layout + look.x) % 2 == 0);
		}
		if (s == "townhall") {
			// The tower comes after the roof because it rises through it, to 14 above the walls.
			draw_prism(
			    canvas, {{0.42, 0.42}, {0.58, 0.42}, {0.58, 0.58}, {0.42, 0.58}}, height, height + 14, look.wall);
			canvas.ellipse(iso(0.58, 0.58, height + 9), 2, 2, pixel(WHITE));
		}
	}
	else if (s == "monument") {
		ground({170, 165, 150});
		draw_box(canvas, {0.3, 0.3, 0.7, 0.7, 0, 6}, rgb_t{200, 195, 185});
		draw_prism(canvas, {{0.42, 0.42}, {0.58, 0.42}, {0.58, 0.58}, {0.42, 0.58}}, 6, 30, look.wall);
		canvas.ellipse(iso(0.5, 0.5, 33), 3, 3, pixel(look.roof));
	}
	else if (s == "attraction") {
		ground({110, 150, 80});
		const point_t hub = iso(0.5, 0.5, 22);
		for (int k = 0; k < 12; k++) {
			const double a = 6.2831853 * k / 12;
			// Worked out in canvas pixels and not on the tile, so the wheel is a true circle that
			// faces the viewer.
			const point_t rim{hub.x + 18 * std::cos(a), hub.y + 18 * std::sin(a)};
			canvas.line(hub, rim, pixel(STEEL));
			canvas.rect(int(rim.x) - 1, int(rim.y) - 1, 3, 3, pixel(k % 2 ? look.wall : look.roof));
		}
		canvas.line(iso(0.35, 0.5, 0), hub, pixel(BLACK), 2);
		canvas.line(iso(0.65, 0.5, 0), hub, pixel(BLACK), 2);
	}
	else if (s == "ruin") {
		// Broken walls along the building's outer edges and a tower at each of its outer corners, drawn from the
		// back to the front.
		ground({110, 150, 80});
		// A ruin may span several tiles, and only its outer sides carry walls. A tile in the
		// middle gets none; a ruin of one tile gets all four.
		const bool west = look.x == 0, east = look.x == look.w - 1, north = look.y == 0, south = look.y == look.h - 1;
		// A part waiting to be drawn. depth is u + v near its middle and grows towards the viewer.
		struct piece_t {
			double depth;
			std::vector<point_t> base;
			double height;
			rgb_t color;
		};
		std::vector<piece_t> pieces;
		const auto wall = [&](double u0, double v0, double u1, double v1, int edge) {
			// Splits the wall into four parts with their own heights, which makes its top look
			// broken and lets a tower be sorted between them.
			for (int k = 0; k < 4; k++) {
				const double t0 = k / 4.0, t1 = (k + 1) / 4.0;
				const double a0 = u0 + (u1 - u0) * t0, b0 = v0 + (v1 - v0) * t0;
				const double a1 = u0 + (u1 - u0) * t1, b1 = v0 + (v1 - v0) * t1;
				// The thickness goes south on walls that run east and east on walls that run
				// south. The corners then run in opposite ways round, which draw_prism allows.
				const double du = v1 == v0 ? 0 : 0.08, dv = v1 == v0 ? 0.08 : 0;
				const double height = 5 + 11 * hash_noise(look.seed, look.x * 31 + look.y * 7 + edge * 5 + k, 3);
				pieces.push_back({(a0 + a1 + b0 + b1) / 2, {{a0, b0}, {a1, b1}, {a1 + du, b1 + dv}, {a0 + du, b0 + dv}},
				    height, look.wall * (0.9 + 0.15 * hash_noise(look.seed, k + edge, 4))});
			}
		};
		if (north) {
			wall(0.05, 0.05, 0.95, 0.05, 0);
		}
		if (west) {
			wall(0.05, 0.05, 0.05, 0.95, 1);
		}
		if (south) {
			// Starts at 0.87, so that with its thickness of 0.08 the wall ends at 0.95, level with
			// the outer faces of the others.
			wall(0.05, 0.87, 0.95, 0.87, 2);
		}
		if (east) {
			wall(0.87, 0.05, 0.87, 0.95, 3);
		}
		for (const auto &[u, v, at_corner] : {std::tuple{0.15, 0.15, north && west}, {0.85, 0.15, north && east},
		         {0.15, 0.85, south && west}, {0.85, 0.85, south && east}}) {
			if (!at_corner) {
				continue;
			}
			std::vector<point_t> octagon;
			for (int k = 0; k < 8; k++) {
				// The half step turns the octagon so that flat sides, not corners, face south and
				// east.
				const double a = 6.2831853 * (k + 0.5) / 8;
				octagon.push_back({u + 0.14 * std::cos(a), v + 0.14 * std::sin(a)});
			}
			// The extra 0.01 puts the tower after a wall part of the same depth.
			pieces.push_back({u + v + 0.01, octagon, 26, look.wall});
		}
		// Fallen stones inside.
		for (int k = 0; k < 3; k++) {
			const double u = 0.3 + 0.4 * hash_noise(look.seed, look.x * 13 + look.y * 3 + k, 11);
			const double v = 0.3 + 0.4 * hash_noise(look.seed, look.x * 17 + look.y * 5 + k, 12);
			pieces.push_back({u + v, {{u, v}, {u + 0.07, v}, {u + 0.07, v + 0.06}, {u, v + 0.06}}, 3, STONE});
		}
		// Back to front, as later prisms cover earlier ones. Parts of equal depth keep the order
		// in which they were added.
		std::stable_sort(
		    pieces.begin(), pieces.end(), [](const piece_t &a, const piece_t &b) { return a.depth < b.depth; });
		for (const piece_t &p : pieces) {
			draw_prism(canvas, p.base, 0, p.height, p.color);
			// Picks out the towers, which are 26 high; a tower lowered to 20 or less would lose
			// this top.
			if (p.height > 20) {
				// Ivy on the tower's top.
				std::vector<point_t> top;
				for (const point_t &q : p.base) {
					top.push_back(iso(q.x, q.y, p.height));
				}
				canvas.polygon(top, pixel(look.roof));
			}
		}
	}
	else if (s == "depot") {
		const box_t b{0.1, 0.1, 0.9, 0.9, 0, 18};
		draw_box(canvas, b, look.wall);
		// A band in the owner's colour under the eaves.
		draw_prism(canvas, {{b.u0, b.v0}, {b.u1, b.v0}, {b.u1, b.v1}, {b.u0, b.v1}}, 14, 17, look.wall, true, false);
		draw_roof(canvas, b, 8, look.roof, look.layout % 2 == 1);
		// The door faces the way: south for layout 0, east for 1.
		if (look.layout % 2 == 0) {
			// Lies exactly on the south wall and is therefore drawn after it. It ends at 13, just
			// under the owner's band, which starts at 14.
			canvas.polygon(
			    {iso(0.3, 0.9, 0), iso(0.7, 0.9, 0), iso(0.7, 0.9, 13), iso(0.3, 0.9, 13)}, pixel(BLACK * 1.5));
		}
		else {
			canvas.polygon(
			    {iso(0.9, 0.3, 0), iso(0.9, 0.7, 0), iso(0.9, 0.7, 13), iso(0.9, 0.3, 13)}, pixel(BLACK * 1.5));
		}
	}
	else if (s == "station") {
		const bool north_south = look.layout % 2 == 0;
		// The platform keeps to the east or south quarter, the side near the viewer, and the rest
		// of the tile stays free for the track.
		const std::vector<point_t> platform = north_south ? std::vector<point_t>{{0.75, 0}, {1, 0}, {1, 1}, {0.75, 1}}
		                                                  : std::vector<point_t>{{0, 0.75}, {1, 0.75}, {1, 1}, {0, 1}};
		draw_prism(canvas, platform, 0, 3, rgb_t{180, 175, 165});
		const point_t p0 = north_south ? point_t{0.87, 0.2} : point_t{0.2, 0.87};
		const point_t p1 = north_south ? point_t{0.87, 0.8} : point_t{0.8, 0.87};
		canvas.line(iso(p0.x, p0.y, 3), iso(p0.x, p0.y, 18), pixel(BLACK));
		canvas.line(iso(p1.x, p1.y, 3), iso(p1.x, p1.y, 18), pixel(BLACK));
		const std::vector<point_t> roof = north_south
		    ? std::vector<point_t>{{0.72, 0.05}, {1, 0.05}, {1, 0.95}, {0.72, 0.95}}
		    : std::vector<point_t>{{0.05, 0.72}, {0.95, 0.72}, {0.95, 1}, {0.05, 1}};
		// Drawn after the posts, which end at 18 where the roof begins, so it covers their tips.
		draw_prism(canvas, roof, 18, 20, look.roof, true);
		canvas.rect(int(iso(p0.x, p0.y, 12).x) - 2, int(iso(p0.x, p0.y, 12).y), 5, 3, pixel(look.wall));
	}
	else if (s == "factory") {
		ground({120, 115, 110});
		const box_t hall{0.1, 0.2, 0.9, 0.9, 0, 14.0 + 2 * level};
		draw_box(canvas, hall, look.wall);
		for (int k = 0; k < 3; k++) {
			// Three bays side by side, each with its south-west corner lifted by 6. Their shades
			// of 0.85, 0.95 and 1.05 keep the edges between them visible.
			const double u0 = 0.1 + k * 0.8 / 3, u1 = u0 + 0.8 / 3;
			canvas.polygon(
			    {iso(u0, 0.2, hall.z1), iso(u0, 0.9, hall.z1 + 6), iso(u1, 0.9, hall.z1), iso(u1, 0.2, hall.z1)},
			    pixel(look.roof * (0.85 + 0.1 * k)));
		}
		// Chimneys stand on alternate tiles, like one colour of a chessboard. They get shorter to
		// the south: 22 above the hall in row 0, 12 in row 1.
		if ((look.x + look.y) % 2 == 0) {
			draw_prism(canvas, {{0.15, 0.25}, {0.27, 0.25}, {0.27, 0.37}, {0.15, 0.37}}, hall.z1,
			    hall.z1 + 22 - 10 * look.y, rgb_t{150, 70, 50});
		}
		windows(hall, 1);
	}
	else {
		// Unknown styles get a plain box on grass.
		ground({110, 150, 80});
		draw_box(canvas, {0.2, 0.2, 0.8, 0.8, 0, 12}, look.wall);
	}
	return canvas;
}

canvas_t tree_image(std::string_view style, rgb_t leaves, int age, int season)
{
	canvas_t canvas(TILE, TILE);
	// Age scales the whole tree from its foot: 0.4 at age 0, full size at age 4.
	const double size = 0.4 + 0.15 * age;
	const point_t base = iso(0.5, 0.5, 0, 32);
	rgb_t c = leaves;
	// Seasons 1 to 3 mix the leaves with orange, near white and pale green; any other value keeps
	// the given colour.
	if (season == 1) {
		c = c.mix({200, 120, 40}, 0.6);
	}
	else if (season == 2) {
		c = c.mix({240, 240, 250}, 0.7);
	}
	else if (season == 3) {
		c = c.mix({150, 220, 110}, 0.3);
	}
	canvas.line(base, {base.x, base.y - 10 * size}, pixel(WOOD * 0.8), 2);
	if (style == "conifer") {
		for (int k = 0; k < 3; k++) {
			// Three triangles from the bottom up, each narrower and starting inside the one below.
			// At size 1 they span 8 to 20, 15 to 27 and 22 to 34 above the foot.
			const double y = base.y - (8 + k * 7) * size, half = (9 - k * 2.5) * size;
			canvas.polygon({{base.x - half, y}, {base.x + half, y}, {base.x, y - 12 * size}}, 0,
			    [&](int x, int) { return pixel(c * (x < base.x ? 1.0 : 0.75)); });
		}
	}
	else if (style == "palm") {
		const point_t top{base.x + 2, base.y - 26 * size};
		canvas.line(base, top, pixel(WOOD), 2);
		for (int k = 0; k < 6; k++) {
			const double a = 3.14159265 * (0.1 + 0.8 * k / 5);
			canvas.line(
			    top, {top.x + 12 * size * std::cos(a + 3.14159265), top.y + 6 * size * std::sin(a) - 2}, pixel(c), 2);
		}
	}
	else {
		const point_t crown{base.x, base.y - 18 * size};
		for (int k = 0; k < 40; k++) {
			// The root spreads the blots evenly over the crown; a plain factor would crowd them at
			// its centre.
			const double a = 6.2831853 * hash_noise(k, age, 1), r = 9 * size * std::sqrt(hash_noise(k, age, 2));
			const point_t p{crown.x + r * std::cos(a), crown.y + 0.8 * r * std::sin(a)};
			// Blots left of the middle are lighter, so the light seems to come from the left, as
			// on the conifer.
			canvas.ellipse(p, 3 * size + 1, 3 * size + 1,
			    pixel(c * (0.75 + 0.3 * (p.x < crown.x ? 1 : 0) + 0.1 * hash_noise(k, 3, 3))));
		}
	}
	return canvas;
}

canvas_t groundobj_image(std::string_view style, rgb_t color, int phase)
{
	canvas_t canvas(TILE, TILE);
	if (style == "rock") {
		canvas.polygon({iso(0.3, 0.5, 0), iso(0.45, 0.3, 8), iso(0.65, 0.4, 10), iso(0.7, 0.6, 0), iso(0.5, 0.7, 0)}, 0,
		    [&](int x, int y) { return pixel(color * (0.75 + 0.3 * hash_noise(x / 2, y / 2, 4))); });
	}
	else if (style == "bird") {
		// The bird moves east by 0.1 tiles a phase. Its wing tips are above the body in odd phases
		// and below it in even ones.
		const point_t p = iso(0.3 + 0.1 * phase, 0.5, 20);
		canvas.line({p.x - 4, p.y - (phase % 2 ? 2 : -1)}, p, pixel(color));
		canvas.line(p, {p.x + 4, p.y - (phase % 2 ? 2 : -1)}, pixel(color));
	}
	else {
		// A bush.
		for (int k = 0; k < 12; k++) {
			const point_t p = iso(0.4 + 0.2 * hash_noise(k, 1, 6), 0.4 + 0.2 * hash_noise(k, 2, 6), 3);
			canvas.ellipse(p, 3, 2, pixel(color * (0.8 + 0.3 * hash_noise(k, 3, 6))));
		}
	}
	return canvas;
}

canvas_t pedestrian_image(rgb_t color, int direction, int frame)
{
	canvas_t canvas(TILE, TILE);
	const point_t along = direction_step(direction);
	// The point between the feet, moved by 0.05 tiles a frame in the walking direction. Legs, body
	// and head are stacked upwards from it.
	const point_t at = iso(0.5 + along.x * 0.05 * frame, 0.5 + along.y * 0.05 * frame);
	const int stride = frame % 2 ? 1 : -1;
	canvas.line({at.x, at.y - 4}, {at.x - stride, at.y}, pixel(BLACK));
	canvas.line({at.x, at.y - 4}, {at.x + stride, at.y}, pixel(BLACK));
	canvas.rect(int(at.x) - 1, int(at.y) - 9, 3, 5, pixel(color));
	canvas.ellipse({at.x + 0.5, at.y - 10.5}, 1.5, 1.5, pixel({230, 190, 160}));
	return canvas;
}

// With the phase the puff grows, rises and darkens: phase 4 has radius 7, its centre at row 28 and
// 0.8 of the brightness.
canvas_t smoke_image(int phase)
{
	canvas_t canvas(TILE, TILE);
	const double r = 3 + phase;
	canvas.ellipse({32, 40 - phase * 3.0}, r, r * 0.8, pixel(rgb_t{200, 200, 200} * (1 - 0.05 * phase)));
	return canvas;
}

canvas_t field_image(rgb_t color, int phase)
{
	canvas_t canvas(TILE, TILE);
	canvas.polygon({iso(0, 0), iso(1, 0), iso(1, 1), iso(0, 1)}, 0, [&](int x, int y) {
		// A furrow on one row in four, shifted two pixels sideways from row to row, so the furrows
		// run aslant. The phase lightens only the ground between them.
		const bool furrow = ((x / 2 + y) % 4) == 0;
		return pixel(color * (furrow ? 0.7 : 0.95 + 0.05 * phase));
	});
	return canvas;
}

canvas_t construction_image(int phase)
{
	canvas_t canvas(TILE, TILE);
	canvas.polygon({iso(0.1, 0.1), iso(0.9, 0.1), iso(0.9, 0.9), iso(0.1, 0.9)}, pixel({150, 120, 80}));
	// The shell grows with the phase, from 4 to 16 at phase 3, while the crane drawn over it keeps
	// its height of 30.
	draw_box(canvas, {0.3, 0.3, 0.7, 0.7, 0, 4.0 + 4 * phase}, rgb_t{190, 180, 160});
	canvas.line(iso(0.2, 0.8, 0), iso(0.2, 0.8, 30), pixel(YELLOW), 2);
	canvas.line(iso(0.2, 0.8, 30), iso(0.7, 0.5, 30), pixel(YELLOW));
	return canvas;
}
