// What players change on a convoy: its schedule, depot trips, withdrawal, and the command text that carries it.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "boden/grund.h"
#include "dataobj/scenario.h"
#include "dataobj/environment.h"
#include "dataobj/schedule.h"
#include "dataobj/translator.h"
#include "descriptor/vehicle_desc.h"
#include "gui/messagebox.h"
#include "gui/schedule_gui.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "script/script_changes.h"
#include "utils/cbuffer_t.h"
#include "velconvoi.h"
#include "velconvoi_internal.h"
#include "velconvoi_tool.h"
#include "veldebug.h"
#include "veldepot.h"
#include "velhalt.h"
#include "velworld.h"

using namespace convoi_detail;

// Takes over f whatever the result: a refusal deletes it, unless it is the schedule already held,
// and otherwise it becomes the convoy's own. A caller must therefore not touch f after the call,
// which is why the 'g' command passes copy.release().
bool convoi_t::set_schedule(schedule_t *f)
{
	assert(f != nullptr);
	if (state == SELF_DESTRUCT) {
		if (f != schedule) {
			delete f;
		}
		return false;
	}
	dbg->message("convoi_t::set_schedule()", "new=%p, old=%p", static_cast<void *>(f), static_cast<void *>(schedule));
	if (f != schedule) {
		bool changed = false;
		// An equal schedule keeps the convoy on its line; one that differs from the line's takes
		// it off before the swap.
		if (line.is_bound()) {
			if (!f->matches(karte_t::world, line->get_schedule())) {
				unset_line();
			}
		}
		if (!schedule) {
			changed = true;
		}
		else if (!f->matches(karte_t::world, schedule)) {
			// The old stops are given up while the member still holds the old schedule;
			// register_stops() follows once the new one is in place. Matching schedules skip both,
			// so their registrations stay as they are.
			unregister_stops();
			changed = true;
		}
		// The convoy owns its schedule; the one it gives up goes with it, and so does its editor, which finds
		// the convoy holding another schedule and so leaves it alone.
		schedule_t *old = schedule;
		schedule = f;
		if (old && !old->is_editing_finished()) {
			destroy_win(reinterpret_cast<ptrdiff_t>(old));
		}
		delete old;
		if (changed) {
			register_stops();
			if (karte_t::world) {
				karte_t::world->set_schedule_counter();
			}
		}
	}
	check_freight();
	// A convoy in INITIAL keeps that state. For any other, EDIT_SCHEDULE together with the cleared
	// lock below ends the wait that open_schedule_window() set up.
	if (state != INITIAL) {
		state = EDIT_SCHEDULE;
	}
	if (front()) {
		alte_richtung = front()->get_direction();
	}
	wait_lock = 0;
	return true;
}

// Lines

void convoi_t::set_line(linehandle_t new_line)
{
	// An unbound handle does not take the convoy off its present line; that is left to
	// unset_line().
	if (!new_line.is_bound()) {
		return;
	}
	// Either branch ends the present registration before the new line takes over: through the line
	// if there is one, otherwise by unregistering the convoy's own stops.
	if (line.is_bound()) {
		unset_line();
	}
	else if (schedule) {
		unregister_stops();
		if (!schedule->empty() && karte_t::world) {
			karte_t::world->set_schedule_counter();
		}
	}
	// The join takes the same path as a later change of the line's schedule, so the choice of the
	// next entry is made in one place.
	line_update_pending = new_line;
	check_pending_updates();
}

// Leaves the line but keeps the schedule the convoy has copied from it.
void convoi_t::unset_line()
{
	if (!line.is_bound()) {
		line = linehandle_t();
		return;
	}
	dbg->message("convoi_t::unset_line()", "removing old destinations from line=%d, schedule=%p", line.get_id(),
	    static_cast<void *>(schedule));
	const linehandle_t old = line;
	// Cleared before remove_convoy(), so that whatever the line does there finds a convoy that no
	// longer belongs to it.
	line = linehandle_t();
	old->remove_convoy(self);
}

namespace {

/// Whether the player's stop at pos is the stop of the entry, or the entry lies at pos.
bool entry_matches(const schedule_entry_t &e, koord3d pos, const player_t *owner)
{
	if (e.pos == pos) {
		return true;
	}
	const halthandle_t halt = haltestelle_t::get_halt(pos, owner);
	// The bound test comes first because two tiles without a stop both give an unbound handle, and
	// these must not count as the same stop.
	return halt.is_bound() && halt == haltestelle_t::get_halt(e.pos, owner);
}

} // namespace

// Replaces the schedule's content with that of the pending line and decides at which entry the
// convoy goes on. An entry with the same index and position is kept; otherwise the current entry
// and the three after it are compared with each rotation of the line's schedule.
void convoi_t::check_pending_updates()
{
	if (!line_update_pending.is_bound()) {
		line_update_pending = linehandle_t();
		return;
	}
	if (!schedule) {
		if (!front()) {
			line_update_pending = linehandle_t();
			return;
		}
		schedule = front()->generate_new_schedule();
		schedule->finish_editing();
	}
	const schedule_t *next = line_update_pending->get_schedule();
	const uint8 c = schedule->get_current_stop();
	// A copy, not a reference, since remove() below changes the schedule it was read from.
	const schedule_entry_t current = schedule->get_current_entry();
	uint8 n = 0;
	bool same_target = false;
	bool keep_depot = false;
	koord3d depot_pos = koord3d::invalid;
	if (schedule->empty() || next->empty()) {
		n = 0;
	}
	else if (c < next->get_count() && next->get_entry(c).pos == current.pos) {
		n = c;
		same_target = true;
	}
	else {
		koord3d p[4];
		const grund_t *gr = ground_at(current.pos);
		if (gr && gr->get_depot()) {
			depot_pos = current.pos;
			// A depot trip under way is set aside, so that the comparison starts with the entry
			// after it. It is inserted again once the line's schedule has been copied.
			schedule->remove();
			keep_depot = true;
			p[0] = schedule->get_current_entry().pos;
		}
		else {
			p[0] = current.pos;
		}
		// Taking out the depot entry may leave the schedule empty; the lower bound of 1 keeps the
		// modulo below from dividing by zero.
		const uint8 own = std::max<uint8>(schedule->get_count(), 1);
		for (uint8 k = 1; k < 4; k++) {
			p[k] = schedule->get_entry(uint8((schedule->get_current_stop() + k) % own)).pos;
		}
		// The stop after the current one counts most. With own stops A, B, C, D, standing at A,
		// and a line B, C, D, E, the rotation from index 3 reads E, B, C, D and scores 4 + 2 + 1 =
		// 7. The first match in it is B, so n becomes 0.
		static constexpr int weight[4] = {3, 4, 2, 1};
		const uint8 t = next->get_count();
		int best = 0;
		uint8 best_index = 0;
		for (uint8 i = 0; i < t; i++) {
			int score = 0;
			for (uint8 k = 0; k < 4; k++) {
				score += weight[k] * entry_matches(next->get_entry(uint8((i + k) % t)), p[k], owner);
			}
			// On a tie the lowest index wins.
			if (score > best) {
				best = score;
				best_index = i;
			}
		}
		if (best > 0) {
			n = best_index;
			for (uint8 k = 0; k < 4; k++) {
				if (entry_matches(next->get_entry(uint8((best_index + k) % t)), p[k], owner)) {
					n = uint8((best_index + k) % t);
					break;
				}
			}
		}
		else {
			// With no stop in common, the convoy starts where the line's own schedule stands.
			n = next->get_current_stop();
		}
		same_target = entry_matches(next->get_entry(n), p[0], owner);
	}
	// A convoy that is already on a line gets here when the schedule changes, and must not be
	// added a second time.
	if (!line.is_bound()) {
		line_update_pending->add_convoy(self);
	}
	line = line_update_pending;
	line_update_pending = linehandle_t();
	// Read before the copy and set again after it, so that an edit in progress is still marked as
	// one.
	const bool editing = !schedule->is_editing_finished();
	schedule->copy_from(next);
	if (editing) {
		schedule->start_editing();
	}
	schedule->set_current_stop(n);
	if (keep_depot) {
		if (const grund_t *depot_ground = ground_at(depot_pos)) {
			schedule->insert(depot_ground);
			const uint8 count = schedule->get_count();
			// Steps back one entry with wrap-around, as send_to_depot() does after its insert:
			// with 4 entries, 2 becomes 1 and 0 becomes 3.
			schedule->set_current_stop(uint8((schedule->get_current_stop() + count - 1) % count));
		}
	}
	if (state == INITIAL) {
		return;
	}
	check_freight();
	// Only a changed target needs a new start. Coupled convoys are left alone because the front
	// one drives for them, and a loading convoy keeps its remaining wait.
	if (!same_target && !keep_depot && state != COUPLED && state != COUPLED_LOADING) {
		state = EDIT_SCHEDULE;
		wait_lock = 0;
	}
	else if (state != LOADING && state != COUPLED_LOADING) {
		wait_lock = 0;
	}
}

// Cuts the chain directly behind this convoy. The follower keeps the convoys behind it and becomes
// the front of the rest; the result is unbound if there was none.
convoihandle_t convoi_t::uncouple_convoi()
{
	const convoihandle_t follower = coupling_convoi;
	if (!follower.is_bound()) {
		return convoihandle_t();
	}
	// At a stop the follower goes on loading by itself; on the way it needs a route of its own.
	follower->state = state == LOADING || state == COUPLED_LOADING ? LOADING : ROUTING_1;
	if (follower->front()) {
		follower->front()->set_leading(true);
	}
	if (back()) {
		back()->set_last(true);
	}
	recalc_min_top_speed = true;
	bool electric = false;
	sint32 top = SPEED_UNLIMITED;
	for (convoihandle_t c = follower; c.is_bound(); c = c->coupling_convoi) {
		electric |= c->check_electrification();
		top = std::min(top, c->calc_min_top_speed());
	}
	// calc_min_top_speed() also writes its result to the convoys behind. If the follower allows 80
	// and the one behind it 120, the second call above has left 120 in the latter, so the common
	// minimum is written once more.
	for (convoihandle_t c = follower; c.is_bound(); c = c->coupling_convoi) {
		c->min_top_speed = top;
	}
	follower->is_electric = electric;
	coupling_convoi = convoihandle_t();
	return follower;
}

// Makes a schedule from the front vehicle on first use. The result stays the convoy's property,
// and is null only without both schedule and vehicle.
schedule_t *convoi_t::create_schedule()
{
	if (!schedule) {
		if (!front()) {
			return nullptr;
		}
		schedule = front()->generate_new_schedule();
		schedule->finish_editing();
	}
	return schedule;
}

// Searches the owner's depots of the same waytype for the shortest route and puts the winner into
// the schedule. The text returned is a key, which execute_command() translates before showing it.
const char *convoi_t::send_to_depot(bool local)
{
	(void)local;
	route_t best;
	const grund_t *best_ground = nullptr;
	const waytype_t wt = front() && front()->get_desc() ? front()->get_desc()->get_waytype() : invalid_wt;
	for (depot_t *dep : depot_t::get_depot_list()) {
		if (dep->get_waytype() != wt || dep->get_owner() != owner) {
			continue;
		}
		const koord d = dep->get_pos().get_2d() - get_pos().get_2d();
		// The distance in x and y is taken as the least number of hops, which saves a route
		// search. With a best route of 11 tiles, that is 10 hops, a depot 6 by 4 tiles away is
		// skipped.
		if (best.get_count() >= 2 && uint32(std::abs(d.x) + std::abs(d.y)) >= best.get_count() - 1) {
			continue;
		}
		route_t candidate;
		if (front()->calc_route(get_pos(), dep->get_pos(), 50, &candidate) &&
		    (best.get_count() < 2 || candidate.get_count() < best.get_count())) {
			best = std::move(candidate);
			best_ground = ground_at(dep->get_pos());
		}
	}
	dbg->message("shortest route has ", "%i hops", sint32(best.get_count()) - 1);
	if (best.get_count() > 1 && best_ground && schedule) {
		// Working on a copy lets set_schedule() compare old and new, and so leave the line and
		// register the stops again where they differ. It also takes over the copy.
		schedule_t *copy = schedule->copy();
		copy->insert(best_ground);
		if (copy->get_count() > 0) {
			copy->set_current_stop(uint8((copy->get_current_stop() + copy->get_count() - 1) % copy->get_count()));
		}
		set_schedule(copy);
		return "Convoi has been sent\nto the nearest depot\nof appropriate type.\n";
	}
	return "Home depot not found!\nYou need to send the\nconvoi to the depot\nmanually.";
}

// The flag is set in any case, but the convoy goes now only if it is unloaded and uncoupled. In
// INITIAL outside a depot it is destroyed within this call, so a caller must test its handle
// before using it again.
void convoi_t::set_withdraw(bool w)
{
	withdraw = w;
	if (!w || (loading_level > 0 && !goods_catg_index.empty())) {
		return;
	}
	if (state == COUPLED || state == COUPLED_LOADING || coupling_convoi.is_bound()) {
		return;
	}
	const grund_t *gr = ground_at(get_pos());
	if (gr && gr->get_depot()) {
		// Standing in its depot, the convoy is not removed; the request is cancelled instead.
		if (state == INITIAL) {
			withdraw = false;
			no_load = false;
		}
		else {
			// A pending line update would give the convoy a route again.
			line_update_pending = linehandle_t();
			state = SELF_DESTRUCT;
			wait_lock = 0;
		}
		return;
	}
	line_update_pending = linehandle_t();
	if (state == INITIAL) {
		destroy();
	}
	else {
		state = SELF_DESTRUCT;
		wait_lock = 0;
	}
}

// Stops the convoy and marks its schedule as edited even when no window is to be shown; show
// decides only about what appears on screen.
void convoi_t::open_schedule_window(bool show)
{
	dbg->message("convoi_t::open_schedule_window()", "Id = %d, State = %d, Lock = %d", self.get_id(), state, wait_lock);
	karte_t *world = karte_t::world;
	if (state == EDIT_SCHEDULE || line_update_pending.is_bound()) {
		if (show && world && owner == world->get_active_player()) {
			create_win(
			    new news_img("Not allowed!\nThe convoi's schedule can\nnot be changed currently.\nTry again later!"),
			    w_time_delete, magic_none);
		}
		return;
	}
	if (state == DRIVING) {
		calc_gewinn();
	}
	akt_speed = 0;
	if (state != INITIAL) {
		state = EDIT_SCHEDULE;
		// sync_step() counts this down, so the convoy is held while the player edits;
		// set_schedule() clears it early.
		wait_lock = 25000;
	}
	if (front()) {
		alte_richtung = front()->get_direction();
	}
	schedule_t *own = create_schedule();
	if (!own) {
		return;
	}
	own->start_editing();
	// The schedule's address serves as the window's number. That allows one editor per schedule
	// and lets set_schedule() close it by the same number.
	if (show && !win_get_magic(reinterpret_cast<ptrdiff_t>(own))) {
		create_win(new schedule_gui_t(own, owner, self), w_info, reinterpret_cast<ptrdiff_t>(own));
	}
}

namespace {

/// A whole decimal number within [lo, hi] that fills the text exactly.
bool whole_number(const char *text, long lo, long hi, long &value)
{
	// strtol() would accept leading blanks and a sign, so " 5", "+5" and "-5" are turned away
	// here.
	if (!text || *text < '0' || *text > '9') {
		return false;
	}
	char *end = nullptr;
	errno = 0;
	value = strtol(text, &end, 10);
	return errno == 0 && *end == '\0' && value >= lo && value <= hi;
}

} // namespace

bool convoi_t::execute_command(player_t *player, const char *param, bool shown)
{
	// The scenario's check of a schedule may ask to destroy this convoy or remove the company.
	const script_changes_t::hold_t hold;
	const char *who = "tool_change_convoi_t::init()";
	while (param && *param && static_cast<unsigned char>(*param) < '!') {
		param++;
	}
	if (!param || !param[0] || param[1] != ',') {
		dbg->warning(who, "malformed convoy command '%s'", param ? param : "");
		return false;
	}
	const char letter = param[0];
	const char *number = param + 2;
	if (*number < '0' || *number > '9') {
		dbg->warning(who, "malformed convoy command '%s'", param);
		return false;
	}
	char *end = nullptr;
	errno = 0;
	const unsigned long id = strtoul(number, &end, 10);
	// The handle takes 16 bits; without the upper bound, 65541 would be cut to 5 and reach another
	// convoy.
	if (errno != 0 || id == 0 || id > 0xFFFF || (*end != '\0' && *end != ',')) {
		dbg->warning(who, "convoy id out of range in '%s'", param);
		return false;
	}
	const char *argument = *end == ',' ? end + 1 : "";
	convoihandle_t cnv;
	cnv.set_id(uint16(id));
	if (!cnv.is_bound()) {
		dbg->warning("tool_change_convoi_t::init", "no convoy with id=%lu found", id);
		return false;
	}
	if (env_t::networkmode && !player_t::check_owner(cnv->get_owner(), player)) {
		dbg->warning(who, "player may not command convoy %lu", id);
		return false;
	}
	karte_t *world = karte_t::world;
	switch (letter) {
	case 'd': {
		const char *text = cnv->send_to_depot(shown);
		dbg->message(who, "%s", text);
		if (shown) {
			create_win(new news_img(translator::translate(text)), w_time_delete, magic_none);
		}
		return true;
	}
	case 'f':
		cnv->open_schedule_window(shown);
		return true;
	case 'g': {
		if (!cnv->front()) {
			dbg->warning(who, "convoy %lu has no vehicle for a schedule", id);
			return false;
		}
		// The text is parsed into a copy, so a refused one leaves the convoy's schedule as it was,
		// and the early returns free the copy.
		std::unique_ptr<schedule_t> copy(cnv->schedule ? cnv->schedule->copy() : cnv->front()->generate_new_schedule());
		copy->finish_editing();
		if (!copy->sscanf_schedule(argument)) {
			dbg->warning(who, "refused schedule '%s' for convoy %lu", argument, id);
			return false;
		}
		if (!scenario_check_schedule(world, player, copy.get(), shown)) {
			return false;
		}
		if (!cnv->set_schedule(copy.release())) {
			dbg->warning(who, "convoy %lu goes at its next step: schedule refused", id);
			return false;
		}
		break;
	}
	case 'l': {
		// An index of -1 means that none was given; the line's current stop is then used.
		long line_nr = 0, index = -1;
		const char *comma = strchr(argument, ',');
		const std::string line_text(argument, comma ? size_t(comma - argument) : strlen(argument));
		if (!whole_number(line_text.c_str(), 1, 0xFFFF, line_nr) ||
		    (comma && !whole_number(comma + 1, 0, 0xFFFF, index))) {
			dbg->warning(who, "malformed line '%s' for convoy %lu", argument, id);
			return false;
		}
		linehandle_t line;
		line.set_id(uint16(line_nr));
		if (!line.is_bound()) {
			dbg->warning(who, "convoy %lu: no line with id %ld", id, line_nr);
			return false;
		}
		// A convoy joins only a line of its own company, whoever sends the command.
		if (line->get_owner() != cnv->get_owner()) {
			dbg->warning(who, "line %ld belongs to another player than convoy %lu", line_nr, id);
			return false;
		}
		if (!cnv->schedule && cnv->front()) {
			cnv->schedule = cnv->front()->generate_new_schedule();
			cnv->schedule->finish_editing();
		}
		if (!cnv->schedule || cnv->schedule->get_type() != line->get_schedule()->get_type()) {
			dbg->warning(who, "types of convoi and line do not match");
			return false;
		}
		if (index < 0) {
			index = line->get_schedule()->get_current_stop();
		}
		cnv->set_line(line);
		// Must follow set_line(), which picks an entry of its own. The cap keeps a large index
		// from wrapping in uint8, where 256 would become 0.
		cnv->schedule->set_current_stop(uint8(std::min<long>(index, 255)));
		cnv->schedule->finish_editing();
		break;
	}
	case 'n':
		cnv->no_load = !cnv->no_load;
		if (!cnv->no_load) {
			cnv->set_withdraw(false);
		}
		return true;
	case 'r':
		cnv->uncouple_convoi();
		return true;
	case 's': {
		long s = 0;
		// sync_step() ends in dbg->fatal() for a state outside the valid range, so such a number
		// is stopped here.
		if (!whole_number(argument, 1, MAX_STATES - 1, s)) {
			dbg->warning(who, "state '%s' out of range for convoy %lu", argument, id);
			return false;
		}
		cnv->state = sint32(s);
		if (s == EDIT_SCHEDULE && cnv->schedule) {
			cnv->schedule->start_editing();
		}
		return true;
	}
	case 'w':
		cnv->set_withdraw(!cnv->withdraw);
		// set_withdraw() may have destroyed the convoy. If not, its flag is read back, since a
		// convoy in its depot has it cleared again.
		if (cnv.is_bound()) {
			cnv->no_load = cnv->withdraw;
		}
		return true;
	case 'x': {
		const grund_t *gr = cnv->state == INITIAL ? ground_at(cnv->get_pos()) : nullptr;
		if (depot_t *dep = gr ? gr->get_depot() : nullptr) {
			dep->disassemble_convoi(cnv, true);
		}
		else {
			cnv->self_destruct();
		}
		return true;
	}
	default:
		dbg->warning(who, "unknown convoy command '%c'", letter);
		return false;
	}
	// A convoy standing in its depot shows the change in the depot window.
	if (cnv->state == INITIAL && world) {
		if (const grund_t *gr = world->lookup(cnv->get_home_depot())) {
			if (depot_t *dep = gr->get_depot()) {
				dep->update_win();
			}
		}
	}
	return true;
}

// Puts a change into the text form that execute_command() reads, such as "w,12" for convoy 12, and
// hands it to the world as a tool.
void convoi_t::call_convoi_tool(char letter, const char *argument) const
{
	cbuffer_t param;
	param.printf("%c,%u", letter, unsigned(self.get_id()));
	if (argument && *argument) {
		param.printf(",%s", argument);
	}
	tool_change_convoi_t tool;
	// Points into param, which therefore has to live as long as the tool.
	tool.default_param = param.get_str();
	if (karte_t::world) {
		karte_t::world->set_tool(&tool, owner);
	}
}

bool tool_change_convoi_t::init(player_t *player)
{
	// Windows appear only for a local call that does not come from a script.
	const bool done = convoi_t::execute_command(player, default_param, (flags & WFL_LOCAL) && !(flags & WFL_SCRIPT));
	if (done && default_param[0] == 'd' && (flags & WFL_LOCAL)) {
		convoihandle_t cnv;
		cnv.set_id(uint16(strtoul(default_param + 2, nullptr, 10)));
		cnv->depot_search_done();
	}
	return false;
}

namespace {

/// Shows a scenario's refusal; an empty text is a refusal without words.
bool refused(const char *text, bool show)
{
	if (!text) {
		return false;
	}
	if (show && *text) {
		open_error_msg_win(text);
	}
	return true;
}

} // namespace

// True means allowed, which is also the answer without a scripted scenario. An unbound convoy is
// passed on as null.
bool scenario_check_convoy(karte_t *world, player_t *player, convoihandle_t cnv, depot_t *depot, bool show)
{
	const scenario_t *scenario = world ? world->get_scenario() : nullptr;
	if (!scenario || !scenario->is_scripted()) {
		return true;
	}
	return !refused(scenario->is_convoy_allowed(player, cnv.is_bound() ? cnv.get_rep() : nullptr, depot), show);
}

bool scenario_check_schedule(karte_t *world, player_t *player, const schedule_t *schedule, bool show)
{
	const scenario_t *scenario = world ? world->get_scenario() : nullptr;
	if (!scenario || !scenario->is_scripted()) {
		return true;
	}
	return !refused(scenario->is_schedule_allowed(player, schedule), show);
}
