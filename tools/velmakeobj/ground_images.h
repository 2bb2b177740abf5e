// The images of the special grounds from which the game composes the bare land.
#pragma once

#include "draw.h"

/// The corner heights of a slope number: south-west, south-east, north-east, north-west.
struct corners_t {
	int sw, se, ne, nw;
	explicit corners_t(int slope) : sw(slope % 3), se(slope / 3 % 3), ne(slope / 9 % 3), nw(slope / 27) {}
	/// Of a point on the tile, u east and v south, both 0 to 1.
	double height(double u, double v) const
	{
		return nw * (1 - u) * (1 - v) + ne * u * (1 - v) + se * u * v + sw * (1 - u) * v;
	}
};

enum class texture_t { grass, sand, rock, snow, water, earth };
texture_t parse_texture(std::string_view name);

/// 64 x 64 opaque pixels that repeat from tile to tile in both diagonal directions.
canvas_t ground_texture(texture_t kind, rgb_t color, int seed);
/// A sloped tile paved in slabs, lit as the ground is: the land under a town street.
canvas_t pavement_image(int slope, rgb_t color);
/// The shape of a sloped tile, its pixels the light: 16 in each channel leaves a texture as it is.
canvas_t light_image(int slope);
/// A square mask: green and blue add up to how much a tile is over its first height step at a point, blue alone
/// to how much over the second; red is where water shows at a shore.
canvas_t transition_mask(int slope, bool shore);
/// A flat tile of water: stage is the animation stage, depth darkens it.
canvas_t water_tile(rgb_t color, int stage, int stages, int depth);
canvas_t outside_tile(rgb_t color);
/// The back walls: rows 0 to 10 of the west edge, 11 to 21 of the north edge by wall code; 22 to 25 the one- and
/// two-level pieces of the west edge, then of the north edge.
canvas_t wall_piece(int row, rgb_t color, bool bricks);
/// 0 west, 1 north, 2 both.
canvas_t fence(int sides, rgb_t color);
/// Outlines of a slope: the front edges, the back edges or all of them.
enum class edges_t { front, back, all };
canvas_t slope_outline(int slope, edges_t edges, PIXVAL code);
/// The edge of a slope's shore at its lowest points.
canvas_t shore_line(int slope, rgb_t color);
