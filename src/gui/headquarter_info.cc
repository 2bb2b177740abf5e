/*
 * Shows a company's headquarters and offers its upgrade through a tool taken from the general tool
 * list. update() runs in the constructor and at every draw; it uses an empty embedded view as the
 * sign that there is no headquarters, and draw() then closes the window.
 */
#include "gui/headquarter_info.h"

#include "boden/grund.h"
#include "gui/obj_info.h"
#include "gui/velwin.h"
#include "obj/gebaeude.h"
#include "player/velplayer.h"
#include "veltool.h"
#include "velworld.h"

namespace {

constexpr int HEADQUARTER_TOOL = 27;

} // namespace

headquarter_info_t::headquarter_info_t(player_t *player)
    : base_infowin_t(player->get_name(), player), player(player), view(koord3d::invalid, obj_infowin_t::view_size())
{
	set_embedded(&view);
	upgrade.init(button_t::round_box, "upgrade HQ");
	upgrade.add_listener(this);
	add_component(&upgrade);
	update();
	recalc_size();
}

void headquarter_info_t::open(player_t *player)
{
	// Player 3, for example, gets number 192, so each company's window is found again by its own
	// number.
	const ptrdiff_t magic = MAGIC_BASE + player->get_player_nr();
	if (gui_frame_t *open = win_get_magic(magic)) {
		if (env_t::second_open_closes_win) {
			destroy_win(open);
		}
		else {
			top_win(open);
		}
		return;
	}
	create_win(new headquarter_info_t(player), w_info, magic);
}

void headquarter_info_t::update()
{
	const koord at = player->get_headquarter_pos();
	const grund_t *gr = karte_t::world && at != koord::invalid ? karte_t::world->lookup_kartenboden(at) : nullptr;
	if (!gr) {
		set_embedded(nullptr);
	}
	else {
		if (get_embedded() != &view) {
			set_embedded(&view);
		}
		view.set_location(gr->get_pos());
		// If no building stands there, the previous text stays.
		if (const obj_t *building = gr->suche_obj(obj_t::gebaeude)) {
			info_text.clear();
			building->info(info_text);
		}
	}
	// The tool list may be shorter than the index, so it is tested before the access. A missing
	// tool and a missing tooltip both end in a disabled button.
	const tool_t *tool =
	    HEADQUARTER_TOOL < int(tool_t::general_tool.get_count()) ? tool_t::general_tool[HEADQUARTER_TOOL] : nullptr;
	const char *next = tool ? tool->get_tooltip(player) : nullptr;
	tooltip.clear();
	if (next) {
		tooltip.append(next);
		upgrade.set_tooltip(tooltip.get_str());
		upgrade.enable();
	}
	else {
		upgrade.set_tooltip(nullptr);
		upgrade.disable();
	}
	reset_min_windowsize();
}

void headquarter_info_t::draw(scr_coord pos, scr_size size)
{
	update();
	if (!get_embedded()) {
		// The window may be deleted by this call, so no member is used after it.
		destroy_win(this);
		return;
	}
	gui_frame_t::draw(pos, size);
}

bool headquarter_info_t::action_triggered(gui_action_creator_t *comp, value_t)
{
	if (comp == &upgrade && karte_t::world && HEADQUARTER_TOOL < int(tool_t::general_tool.get_count())) {
		karte_t::world->set_tool(tool_t::general_tool[HEADQUARTER_TOOL], player);
	}
	return true;
}
