// The images of ways, vehicles, buildings, trees and the other objects that stand on a tile.
#pragma once

#include <string>

#include "draw.h"

/// A convex base in tile coordinates raised from z0 to z1; only the faces turned to the viewer are drawn.
void draw_prism(canvas_t &canvas, const std::vector<point_t> &base, double z0, double z1, rgb_t color,
    bool player_colored = false, bool with_top = true);

/// Image direction 0 to 7 (south, west, south-west, south-east, north, east, north-east, north-west) as a unit step
/// on the tile.
point_t direction_step(int direction);

struct vehicle_look_t {
	std::string style; ///< bus, truck, flatbed, tipper, tram, steam, electric, coach, mail, goods, flat, hopper,
	                   ///< tanker, ship, plane, car
	rgb_t color; ///< of the parts that are not in the player's colours
	double length = 0.8;
};
canvas_t vehicle_image(const vehicle_look_t &look, int direction, bool loaded);

enum class way_style_t { road, cityroad, rail, tram, canal, runway, taxiway, powerline, overhead };
way_style_t parse_way_style(std::string_view name);
/// Flat by direction set 0 to 15; slope by index 0 to 7 (4, 12, 28, 36, 8, 24, 56, 72); diagonal 0 to 3.
enum class way_kind_t { flat, slope, diagonal };
canvas_t way_image(way_style_t style, way_kind_t kind, int index, bool front = false);

/// Bridge images 0 to 21 in the order of the bridge descriptor.
canvas_t bridge_image(way_style_t style, int index, bool front, rgb_t color);
/// Portal images 0 to 3 (slopes 36, 4, 12, 28).
canvas_t tunnel_image(int index, bool front, rgb_t color);
/// Direction 0 runs north-south, 1 east-west.
canvas_t crossing_image(int direction, bool closed, bool front);
/// Direction 0 north, 1 south, 2 west, 3 east; aspect 0 stop, 1 go, 2 and 3 caution.
/// Signals have four aspects per direction; the other signs one.
inline bool is_signal_style(std::string_view style)
{
	return style == "signal" || style == "presignal" || style == "choosesignal" || style == "prioritysignal" ||
	       style == "longblocksignal";
}
canvas_t sign_image(std::string_view style, int direction, int aspect);
/// Post 0 to 7 of a traffic light at a crossing (south, north, east, west, south-east, north-west, north-east,
/// south-west corner); phase 0 lets the east-west traffic go, phase 1 the north-south traffic.
canvas_t traffic_light_image(int post, int phase);

struct building_look_t {
	std::string style; ///< house, shop, industry, townhall, monument, attraction, ruin, headquarters, depot, station,
	                   ///< factory
	rgb_t wall, roof;
	int level = 1;
	int layout = 0;
	int x = 0, y = 0; ///< the tile in the building
	int w = 1, h = 1; ///< the building's size in tiles in this layout
	int seed = 0;
};
canvas_t building_image(const building_look_t &look, bool front);

canvas_t tree_image(std::string_view style, rgb_t leaves, int age, int season);
canvas_t groundobj_image(std::string_view style, rgb_t color, int phase);
canvas_t pedestrian_image(rgb_t color, int direction, int frame);
canvas_t smoke_image(int phase);
canvas_t field_image(rgb_t color, int phase);
/// A station or depot cursor and icon: a small picture of the way with the object's colour.
canvas_t construction_image(int phase);
