/*
 * Runs the schedule editor on a private copy of a line's schedule and turns the result into one
 * tool call when the window closes. The constructor or rdwr() makes the copy and hands it to
 * init(); infowin_event() then watches the line handle and the closing event. A null owner_player
 * means that the window has no line to edit, and its events are ignored.
 */
#include "gui/line_management_gui.h"

#include "dataobj/loadsave.h"
#include "dataobj/schedule.h"
#include "gui/minimap.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "utils/cbuffer_t.h"
#include "veldebug.h"
#include "velevent.h"
#include "veltool.h"
#include "velworld.h"

namespace {

/// Saved windows of this kind are rebuilt empty and read their record.
const bool restorer_registered =
    (register_window_restorer(207, 207, [](uint32) -> gui_frame_t * { return new line_management_gui_t(); }), true);

} // namespace

line_management_gui_t::line_management_gui_t(linehandle_t line, player_t *player)
    : schedule_gui_t(nullptr, player), line(line), owner_player(line.is_bound() ? player : nullptr)
{
	if (line.is_bound() && line->get_schedule()) {
		line_schedule.reset(line->get_schedule()->copy());
		init(line_schedule.get(), player, convoihandle_t());
		if (line->count_convoys() > 0) {
			minimap_t::get_instance()->set_selected_cnv(line->get_convoy(0));
		}
	}
	else {
		owner_player = nullptr;
	}
}

bool line_management_gui_t::infowin_event(const event_t *ev)
{
	if (!owner_player) {
		return false;
	}
	if (!line.is_bound()) {
		// Cleared before destroy_win(), so that an event still arriving for this window stops at
		// the first check and sends nothing.
		owner_player = nullptr;
		destroy_win(this);
		return false;
	}
	const bool handled = schedule_gui_t::infowin_event(ev);
	// The editor's own closing works tools, after which a script's waiting changes may have taken the line.
	if (ev->event_class == EVC_WINDOW && ev->event_code == WIN_CLOSE && karte_t::world && line.is_bound()) {
		cbuffer_t param;
		// For line id 5 the parameter begins with "g,5," and the schedule's text follows.
		param.printf("g,%i,", int(line.get_id()));
		get_schedule()->sprintf_schedule(param);
		if (tool_t *tool = create_tool(tool_t::SIMPLE_TOOL | 25)) {
			tool->default_param = param.get_str();
			karte_t::world->set_tool(tool, line->get_owner());
			delete tool;
		}
		return true;
	}
	return handled;
}

void line_management_gui_t::rdwr(loadsave_t *file)
{
	scr_size size = get_windowsize();
	size.rdwr(file);
	velline_t::rdwr_linehandle_t(file, line);
	uint8 player_nr = owner_player ? owner_player->get_player_nr() : 0;
	file->rdwr_byte(player_nr);
	// On reading, road schedules only carry the entries.
	std::unique_ptr<schedule_t> working(new truck_schedule_t());
	std::unique_ptr<schedule_t> started(new truck_schedule_t());
	if (file->is_saving()) {
		working->copy_from(get_schedule() ? get_schedule() : working.get());
		if (line_schedule) {
			started->copy_from(line_schedule.get());
		}
	}
	working->rdwr(file);
	started->rdwr(file);
	if (!file->is_loading()) {
		return;
	}
	player_t *player = karte_t::world ? karte_t::world->get_player(player_nr % 16) : nullptr;
	// The unsent edits return only if the line still has the schedule from which the editing
	// started; otherwise they would overwrite a change made in between.
	if (!player || !line.is_bound() || !line->get_schedule() || !started->matches(karte_t::world, line->get_schedule())) {
		dbg->error("line_management_gui_t::rdwr", "Could not restore schedule window for line id %i",
		    int(line.get_id()));
		line = linehandle_t();
		owner_player = nullptr;
		destroy_win(this);
		return;
	}
	owner_player = line->get_owner();
	line_schedule.reset(line->get_schedule()->copy());
	init(line_schedule.get(), owner_player, convoihandle_t());
	// Must follow init(), which starts the editor from the line's own schedule; the saved edits
	// then replace that content.
	get_schedule()->copy_from(working.get());
	set_windowsize(size);
	win_set_magic(this, reinterpret_cast<ptrdiff_t>(line.get_rep()));
}
