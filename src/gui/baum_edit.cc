/*
 * Lists the known trees, describes the chosen one and hands the player a planting tool set up for
 * it. fill_list sorts the descriptors into tree_descs and adds the rows in the same order, so a
 * row number is also an index there. Both a new selection and a refill end in change_item_info,
 * which writes the text and the tool's parameter. The tool and its parameter string are static and
 * so shared by all windows of this kind.
 */
#include "gui/baum_edit.h"

#include <cstring>

#include "dataobj/translator.h"
#include "descriptor/ground_desc.h"
#include "descriptor/tree_desc.h"
#include "gui/gui_theme.h"
#include "obj/baum.h"
#include "player/velplayer.h"
#include "veltool.h"
#include "veltool_general.h"
#include "velworld.h"

// Static because the tool is given a pointer into it and may be used after the window has closed.
cbuffer_t baum_edit_frame_t::param_str;

tool_plant_tree_t &baum_edit_frame_t::baum_tool()
{
	// Being a single object, its address tells whether a player holds this tool.
	static tool_plant_tree_t tool;
	return tool;
}

namespace {

/// The general tool whose cursor the editor's tool takes.
constexpr uint32 PLANT_TREE_TOOL = 11;

/// By translated name, then by object name.
bool tree_less(const tree_desc_t *a, const tree_desc_t *b)
{
	const int by_translation = strcmp(translator::translate(a->get_name()), translator::translate(b->get_name()));
	// Two trees can share a translation; the object name then decides, so their order does not
	// depend on the order of tree_list.
	return by_translation != 0 ? by_translation < 0 : strcmp(a->get_name(), b->get_name()) < 0;
}

} // namespace

baum_edit_frame_t::baum_edit_frame_t(player_t *player) :
    extend_edit_gui_t(translator::translate("baum builder"), player), tree_preview(IMG_EMPTY, 0, 0, false)
{
	timeline_button.set_text("Random age");
	show_obsolete_button.set_visible(false);
	baum_tool().default_param = nullptr;
	fill_list(show_translated_names);
	list_column.add_component(&tree_preview);
	building_preview.set_visible(false);
	reset_min_windowsize();
}

void baum_edit_frame_t::fill_list(bool translate)
{
	tree_descs.clear();
	for (const tree_desc_t *desc : baum_t::tree_list) {
		if (desc) {
			insert_sorted(tree_descs, desc, tree_less);
		}
	}
	object_list.clear_elements();
	object_list.set_selection(-1);
	sint32 selected = -1;
	for (uint32 i = 0; i < tree_descs.get_count(); i++) {
		const tree_desc_t *desc = tree_descs[i];
		object_list.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
		    translate ? translator::translate(desc->get_name()) : desc->get_name(), gui_theme_t::gui_color_text);
		// The choice is remembered by descriptor, as its row may differ after a refill. If it is
		// no longer listed, selected stays -1.
		if (desc == selected_desc) {
			selected = sint32(i);
		}
	}
	object_list.set_selection(selected);
	change_item_info(object_list.get_selection());
}

void baum_edit_frame_t::change_item_info(int index)
{
	info_buf.clear();
	if (index >= 0 && uint32(index) < tree_descs.get_count()) {
		selected_desc = tree_descs[uint32(index)];
		info_buf.append(translator::translate(selected_desc->get_name()));
		info_buf.append("\n\n");
		info_buf.append(translator::translate("allowed climates:\n"));
		const uint16 climates = selected_desc->allowed_climates;
		if (climates == 0) {
			info_buf.append(translator::translate("None"));
			info_buf.append("\n");
		}
		for (int bit = 0; bit < 8; bit++) {
			// Each set bit is one climate: a mask of 5 lists those of bits 0 and 2.
			if (climates & (1 << bit)) {
				info_buf.append(" - ");
				info_buf.append(translator::translate(ground_desc_t::get_climate_name_from_bit(climate(bit))));
				info_buf.append("\n");
			}
		}
		const image_array_t &images = selected_desc->get_images();
		// Without a stated number the seasons follow from the images, five to a season: 20 images
		// make 4.
		const int seasons = selected_desc->seasons != 0 ? selected_desc->seasons : images.get_count() / 5;
		info_buf.printf("\n%s %i\n", translator::translate("Seasons"), seasons);
		if (const char *author = selected_desc->get_author_text(); author && *author) {
			info_buf.append("\n");
			info_buf.printf(translator::translate("Constructed by %s"), author);
			info_buf.append("\n");
		}
		tree_preview.set_image(images.get_image_id(3, 0), true);

		param_str.clear();
		// Two digits, then the name: "10,oak" ignores the climates and leaves random age off.
		param_str.printf("%i%i,%s", ignore_climates_button.pressed ? 1 : 0, timeline_button.pressed ? 1 : 0,
		    selected_desc->get_name());
		tool_plant_tree_t &tool = baum_tool();
		copy_cursor(tool, PLANT_TREE_TOOL);
		select_tool(&tool, param_str.get_str());
	}
	else if (karte_t::world->get_tool(editing_player->get_player_nr()) == &baum_tool()) {
		selected_desc = nullptr;
		tree_preview.set_image(IMG_EMPTY, true);
		give_up_tool(&baum_tool());
	}
	relayout();
}
