/*
 * Builds pak nodes from short field strings and feeds them to the pak readers through files in
 * temporary folders. layout() turns a string into node bytes, and the node builders put those
 * bytes beside child nodes, whose order and number have to agree with them. read_objects() encodes
 * finished nodes under one root and reads them back. load_with_pakset() loads the minimal pak set
 * first, then the objects, and finishes loading last.
 */
#include "descriptor/pak_fixtures.h"

#include <sstream>

#include "utils/velstring.h"

namespace {

// Splits at white space, then at the first '=' of each word. A word without '=' reaches the action
// whole, both as name and as value, because npos + 1 is 0.
void for_each_assignment(const std::string &text, const std::function<void(std::string, std::string)> &action)
{
	std::istringstream words(text);
	for (std::string word; words >> word;) {
		const size_t sign = word.find('=');
		action(word.substr(0, sign), word.substr(sign + 1));
	}
}

pak_node_t small_list()
{
	return image_list_node(line_images(1));
}

pak_node_t small_array()
{
	return image_array_node({small_list()});
}

pak_node_t cursor_node(std::string_view name = "")
{
	return skin_node(obj_cursor, name, line_images(2));
}

} // namespace

// Base 0 lets a value be decimal, 0x hexadecimal or, after a leading 0, octal. A repeated name
// keeps its last value, and text that is no number throws.
values_t parse_values(const std::string &text)
{
	values_t values;
	for_each_assignment(
	    text, [&](std::string name, std::string value) { values[name] = std::stoll(value, nullptr, 0); });
	return values;
}

// Writes the fields in the order given, low byte first, so a later field overwrites an earlier one
// at the same place. "0:2=0x8008" gives the bytes 08 80.
std::string layout(const std::string &fields, const values_t &named)
{
	std::string data;
	for_each_assignment(fields, [&](std::string place, std::string value) {
		// stoul stops at the colon: "12:4" gives offset 12, and its last character gives width 4,
		// so a width is a single digit.
		const size_t offset = std::stoul(place);
		const size_t width = place.back() - '0';
		const sint64 number = isalpha(value[0]) ? named.at(value) : std::stoll(value, nullptr, 0);
		// Only grows the data, since fields may come out of order: in "12:4=900 8:2=0" the second
		// field fills bytes 8 and 9 of the 16 already there.
		data.resize(std::max(data.size(), offset + width), '\xEE');
		for (size_t i = 0; i < width; i++) {
			data[offset + i] = static_cast<char>(number >> (8 * i));
		}
	});
	return data;
}

pak_node_t object_node(obj_type type, std::string_view name, const std::string &fields, std::vector<pak_node_t> parts)
{
	pak_node_t node = named_node(type, name, "Author");
	node.data = layout(fields);
	node.children.insert(node.children.end(), parts.begin(), parts.end());
	return node;
}

// The bytes at 28 and 29 tell how many of the last children are leaders and how many trailers, so
// they are taken from the lists. `fields` comes last in the string, which lets it overwrite a
// default.
pak_node_t vehicle_node(std::string_view name, const std::vector<std::string> &leaders,
    const std::vector<std::string> &trailers, const std::string &fields)
{
	pak_node_t node = object_node(obj_vehicle, name,
	    format_string(
	        "0:2=0x8008 2:4=5000 6:2=40 8:2=120 10:2=30 12:4=700 16:2=55 18:2=23000 20:2=24000 22:2=80 24:1=2 "
	        "25:1=-1 26:1=2 27:1=9 28:1=%zu 29:1=%zu 30:1=0 %s",
	        leaders.size(), trailers.size(), fields.c_str()),
	    {xref_node(obj_good, "Post", true), no_child(), image_list_node(line_images(4)), no_child()});
	for (const auto &list : {leaders, trailers}) {
		for (const std::string &other : list) {
			node.add_child(xref_node(obj_vehicle, other, false));
		}
	}
	return node;
}

pak_node_t building_node(std::string_view name, uint8 type, koord size, uint8 layouts, const std::string &fields)
{
	pak_node_t node = object_node(obj_building, name,
	    format_string("0:2=0x8007 2:1=3 3:1=%d 4:2=3 6:4=99 10:2=%d 12:2=%d 14:1=%d 15:2=0x17E 17:1=0 18:1=1 19:1=50 "
	                  "20:2=23000 22:2=24000 24:2=250 26:1=255 %s",
	        type, size.x, size.y, layouts, fields.c_str()));
	// One tile for each square of each layout, numbered from 0: a size of 1 by 2 with 2 layouts
	// gives tiles 0 to 3.
	for (int i = 0; i < size.x * size.y * layouts; i++) {
		node.add_child(pak_node_t(obj_tile, layout(format_string("0:2=0x8001 2:1=1 4:2=%d", i)), {small_array()}));
	}
	return node;
}

// The factory node has no name of its own; the name goes to the building, its first child. The
// byte at 11 holds the size of `field_group`, whose nodes follow the product as the last children.
pak_node_t factory_node(
    std::string_view name, std::string_view input, std::string_view output, std::vector<pak_node_t> field_group)
{
	pak_node_t node(obj_factory,
	    layout(format_string(
	        "0:2=0x8002 2:2=2 4:2=20 6:2=5 8:2=7 10:1=33 11:1=%zu 12:2=1 14:2=1 16:2=9", field_group.size())),
	    {building_node(name, building_desc_t::factory, {2, 1}),
	        pak_node_t(obj_fsmoke, layout("0:4=0 4:4=0"), {xref_node(obj_smoke, "Steam", false)}),
	        pak_node_t(obj_fsupplier, layout("0:2=300 2:2=2 4:2=128"), {xref_node(obj_good, input, false)}),
	        pak_node_t(obj_fproduct, layout("0:2=400"), {xref_node(obj_good, output, false)})});
	node.children.insert(node.children.end(), field_group.begin(), field_group.end());
	return node;
}

// `name` goes to the cursor, while the object itself is called "unused".
pak_node_t bridge_node(std::string_view name, size_t back_images, size_t front_images)
{
	return object_node(obj_bridge, "unused",
	    "0:2=0x8009 2:2=90 4:4=3000 8:4=30 12:1=2 13:1=3 14:1=12 15:2=23000 17:2=24000 19:1=1 20:2=22 22:1=5 23:1=0",
	    {image_list_node(line_images(back_images)), image_list_node(line_images(front_images)), cursor_node(name)});
}

// A reference may come before its target: Tunnel names the way Tram, which follows further down.
// "Gone" has no node in this list.
std::vector<pak_node_t> every_kind_of_object()
{
	const pak_node_t wheat = xref_node(obj_field, "Wheat", false);
	const pak_node_t field_class(obj_ffldclass, layout("0:2=0x8001 2:1=1 3:2=16 5:2=17 7:2=18"), {wheat});
	const pak_node_t old_image(
	    obj_image, layout("0:2=1 2:2=0 4:1=1 5:1=1 6:1=1 7:2=4 9:1=1 10:2=1 12:2=1 14:2=7 16:2=0"));
	// Ends in an open "8:2=", so that each user appends its own value: "0" for Rock, "10" for
	// Duck.
	const std::string scenery = "0:2=0x8001 2:2=0x17E 4:2=6 6:1=2 7:1=1 10:2=3 12:4=900 8:2=";
	return {
	    object_node(obj_tunnel, "Tunnel",
	        "0:2=0x8005 2:4=90 6:4=3000 10:4=30 14:1=2 15:2=23000 17:2=24000 19:2=22 21:1=0 22:1=1 23:1=0",
	        {small_list(), small_list(), cursor_node(), xref_node(obj_way, "Tram", false)}),
	    vehicle_node("Engine", {""}, {"any", "Gone"}),
	    goods_node("Coal", 2, 210),
	    way_node("Tram", tram_wt, 60),
	    object_node(obj_way_obj, "Wire", "0:2=0x8001 2:4=3000 6:4=30 10:4=90 14:2=23000 16:2=24000 18:1=2 19:1=4",
	        {small_list()}),
	    bridge_node("Bridge", 2, 1),
	    object_node(obj_crossing, "Gate",
	        "0:2=0x8002 2:1=1 3:1=2 4:2=80 6:2=160 8:4=500 12:4=600 16:1=254 17:1=1 18:1=65 19:2=23000 21:2=24000",
	        {small_list()}),
	    object_node(obj_roadsign, "Signal", "0:2=0x8005 2:2=30 4:4=3000 8:2=8 10:1=5 11:1=2 12:2=23000 14:2=24000",
	        {small_list(), cursor_node()}),
	    building_node("House", building_desc_t::residential, {1, 2}, 2).add_child(cursor_node()),
	    factory_node("Mine", "Post", "Coal",
	        {pak_node_t(obj_ffield, layout("0:2=0x8003 2:2=1 4:2=30 6:2=10 8:2=20 10:2=1"), {field_class})}),
	    factory_node("Farm", "Coal", "Post",
	        {pak_node_t(obj_ffield, layout("0:2=0x8001 2:1=1 3:2=10 5:2=16 7:2=30 9:2=10"), {wheat})}),
	    object_node(obj_tree, "Oak", "0:2=0x8002 2:2=0x17E 4:1=6 5:1=2", {small_array()}),
	    object_node(obj_groundobj, "Rock", scenery + "0", {small_array()}),
	    object_node(obj_groundobj, "Duck", scenery + "10", {small_array()}),
	    object_node(obj_citycar, "Car", "0:2=0x8002 2:2=6 4:2=800 6:2=23000 8:2=24000", {small_list()}),
	    object_node(obj_pedestrian, "Walker", "0:2=0x8001 2:2=6 4:2=4 6:2=25", {small_array()}),
	    object_node(obj_ground, "Water", "", {small_array()}),
	    object_node(obj_ground, "Outside", "", {small_array()}),
	    object_node(obj_sound, "bell.wav", "0:2=0x8002 2:2=3 4:2=2 6:1=65 7:1=0"),
	    skin_node(obj_smoke, "Steam", {old_image}),
	    skin_node(obj_field, "Wheat", {}),
	    skin_node(obj_menu, "Icons", {}),
	    skin_node(obj_cursor, "Mouse", {}),
	    skin_node(obj_symbol, "pausesym", {}),
	    skin_node(obj_miscimages, "RibiArrow", {}),
	};
}

bool read_content(std::string_view content)
{
	const temp_dir_t folder;
	return obj_reader_t::read_file(folder.write("test.pak", content).c_str());
}

bool read_objects(std::vector<pak_node_t> objects)
{
	return read_content(encode_pak(pak_node_t(obj_root, {}, std::move(objects))));
}

// A failed load is recorded but does not stop the caller, as EXPECT_TRUE goes on.
void load_minimal_pakset(std::string_view without)
{
	const temp_dir_t folder;
	write_minimal_pakset(folder.path(), without);
	EXPECT_TRUE(obj_reader_t::load(folder.path().c_str(), ""));
}

void load_with_pakset(std::vector<pak_node_t> objects)
{
	load_minimal_pakset();
	EXPECT_TRUE(read_objects(std::move(objects)));
	EXPECT_TRUE(obj_reader_t::finish_loading());
}

// The words of a one-pixel line_image() are written as 0, 1, colour, 0, so the colour is at index
// 2.
int color_at(const image_list_t &list, uint32 index)
{
	const image_t *image = list.get_image(index);
	return image ? image->data[2] : -1;
}
