// What players change on a convoy: its schedule, depot trips, withdrawal, and the command text that carries it.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/schedule.h"
#include "descriptor/vehicle_desc.h"
#include "player/velplayer.h"
#include "utils/cbuffer_t.h"
#include "velconvoi.h"
#include "velconvoi_internal.h"
#include "velconvoi_tool.h"
#include "veldebug.h"
#include "veldepot.h"
#include "velhalt.h"
#include "velworld.h"

using namespace convoi_detail;

bool convoi_t::set_schedule(schedule_t *f)
{
	if (state == SELF_DESTRUCT) {
		return false;
	}
	assert(f != nullptr);
	dbg->message("convoi_t::set_schedule()", "new=%p, old=%p", static_cast<void *>(f), static_cast<void *>(schedule));
	if (f != schedule) {
		bool changed = false;
		if (!schedule) {
			changed = true;
		}
		else if (!f->matches(karte_t::world, schedule)) {
			unregister_stops();
			changed = true;
		}
		// The convoy owns its schedule; the one it gives up goes with it.
		delete schedule;
		schedule = f;
		if (changed) {
			register_stops();
			if (karte_t::world) {
				karte_t::world->set_schedule_counter();
			}
		}
	}
	check_freight();
	if (state != INITIAL) {
		state = EDIT_SCHEDULE;
	}
	if (front()) {
		alte_richtung = front()->get_direction();
	}
	wait_lock = 0;
	return true;
}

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
		if (state == INITIAL) {
			withdraw = false;
			no_load = false;
		}
		else {
			state = SELF_DESTRUCT;
			wait_lock = 0;
		}
		return;
	}
	if (state == INITIAL) {
		destroy();
	}
	else {
		state = SELF_DESTRUCT;
		wait_lock = 0;
	}
}

bool convoi_t::execute_command(player_t *player, const char *param)
{
	const char *who = "tool_change_convoi_t::init()";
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
	if (errno != 0 || id == 0 || id > 0xFFFF || (*end != '\0' && *end != ',')) {
		dbg->warning(who, "convoy id out of range in '%s'", param);
		return false;
	}
	const char *argument = *end == ',' ? end + 1 : "";
	convoihandle_t cnv;
	cnv.set_id(uint16(id));
	if (!cnv.is_bound()) {
		dbg->warning(who, "no convoy with id=%lu found", id);
		return false;
	}
	if (env_t::networkmode && !player_t::check_owner(cnv->get_owner(), player)) {
		dbg->warning(who, "player may not command convoy %lu", id);
		return false;
	}
	switch (letter) {
	case 'd': {
		const char *text = cnv->send_to_depot(false);
		dbg->message(who, "%s", text);
		return true;
	}
	case 'f':
		return true;
	case 'g': {
		if (!cnv->front()) {
			dbg->warning(who, "convoy %lu has no vehicle for a schedule", id);
			return false;
		}
		std::unique_ptr<schedule_t> copy(cnv->schedule ? cnv->schedule->copy() : cnv->front()->generate_new_schedule());
		copy->finish_editing();
		if (!copy->sscanf_schedule(argument)) {
			dbg->warning(who, "refused schedule '%s' for convoy %lu", argument, id);
			return false;
		}
		return cnv->set_schedule(copy.release());
	}
	case 'l':
		dbg->warning(who, "convoy %lu: no line with id '%s'", id, argument);
		return false;
	case 'n':
		cnv->no_load = !cnv->no_load;
		if (!cnv->no_load) {
			cnv->set_withdraw(false);
		}
		return true;
	case 'r':
		return true;
	case 's': {
		char *state_end = nullptr;
		errno = 0;
		const long s = strtol(argument, &state_end, 10);
		if (errno != 0 || state_end == argument || *state_end != '\0' || s < 1 || s >= MAX_STATES) {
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
		if (cnv.is_bound()) {
			cnv->no_load = cnv->withdraw;
		}
		return true;
	case 'x':
		cnv->self_destruct();
		return true;
	default:
		dbg->warning(who, "unknown convoy command '%c'", letter);
		return false;
	}
}

void convoi_t::call_convoi_tool(char letter, const char *argument) const
{
	cbuffer_t param;
	param.printf("%c,%u", letter, unsigned(self.get_id()));
	if (argument && *argument) {
		param.printf(",%s", argument);
	}
	tool_change_convoi_t tool;
	tool.default_param = param.get_str();
	if (karte_t::world) {
		karte_t::world->set_tool(&tool, owner);
	}
}

bool tool_change_convoi_t::init(player_t *player)
{
	const bool done = convoi_t::execute_command(player, default_param);
	if (done && default_param[0] == 'd' && (flags & WFL_LOCAL)) {
		convoihandle_t cnv;
		cnv.set_id(uint16(strtoul(default_param + 2, nullptr, 10)));
		cnv->depot_search_done();
	}
	if (done && default_param[0] == 'f') {
		convoihandle_t cnv;
		cnv.set_id(uint16(strtoul(default_param + 2, nullptr, 10)));
		// Every machine marks the schedule as edited; only the one that asked shows the editor.
		cnv->open_schedule_window((flags & (WFL_LOCAL | WFL_SCRIPT)) == WFL_LOCAL);
	}
	return false;
}
