/*
 * Shows a marker's text for editing, with its owner's name and a view of its tile. The constructor
 * copies the ground's text into edited, which the input field changes; the ground itself stays as
 * it was. On the field's action a changed text goes out through the rename tool.
 */
#include "gui/label_info.h"

#include <cstdio>
#include <cstring>

#include "boden/grund.h"
#include "dataobj/translator.h"
#include "gui/gui_theme.h"
#include "gui/obj_info.h"
#include "gui/velwin.h"
#include "obj/label.h"
#include "player/velplayer.h"
#include "utils/cbuffer_t.h"
#include "utils/velstring.h"
#include "veltool.h"
#include "veltool_command.h"
#include "velworld.h"

namespace {

// Turns a missing world, ground or text into an empty string, so that the callers can copy and
// compare the result without a null check.
const char *ground_text(const label_t *marker)
{
	const grund_t *gr = karte_t::world ? karte_t::world->lookup(marker->get_pos()) : nullptr;
	const char *text = gr ? gr->get_text() : nullptr;
	return text ? text : "";
}

} // namespace

label_info_t::label_info_t(label_t *marker)
    : gui_frame_t(translator::translate("Marker"), marker->get_owner()), marker(marker),
      view(marker->get_pos(), obj_infowin_t::view_size())
{
	set_table_layout(1, 0);
	input.add_listener(this);
	add_component(&input);
	add_table(3, 1)->set_alignment(align_top);
	const player_t *owner = marker->get_owner();
	owner_name.set_text_pointer(owner ? owner->get_name() : "");
	owner_name.set_color(gui_theme_t::gui_color_text);
	add_component(&owner_name);
	new_component<gui_fill_t>();
	add_component(&view);
	end_table();
	tstrncpy(edited, ground_text(marker), sizeof(edited));
	input.set_text(edited, sizeof(edited));
	set_focus(&input);
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
}

bool label_info_t::action_triggered(gui_action_creator_t *comp, value_t)
{
	karte_t *world = karte_t::world;
	if (comp != &input || !world || world->get_active_player() != marker->get_owner()) {
		return true;
	}
	// An unchanged text sends no command, but the window still closes.
	if (strcmp(ground_text(marker), edited) != 0) {
		cbuffer_t param;
		param.printf("m%s,%s", marker->get_pos().get_str(), edited);
		if (tool_t *tool = create_tool(tool_rename_t::ID)) {
			// default_param points into param, which therefore has to outlive the set_tool() call.
			tool->default_param = param.get_str();
			world->set_tool(tool, marker->get_owner());
			delete tool;
		}
	}
	destroy_win(this);
	return true;
}

void label_info_t::map_rotate90(sint16 new_ysize)
{
	// The view holds its own copy of the position, which has to turn with the map.
	koord3d at = view.get_location();
	at.rotate90(new_ysize);
	view.set_location(at);
}
