/*
 * Turns one parsed definition block into the nodes of a pak, or into a sound or music file, and
 * collects the result in a build_output_t. Control enters through add(), which reads obj= and
 * name=, picks the matching builder method and files the returned node under a pak name. A builder
 * appends its numbers to the node's data in a fixed order, draws its pictures with the image
 * functions and hangs them on as child nodes, again in a fixed order. The helpers at the top do
 * the repeated work: trimming text, splitting lists, packing dates and climates, and wrapping
 * canvases into image lists. Order, width and version number make up the format together, so a
 * field that is moved or resized changes what a reader of the pak sees.
 */
#include "objects.h"

#include <cmath>
#include <cstring>

#include "audio.h"
#include "descriptor/building_desc.h"
#include "ground_images.h"
#include "object_images.h"
#include "utils/velstring.h"

namespace {

// Reads a key and trims spaces at both ends and carriage returns at the back, so that files with
// CR LF line ends compare equal to plain words. Trimming comes after the fallback is chosen: a
// value of nothing but spaces ends up empty and does not bring the fallback back. Tabs stay in
// place.
std::string text(tabfileobj_t &block, const char *key, const char *fallback = "")
{
	std::string value = block.get_string(key, fallback);
	while (!value.empty() && value.front() == ' ') {
		value.erase(0, 1);
	}
	while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) {
		value.pop_back();
	}
	return value;
}

/// The comma-separated fields of a value.
std::vector<std::string> fields(const std::string &value)
{
	// The result has at least one element, because even an empty value yields one empty field;
	// callers rely on this when they read f[0]. "a, b," gives "a", "b" and "". Spaces are removed
	// in front of a field but not behind it, so "a ,b" gives "a " with its space.
	std::vector<std::string> out;
	size_t start = 0;
	for (;;) {
		const size_t comma = value.find(',', start);
		std::string field = value.substr(start, comma - start);
		while (!field.empty() && field.front() == ' ') {
			field.erase(0, 1);
		}
		out.push_back(field);
		if (comma == std::string::npos) {
			return out;
		}
		start = comma + 1;
	}
}

/// "year[,month]" as a month count, month 1 to 12.
uint16 date(tabfileobj_t &block, const char *key, int default_year)
{
	// The first element of get_ints() is the count of numbers, and the numbers follow from index
	// 1. "1930,4" arrives as {2, 1930, 4} and becomes 1930 * 12 + 3 = 23163. The default
	// retirement year 2999 gives 35988; whole years up to 5460 fit in the 16 bits.
	const std::vector<sint32> values = block.get_ints(key);
	const int year = values[0] >= 1 ? values[1] : default_year;
	const int month = values[0] >= 2 ? std::clamp(values[2], 1, 12) : 1;
	return uint16(year * 12 + month - 1);
}

// Accepts a name from the table or a plain number. A word that is not in the table goes through
// atoi and becomes 0 without a message, the same value that a ground object gets by default from
// its "0".
uint8 waytype(const std::string &name)
{
	static constexpr std::pair<const char *, uint8> names[] = {{"road", road_wt}, {"track", track_wt},
	    {"water", water_wt}, {"overheadlines", overheadlines_wt}, {"monorail", monorail_wt}, {"maglev", maglev_wt},
	    {"tram", tram_wt}, {"narrowgauge", narrowgauge_wt}, {"air", air_wt}, {"powerline", powerline_wt}};
	for (const auto &[text, type] : names) {
		if (name == text) {
			return type;
		}
	}
	return uint8(std::atoi(name.c_str()));
}

// Packs the climate names into a bit set in which a name's position in the table is its bit.
// "desert,arctic" sets bits 1 and 7, which is 2 + 128 = 130. Names that match no entry add
// nothing, and a space before a comma is enough to prevent a match.
uint16 climates(tabfileobj_t &block)
{
	static const char *const names[] = {
	    "water", "desert", "tropic", "mediterran", "temperate", "tundra", "rocky", "arctic"};
	const std::string value = text(block, "climates", "all");
	if (value == "all") {
		// Bits 1 to 7, so "all" means the land climates and leaves out water in bit 0. An object
		// that belongs on water has to name it.
		return 0xFE;
	}
	uint16 bits = 0;
	for (const std::string &name : fields(value)) {
		for (int c = 0; c < 8; c++) {
			if (name == names[c]) {
				bits |= 1 << c;
			}
		}
	}
	return bits;
}

// Keeps the order of the vector, so a canvas's position becomes its image number in the list. The
// loops in the builders are therefore part of the format.
pak_node_t list_of(const std::vector<canvas_t> &images)
{
	std::vector<pak_node_t> nodes;
	for (const canvas_t &image : images) {
		nodes.push_back(image.image_node());
	}
	return image_list_node(std::move(nodes));
}

// Two levels: the position of the inner vector is the list number, the position in it is the image
// number. The inner vectors may differ in length, as those for Water do.
pak_node_t array_of(const std::vector<std::vector<canvas_t>> &lists)
{
	std::vector<pak_node_t> nodes;
	for (const auto &list : lists) {
		nodes.push_back(list_of(list));
	}
	return image_array_node(std::move(nodes));
}

// The common start of the named objects: type, name and author. Callers append the version and the
// data fields to the node this returns, then the children.
pak_node_t object(obj_type type, const std::string &name, tabfileobj_t &block)
{
	return named_node(type, name, text(block, "author", "Velmardon"));
}

/// A sound field: 254 and the name, or no sound.
void add_sound(pak_node_t &node, const std::string &name)
{
	// Writes one byte 255 for silence, or the marker, a length byte and the characters without a
	// terminator. The length has a single byte, so names can have at most 255 characters. The
	// field varies in size, and whatever is appended after it moves with it.
	if (name.empty()) {
		node.add_uint8(uint8(-1));
		return;
	}
	node.add_uint8(uint8(PAK_NAMED_SOUND)).add_uint8(uint8(name.size()));
	node.data += name;
}

/// Image lists that repeat one picture per entry in both the list and the array form, for readers of either.
pak_node_t numbered_images(const std::vector<canvas_t> &images)
{
	// List 0 holds the whole set, and for each i from 1 up a further list holds picture i alone.
	// Picture 4 is thus found both as image 4 of list 0 and as image 0 of list 4; picture 0 needs
	// no extra list, since it is image 0 of list 0 in both readings.
	std::vector<std::vector<canvas_t>> lists = {images};
	for (size_t i = 1; i < images.size(); i++) {
		lists.push_back({images[i]});
	}
	return array_of(lists);
}

} // namespace

// Builds the two pictures of a building tool. The icon is a coloured ground with the object's
// shrunken picture pasted two pixels up and the glyph written over it, so the glyph must be drawn
// last. The cursor shows the glyph alone, without the object's picture.
pak_node_t object_builder_t::tool_skin(
    std::string_view name, const canvas_t &picture, std::string_view glyph, rgb_t color, bool icon_first)
{
	canvas_t icon = icon_image(font, "", color);
	icon.paste(shrink(picture, 2), 0, -2);
	if (!glyph.empty()) {
		font.draw(icon, glyph, 25, 7, 11, pixel({250, 250, 250}));
	}
	const canvas_t cursor = cursor_image(font, glyph, color);
	std::vector<pak_node_t> images;
	// A reader tells icon and cursor apart by position. Ways, bridges, tunnels and buildings put
	// the cursor first; way objects and signs ask for the icon first.
	images.push_back((icon_first ? icon : cursor).image_node());
	images.push_back((icon_first ? cursor : icon).image_node());
	return skin_node(obj_cursor, name, std::move(images));
}

// The object's name, not a style key, selects the set of pictures, since ground objects are known
// by fixed names. Fence, Marker and Borders return early in the doubled form of numbered_images();
// the other sets share the return at the end.
pak_node_t object_builder_t::ground(tabfileobj_t &block, const std::string &name)
{
	const rgb_t color = parse_color(text(block, "color"), {90, 130, 70});
	std::vector<std::vector<canvas_t>> lists;
	if (name == "ClimateTexture") {
		for (int k = 0; k < 8; k++) {
			// An entry reads "texture,colour". Without a colour of its own, a climate takes the
			// colour of the block.
			const std::vector<std::string> f = fields(text(block, format_string("texture[%d]", k).c_str(), "grass"));
			lists.push_back(
			    {ground_texture(parse_texture(f[0]), parse_color(f.size() > 1 ? f[1] : "", color), k * 17)});
		}
	}
	else if (name == "LightTexture") {
		// Slopes run from 0 to 80 because a slope is a number of four base-3 digits, one height of
		// 0 to 2 for each corner, and 3 * 3 * 3 * 3 = 81. The list number is the slope number.
		for (int s = 0; s <= 80; s++) {
			lists.push_back({light_image(s)});
		}
	}
	else if (name == "SlopeTrans" || name == "ShoreTrans") {
		// Slope numbers in the order of the finished lists, so the position in this table is the
		// list number. ShoreTrans uses the first twelve places.
		static constexpr int shapes[15] = {36, 39, 9, 30, 72, 78, 18, 60, 63, 11, 66, 23, 17, 48, 80};
		const bool shore = name == "ShoreTrans";
		for (int k = 0; k < (shore ? 12 : 15); k++) {
			canvas_t mask = transition_mask(shapes[k], shore);
			// The last shore mask is made from slope 0 and replaces the one just drawn from the
			// table, so place 11 differs between the two sets.
			if (shore && k == 11) {
				mask = transition_mask(0, true);
			}
			lists.push_back({mask});
		}
	}
	else if (name == "Water") {
		// Both counts are raised to at least 1, so there is at least one animation picture. List 0
		// holds the animation at depth 0, and the still pictures of depths 1 to depths + 1 follow
		// in lists of one. With the defaults of 4 and 4 that makes one list of four pictures and
		// five lists of one.
		const int stages = std::max(1, block.get_int("stages", 4)), depths = std::max(1, block.get_int("depths", 4));
		std::vector<canvas_t> animation;
		for (int i = 0; i < stages; i++) {
			animation.push_back(water_tile(color, i, stages, 0));
		}
		lists.push_back(animation);
		for (int d = 1; d <= depths + 1; d++) {
			lists.push_back({water_tile(color, 0, 1, d)});
		}
	}
	else if (name == "Outside") {
		lists.push_back({outside_tile(color)});
	}
	else if (name == "Slopes" || name == "Basement") {
		for (int row = 0; row < 26; row++) {
			lists.push_back({wall_piece(row, color, name == "Basement")});
		}
	}
	else if (name == "Fence") {
		std::vector<canvas_t> images;
		for (int k = 0; k < 6; k++) {
			// Pictures 0 to 2 are the three fence shapes in full colour; 3 to 5 are the same
			// shapes at 0.8 of the brightness.
			images.push_back(fence(k % 3, k < 3 ? color : color * 0.8));
		}
		return object(obj_ground, name, block).add_child(numbered_images(images));
	}
	else if (name == "Marker" || name == "Borders") {
		std::vector<canvas_t> images;
		const PIXVAL code = pixel(color);
		if (name == "Marker") {
			// The front outlines are pictures 0 to 26 and take the slope number directly, which
			// covers the three lower base-3 digits and leaves the digit worth 27 at 0.
			for (int i = 0; i < 27; i++) {
				images.push_back(slope_outline(i, edges_t::front, code));
			}
			// The back outlines vary the digits worth 1, 9 and 27 and leave the one worth 3 at 0,
			// so b's own digits are spread over those places. For b = 14 the digits are 2, 1 and
			// 1, giving 2 + 9 + 27 = slope 38, stored as picture 27 + 14 = 41.
			for (int b = 0; b < 27; b++) {
				images.push_back(slope_outline(b % 3 + b / 3 % 3 * 9 + b / 9 * 27, edges_t::back, code));
			}
		}
		else {
			for (int b = 0; b < 27; b++) {
				images.push_back(slope_outline(b % 3 + b / 3 % 3 * 9 + b / 9 * 27, edges_t::all, code));
			}
		}
		return object(obj_ground, name, block).add_child(numbered_images(images));
	}
	else if (name == "Shore") {
		for (int s = 0; s <= 80; s++) {
			lists.push_back({shore_line(s, color), shore_line(s, {235, 235, 240})});
		}
	}
	else {
		// A root node serves as the sign for an unknown name; add() tests the type and reports the
		// error there.
		return pak_node_t(obj_root);
	}
	return object(obj_ground, name, block).add_child(array_of(lists));
}

// Works in one of two ways. With theme= the whole set comes from the theme and the image entries
// are not read; otherwise image[0], image[1] and so on are drawn one by one. An unknown kind
// clears ok but does not stop the loop, so one run reports the faulty entries together.
pak_node_t object_builder_t::skin(tabfileobj_t &block, obj_type type, const std::string &name, bool &ok)
{
	std::vector<pak_node_t> images;
	const std::string theme = text(block, "theme");
	const rgb_t color = parse_color(text(block, "color"), {150, 160, 175});
	if (!theme.empty()) {
		for (int i = 0; i < theme_image_count(theme); i++) {
			images.push_back(theme_image(font, theme, i, color).image_node(false));
		}
		return skin_node(type, name, std::move(images));
	}
	for (int i = 0; i < 256; i++) {
		// The numbering must have no gaps: the first empty entry ends the list, so image[5] is not
		// read when image[4] is missing.
		const std::string value = text(block, format_string("image[%d]", i).c_str());
		if (value.empty()) {
			break;
		}
		// An entry reads "kind,argument,colour", where the last two may be left out. As the value
		// is split at commas, the argument and the colour must not contain any.
		const std::vector<std::string> f = fields(value);
		const std::string &kind = f[0];
		const std::string arg = f.size() > 1 ? f[1] : "";
		const rgb_t c = parse_color(f.size() > 2 ? f[2] : "", color);
		// The one-pixel canvas is what remains for an unknown kind. It still takes its place in
		// the list, so the pictures after it keep their numbers.
		canvas_t image(1, 1);
		if (kind == "icon") {
			image = icon_image(font, arg, c, block.get_int("size", 32));
		}
		else if (kind == "cursor") {
			image = cursor_image(font, arg, c);
		}
		else if (kind == "glyph") {
			// A bare sign, for symbols drawn beside texts.
			const int size = block.get_int("size", 16);
			image = canvas_t(size, size);
			image.rect(0, 0, size, size, CLEAR_PIXEL);
			font.draw(image, arg, size / 2.0, size / 2.0, size - 2, pixel(c));
		}
		else if (kind == "swatch") {
			image = canvas_t(16, 12);
			for (int x = 0; x < 16; x++) {
				// Sixteen columns divided by two give shades 0 to 7, each two pixels wide. A
				// nonzero argument selects the second of the player's two colour ranges.
				image.rect(x, 0, 1, 12, player_pixel(x / 2, std::atoi(arg.c_str()) != 0));
			}
		}
		else if (kind == "logo") {
			// A missing argument counts as 0 and is raised to 32, which gives a canvas of 64 by
			// 32. The five stripes climb to the right, from 0.6 of the height to 0.45 for the
			// first, and brighten from 0.6 to the full colour.
			const int size = std::max(32, std::atoi(arg.c_str()));
			image = canvas_t(size * 2, size);
			image.rect(0, 0, size * 2, size, pixel(c * 0.35));
			for (int k = 0; k < 5; k++) {
				image.line(
				    {0, size * (0.6 + 0.08 * k)}, {size * 2.0, size * (0.45 + 0.08 * k)}, pixel(c * (0.6 + 0.1 * k)));
			}
			font.draw(image, "Velmardon", size, size * 0.4, size / 3, pixel({250, 240, 200}));
		}
		else if (kind == "construction") {
			image = construction_image(std::atoi(arg.c_str()));
		}
		else if (kind == "pavement") {
			image = pavement_image(std::atoi(arg.c_str()), c);
		}
		else if (kind == "texture") {
			image = ground_texture(parse_texture(arg), c, 3);
		}
		else if (kind == "arrow") {
			image = canvas_t(TILE, TILE);
			const point_t step = direction_step(std::atoi(arg.c_str()));
			// The shaft runs through the middle of the tile, 0.3 to either side. A step of (0, 1)
			// gives a line from (0.5, 0.2) to (0.5, 0.8), and the ellipse at the far end shows
			// which way it points.
			image.line(iso(0.5 - step.x * 0.3, 0.5 - step.y * 0.3, 2), iso(0.5 + step.x * 0.3, 0.5 + step.y * 0.3, 2),
			    pixel(c), 2);
			image.ellipse(iso(0.5 + step.x * 0.3, 0.5 + step.y * 0.3, 2), 3, 2, pixel(c));
		}
		else if (kind == "power") {
			image = canvas_t(TILE, TILE);
			draw_box(image, {0.3, 0.3, 0.7, 0.7, 0, 14}, c);
			font.draw(image, "⚡", 32, 40, 12, pixel({250, 230, 40}));
		}
		else {
			fprintf(stderr, "unknown image kind '%s' in %s\n", kind.c_str(), name.c_str());
			ok = false;
		}
		// Icons, cursors, glyphs and logos pass false here, as the theme pictures above do; the
		// remaining kinds pass true. A new kind has to be sorted into one of the two groups at
		// this test.
		images.push_back(image.image_node(kind != "icon" && kind != "cursor" && kind != "glyph" && kind != "logo"));
	}
	return skin_node(type, name, std::move(images));
}

// The way's children follow a fixed order: flat, slope and diagonal pictures of the back layer,
// then the tool skin, then the same three lists for the front layer. The skin in the middle must
// keep its place.
pak_node_t object_builder_t::way(tabfileobj_t &block, const std::string &name)
{
	const way_style_t style = parse_way_style(text(block, "style", "road"));
	const uint8 wt = waytype(text(block, "waytype", "road"));
	pak_node_t node = object(obj_way, name, block);
	// The data carries no field names, so the sequence and the widths below are what version 6
	// means. Missing keys fall back to the defaults given here.
	node.add_version(6)
	    .add_uint32(block.get_int("cost", 10000))
	    .add_uint32(block.get_int("maintenance", 100))
	    .add_uint32(block.get_int("topspeed", 100))
	    .add_uint32(block.get_int("max_weight", 999))
	    .add_uint16(date(block, "intro_year", 1900))
	    .add_uint16(date(block, "retire_year", 2999))
	    .add_uint16(block.get_int("axle_load", 9999))
	    .add_uint8(wt)
	    .add_uint8(block.get_int("system_type", 0))
	    .add_uint8(block.get_int("draw_as_object", 0))
	    .add_uint8(0);
	std::vector<canvas_t> flat, slope, diagonal, flat_front, slope_front, diagonal_front;
	// The sixteen pictures correspond to the possible sets of four directions, with the set itself
	// as the index. Back and front lists are filled side by side, so the same index refers to the
	// same piece in both.
	for (int ribi = 0; ribi < 16; ribi++) {
		flat.push_back(way_image(style, way_kind_t::flat, ribi));
		flat_front.push_back(way_image(style, way_kind_t::flat, ribi, true));
	}
	for (int i = 0; i < 8; i++) {
		slope.push_back(way_image(style, way_kind_t::slope, i));
		slope_front.push_back(way_image(style, way_kind_t::slope, i, true));
	}
	for (int i = 0; i < 4; i++) {
		diagonal.push_back(way_image(style, way_kind_t::diagonal, i));
		diagonal_front.push_back(way_image(style, way_kind_t::diagonal, i, true));
	}
	node.add_child(list_of(flat)).add_child(list_of(slope)).add_child(list_of(diagonal));
	const rgb_t color = parse_color(text(block, "icon_color"), {90, 110, 140});
	canvas_t picture = way_image(style, way_kind_t::flat, 5);
	// A power line's icon is drawn from both layers, while the other way styles show just the back
	// layer of the same flat piece.
	if (style == way_style_t::powerline) {
		picture.paste(way_image(style, way_kind_t::flat, 5, true), 0, 0);
	}
	node.add_child(tool_skin("", picture, text(block, "icon_glyph"), color, false));
	return node.add_child(list_of(flat_front)).add_child(list_of(slope_front)).add_child(list_of(diagonal_front));
}

pak_node_t object_builder_t::way_object(tabfileobj_t &block, const std::string &name)
{
	const way_style_t style = parse_way_style(text(block, "style", "overhead"));
	pak_node_t node = object(obj_way_obj, name, block);
	node.add_version(1)
	    .add_uint32(block.get_int("cost", 10000))
	    .add_uint32(block.get_int("maintenance", 100))
	    .add_uint32(block.get_int("topspeed", 200))
	    .add_uint16(date(block, "intro_year", 1900))
	    .add_uint16(date(block, "retire_year", 2999))
	    .add_uint8(waytype(text(block, "waytype", "track")))
	    .add_uint8(waytype(text(block, "own_waytype", "overheadlines")));
	// Draws one kind of piece for one layer. Way objects store the front list before the back list
	// for each kind, unlike way(), which writes the three back lists first and the front ones at
	// the end.
	const auto images = [&](way_kind_t kind, int count, bool front) {
		std::vector<canvas_t> list;
		for (int i = 0; i < count; i++) {
			list.push_back(way_image(style, kind, i, front));
		}
		return list_of(list);
	};
	node.add_child(images(way_kind_t::flat, 16, true)).add_child(images(way_kind_t::flat, 16, false));
	node.add_child(images(way_kind_t::slope, 8, true)).add_child(images(way_kind_t::slope, 8, false));
	node.add_child(images(way_kind_t::diagonal, 4, true)).add_child(images(way_kind_t::diagonal, 4, false));
	canvas_t picture = way_image(style, way_kind_t::flat, 5);
	picture.paste(way_image(style, way_kind_t::flat, 5, true), 0, 0);
	// The way-object tool takes its icon from image 0 and its cursor from image 1.
	return node.add_child(
	    tool_skin("", picture, text(block, "icon_glyph"), parse_color(text(block, "icon_color")), true));
}

pak_node_t object_builder_t::bridge(tabfileobj_t &block, const std::string &name)
{
	const way_style_t style = parse_way_style(text(block, "style", "road"));
	const rgb_t color = parse_color(text(block, "color"), {150, 140, 130});
	pak_node_t node = object(obj_bridge, name, block);
	node.add_version(9)
	    .add_uint16(block.get_int("topspeed", 100))
	    .add_uint32(block.get_int("cost", 50000))
	    .add_uint32(block.get_int("maintenance", 500))
	    .add_uint8(waytype(text(block, "waytype", "road")))
	    .add_uint8(block.get_int("pillar_distance", 2))
	    .add_uint8(block.get_int("max_length", 0))
	    .add_uint16(date(block, "intro_year", 1900))
	    .add_uint16(date(block, "retire_year", 2999))
	    .add_uint8(block.get_int("pillar_asymmetric", 0))
	    .add_uint16(block.get_int("axle_load", 9999))
	    .add_uint8(block.get_int("max_height", 0))
	    .add_uint8(0);
	std::vector<canvas_t> back, front;
	// Image i has the same meaning in both lists, so the halves behind and in front of a vehicle
	// on the bridge fit together by index.
	for (int i = 0; i < 22; i++) {
		back.push_back(bridge_image(style, i, false, color));
		front.push_back(bridge_image(style, i, true, color));
	}
	node.add_child(list_of(back)).add_child(list_of(front));
	canvas_t picture = bridge_image(style, 0, false, color);
	picture.paste(bridge_image(style, 0, true, color), 0, 0);
	// Copying onto a canvas of one tile gives tool_skin() a picture of a fixed size, whatever size
	// bridge_image() returned. The skin also carries the bridge's name here, whereas ways, way
	// objects, tunnels, signs and buildings pass an empty one.
	canvas_t top(TILE, TILE);
	top.paste(picture, 0, 0);
	return node.add_child(tool_skin(name, top, "⌒", parse_color(text(block, "icon_color")), false));
}

pak_node_t object_builder_t::tunnel(tabfileobj_t &block, const std::string &name)
{
	const rgb_t color = parse_color(text(block, "color"), {140, 130, 120});
	pak_node_t node = object(obj_tunnel, name, block);
	// Used twice: it decides the byte 0 or 1 in the data, and it names the reference added as the
	// last child. That child is written even for an empty name, so the number of children does not
	// depend on the key.
	const std::string way = text(block, "way");
	node.add_version(5)
	    .add_uint32(block.get_int("topspeed", 100))
	    .add_uint32(block.get_int("cost", 100000))
	    .add_uint32(block.get_int("maintenance", 500))
	    .add_uint8(waytype(text(block, "waytype", "road")))
	    .add_uint16(date(block, "intro_year", 1900))
	    .add_uint16(date(block, "retire_year", 2999))
	    .add_uint16(block.get_int("axle_load", 9999))
	    .add_uint8(0)
	    .add_uint8(way.empty() ? 0 : 1)
	    .add_uint8(0);
	std::vector<canvas_t> back, front;
	for (int i = 0; i < 4; i++) {
		back.push_back(tunnel_image(i, false, color));
		front.push_back(tunnel_image(i, true, color));
	}
	node.add_child(list_of(back)).add_child(list_of(front));
	canvas_t picture = tunnel_image(0, false, color);
	picture.paste(tunnel_image(0, true, color), 0, 0);
	node.add_child(tool_skin("", picture, "∩", parse_color(text(block, "icon_color")), false));
	return node.add_child(xref_node(obj_way, way, false));
}

pak_node_t object_builder_t::crossing(tabfileobj_t &block, const std::string &name)
{
	pak_node_t node = object(obj_crossing, name, block);
	node.add_version(2)
	    .add_uint8(waytype(text(block, "waytype[0]", "road")))
	    .add_uint8(waytype(text(block, "waytype[1]", "track")))
	    .add_uint16(block.get_int("speed[0]", 50))
	    .add_uint16(block.get_int("speed[1]", 100))
	    .add_uint32(block.get_int("open_animation_time", 500))
	    .add_uint32(block.get_int("closed_animation_time", 500));
	// The sound lies in the middle of the data and varies in length, so the two dates after it
	// have no fixed offset. They can be found only by reading the sound first.
	add_sound(node, text(block, "sound"));
	node.add_uint16(date(block, "intro_year", 1900)).add_uint16(date(block, "retire_year", 2999));
	// Eight lists of one picture each, at position closed * 4 + (1 - front) * 2 + direction. The
	// open crossing comes before the closed one, and the front layer before the back; closed,
	// back, direction 1 is the last at 4 + 2 + 1 = 7.
	for (int closed = 0; closed < 2; closed++) {
		for (int front = 1; front >= 0; front--) {
			for (int direction = 0; direction < 2; direction++) {
				node.add_child(list_of({crossing_image(direction, closed, front)}));
			}
		}
	}
	return node;
}

pak_node_t object_builder_t::sign(tabfileobj_t &block, const std::string &name)
{
	const std::string style = text(block, "style", "oneway");
	pak_node_t node = object(obj_roadsign, name, block);
	node.add_version(5)
	    .add_uint16(block.get_int("min_speed", 0))
	    .add_uint32(block.get_int("cost", 50000))
	    .add_uint16(block.get_int("flags", 1))
	    .add_uint8(block.get_int("offset_left", 14))
	    .add_uint8(waytype(text(block, "waytype", "road")))
	    .add_uint16(date(block, "intro_year", 1900))
	    .add_uint16(date(block, "retire_year", 2999));
	std::vector<canvas_t> images;
	if (style == "trafficlight") {
		// Two phases of eight posts each: the first lets east-west traffic go, the second north-south.
		for (int phase = 0; phase < 2; phase++) {
			for (int post = 0; post < 8; post++) {
				images.push_back(traffic_light_image(post, phase));
			}
		}
	}
	else {
		// The direction runs fastest, so a picture's number is aspect * 4 + direction: aspect 2 in
		// direction 3 is picture 11. A signal has sixteen pictures, a plain sign four.
		const int aspects = is_signal_style(style) ? 4 : 1;
		for (int aspect = 0; aspect < aspects; aspect++) {
			for (int direction = 0; direction < 4; direction++) {
				images.push_back(sign_image(style, direction, aspect));
			}
		}
	}
	node.add_child(list_of(images));
	// The post at the south-east corner stands where a sign's post does, inside the icon's part of the tile.
	canvas_t picture(TILE, TILE);
	picture.paste(
	    style == "trafficlight" ? traffic_light_image(2, 0) : sign_image(style, 0, style == "oneway" ? 0 : 1), -14, -6);
	return node.add_child(tool_skin("", picture, "", parse_color(text(block, "icon_color")), true));
}

pak_node_t object_builder_t::vehicle(tabfileobj_t &block, const std::string &name)
{
	// The length is given in hundredths of a tile, so that 80 becomes 0.8.
	const vehicle_look_t look{text(block, "style", "bus"), parse_color(text(block, "color"), {200, 60, 40}),
	    block.get_int("image_length", 80) / 100.0};
	const std::string leaders = text(block, "leaders"), trailers = text(block, "trailers");
	// The test for an empty value is needed because fields("") returns one empty name, which would
	// be counted as a neighbour. No key means a count of 0.
	const std::vector<std::string> front = leaders.empty() ? std::vector<std::string>{} : fields(leaders);
	const std::vector<std::string> back = trailers.empty() ? std::vector<std::string>{} : fields(trailers);
	pak_node_t node = object(obj_vehicle, name, block);
	node.add_version(11)
	    .add_uint32(block.get_int("cost", 100000))
	    .add_uint16(block.get_int("payload", 0))
	    .add_uint16(block.get_int("loading_time", 1000))
	    .add_uint16(block.get_int("speed", 80))
	    .add_uint32(block.get_int("weight", 10000))
	    .add_uint16(block.get_int("axle_load", 0))
	    .add_uint32(block.get_int("power", 0))
	    .add_uint16(block.get_int("runningcost", 100))
	    .add_uint32(block.get_int("fixed_cost", 0))
	    .add_uint16(date(block, "intro_year", 1900))
	    .add_uint16(date(block, "retire_year", 2999))
	    .add_uint16(block.get_int("gear", 64))
	    .add_uint8(waytype(text(block, "waytype", "road")));
	const std::string sound = text(block, "sound");
	// The marker and the name of the sound are written apart, with the engine type, the length and
	// the two counts between them. That is why add_sound(), which writes them in one piece, is not
	// used here.
	node.add_uint8(sound.empty() ? uint8(-1) : uint8(PAK_NAMED_SOUND))
	    .add_uint8(block.get_int("engine_type", 1))
	    .add_uint8(block.get_int("length", 8))
	    .add_uint8(front.size())
	    .add_uint8(back.size())
	    .add_uint8(0);
	if (!sound.empty()) {
		node.add_uint8(sound.size());
		node.data += sound;
	}
	const std::string freight = text(block, "freight");
	// The freight and smoke references are added even when their names are empty, which keeps the
	// image lists behind them at a fixed position.
	node.add_child(xref_node(obj_good, freight, false));
	node.add_child(xref_node(obj_smoke, text(block, "smoke"), false));
	std::vector<canvas_t> empty, loaded;
	for (int d = 0; d < 8; d++) {
		empty.push_back(vehicle_image(look, d, false));
		loaded.push_back(vehicle_image(look, d, true));
	}
	node.add_child(list_of(empty)).add_child(list_of(loaded));
	// Leaders and trailers follow one another without a separator, and only the two counts in the
	// data tell where one group ends. "none" becomes an empty reference that still counts:
	// "none,Tender" gives two leaders, the first of them empty.
	for (const std::string &other : front) {
		node.add_child(xref_node(obj_vehicle, other == "none" ? "" : other, false));
	}
	for (const std::string &other : back) {
		node.add_child(xref_node(obj_vehicle, other == "none" ? "" : other, false));
	}
	return node;
}

// Serves obj=building and, through factory(), the building inside a factory. In the second case
// type= is not read and the type is fixed. A type name that is not in the table leaves the
// building residential.
pak_node_t object_builder_t::building(tabfileobj_t &block, const std::string &name, bool for_factory)
{
	static constexpr std::pair<const char *, int> types[] = {{"res", building_desc_t::residential},
	    {"com", building_desc_t::commercial}, {"ind", building_desc_t::industrial},
	    {"cur", building_desc_t::attraction_city}, {"land", building_desc_t::attraction_land},
	    {"mon", building_desc_t::monument}, {"tow", building_desc_t::townhall}, {"hq", building_desc_t::headquarter},
	    {"depot", building_desc_t::depot}, {"stop", building_desc_t::station},
	    {"extension", building_desc_t::station_extension}, {"harbour", building_desc_t::harbour},
	    {"factory", building_desc_t::factory}};
	const std::string type_name = for_factory ? "factory" : text(block, "type", "res");
	int type = building_desc_t::residential;
	for (const auto &[text, value] : types) {
		if (type_name == text) {
			type = value;
		}
	}
	const koord dims = block.get_koord("dims", {1, 1});
	const int sx = std::max<int>(1, dims.x), sy = std::max<int>(1, dims.y);
	const int layouts = std::clamp(block.get_int("layouts", 1), 1, 16);
	const int level = block.get_int("level", 1);
	std::string extra_text = text(block, "waytype");
	// One number with two sources: a waytype, for instance for depots and stops, takes precedence
	// over extra_data=.
	const uint32 extra = extra_text.empty() ? block.get_int("extra_data", 0) : waytype(extra_text);
	// Controls both the flag in the data and the skin child at the end of the node. The two have
	// to agree, as the flag is what announces the extra child.
	const bool with_cursor = !text(block, "icon_glyph").empty();
	pak_node_t node = object(obj_building, name, block);
	node.add_version(9)
	    .add_uint8(3)
	    .add_uint8(type)
	    .add_uint16(level)
	    .add_uint32(extra)
	    .add_uint16(sx)
	    .add_uint16(sy)
	    .add_uint8(layouts)
	    .add_uint16(climates(block))
	    .add_uint8(block.get_int("enables", 0))
	    .add_uint8(block.get_int("noinfo", 0) | (with_cursor ? int(building_desc_t::FLAG_HAS_CURSOR) : 0))
	    .add_uint8(block.get_int("chance", 100))
	    .add_uint16(date(block, "intro_year", 1900))
	    .add_uint16(date(block, "retire_year", 2999))
	    .add_uint16(block.get_int("animation_time", 300))
	    .add_uint16(block.get_int("capacity", level * 32))
	    .add_uint32(block.get_int("maintenance", INT32_MAX))
	    .add_uint32(block.get_int("cost", INT32_MAX))
	    .add_uint8(block.get_int("allow_underground", 0));
	// Without seed= the length of the name is the seed, so the result is the same in every run.
	// Two buildings with equally long names and the same look differ only if one of them sets a
	// seed.
	building_look_t look{text(block, "style", "house"), parse_color(text(block, "wall"), {200, 180, 150}),
	    parse_color(text(block, "roof"), {170, 60, 50}), level, 0, 0, 0, 1, 1, block.get_int("seed", int(name.size()))};
	for (int layout = 0; layout < layouts; layout++) {
		// Odd layouts are turned by a quarter, so width and depth change places. The number of
		// tiles stays sx * sy in either case.
		const int w = layout % 2 ? sy : sx, h = layout % 2 ? sx : sy;
		for (int y = 0; y < h; y++) {
			for (int x = 0; x < w; x++) {
				look.layout = layout;
				look.x = x;
				look.y = y;
				look.w = w;
				look.h = h;
				// Numbers the tiles without gaps across the layouts, row by row. With dims 2,3
				// layout 1 is 3 wide and 2 deep, and its last tile x = 2, y = 1 gets 1 * 6 + 1 * 3
				// + 2 = 11.
				const int index = layout * sx * sy + y * w + x;
				pak_node_t tile(obj_tile);
				tile.add_version(2).add_uint8(1).add_uint8(0).add_uint16(index).add_uint8(1);
				tile.add_child(array_of({{building_image(look, false)}}));
				tile.add_child(array_of({{building_image(look, true)}}));
				node.add_child(std::move(tile));
			}
		}
	}
	if (with_cursor) {
		look.layout = 0;
		look.x = look.y = 0;
		node.add_child(tool_skin(
		    "", building_image(look, false), text(block, "icon_glyph"), parse_color(text(block, "icon_color")), false));
	}
	return node;
}

// Reads the factory's own keys and then passes the same block to building(), so keys such as
// level=, intro_year= and the colours apply to the building. The factory node itself has no name;
// the building child carries it.
pak_node_t object_builder_t::factory(tabfileobj_t &block, const std::string &name)
{
	static constexpr std::pair<const char *, uint16> sites[] = {{"land", 0}, {"water", 1}, {"city", 2}};
	uint16 placement = 0;
	for (const auto &[text_name, value] : sites) {
		if (text(block, "location", "land") == text_name) {
			placement = value;
		}
	}
	// Goods are gathered before the node is written, because their counts stand in its data ahead
	// of the child nodes. Gaps are allowed here: an empty inputgood[1] is skipped and inputgood[2]
	// becomes the second input.
	std::vector<std::pair<std::string, std::vector<sint32>>> inputs, outputs;
	for (int i = 0; i < 8; i++) {
		const std::string good = text(block, format_string("inputgood[%d]", i).c_str());
		if (!good.empty()) {
			// The factor is entered in percent and stored in 256ths, rounded down: 100 gives 256,
			// 50 gives 128, and 33 gives 8448 / 100 = 84.
			inputs.push_back({good,
			    {block.get_int(format_string("inputcapacity[%d]", i).c_str(), 100),
			        block.get_int(format_string("inputsupplier[%d]", i).c_str(), 2),
			        block.get_int(format_string("inputfactor[%d]", i).c_str(), 100) * 256 / 100}});
		}
		const std::string product = text(block, format_string("outputgood[%d]", i).c_str());
		if (!product.empty()) {
			outputs.push_back({product,
			    {block.get_int(format_string("outputcapacity[%d]", i).c_str(), 100),
			        block.get_int(format_string("outputfactor[%d]", i).c_str(), 100) * 256 / 100}});
		}
	}
	pak_node_t node(obj_factory);
	// The byte after mapcolor announces whether a field group follows as the last child, and it
	// depends on the same fields= value that is tested further down. The default sound interval is
	// 2147483647, the largest value a signed 32-bit number can hold.
	node.add_version(4)
	    .add_uint16(placement)
	    .add_uint16(block.get_int("productivity", 20))
	    .add_uint16(block.get_int("range", 10))
	    .add_uint16(block.get_int("distributionweight", 10))
	    .add_uint8(block.get_int("mapcolor", 100))
	    .add_uint8(text(block, "fields").empty() ? 0 : 1)
	    .add_uint16(inputs.size())
	    .add_uint16(outputs.size())
	    .add_uint16(block.get_int("level", 1))
	    .add_uint16(block.get_int("expand_probability", 0))
	    .add_uint16(block.get_int("expand_minimum", 0))
	    .add_uint16(block.get_int("expand_range", 0))
	    .add_uint16(block.get_int("expand_times", 0))
	    .add_uint16(block.get_int("electricity_boost", 256))
	    .add_uint16(block.get_int("passenger_boost", 0))
	    .add_uint16(block.get_int("mail_boost", 0))
	    .add_uint16(block.get_int("electricity_demand", 65535))
	    .add_uint16(block.get_int("passenger_demand", 65535))
	    .add_uint16(block.get_int("mail_demand", 65535))
	    .add_uint32(block.get_int("sound_interval", 0xFFFFFFFFu >> 1));
	add_sound(node, text(block, "sound"));
	// The children come in a fixed order: building, smoke, suppliers, products and, if announced,
	// the fields. The counts in the data separate suppliers from products.
	node.add_child(building(block, name, true));
	const koord smoke_tile = block.get_koord("smoketile", {0, 0}),
	            smoke_offset = block.get_koord("smokeoffset", {0, 0});
	pak_node_t smoke(obj_fsmoke);
	// The offset may be negative and is then stored as its 16-bit two's complement, -8 as 65528.
	smoke.add_uint16(smoke_tile.x).add_uint16(smoke_tile.y).add_uint16(smoke_offset.x).add_uint16(smoke_offset.y);
	node.add_child(smoke.add_child(xref_node(obj_smoke, text(block, "smoke"), false)));
	for (const auto &[good, values] : inputs) {
		pak_node_t supplier(obj_fsupplier);
		supplier.add_uint16(values[0]).add_uint16(values[1]).add_uint16(values[2]);
		node.add_child(supplier.add_child(xref_node(obj_good, good, true)));
	}
	for (const auto &[good, values] : outputs) {
		pak_node_t product(obj_fproduct);
		product.add_version(1).add_uint16(values[0]).add_uint16(values[1]);
		node.add_child(product.add_child(xref_node(obj_good, good, true)));
	}
	// Fields around the factory: fields=probability,max,min,start and one class per field skin.
	const std::string field_text = text(block, "fields");
	if (!field_text.empty()) {
		const std::vector<std::string> f = fields(field_text);
		// The fallback applies to positions missing at the end. An empty position in between
		// exists and counts as 0: "500,,3" gives a probability of 500, a maximum of 0, a minimum
		// of 3 and the default start of 2.
		const auto number = [&](size_t i, int fallback) { return i < f.size() ? std::atoi(f[i].c_str()) : fallback; };
		pak_node_t group(obj_ffield);
		group.add_version(3)
		    .add_uint16(number(0, 1000))
		    .add_uint16(number(1, 6))
		    .add_uint16(number(2, 2))
		    .add_uint16(number(3, 2));
		std::vector<pak_node_t> classes;
		// Unlike the goods, field classes end at the first gap, and at most eight are read.
		for (int i = 0; i < 8; i++) {
			const std::string skin = text(block, format_string("field[%d]", i).c_str());
			if (skin.empty()) {
				break;
			}
			pak_node_t field_class(obj_ffldclass);
			field_class.add_version(1)
			    .add_uint8(0)
			    .add_uint16(block.get_int(format_string("field_production[%d]", i).c_str(), 4))
			    .add_uint16(block.get_int(format_string("field_storage[%d]", i).c_str(), 100))
			    .add_uint16(block.get_int(format_string("field_weight[%d]", i).c_str(), 1000));
			classes.push_back(field_class.add_child(xref_node(obj_field, skin, false)));
		}
		// The count is known only after the loop, so the classes wait in a vector and are moved
		// into the group afterwards.
		group.add_uint16(classes.size());
		for (pak_node_t &field_class : classes) {
			group.add_child(std::move(field_class));
		}
		node.add_child(std::move(group));
	}
	return node;
}

pak_node_t object_builder_t::tree(tabfileobj_t &block, const std::string &name)
{
	const std::string style = text(block, "style", "broadleaf");
	const rgb_t leaves = parse_color(text(block, "color"), {60, 130, 50});
	const int seasons = std::clamp(block.get_int("seasons", 4), 1, 5);
	pak_node_t node = object(obj_tree, name, block);
	node.add_version(2)
	    .add_uint16(climates(block))
	    .add_uint8(block.get_int("distributionweight", 3))
	    .add_uint8(seasons);
	std::vector<std::vector<canvas_t>> ages;
	// One list for each of the five ages, with the seasons as the images in it. The number of
	// seasons is limited to 1 to 5 above and written into the data, so it matches the length of
	// these lists.
	for (int age = 0; age < 5; age++) {
		std::vector<canvas_t> images;
		for (int season = 0; season < seasons; season++) {
			images.push_back(tree_image(style, leaves, age, season));
		}
		ages.push_back(images);
	}
	return node.add_child(array_of(ages));
}

pak_node_t object_builder_t::groundobj(tabfileobj_t &block, const std::string &name)
{
	const std::string style = text(block, "style", "rock");
	const int speed = block.get_int("speed", 0);
	// A speed other than 0 marks an object that moves. It has eight lists of one picture and no
	// seasons; a standing object has a single list with one picture per season.
	const int seasons = speed ? 1 : std::clamp(block.get_int("seasons", 1), 1, 5);
	pak_node_t node = object(obj_groundobj, name, block);
	node.add_version(1)
	    .add_uint16(climates(block))
	    .add_uint16(block.get_int("distributionweight", 3))
	    .add_uint8(seasons)
	    .add_uint8(block.get_int("trees_on_top", 0))
	    .add_uint16(speed)
	    .add_uint16(waytype(text(block, "waytype", "0")))
	    .add_uint32(block.get_int("cost", 1000));
	const rgb_t color = parse_color(text(block, "color"), {130, 125, 120});
	std::vector<std::vector<canvas_t>> lists;
	for (int phase = 0; phase < (speed ? 8 : 1); phase++) {
		std::vector<canvas_t> images;
		for (int season = 0; season < seasons; season++) {
			// Season 2 is the snowy one: the colour is mixed with a near-white at 0.6. The other
			// seasons share the plain colour.
			images.push_back(groundobj_image(style, season == 2 ? color.mix({240, 240, 245}, 0.6) : color, phase));
		}
		lists.push_back(images);
	}
	return node.add_child(array_of(lists));
}

pak_node_t object_builder_t::citycar(tabfileobj_t &block, const std::string &name)
{
	// City cars have a fixed style and length, so a definition can choose only the colour of the
	// look.
	const vehicle_look_t look{"car", parse_color(text(block, "color"), {200, 200, 60}), 0.45};
	pak_node_t node = object(obj_citycar, name, block);
	// The speed is stored in sixteenths: the default of 60 becomes 960. Values up to 4095 fit in
	// the field.
	node.add_version(2)
	    .add_uint16(block.get_int("distributionweight", 5))
	    .add_uint16(block.get_int("speed", 60) * 16)
	    .add_uint16(date(block, "intro_year", 1900))
	    .add_uint16(date(block, "retire_year", 2999));
	std::vector<canvas_t> images;
	for (int d = 0; d < 8; d++) {
		images.push_back(vehicle_image(look, d, false));
	}
	return node.add_child(list_of(images));
}

pak_node_t object_builder_t::pedestrian(tabfileobj_t &block, const std::string &name)
{
	const rgb_t color = parse_color(text(block, "color"), {60, 90, 170});
	const int frames = std::clamp(block.get_int("frames", 4), 1, 8);
	pak_node_t node = object(obj_pedestrian, name, block);
	node.add_version(2)
	    .add_uint16(block.get_int("distributionweight", 5))
	    .add_uint16(block.get_int("steps_per_frame", 4))
	    .add_uint16(block.get_int("offset", 20))
	    .add_uint16(date(block, "intro_year", 1900))
	    .add_uint16(date(block, "retire_year", 2999));
	std::vector<std::vector<canvas_t>> lists;
	// The outer index is the direction and the inner one the walking frame, so the list for a
	// direction can be played from its first picture to its last.
	for (int d = 0; d < 8; d++) {
		std::vector<canvas_t> images;
		for (int f = 0; f < frames; f++) {
			images.push_back(pedestrian_image(color, d, f));
		}
		lists.push_back(images);
	}
	return node.add_child(array_of(lists));
}

pak_node_t object_builder_t::good(tabfileobj_t &block, const std::string &name)
{
	pak_node_t node = object(obj_good, name, block);
	node.add_child(text_node(text(block, "metric", "units")));
	return node.add_version(3)
	    .add_uint16(block.get_int("value", 100))
	    .add_uint8(block.get_int("catg", 0))
	    .add_uint16(block.get_int("speed_bonus", 0))
	    .add_uint16(block.get_int("weight_per_unit", 100))
	    .add_uint8(block.get_int("mapcolor", 255));
}

// Returns false if anything in the block was wrong, but that does not mean that nothing was
// stored. An unknown image kind or sound is reported and its result still goes into output, while
// a missing name, an unknown obj= or ground name and an unreadable melody return before anything
// is added.
bool object_builder_t::add(tabfileobj_t &block, const std::string &where, build_output_t &output)
{
	const std::string kind = text(block, "obj"), name = text(block, "name");
	if (kind.empty() || name.empty()) {
		fprintf(stderr, "%s: an object without obj= or name=\n", where.c_str());
		return false;
	}
	bool ok = true;
	const auto sound_kind = [&](const std::string &file) -> std::string {
		// Length is given in thousandths and pitch in hundredths, so the defaults of 500 and 100
		// mean 0.5 and 1.0.
		std::string data = wav_file(synthesize(text(block, "sound"), block.get_int("length", 500) / 1000.0,
		    block.get_int("pitch", 100) / 100.0, block.get_int("seed", 1)));
		// The usual header of a WAV file takes 44 bytes, so a file no longer than that contains no
		// samples.
		if (data.size() <= 44) {
			fprintf(
			    stderr, "%s: unknown sound '%s' for %s\n", where.c_str(), text(block, "sound").c_str(), file.c_str());
			ok = false;
		}
		return data;
	};
	pak_node_t node(obj_root);
	static constexpr std::pair<const char *, obj_type> skins[] = {{"menu", obj_menu}, {"cursor", obj_cursor},
	    {"symbol", obj_symbol}, {"misc", obj_miscimages}, {"smoke", obj_smoke}, {"field", obj_field}};
	bool found_skin = false;
	for (const auto &[skin_kind, type] : skins) {
		if (kind == skin_kind) {
			found_skin = true;
			// Smoke and fields are drawn straight from their phases and do not read image[] or
			// theme=. The other skin kinds go through skin(), which can clear ok.
			if (type == obj_smoke || type == obj_field) {
				std::vector<pak_node_t> images;
				const rgb_t color = parse_color(text(block, "color"), {220, 190, 60});
				for (int phase = 0; phase < block.get_int("phases", 4); phase++) {
					images.push_back((type == obj_smoke ? smoke_image(phase) : field_image(color, phase)).image_node());
				}
				node = skin_node(type, name, std::move(images));
			}
			else {
				node = skin(block, type, name, ok);
			}
		}
	}
	// The node was already built in the loop above. The empty branch keeps a skin from falling
	// through to the message about an unknown obj=.
	if (found_skin) {
	}
	else if (kind == "ground") {
		node = ground(block, name);
		if (node.type == obj_root) {
			fprintf(stderr, "%s: no ground is named %s\n", where.c_str(), name.c_str());
			return false;
		}
	}
	else if (kind == "good") {
		node = good(block, name);
	}
	else if (kind == "way") {
		node = way(block, name);
	}
	else if (kind == "way-object") {
		node = way_object(block, name);
	}
	else if (kind == "bridge") {
		node = bridge(block, name);
	}
	else if (kind == "tunnel") {
		node = tunnel(block, name);
	}
	else if (kind == "crossing") {
		node = crossing(block, name);
	}
	else if (kind == "roadsign") {
		node = sign(block, name);
	}
	else if (kind == "vehicle") {
		node = vehicle(block, name);
	}
	else if (kind == "building") {
		node = building(block, name);
	}
	else if (kind == "factory") {
		node = factory(block, name);
	}
	else if (kind == "tree") {
		node = tree(block, name);
	}
	else if (kind == "groundobj") {
		node = groundobj(block, name);
	}
	else if (kind == "citycar") {
		node = citycar(block, name);
	}
	else if (kind == "pedestrian") {
		node = pedestrian(block, name);
	}
	else if (kind == "sound") {
		// The sound file is stored in any case. A pak node is made as well only if slot= gives a
		// number of 0 or more; without one the work ends here.
		output.files["sound/" + name] = sound_kind(name);
		const sint32 slot = block.get_int("slot", -1);
		if (slot < 0) {
			return ok;
		}
		// Without a name in the data: a name there would replace the slot number by the sound's id.
		node = pak_node_t(obj_sound).add_version(2).add_uint16(slot).add_uint16(0);
		node.add_child(text_node(name));
	}
	else if (kind == "music") {
		// Music becomes a file and no pak node, so this branch returns by itself. Empty data is
		// the sign that a note in the melody or bass could not be read.
		const std::string data = midi_file(
		    text(block, "melody"), text(block, "bass"), block.get_int("tempo", 120), block.get_int("program", 0));
		if (data.empty()) {
			fprintf(stderr, "%s: a note of %s cannot be read\n", where.c_str(), name.c_str());
			return false;
		}
		output.files["music/" + name] = data;
		return true;
	}
	else {
		fprintf(stderr, "%s: unknown obj=%s\n", where.c_str(), kind.c_str());
		return false;
	}
	// Blocks with the same file= are collected in one pak. Without the key the name is built from
	// kind and object name, with characters other than letters, digits, '-' and '_' replaced: a
	// way called "Dirt Road/2" goes to way.Dirt_Road_2.pak. Names that differ only in replaced
	// characters therefore share a pak.
	std::string file = text(block, "file");
	if (file.empty()) {
		std::string plain;
		for (char c : name) {
			// The cast is needed because isalnum() is undefined for negative values, which bytes
			// of UTF-8 letters can have where char is signed.
			plain += isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
		}
		file = kind + "." + plain + ".pak";
	}
	// Nodes stand in a pak in the order in which their blocks were added. The node is moved away
	// here and must not be used afterwards.
	output.paks[file].push_back(std::move(node));
	block.unused("");
	return ok;
}
