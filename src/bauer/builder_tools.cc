/*
 * Creates the building tools for descriptors, takes them away again, and gives the date for
 * availability checks. make() enters each tool in tool_t::general_tool, and remove() takes it out
 * before deleting it, so that the list holds no pointer to a deleted tool.
 */
#include "bauer/builder_tools.h"

#include <algorithm>

#include "descriptor/skin_desc.h"
#include "veltool.h"
#include "velworld.h"

tool_t *builder_tools::make(uint16 id, const char *desc_name, const skin_desc_t &cursor, bool icon_first)
{
	const image_list_t &skin = cursor.get_images();
	// The tool of its number where one is built, so that the toolbar buttons work.
	tool_t *tool = create_tool(id);
	if (!tool) {
		tool = new tool_t(id);
	}
	tool->default_param = desc_name;
	if (icon_first) {
		tool->icon = skin.get_image_id(0);
		tool->cursor = skin.get_count() > 1 ? skin.get_image_id(1) : IMG_EMPTY;
	}
	else {
		tool->icon = skin.get_count() > 1 ? skin.get_image_id(1) : IMG_EMPTY;
	}
	tool_t::general_tool.append(tool);
	return tool;
}

tool_t *builder_tools::make_with_cursor(uint16 id, const char *desc_name, const skin_desc_t &cursor)
{
	tool_t *tool = make(id, desc_name, cursor);
	const image_list_t &skin = cursor.get_images();
	// A skin with a single image gives the tool a cursor but leaves the icon from make() empty.
	tool->cursor = skin.get_count() > 0 ? skin.get_image_id(0) : IMG_EMPTY;
	return tool;
}

void builder_tools::remove(tool_t *&tool)
{
	if (!tool) {
		return;
	}
	vector_tpl<tool_t *> &tools = tool_t::general_tool;
	// A tool that is not in the list is still deleted, so the caller must own it or have it from
	// make().
	if (auto it = std::find(tools.begin(), tools.end(), tool); it != tools.end()) {
		tools.remove_at(uint32(it - tools.begin()));
	}
	delete tool;
	tool = nullptr;
}

uint16 builder_tools::timeline_date()
{
	const karte_t *world = karte_t::world;
	if (!world || !(world->get_settings().use_timeline & 1)) {
		return 0;
	}
	return static_cast<uint16>(world->get_current_month());
}
