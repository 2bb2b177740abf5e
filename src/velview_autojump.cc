// The world view's automatic jump, which the jump dialog switches: every few seconds the view moves to a random
// station or follows a random convoy on its way.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "display/velview.h"
#include "display/viewport.h"
#include "gui/jump_frame.h"
#include "velconvoi.h"
#include "veldebug.h"
#include "velhalt.h"
#include "velworld.h"

void main_view_t::autojump()
{
	if (!jump_frame_t::auto_jump) {
		return;
	}
	const time_t now = time(nullptr);
	snprintf(jump_frame_t::auto_jump_countdown_char, sizeof(jump_frame_t::auto_jump_countdown_char), "%ld",
	    long(jump_frame_t::auto_jump_base_time + jump_frame_t::auto_jump_interval - now));
	if (now - jump_frame_t::auto_jump_base_time < jump_frame_t::auto_jump_interval) {
		return;
	}
	jump_frame_t::auto_jump_base_time = now;
	const uint32 stations = haltestelle_t::alle_haltestellen.get_count();
	uint32 driving = 0;
	for (const convoihandle_t &cnv : welt->convoys()) {
		driving += cnv.is_bound() && cnv->get_state() != convoi_t::INITIAL;
	}
	if (stations + driving == 0) {
		return;
	}
	// Only the view moves, so the machine's own random numbers serve.
	uint32 r = uint32(rand()) % (stations + driving);
	if (r < stations) {
		const koord pos = haltestelle_t::alle_haltestellen[r]->get_basis_pos();
		dbg->message("auto_jump", "Jump to %d, %d", pos.x, pos.y);
		viewport->change_world_position(koord3d(pos, welt->min_hgt(pos)));
		return;
	}
	r -= stations;
	for (const convoihandle_t &cnv : welt->convoys()) {
		if (cnv.is_bound() && cnv->get_state() != convoi_t::INITIAL && r-- == 0) {
			dbg->message("auto_jump", "follow convoi %s", cnv->get_name());
			viewport->set_follow_convoi(cnv);
			return;
		}
	}
}
