// Builds the node trees of pak files and writes them.
#pragma once

#include <string>
#include <vector>

#include "descriptor/image.h"
#include "descriptor/pak_format.h"

/// A node with its data and its subtree. The add functions append, and can be chained.
struct pak_node_t {
	obj_type type;
	std::string data;
	std::vector<pak_node_t> children;

	explicit pak_node_t(obj_type type, std::string data = {}, std::vector<pak_node_t> children = {})
	    : type(type), data(std::move(data)), children(std::move(children))
	{
	}

	/// The first word of the data of most node types.
	pak_node_t &add_version(uint16 version) { return add_uint16(PAK_NODE_VERSIONED | version); }
	pak_node_t &add_uint8(uint8 value) { return add_number(value, 1); }
	pak_node_t &add_uint16(uint16 value) { return add_number(value, 2); }
	pak_node_t &add_uint32(uint32 value) { return add_number(value, 4); }
	/// With its terminating zero.
	pak_node_t &add_text(std::string_view text);

	pak_node_t &add_child(pak_node_t child);

private:
	pak_node_t &add_number(uint32 value, int width);
};

pak_node_t text_node(std::string_view text);

/// With `fatal`, the game does not start without the object. An empty name that is not fatal is an empty child.
pak_node_t xref_node(obj_type type, std::string_view name, bool fatal);

/// An object whose first two children are its name and its author.
pak_node_t named_node(obj_type type, std::string_view name, std::string_view author = "");

/// The offsets and the size must fit into 16 bits.
pak_node_t image_node(const image_t &image);
pak_node_t image_list_node(std::vector<pak_node_t> images);
pak_node_t image_array_node(std::vector<pak_node_t> image_lists);

/// `type` is one of the six skin types.
pak_node_t skin_node(obj_type type, std::string_view name, std::vector<pak_node_t> images);

/// The content of a file whose top node is `top`. Empty when the format cannot hold it: a node has more than 65535
/// children or 4 GiB of data, or the header text contains PAK_HEADER_END.
std::string encode_pak(const pak_node_t &top, std::string_view header_text = "Velmardon object file\n");

/// Writes the objects under a root node. False, with an error in the log, leaves an earlier file as it was.
bool write_pak_file(const std::string &path, std::vector<pak_node_t> objects);
