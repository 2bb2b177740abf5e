/*
 * Builds trees of nodes in memory and turns them into the bytes of a pak file. The functions for
 * texts, references, images and skins return nodes by value, which the caller moves into the child
 * list of a parent. encode_pak() puts the header text, its end mark and the version first, then
 * each node ahead of its children. write_pak_file() opens the target only after the whole content
 * has been encoded.
 */
#include "descriptor/writer/pak_writer.h"

#include <algorithm>
#include <cassert>
#include <span>
#include <utility>

#include "utils/atomic_file.h"
#include "veldebug.h"

namespace {

pak_node_t counted_node(obj_type type, std::vector<pak_node_t> children)
{
	pak_node_t node(type, {}, std::move(children));
	// Counts node.children, because the vector passed in has been moved from.
	node.add_uint16(node.children.size());
	return node;
}

/// Appends a subtree to the data of `file`; false when it does not fit the format.
bool encode_node(const pak_node_t &node, pak_node_t &file)
{
	const size_t size = node.data.size();
	if (!std::in_range<uint16>(node.children.size()) || !std::in_range<uint32>(size)) {
		return false;
	}
	// From PAK_LONG_SIZE on, the 16-bit field holds only PAK_LONG_SIZE as a mark, and the real
	// size follows in 32 bits. A size of exactly PAK_LONG_SIZE must take the long form too, or it
	// would look like the mark.
	file.add_uint32(node.type).add_uint16(node.children.size()).add_uint16(std::min<size_t>(size, PAK_LONG_SIZE));
	if (size >= PAK_LONG_SIZE) {
		file.add_uint32(size);
	}
	file.data += node.data;
	// Stops at the first node that does not fit; encode_pak() then drops what was appended so far.
	return std::ranges::all_of(node.children, [&](const pak_node_t &child) { return encode_node(child, file); });
}

bool write_whole_file(const std::string &path, std::string_view content)
{
	atomic_file_t file;
	if (!file.open(path.c_str())) {
		return false;
	}
	file.write(content.data(), content.size());
	return file.commit() == 0;
}

} // namespace

pak_node_t &pak_node_t::add_number(uint32 value, int width)
{
	// The lowest byte goes first, whatever the byte order of the machine: 0x1234 with width 2
	// becomes 34 12.
	for (int i = 0; i < width; i++) {
		data += static_cast<char>(value >> (8 * i));
	}
	return *this;
}

pak_node_t &pak_node_t::add_text(std::string_view text)
{
	data += text;
	return add_uint8(0);
}

pak_node_t &pak_node_t::add_child(pak_node_t child)
{
	children.push_back(std::move(child));
	return *this;
}

pak_node_t text_node(std::string_view text)
{
	return pak_node_t(obj_text).add_text(text);
}

pak_node_t xref_node(obj_type type, std::string_view name, bool fatal)
{
	return pak_node_t(obj_xref).add_uint32(type).add_uint8(fatal).add_text(name);
}

pak_node_t named_node(obj_type type, std::string_view name, std::string_view author)
{
	return pak_node_t(type, {}, {text_node(name), text_node(author)});
}

pak_node_t image_node(const image_t &image)
{
	constexpr uint8 VERSION = 3;
	assert(std::ranges::all_of(std::array{image.x, image.y, image.w, image.h}, std::in_range<sint16, sint32>));
	pak_node_t node(obj_image);
	// Negative offsets are stored in two's complement: -2 becomes FE FF.
	node.add_uint16(image.x).add_uint16(image.y).add_uint16(image.w).add_uint8(VERSION).add_uint16(image.h);
	node.add_uint8(image.zoomable);
	for (const PIXVAL word : std::span(image.data, image.len)) {
		node.add_uint16(word);
	}
	return node;
}

pak_node_t image_list_node(std::vector<pak_node_t> images)
{
	return counted_node(obj_imagelist, std::move(images));
}

pak_node_t image_array_node(std::vector<pak_node_t> image_lists)
{
	return counted_node(obj_imagelist2d, std::move(image_lists));
}

pak_node_t skin_node(obj_type type, std::string_view name, std::vector<pak_node_t> images)
{
	pak_node_t node = named_node(type, name);
	node.add_child(image_list_node(std::move(images)));
	return node;
}

std::string encode_pak(const pak_node_t &top, std::string_view header_text)
{
	// This node serves only as a byte buffer; its type and children are not written.
	pak_node_t file(obj_root, std::string(header_text));
	file.add_uint8(PAK_HEADER_END).add_uint32(PAK_VERSION);
	// A mark inside the text would end the header too early for a reader that searches for it.
	if (header_text.find(PAK_HEADER_END) != header_text.npos || !encode_node(top, file)) {
		return {};
	}
	return std::move(file.data);
}

bool write_pak_file(const std::string &path, std::vector<pak_node_t> objects)
{
	const std::string content = encode_pak(pak_node_t(obj_root, {}, std::move(objects)));
	// Successful content is never empty, since it holds at least the end mark and the version.
	if (content.empty() || !write_whole_file(path, content)) {
		dbg->error("write_pak_file()", "writing '%s' failed!", path.c_str());
		return false;
	}
	return true;
}
