/*
 * Turns the bytes of one pak file into a tree of descriptors and later registers them. read()
 * fetches the content, read_content() checks the version and the frame of node sizes, and
 * read_nodes() then builds the tree depth first, adding each descriptor to nodes after its
 * children. register_objects() walks nodes in that order and empties it, so it belongs after a
 * successful read() and happens once.
 */
#include "descriptor/reader/pak_file.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "descriptor/skin_desc.h"
#include "veldebug.h"
#include "velsys.h"

namespace {

const char *const WHO = "obj_reader_t::read_file()";

/// Several times the depth of any real object; it bounds the recursion.
constexpr int MAX_DEPTH = 64;

std::optional<std::string> read_whole_file(const char *path)
{
	const unique_file_t file(dr_fopen(path, "rb"));
	if (!file) {
		return {};
	}
	std::string content;
	char block[1 << 16];
	while (const size_t count = fread(block, 1, sizeof(block), file.get())) {
		content.append(block, count);
	}
	// fread() gives 0 at the end and after an error alike, so the error has to be asked for. An
	// empty file yields an empty string here and is refused later for want of a header end.
	return ferror(file.get()) ? std::nullopt : std::optional(std::move(content));
}

} // namespace

bool pak_file_t::read(const char *file_path)
{
	path = file_path;
	dbg->debug(WHO, "filename='%s'", path);
	const std::optional<std::string> content = read_whole_file(path);
	if (!content) {
		dbg->error(WHO, "reading '%s' failed!", path);
		return false;
	}
	return read_content(*content);
}

bool pak_file_t::read_content(std::string_view content)
{
	const size_t header_size = content.find(PAK_HEADER_END);
	if (header_size == content.npos) {
		dbg->error(WHO, "unexpected end of file after %d bytes while reading '%s'!",
		    static_cast<int>(content.size() + 1), path);
		refusal = "it is no pak file";
		return false;
	}

	node_data_t file(content.substr(header_size + 1));
	// A file too short for this gives version 0 and passes the next check; the fault is copied
	// into frame and refuses the file there.
	version = file.get_uint32();
	dbg->debug(WHO, "read %d blocks, file version is %x", !file.get_fault(), version);
	if (version > PAK_VERSION) {
		dbg->error(WHO, "version of '%s' is too new, %u instead of %u", path, version, PAK_VERSION);
		refusal = "its version " + std::to_string(version) + " is newer than " + std::to_string(PAK_VERSION);
		return false;
	}

	// The sizes and counts of the whole tree come first: no reader gets to see bytes that are not a node.
	node_data_t frame = file;
	skip_nodes(frame, 1);
	if (frame.get_fault()) {
		return refuse("node tree", frame.get_fault());
	}

	top = std::make_unique<obj_desc_t>(obj_root);
	top->children.resize(1);
	return read_nodes(file, top->children[0], 0);
}

// A node head takes 8 bytes, or 12 when the 16-bit size holds PAK_LONG_SIZE and a 32-bit size
// follows. In files of the one version without this extension, the value is the size itself.
obj_node_info_t pak_file_t::read_node_info(node_data_t &file) const
{
	obj_node_info_t info;
	info.type = static_cast<obj_type>(file.get_uint32());
	info.children = file.get_uint16();
	info.size = file.get_uint16();
	if (info.size == PAK_LONG_SIZE && version != PAK_VERSION_WITHOUT_LONG_SIZES) {
		info.size = file.get_uint32();
	}
	return info;
}

// Passes over count nodes with their descendants, without recursion: count is the number of nodes
// still ahead. A node with two children turns 1 into 3, the loop step makes it 2, and two leaves
// bring it to 0.
void pak_file_t::skip_nodes(node_data_t &file, size_t count) const
{
	for (; count > 0 && !file.get_fault(); count--) {
		const obj_node_info_t info = read_node_info(file);
		file.skip(info.size);
		count += info.children;
	}
}

bool pak_file_t::read_nodes(node_data_t &file, obj_desc_t *&slot, int depth)
{
	if (depth > MAX_DEPTH) {
		return refuse("node tree", "nested too deeply");
	}
	const obj_node_info_t info = read_node_info(file);
	node_data_t data(file.get_bytes(info.size), path);
	obj_reader_t *reader = obj_reader_t::find_reader(info.type);
	if (!reader) {
		dbg->warning("obj_reader_t::read_nodes()", "skipping unknown %.4s-node\n", get_type_letters(info.type).c_str());
		// The slot stays null, but the descendants must be passed over so that the next sibling
		// starts at the right byte.
		skip_nodes(file, info.children);
		return true;
	}

	std::unique_ptr<obj_desc_t> desc = reader->read_node(data, info);
	if (data.get_fault()) {
		return refuse(reader->get_type_name(), data.get_fault());
	}
	// Sized once, before nodes keeps the addresses of these slots; a later resize could move them.
	desc->children.resize(info.children);
	for (obj_desc_t *&child : desc->children) {
		// desc is freed on this way out while nodes may hold slots inside it, so a refused file
		// must not be registered.
		if (!read_nodes(file, child, depth + 1)) {
			return false;
		}
	}

	if (auto *named = dynamic_cast<obj_named_desc_t *>(desc.get())) {
		if (text_desc_t *name = named->get_child<text_desc_t>(0)) {
			const std::string full_name = name->text;
			if (obj_named_desc_t::cut_name(name->text)) {
				dbg->warning(WHO, "'%s': the name of the %s '%s' is longer than %zu bytes and was cut to '%s'", path,
				    reader->get_type_name(), full_name.c_str(), obj_named_desc_t::MAX_NAME_LENGTH, name->text.c_str());
			}
		}
	}
	// The top node of the file has depth 0. A cursor at depth 2 or more serves just its parent, so
	// it is neither checked nor registered.
	const bool is_tool_cursor = info.type == obj_cursor && depth >= 2;
	if (!is_tool_cursor && !reader->is_complete(*desc)) {
		return refuse(reader->get_type_name(), "its children do not fit");
	}
	slot = desc.get();
	nodes.push_back({std::move(desc), &slot, is_tool_cursor ? nullptr : reader});
	return true;
}

bool pak_file_t::refuse(const char *where, const char *fault) const
{
	dbg->error(WHO, "'%s' is damaged and was not loaded (%s: %s)!", path, where, fault);
	refusal = std::string(where) + ": " + fault;
	return false;
}

bool pak_file_t::has_skin(obj_type type, const char *name) const
{
	return std::ranges::any_of(nodes, [&](const node_t &node) {
		const auto *skin = dynamic_cast<const skin_desc_t *>(node.desc.get());
		// The registrar is tested before the name, because a cursor without one was not checked
		// and may have no name.
		return skin && node.registrar && node.registrar->get_type() == type && strcmp(skin->get_name(), name) == 0;
	});
}

void pak_file_t::register_objects(std::vector<std::unique_ptr<obj_desc_t>> &store)
{
	for (node_t &node : nodes) {
		if (node.registrar) {
			node.registrar->register_obj(*node.slot);
		}
		// Even a descriptor that has left its slot stays when it has slots that cross references may fill.
		if (*node.slot == node.desc.get() || !node.desc->children.empty()) {
			store.push_back(std::move(node.desc));
		}
	}
	store.push_back(std::move(top));
	nodes.clear();
}
