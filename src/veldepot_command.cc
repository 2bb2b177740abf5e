// The depot command: what the depot window and scripts send, the same on every machine of a network game. Its
// text comes from outside, so every field is checked before it is used.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bauer/vehicle_builder.h"
#include "boden/grund.h"
#include "dataobj/schedule.h"
#include "descriptor/vehicle_desc.h"
#include "gui/depot_frame.h"
#include "gui/line_management_gui.h"
#include "gui/messagebox.h"
#include "gui/schedule_list.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "vehicle/velvehicle.h"
#include "veldebug.h"
#include "veldepot.h"
#include "vellinemgmt.h"
#include "velworld.h"

namespace {

constexpr const char *who = "tool_change_depot_t::init";

/// On the machine that gave the command: a window that closes itself.
void show_handles_exhausted()
{
	create_win(new news_img("Convoi handles exhausted!"), w_time_delete, magic_none);
}

// One parsed command. Until parse returns true the fields may be only partly filled, so init reads
// them after success alone.
struct depot_command_t {
	char letter = 0;
	koord3d pos = koord3d::invalid;
	uint16 convoy = 0;
	std::string argument;
	// Tells a command that ends in a fifth comma, with an empty argument, from one that stops
	// after the convoy number.
	bool has_argument = false;
};

/// A whole decimal number within [lo, hi] at text, up to the next comma or the end; moves text past it.
bool read_number(const char *&text, long lo, long hi, long &value)
{
	if (!*text || *text == ',') {
		return false;
	}
	char *end = nullptr;
	errno = 0;
	value = strtol(text, &end, 10);
	// strtol alone would take "12x" as 12 and clamp a number that overflows, so the end of the
	// field and errno are tested as well. "12,5" gives 12 and leaves text at ",5". On failure text
	// stays where it was, though value may already have been written.
	if (end == text || errno != 0 || (*end != ',' && *end != 0) || value < lo || value > hi) {
		return false;
	}
	text = end;
	return true;
}

/// "%c,%hi,%hi,%hi,%hi" and, after a fifth comma, the argument.
bool parse(const char *param, depot_command_t &cmd)
{
	if (!param) {
		return false;
	}
	// Skips leading spaces and control characters. Without the cast, bytes above 127 would be
	// negative where char is signed, and would be skipped too.
	while (*param && static_cast<unsigned char>(*param) < '!') {
		param++;
	}
	if (!*param || param[1] != ',') {
		return false;
	}
	cmd.letter = *param;
	const char *p = param + 2;
	long x, y, z, cnv;
	// Each *p++ demands the comma and steps over it. At the end of the text it meets the
	// terminating zero, and the || chain stops before p is read again. "a,12,7,-1,5,Name" gives
	// the letter a, the position (12,7,-1), convoy 5 and the argument "Name".
	if (!read_number(p, INT16_MIN, INT16_MAX, x) || *p++ != ',' || !read_number(p, INT16_MIN, INT16_MAX, y) ||
	    *p++ != ',' || !read_number(p, INT8_MIN, INT8_MAX, z) || *p++ != ',' || !read_number(p, 0, UINT16_MAX, cnv)) {
		return false;
	}
	cmd.pos = koord3d(sint16(x), sint16(y), sint8(z));
	cmd.convoy = uint16(cnv);
	if (*p == ',') {
		cmd.has_argument = true;
		// The argument runs to the end of the text, further commas included.
		cmd.argument = p + 1;
	}
	return true;
}

// True when exactly one definite neighbour is permitted, which makes it a requirement. A null
// entry or any_vehicle does not count as one. Building a sequence and taking vehicles out both
// rely on this test, so they agree on what belongs together.
bool allows_one(uint8 count, const vehicle_desc_t *neighbour)
{
	return count == 1 && neighbour && neighbour != vehicle_desc_t::any_vehicle;
}

/// The vehicle with the leaders (for 'i' and 's') and trailers (for 'a' and 's') that it requires.
vector_tpl<const vehicle_desc_t *> sequence_of(const vehicle_desc_t *desc, char letter)
{
	// Kept in driving order, with leaders inserted at the front and trailers appended. If B
	// permits just A ahead and just C behind, while A and C require nothing more, 'i' gives A B,
	// 'a' gives B C and 's' gives A B C.
	vector_tpl<const vehicle_desc_t *> seq;
	if (letter == 'i' || letter == 's') {
		const vehicle_desc_t *at = desc;
		while (allows_one(at->prev, at->get_leader(0))) {
			const vehicle_desc_t *leader = at->get_leader(0);
			// desc joins seq after this loop, so it needs a comparison of its own. Without these
			// tests, types that require each other in a circle would keep the loop running
			// forever.
			if (leader == desc || seq.is_contained(leader)) {
				break;
			}
			seq.insert_at(0, leader);
			at = leader;
		}
	}
	seq.append(desc);
	if (letter == 'a' || letter == 's') {
		for (const vehicle_desc_t *at = desc; allows_one(at->next, at->get_trailer(0));) {
			const vehicle_desc_t *trailer = at->get_trailer(0);
			if (seq.is_contained(trailer)) {
				break;
			}
			seq.append(trailer);
			at = trailer;
		}
	}
	return seq;
}

// One condition is enough: the timeline bit is off, the month is 0, the type is available this
// month, or the settings allow obsolete vehicles.
bool available_now(const vehicle_desc_t *desc)
{
	const karte_t *world = karte_t::world;
	const settings_t &sets = world->get_settings();
	const uint16 month = uint16(world->get_current_month());
	return !(sets.use_timeline & 1) || month == 0 || desc->is_available(month) || sets.allow_buying_obsolete_vehicles;
}

// Sells or adds a whole sequence. For 's' it sells the oldest stock vehicle of each type, passes
// over types with none in stock and leaves cnv alone. For 'a' and 'i' it extends cnv, or a new
// convoy if the handle is unbound.
void assemble(depot_t *depot, convoihandle_t cnv, char letter, const vehicle_desc_t *desc, bool shown)
{
	const vector_tpl<const vehicle_desc_t *> seq = sequence_of(desc, letter);
	if (letter == 's') {
		for (const vehicle_desc_t *d : seq) {
			if (vehicle_t *v = depot->find_oldest_newest(d, false)) {
				depot->sell_vehicle(v);
			}
		}
		depot->update_win();
		return;
	}
	// Tested before a convoy is created, so a refusal leaves none behind. A vehicle in stock makes
	// up for a first type that can't be bought now.
	if (!available_now(seq[0]) && !depot->find_oldest_newest(seq[0], true)) {
		// The window that sent the command ignores its controls until it has run.
		depot->command_pending = false;
		return;
	}
	depot->command_pending = false;
	if (!cnv.is_bound()) {
		if (convoihandle_t::is_exhausted()) {
			if (shown) {
				show_handles_exhausted();
			}
			return;
		}
		cnv = depot->add_convoi(shown);
		cnv->set_name(seq[0]->get_name(), true);
	}
	// The sequence is added only if all of it fits: with a limit of 4, a convoy of 3 gets nothing
	// from a sequence of 2.
	if (cnv->get_vehicle_count() + seq.get_count() <= depot->get_max_convoi_length()) {
		for (uint32 n = 0; n < seq.get_count(); n++) {
			// For 'i' each vehicle goes in front of the one before, so the sequence is walked
			// backwards: for A B, first B, then A, and the convoy begins with A B.
			const vehicle_desc_t *d = seq[letter == 'i' ? seq.get_count() - 1 - n : n];
			vehicle_t *v = depot->find_oldest_newest(d, true);
			if (!v) {
				v = depot->buy_vehicle(d);
			}
			if (!v) {
				break;
			}
			depot->append_vehicle(cnv, v, letter == 'i', shown);
		}
	}
	depot->update_win();
}

// Takes out the vehicle at start with the trailers it requires ('r'), or everything from start on
// ('R'). start must be a valid index into the convoy, which init checks.
void take_back(depot_t *depot, convoihandle_t cnv, char letter, long start)
{
	const uint8 n = cnv->get_vehicle_count();
	uint32 end = uint32(start);
	// Moves end past each vehicle that has to go along. If vehicle 1 of four requires vehicle 2,
	// and that one requires no trailer, start 1 gives end 3.
	while (end < n) {
		const vehicle_desc_t *d = cnv->get_vehikel(uint16(end))->get_desc();
		end++;
		if (!d || !allows_one(d->next, d->get_trailer(0))) {
			break;
		}
	}
	// When nothing would remain, the convoy itself is dissolved instead of being emptied vehicle
	// by vehicle; false means that its vehicles are not sold.
	if (end - uint32(start) == n || (letter == 'R' && start == 0)) {
		depot->disassemble_convoi(cnv, false);
	}
	else if (letter == 'R') {
		depot->remove_vehicles_to_end(cnv, int(start));
	}
	else {
		for (uint32 i = uint32(start); i < end; i++) {
			// The index stays at start, because the vehicles behind close up after each removal.
			depot->remove_vehicle(cnv, int(start));
		}
	}
	depot->update_win();
}

} // namespace

bool tool_change_depot_t::init(player_t *player)
{
	depot_command_t cmd;
	if (!parse(default_param, cmd)) {
		dbg->warning(who, "malformed depot command '%s' refused", default_param ? default_param : "");
		return false;
	}
	karte_t *world = karte_t::world;
	const grund_t *gr = world ? world->lookup(cmd.pos) : nullptr;
	depot_t *depot = gr ? gr->get_depot() : nullptr;
	if (!depot) {
		dbg->warning(who, "no depot found at (%s)", cmd.pos.get_str());
		return false;
	}
	if (!player_t::check_owner(depot->get_owner(), player)) {
		dbg->warning(who, "depot at (%s) belongs to another player", cmd.pos.get_str());
		return false;
	}
	// Message boxes and line windows are meant for the machine that gave the command, and not for
	// commands from scripts.
	const bool shown = (flags & WFL_LOCAL) && !(flags & WFL_SCRIPT);
	convoihandle_t cnv;
	cnv.set_id(cmd.convoy);
	// A handle from outside counts only for a convoy that stands in this depot.
	if (cnv.is_bound() && !depot->is_contained(cnv)) {
		dbg->warning(who, "convoy %u is not in the depot at (%s): command refused", cmd.convoy, cmd.pos.get_str());
		return false;
	}
	// A number without a live convoy becomes the empty handle. 'a' and 'i' then start a new
	// convoy, while commands that need an existing one change none.
	if (!cnv.is_bound()) {
		cnv = convoihandle_t();
	}
	switch (cmd.letter) {
	case 'r':
	case 'R': {
		if (!cnv.is_bound()) {
			depot->update_win();
			return false;
		}
		long start = 0;
		const char *arg = cmd.argument.c_str();
		// The last test refuses text after the number: read_number stops at the comma in "2,1",
		// and *arg is then ','. For an empty convoy the upper bound is -1, so no index passes.
		if (!cmd.has_argument || !read_number(arg, 0, long(cnv->get_vehicle_count()) - 1, start) || *arg) {
			dbg->warning(who, "vehicle index '%s' out of range: command refused", cmd.argument.c_str());
			return false;
		}
		take_back(depot, cnv, cmd.letter, start);
		return false;
	}
	case 'a':
	case 'i':
	case 's': {
		const vehicle_desc_t *desc = cmd.has_argument ? vehicle_builder_t::get_info(cmd.argument.c_str()) : nullptr;
		if (!desc || desc->get_waytype() != depot->get_waytype()) {
			dbg->warning(who, "unknown vehicle '%s' for the depot at (%s): command refused", cmd.argument.c_str(),
			    cmd.pos.get_str());
			depot->update_win();
			return false;
		}
		assemble(depot, cnv, cmd.letter, desc, shown);
		return false;
	}
	case 'b':
		if (cnv.is_bound()) {
			depot->start_convoi(cnv, shown);
		}
		return false;
	case 'B':
		depot->start_all_convoys();
		return false;
	case 'c':
		if (cnv.is_bound()) {
			if (convoihandle_t::is_exhausted()) {
				if (shown) {
					show_handles_exhausted();
				}
				return false;
			}
			depot->copy_convoi(cnv, shown);
		}
		return false;
	case 'd':
	case 'v':
		if (cnv.is_bound()) {
			depot->disassemble_convoi(cnv, cmd.letter == 'v');
		}
		return false;
	case 'e':
		if (cnv.is_bound()) {
			// Works as a switch: naming the present seed again clears it.
			depot->set_replacement_seed(depot->get_replacement_seed() == cnv ? convoihandle_t() : cnv);
		}
		return false;
	case 'l': {
		player_t *owner = depot->get_owner();
		if (!owner) {
			dbg->warning(who, "depot at (%s) has no owner for a line", cmd.pos.get_str());
			return false;
		}
		vellinemgmt_t &lines = owner->get_line_management();
		const linehandle_t line = lines.create_line(depot->get_line_type(), owner);
		// Parsing into a copy of the new line's own schedule gives the text the schedule kind of
		// that line. Until set_schedule the copy belongs to this branch, so a refusal has to
		// delete it as well as the line.
		schedule_t *parsed = line->get_schedule()->copy();
		// A half-read schedule would leave a line that nobody asked for.
		if (!parsed->sscanf_schedule(cmd.argument.c_str())) {
			dbg->warning(who, "schedule '%s' for a new line refused", cmd.argument.c_str());
			delete parsed;
			lines.delete_line(line);
			return false;
		}
		parsed->finish_editing();
		line->set_schedule(parsed);
		// The depot window that asked for the line opens it for its stops and hands it to its selected convoy.
		if (auto *win = dynamic_cast<depot_frame_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(depot)))) {
			if (shown && player == world->get_active_player()) {
				// The address of the line serves as window key, so a second request raises the
				// open window instead of creating another.
				const ptrdiff_t magic = reinterpret_cast<ptrdiff_t>(line.get_rep());
				if (gui_frame_t *open = win_get_magic(magic)) {
					top_win(open);
				}
				else {
					create_win(new line_management_gui_t(line, owner), w_info, magic);
				}
			}
			if (shown) {
				win->set_selected_line(line);
				win->apply_line();
			}
			win->update_data();
		}
		schedule_list_gui_t::update_open(player, line);
		dbg->message("depot_frame_t::new_line()", "id=%d", line.get_id());
		return false;
	}
	default:
		dbg->warning(who, "unknown depot command '%c' refused", cmd.letter);
		return false;
	}
}
