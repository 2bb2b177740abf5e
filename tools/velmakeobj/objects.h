// Turns the source blocks of the object families into pak nodes and the files beside them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "dataobj/tabfile.h"
#include "gui_images.h"

struct build_output_t {
	/// Pak file name in the output folder, to its objects in source order.
	std::map<std::string, std::vector<pak_node_t>> paks;
	/// Other files (sounds, tunes) by name in the output folder.
	std::map<std::string, std::string> files;
};

class object_builder_t {
public:
	explicit object_builder_t(const glyph_painter_t &font) : font(font) {}

	/// Adds one source block. False, with a message on standard error, for a block it cannot build.
	bool add(tabfileobj_t &block, const std::string &where, build_output_t &output);

private:
	const glyph_painter_t &font;

	pak_node_t ground(tabfileobj_t &block, const std::string &name);
	pak_node_t skin(tabfileobj_t &block, obj_type type, const std::string &name, bool &ok);
	pak_node_t way(tabfileobj_t &block, const std::string &name);
	pak_node_t way_object(tabfileobj_t &block, const std::string &name);
	pak_node_t bridge(tabfileobj_t &block, const std::string &name);
	pak_node_t tunnel(tabfileobj_t &block, const std::string &name);
	pak_node_t crossing(tabfileobj_t &block, const std::string &name);
	pak_node_t sign(tabfileobj_t &block, const std::string &name);
	pak_node_t vehicle(tabfileobj_t &block, const std::string &name);
	pak_node_t building(tabfileobj_t &block, const std::string &name, bool for_factory = false);
	pak_node_t factory(tabfileobj_t &block, const std::string &name);
	pak_node_t tree(tabfileobj_t &block, const std::string &name);
	pak_node_t groundobj(tabfileobj_t &block, const std::string &name);
	pak_node_t citycar(tabfileobj_t &block, const std::string &name);
	pak_node_t pedestrian(tabfileobj_t &block, const std::string &name);
	pak_node_t good(tabfileobj_t &block, const std::string &name);
	/// A cursor skin of the tool that builds an object: the cursor and the icon in `icon_first` order.
	pak_node_t tool_skin(
	    std::string_view name, const canvas_t &picture, std::string_view glyph, rgb_t color, bool icon_first);
};
