// Objects for the tests of the pak readers.
#pragma once

#include <gmock/gmock.h>
#include <map>

#include "descriptor/reader/readers.h"
#include "support/pak_support.h"
#include "support/test_support.h"

using values_t = std::map<std::string, sint64>;

/// From "name=value name=value".
values_t parse_values(const std::string &text);

/// Node data from "offset:width=value ...", where a value is a number or a name in `named`. Gaps hold 0xEE.
std::string layout(const std::string &fields, const values_t &named = {});

/// With a name, an author and further children.
pak_node_t object_node(
    obj_type type, std::string_view name, const std::string &fields, std::vector<pak_node_t> parts = {});

inline pak_node_t no_child()
{
	return xref_node(obj_good, "", false);
}

/// Version 8; `fields` may overwrite some. An empty name in a coupling list stands for no vehicle.
pak_node_t vehicle_node(std::string_view name, const std::vector<std::string> &leaders = {},
    const std::vector<std::string> &trailers = {}, const std::string &fields = "");

/// Version 7, level 3, every tile with an image; `fields` may overwrite some.
pak_node_t building_node(
    std::string_view name, uint8 type, koord size = {1, 1}, uint8 layouts = 1, const std::string &fields = "");

/// Version 2 with one input, one output and smoke, and with the field group if one is given.
pak_node_t factory_node(
    std::string_view name, std::string_view input, std::string_view output, std::vector<pak_node_t> field_group = {});

/// Version 9.
pak_node_t bridge_node(std::string_view name, size_t back_images, size_t front_images);

/// At least one node of every type, as an add-on to the minimal pak set.
std::vector<pak_node_t> every_kind_of_object();

bool read_content(std::string_view content);
bool read_objects(std::vector<pak_node_t> objects);
void load_minimal_pakset(std::string_view without = "");
/// Loads the minimal pak set and the objects, and finishes loading.
void load_with_pakset(std::vector<pak_node_t> objects);

/// The colour of a line_image() in the list, or -1.
int color_at(const image_list_t &list, uint32 index = 0);
