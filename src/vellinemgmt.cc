/*
 * Keeps a list of line handles and owns the lines behind them: a new line goes into the list, and
 * it is taken out before it is deleted. Loading has two stages: rdwr() reads the records and
 * reserves a handle for at most one line without an id, then finish_rd() hands that over and
 * sorts. After a schedule change update_line() informs the convoys, the stations and the world.
 */
#include "vellinemgmt.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dataobj/loadsave.h"
#include "dataobj/schedule.h"
#include "gui/schedule_list.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "velconvoi.h"
#include "veldebug.h"
#include "velworld.h"

namespace {

/// The highest handle number no line holds, the table enlarged when every one is taken; 0 when none is left.
uint16 highest_free_line_id()
{
	// Number 0 stands for no line and is not tried. With a full table of 1024 the result is 1024,
	// the first number beyond it; an empty table gives 1.
	for (uint16 id = linehandle_t::get_size(); id-- > 1;) {
		linehandle_t probe;
		probe.set_id(id);
		if (!probe.is_bound()) {
			return id;
		}
	}
	return linehandle_t::get_size() < 65535 ? std::max<uint16>(linehandle_t::get_size(), 1) : 0;
}

} // namespace

vellinemgmt_t::~vellinemgmt_t()
{
	destroy_win(ptrdiff_t(this));
	while (!all_managed_lines.empty()) {
		const linehandle_t line = all_managed_lines.pop_back();
		delete line.get_rep();
	}
}

bool vellinemgmt_t::compare_lines(linehandle_t a, linehandle_t b)
{
	const char *na = a->get_name();
	const char *nb = b->get_name();
	// Numbers compare as numbers, so "(9) Line" comes before "(10) Line", where strcmp() would put
	// it after.
	if (na[0] == '(' && nb[0] == '(') {
		const int ia = atoi(na + 1);
		const int ib = atoi(nb + 1);
		if (ia != ib) {
			return ia < ib;
		}
	}
	const int order = strcmp(na, nb);
	if (order != 0) {
		return order < 0;
	}
	// Equal names need a fixed order, since std::sort() is free to swap equal elements.
	return a.get_id() < b.get_id();
}

linehandle_t vellinemgmt_t::create_line(int type, player_t *owner)
{
	if (!velline_t::is_valid_type(type)) {
		dbg->fatal("vellinemgmt_t::create_line()", "Cannot create default line!");
		return linehandle_t();
	}
	const linehandle_t line = (new velline_t(owner, velline_t::linetype(type)))->get_handle();
	all_managed_lines.append(line);
	sort_lines();
	return line;
}

linehandle_t vellinemgmt_t::create_line(int type, player_t *owner, schedule_t *schedule)
{
	const linehandle_t line = create_line(type, owner);
	if (schedule && line.is_bound()) {
		// The line keeps its own schedule object, and the one passed in stays with the caller.
		line->get_schedule()->copy_from(schedule);
	}
	return line;
}

void vellinemgmt_t::delete_line(linehandle_t line)
{
	if (!line.is_bound()) {
		return;
	}
	// The entry goes while the handle is still bound; the destructor detaches it.
	all_managed_lines.remove(line);
	delete line.get_rep();
}

void vellinemgmt_t::update_line(linehandle_t line)
{
	for (uint32 i = 0; i < line->count_convoys(); i++) {
		const convoihandle_t cnv = line->get_convoy(i);
		cnv->set_line_update_pending(line);
		// Convoys in a depot handle the update at once; for the others it stays pending.
		if (cnv->in_depot()) {
			cnv->check_pending_updates();
		}
	}
	line->renew_stops();
	if (line->count_convoys() > 0 && karte_t::world) {
		karte_t::world->set_schedule_counter();
	}
}

void vellinemgmt_t::get_lines(int type, vector_tpl<linehandle_t> *out) const
{
	out->clear();
	for (const linehandle_t &line : all_managed_lines) {
		if (type == 0 || line->get_linetype() == type || line->get_linetype() == velline_t::line) {
			out->append(line);
		}
	}
}

void vellinemgmt_t::sort_lines()
{
	std::sort(all_managed_lines.begin(), all_managed_lines.end(), compare_lines);
}

void vellinemgmt_t::new_month()
{
	for (const linehandle_t &line : all_managed_lines) {
		line->new_month();
	}
}

void vellinemgmt_t::rotate90(sint16 y_size)
{
	for (const linehandle_t &line : all_managed_lines) {
		if (schedule_t *s = line->get_schedule()) {
			s->rotate90(y_size);
		}
	}
}

void vellinemgmt_t::finish_rd()
{
	for (const linehandle_t &line : all_managed_lines) {
		// Lines with a handle ignore the argument, and rdwr() lets at most one without through.
		line->finish_rd(unbound_line);
	}
	sort_lines();
}

void vellinemgmt_t::rdwr(loadsave_t *file, player_t *player)
{
	const char *who = "vellinemgmt_t::rdwr()";
	xml_tag_t tag(file, "vellinemgmt_t");
	const uint32 v = file->get_version_number();
	if (file->is_saving()) {
		if (v < 101000) {
			file->wr_obj_id("Linemanagement");
		}
		sort_lines();
		uint32 count = all_managed_lines.get_count();
		file->rdwr(count);
		for (const linehandle_t &line : all_managed_lines) {
			// The type precedes the record because loading needs it to construct the line.
			sint32 type = line->get_linetype();
			file->rdwr(type);
			line->rdwr(file);
		}
		return;
	}

	if (v < 101000) {
		char id[80] = {};
		file->rd_obj_id(id, sizeof(id));
		if (strcmp(id, "Linemanagement") != 0) {
			file->report_corrupt(who, "Broken Savegame");
			return;
		}
	}
	// Old lines must free their handle numbers first, or the loaded ids could be found taken.
	while (!all_managed_lines.empty()) {
		const linehandle_t line = all_managed_lines.pop_back();
		delete line.get_rep();
	}
	unbound_line = linehandle_t();
	sint32 count = 0;
	file->rdwr(count);
	dbg->message(who, "number of lines=%i", count);
	// Handle numbers have 16 bits, and both 0 and 65535 mark no line, which leaves 65534 ids.
	if (count < 0 || count > 65534) {
		file->report_corrupt(who, "number of lines=%i", count);
		return;
	}
	velline_t *without_id = nullptr;
	for (sint32 i = 0; i < count; i++) {
		sint32 type = 0;
		file->rdwr(type);
		if (!velline_t::is_valid_type(type)) {
			file->report_corrupt(who, "Cannot create default line! (type %i)", type);
			break;
		}
		auto *line = new velline_t(player, velline_t::linetype(type), file);
		if (line->get_handle().is_bound()) {
			all_managed_lines.append(line->get_handle());
		}
		else if (!without_id) {
			// Its id is chosen only after the loop, since a later record may claim the same
			// number.
			without_id = line;
		}
		else {
			file->report_corrupt(who, "More than one line with unbound id read");
			delete line;
			break;
		}
		if (file->has_error()) {
			break;
		}
	}
	if (without_id) {
		const uint16 id = highest_free_line_id();
		if (id == 0) {
			file->report_corrupt(who, "no free index found (size=%i)", linehandle_t::get_size());
			delete without_id;
			return;
		}
		// Binds the number to the line now; the line's own self follows in finish_rd().
		unbound_line = linehandle_t(without_id, id);
		all_managed_lines.append(unbound_line);
	}
}

void vellinemgmt_t::show_lineinfo(player_t *player, linehandle_t line)
{
	if (!player) {
		return;
	}
	const ptrdiff_t magic = 109 + player->get_player_nr();
	gui_frame_t *open = win_get_magic(magic);
	auto *win = dynamic_cast<schedule_list_gui_t *>(open);
	if (win) {
		top_win(win);
	}
	else if (open) {
		return;
	}
	else {
		win = new schedule_list_gui_t(player);
		// A full window stack refuses the window and deletes it.
		if (create_win(win, w_info, magic) < 0) {
			return;
		}
	}
	win->show_lineinfo(line);
}
