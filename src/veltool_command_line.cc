// The line command: creating, editing, deleting, trimming, unifying and withdrawing a player's lines.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dataobj/environment.h"
#include "dataobj/schedule.h"
#include "descriptor/vehicle_desc.h"
#include "gui/line_management_gui.h"
#include "gui/schedule_gui.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "script/script_changes.h"
#include "velconvoi.h"
#include "velconvoi_tool.h"
#include "veldebug.h"
#include "vellinemgmt.h"
#include "veltool_command.h"
#include "velworld.h"

namespace {

constexpr const char *who = "tool_change_line_t::init()";

/// A whole decimal number within [lo, hi] at text, ending at a comma or the end of the text; moves text past it.
bool read_number(const char *&text, long lo, long hi, long &value)
{
	if (*text == '-' ? text[1] < '0' || text[1] > '9' : *text < '0' || *text > '9') {
		return false;
	}
	char *end = nullptr;
	errno = 0;
	value = strtol(text, &end, 10);
	if (errno != 0 || (*end != ',' && *end != 0) || value < lo || value > hi) {
		return false;
	}
	text = end;
	return true;
}

/// Reads the schedule text into a copy of the line's kind; null with a log line when it does not parse.
schedule_t *parsed_copy(const schedule_t *model, const char *text)
{
	schedule_t *copy = const_cast<schedule_t *>(model)->copy();
	if (!copy->sscanf_schedule(text)) {
		dbg->warning(who, "schedule '%s' refused", text);
		delete copy;
		return nullptr;
	}
	return copy;
}

sint64 sum_months(const velline_t &line, int cost, int months)
{
	sint64 sum = 0;
	for (int m = 0; m < months; m++) {
		sum += line.get_finance_history(m, cost);
	}
	return sum;
}

uint32 capacity_of(const convoi_t &cnv)
{
	uint32 sum = 0;
	for (uint8 i = 0; i < cnv.get_vehicle_count(); i++) {
		if (const vehicle_desc_t *d = cnv.get_vehikel(i)->get_desc()) {
			sum += d->get_capacity();
		}
	}
	return sum;
}

/// Removes convoys of a line whose last six months carried less than percent of their capacity, keeping about half.
void trim_line(linehandle_t line, long percent)
{
	const uint32 before = line->count_convoys();
	const sint64 capacity = sum_months(*line.get_rep(), LINE_CAPACITY, 6);
	const sint64 transported = sum_months(*line.get_rep(), LINE_TRANSPORTED_GOODS, 6);
	if (capacity <= 0 || transported * 100 / capacity >= percent) {
		return;
	}
	const vector_tpl<convoihandle_t> convoys = line->get_convoys();
	sint64 total = 0;
	for (const convoihandle_t &cnv : convoys) {
		total += capacity_of(*cnv.get_rep());
	}
	const sint64 needed = transported * total * 1000 / (capacity * percent * 10);
	const uint32 keep = (before + 2) / 2;
	uint32 removed = 0;
	const auto done = [&] { return needed >= total || before - removed <= keep; };
	const auto remove = [&](const convoihandle_t &cnv) {
		total -= capacity_of(*cnv.get_rep());
		removed++;
		cnv->self_destruct();
	};
	if (!done()) {
		// Convoys in a depot or waiting long go first.
		for (uint32 i = convoys.get_count(); i-- > 0 && !done();) {
			const convoihandle_t cnv = convoys[i];
			if (cnv.is_bound() &&
			    (cnv->get_state() == convoi_t::INITIAL ||
			        cnv->get_state() >= convoi_t::WAITING_FOR_CLEARANCE_ONE_MONTH)) {
				remove(cnv);
			}
		}
		for (uint32 i = 0; i < convoys.get_count() && !done(); i++) {
			const convoihandle_t cnv = convoys[i];
			if (cnv.is_bound() && cnv->get_state() != convoi_t::SELF_DESTRUCT) {
				remove(cnv);
			}
		}
	}
	if (removed > 0) {
		dbg->message(who, "trim line %s: Reduced from %d to %d convois", line.is_bound() ? line->get_name() : "",
		    before, before - removed);
	}
}

/// One line for each group of two or more of the player's convoys without line that share a schedule.
void unify_lines(player_t *player)
{
	vector_tpl<vector_tpl<convoihandle_t>> groups;
	for (const convoihandle_t &cnv : karte_t::world->convoys()) {
		if (cnv->get_owner() != player || cnv->get_line().is_bound() || !cnv->get_schedule()) {
			continue;
		}
		bool placed = false;
		for (vector_tpl<convoihandle_t> &group : groups) {
			if (cnv->get_schedule()->matches(karte_t::world, group[0]->get_schedule())) {
				group.append(cnv);
				placed = true;
				break;
			}
		}
		if (!placed) {
			vector_tpl<convoihandle_t> group;
			group.append(cnv);
			groups.append(std::move(group));
		}
	}
	for (const vector_tpl<convoihandle_t> &group : groups) {
		const int type = group[0]->get_schedule()->get_type();
		if (group.get_count() < 2 || !velline_t::is_valid_type(type)) {
			continue;
		}
		const linehandle_t line = player->get_line_management().create_line(type, player, group[0]->get_schedule());
		for (const convoihandle_t &cnv : group) {
			line->add_convoy(cnv);
			cnv->set_line(line);
		}
	}
}

} // namespace

bool tool_change_line_t::init(player_t *player)
{
	// The scenario's check of a schedule may ask to delete the line or remove the company.
	const script_changes_t::hold_t hold;
	const char *p = default_param;
	while (p && *p && static_cast<unsigned char>(*p) < '!') {
		p++;
	}
	if (!p || !*p || p[1] != ',' || !p[2]) {
		dbg->warning(who, "too short command \"%s\"", p ? p : "");
		return false;
	}
	if (!karte_t::world || !player) {
		dbg->warning(who, "no company for \"%s\"", p);
		return false;
	}
	const char letter = *p;
	const char *q = p + 2;
	long number = 0;
	if (!read_number(q, 0, 0xFFFF, number)) {
		dbg->warning(who, "malformed line number in \"%s\"", p);
		return false;
	}
	const char *argument = *q == ',' ? q + 1 : "";
	const bool shown = (flags & WFL_LOCAL) && !(flags & WFL_SCRIPT);
	linehandle_t line;
	line.set_id(uint16(number));
	if (!line.is_bound()) {
		line = linehandle_t();
	}
	if (line.is_bound() && env_t::networkmode && !player_t::check_owner(line->get_owner(), player)) {
		dbg->warning(who, "line %ld belongs to another player: \"%s\" refused", number, p);
		return false;
	}
	switch (letter) {
	case 'c': {
		const char *a = argument;
		long type = 0, window = 0;
		if (!read_number(a, 1, velline_t::MAX_LINE_TYPE - 1, type) || *a++ != ',' ||
		    !read_number(a, LONG_MIN, LONG_MAX, window) || *a++ != ',') {
			dbg->warning(who, "malformed new line \"%s\"", p);
			return false;
		}
		vellinemgmt_t &lines = player->get_line_management();
		const linehandle_t created = lines.create_line(int(type), player);
		schedule_t *parsed = parsed_copy(created->get_schedule(), a);
		if (parsed && !scenario_check_schedule(karte_t::world, player, parsed, shown)) {
			delete parsed;
			parsed = nullptr;
		}
		if (!parsed) {
			lines.delete_line(created);
			return false;
		}
		parsed->finish_editing();
		created->set_schedule(parsed);
		if (shown) {
			// A schedule editor that promoted its schedule offers the new line; the number is its window's
			// identifier on this machine, and nothing but a window of that kind is touched.
			auto *editor = window ? dynamic_cast<schedule_gui_t *>(win_get_magic(ptrdiff_t(window))) : nullptr;
			if (editor) {
				editor->init_line_selector();
			}
			if (win_get_magic(109 + player->get_player_nr())) {
				vellinemgmt_t::show_lineinfo(player, created);
			}
			// A line made by the line window gets its own schedule editor.
			if (!editor) {
				const ptrdiff_t magic = reinterpret_cast<ptrdiff_t>(created.get_rep());
				if (gui_frame_t *open = win_get_magic(magic)) {
					top_win(open);
				}
				else {
					create_win(new line_management_gui_t(created, player), w_info, magic);
				}
			}
		}
		return false;
	}
	case 'd':
		if (line.is_bound() && line->count_convoys() == 0) {
			destroy_win(ptrdiff_t(line.get_rep()));
			// The owner's list holds the line, also when the public player deletes it.
			line->get_owner()->get_line_management().delete_line(line);
		}
		return false;
	case 'g': {
		if (!line.is_bound()) {
			return false;
		}
		schedule_t *parsed = parsed_copy(line->get_schedule(), argument);
		if (!parsed) {
			return false;
		}
		if (!scenario_check_schedule(karte_t::world, player, parsed, shown)) {
			delete parsed;
			return false;
		}
		parsed->finish_editing();
		line->set_schedule(parsed);
		line->get_owner()->get_line_management().update_line(line);
		return false;
	}
	case 't': {
		const char *a = argument;
		long type = 0, percent = 10;
		if (!read_number(a, 0, velline_t::MAX_LINE_TYPE - 1, type) ||
		    (*a == ',' && (!read_number(++a, 0, 100000, percent) || *a))) {
			dbg->warning(who, "malformed trim \"%s\"", p);
			return false;
		}
		if (percent == 0) {
			return false;
		}
		const vector_tpl<linehandle_t> lines = player->get_line_management().get_line_list();
		for (const linehandle_t &l : lines) {
			if (l.is_bound() && l->get_linetype() == type && l->count_convoys() >= 3) {
				trim_line(l, percent);
			}
		}
		return false;
	}
	case 'u':
		unify_lines(player);
		return false;
	case 'w': {
		const char *a = argument;
		long flag = 0;
		if (!read_number(a, LONG_MIN, LONG_MAX, flag) || *a) {
			dbg->warning(who, "malformed withdraw \"%s\"", p);
			return false;
		}
		if (line.is_bound()) {
			line->set_withdraw(flag != 0);
		}
		return false;
	}
	default:
		dbg->warning(who, "unknown line command \"%s\"", p);
		return false;
	}
}
