// Adding the clicked tile to the schedule that the schedule editor holds.
#include "veltool_schedule.h"

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/schedule.h"
#include "dataobj/translator.h"
#include "player/velplayer.h"
#include "veldebug.h"
#include "veldepot.h"
#include "velhalt.h"
#include "velworld.h"

namespace {

constexpr const char *not_yours = "Das Feld gehoert\neinem anderen Spieler\n";

// The editor's schedule travels through the text parameter of the tool as a bare address, so the
// cast only turns it back. The result is usable just as long as that schedule exists, and the
// parameter must never be parsed or printed as text.
schedule_t *schedule_of(const char *param)
{
	return reinterpret_cast<schedule_t *>(const_cast<char *>(param));
}

const char *param_of(schedule_t *schedule)
{
	return reinterpret_cast<const char *>(schedule);
}

/// A click on a tile of the stop that the schedule cannot serve, such as an extension building, takes the stop's
/// nearest tile that it can; null when the stop has none.
const grund_t *servable_tile_of(const grund_t *gr, const schedule_t *schedule)
{
	// Measures from the clicked tile to each tile of its stop and keeps the nearest allowed one.
	// The comparison is strict, so of equally near tiles the first in the list wins: distances 3,
	// 2, 2 give the second tile.
	const halthandle_t halt = gr->get_halt();
	if (!halt.is_bound()) {
		return nullptr;
	}
	const grund_t *best = nullptr;
	uint32 best_distance = 0;
	for (const haltestelle_t::tile_t &tile : halt->get_tiles()) {
		const uint32 distance = koord_distance(tile.grund->get_pos().get_2d(), gr->get_pos().get_2d());
		if (schedule->is_stop_allowed(tile.grund) && (!best || distance < best_distance)) {
			best = tile.grund;
			best_distance = distance;
		}
	}
	return best;
}

} // namespace

// Settles first which ground to use, then whether the player may use it, and changes the schedule
// last, so a refused click leaves the schedule as it was.
const char *tool_schedule_insert_aux(karte_t *world, player_t *player, koord3d pos, schedule_t *schedule, bool append)
{
	if (!schedule) {
		dbg->warning("tool_schedule_insert_aux()", "Schedule is (null), doing nothing");
		return nullptr;
	}
	const grund_t *gr = world ? world->lookup(pos) : nullptr;
	if (!gr) {
		return nullptr;
	}
	if (!schedule->is_stop_allowed(gr)) {
		// From here on gr may be another tile than the clicked one; the owner checks and the new
		// entry use the replacement.
		gr = gr->is_halt() ? servable_tile_of(gr, schedule) : nullptr;
		if (!gr) {
			return schedule->get_error_msg();
		}
	}
	if (!gr->is_halt()) {
		// A tram runs on track that may lie on another company's road: the track decides.
		const waytype_t wt = schedule->get_waytype() == tram_wt ? track_wt : schedule->get_waytype();
		// Ground without a way of this type passes here; a public service way is open to
		// everybody.
		if (const weg_t *way = gr->get_weg(wt)) {
			const player_t *owner = way->get_owner();
			if (!(owner && owner->is_public_service()) && !player_t::check_owner(owner, player)) {
				return not_yours;
			}
		}
		// The depot is checked apart from the way, since its owner can differ from the owner of
		// the way under it.
		if (const depot_t *depot = gr->get_depot()) {
			if (!player_t::check_owner(depot->get_owner(), player)) {
				return not_yours;
			}
		}
	}
	else {
		const halthandle_t halt = gr->get_halt();
		if (halt.is_bound() && !player_t::check_owner(player, halt->get_owner())) {
			return not_yours;
		}
	}
	if (append) {
		schedule->append(gr, 0, 0, 0);
	}
	else {
		schedule->insert(gr, 0, 0, 0);
	}
	return nullptr;
}

const char *tool_schedule_add_t::get_tooltip(const player_t *) const
{
	return translator::translate("Add Stop");
}

const char *tool_schedule_add_t::work(player_t *player, koord3d pos)
{
	return tool_schedule_insert_aux(karte_t::world, player, pos, get_schedule(), true);
}

// Null while no editor has set a schedule; work() then ends in the warning above instead of
// changing anything.
schedule_t *tool_schedule_add_t::get_schedule() const
{
	return schedule_of(default_param);
}

void tool_schedule_add_t::set_schedule(schedule_t *schedule)
{
	default_param = param_of(schedule);
}

const char *tool_schedule_ins_t::get_tooltip(const player_t *) const
{
	return translator::translate("Ins Stop");
}

const char *tool_schedule_ins_t::work(player_t *player, koord3d pos)
{
	// Differs from the appending tool only in the last argument, which puts the entry before the
	// current stop instead of at the end.
	return tool_schedule_insert_aux(karte_t::world, player, pos, get_schedule(), false);
}

schedule_t *tool_schedule_ins_t::get_schedule() const
{
	return schedule_of(default_param);
}

void tool_schedule_ins_t::set_schedule(schedule_t *schedule)
{
	default_param = param_of(schedule);
}
