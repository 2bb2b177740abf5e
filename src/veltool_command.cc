// The company, sign, city and rename commands.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "boden/grund.h"
#include "dataobj/environment.h"
#include "descriptor/roadsign_desc.h"
#include "gui/ai_option_t.h"
#include "gui/city_info.h"
#include "gui/onewaysign_info.h"
#include "gui/player_frame_t.h"
#include "gui/privatesign_info.h"
#include "gui/schedule_list.h"
#include "gui/signal_info.h"
#include "gui/trafficlight_info.h"
#include "gui/velwin.h"
#include "obj/gebaeude.h"
#include "obj/label.h"
#include "obj/roadsign.h"
#include "obj/signal.h"
#include "player/ai.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "velcity.h"
#include "velconvoi.h"
#include "veldebug.h"
#include "velfab.h"
#include "velhalt.h"
#include "velline.h"
#include "veltool_command.h"
#include "velworld.h"

namespace {

/// Reads up to count comma-separated whole numbers, each within the range of long; answers how many were read.
/// text is left after the last one read.
int read_numbers(const char *&text, long *out, int count)
{
	// For "3,7,x" and a count of 3 this answers 2 and leaves text at ",x", so callers can test
	// what follows the numbers.
	int n = 0;
	while (n < count) {
		// Works on a copy, so a comma without a number after it stays unread in text.
		const char *at = text;
		if (n > 0) {
			if (*at != ',') {
				break;
			}
			at++;
		}
		// strtol would also skip blanks and take a plus sign; this test admits only a digit or a
		// minus directly before one.
		if (!(*at >= '0' && *at <= '9') && !(*at == '-' && at[1] >= '0' && at[1] <= '9')) {
			break;
		}
		char *end = nullptr;
		// strtol sets errno on overflow but does not clear it on success, so an old error would
		// otherwise reject a good number.
		errno = 0;
		const long value = strtol(at, &end, 10);
		if (errno != 0) {
			break;
		}
		out[n++] = value;
		text = end;
	}
	return n;
}

const char *skip_blanks(const char *p)
{
	// Blanks are the space and all control characters. Without the unsigned cast, bytes above 127
	// could be negative and be skipped as well. Null comes back as null.
	while (p && *p && static_cast<unsigned char>(*p) < '!') {
		p++;
	}
	return p;
}

bool fits(long value, long lo, long hi)
{
	return value >= lo && value <= hi;
}

/// The ground at a position given as three numbers, null when they leave the map's ranges.
grund_t *ground_at(long x, long y, long z)
{
	// The ranges are tested before the casts, since 70000 cut to 16 bits would name column 4464.
	// The world itself must be checked by the caller.
	if (!fits(x, SHRT_MIN, SHRT_MAX) || !fits(y, SHRT_MIN, SHRT_MAX) || !fits(z, SCHAR_MIN, SCHAR_MAX)) {
		return nullptr;
	}
	return karte_t::world->lookup(koord3d(sint16(x), sint16(y), sint8(z)));
}

} // namespace

// Runs commands of the form letter, comma, slot, then up to two values, such as "c,3,10,20". The
// whole effect happens here, and the answer is false after success as well as after a refusal.
bool tool_change_player_t::init(player_t *player)
{
	const char *who = "tool_change_player_t::init()";
	const char *p = skip_blanks(default_param);
	if (!p || !*p) {
		dbg->warning(who, "nothing to do!");
		return false;
	}
	karte_t *world = karte_t::world;
	const char letter = *p;
	const char *q = p + 1;
	long values[3] = {};
	if (*q != ',') {
		dbg->warning(who, "malformed command '%s'", p);
		return false;
	}
	q++;
	const int n = read_numbers(q, values, 3);
	if (n < 1 || !world) {
		dbg->warning(who, "malformed command '%s'", p);
		return false;
	}
	// Keeps the slot within 0 to 15, so 17 means slot 1. The slot may be empty, which is why the
	// cases below test target.
	const uint8 slot = uint8(values[0] & 15);
	player_t *target = world->get_player(slot);
	switch (letter) {
	case '$':
		// Only the public service may hand out money, and the amount has to fit 32 bits.
		if (!target || !player || !player->is_public_service() || n < 2 || !fits(values[1], INT32_MIN, INT32_MAX)) {
			dbg->warning(who, "money command '%s' refused", p);
			break;
		}
		{
			finance_t *f = target->get_finance();
			// Booking comes first because the cash row is then copied from the account balance.
			f->book_account(values[1]);
			f->set_cash_row0(f->get_account_balance());
			f->add_netwealth_row0(values[1]);
		}
		break;
	case 'a':
		// In a network game only the public service may switch a player on or off; otherwise the
		// caller does not matter.
		if (!target || target->get_ai_id() == 1 || n < 2 ||
		    (env_t::networkmode && !(player && player->is_public_service()))) {
			dbg->warning(who, "activity command '%s' refused", p);
			break;
		}
		target->set_active(values[1] != 0);
		// Stores what the player reports after the call, not the requested value, so the settings
		// agree with its real state.
		world->get_settings().player_active[slot] = target->is_active();
		break;
	case 'c':
		// Players recolour only themselves. Both colours must lie in 0 to 255, so the casts keep
		// them unchanged.
		if (!target || target != player || n < 3 || !fits(values[1], 0, 255) || !fits(values[2], 0, 255)) {
			dbg->warning(who, "colour command '%s' refused", p);
			break;
		}
		target->set_player_color(uint8(values[1]), uint8(values[2]));
		break;
	case 's':
	case 't':
		// The computer-player options: "s,slot,speed" and "t,slot,transport,on" (road, rail, ship, air).
		if (ai_t *ai = dynamic_cast<ai_t *>(target);
		    ai && n >= 2 && (letter == 's' || (n >= 3 && fits(values[1], 0, 3))) &&
		    (!env_t::networkmode || (player && (player == target || player->is_public_service())))) {
			if (letter == 's') {
				// Speeds are pulled into range instead of refused: 10 becomes 25.
				ai->set_construction_speed(sint32(std::clamp<long>(values[1], 25, 1000000)));
			}
			else {
				ai_option_t::set_transport(ai, ai_option_t::transport_t(values[1]), values[2] != 0);
			}
		}
		else {
			dbg->warning(who, "computer player command '%s' refused", p);
		}
		break;
	case 'f':
	case 'n':
		dbg->error(who, "deprecated command called");
		break;
	default:
		dbg->warning(who, "unknown command '%s'", p);
		break;
	}
	// Reached after refused commands too, but not after malformed ones, which return earlier.
	// Nothing happens unless the window is open.
	if (auto *list = dynamic_cast<ki_kontroll_t *>(win_get_magic(magic_ki_kontroll_t))) {
		list->update_data();
	}
	return false;
}

// Takes exactly five numbers: the position x,y,z, the field to set (0 to 3) and its new value.
bool tool_change_traffic_light_t::init(player_t *player)
{
	const char *who = "tool_change_traffic_light_t::init()";
	const char *p = default_param ? default_param : "";
	long v[5] = {};
	// read_numbers moves p, so the test of *p after it sees the rest of the text; anything left
	// over makes the command malformed.
	if (read_numbers(p, v, 5) != 5 || *p) {
		dbg->warning(who, "malformed command '%s'", default_param ? default_param : "");
		return false;
	}
	const grund_t *gr = karte_t::world ? ground_at(v[0], v[1], v[2]) : nullptr;
	auto *sign = gr ? static_cast<roadsign_t *>(gr->suche_obj(obj_t::roadsign)) : nullptr;
	if (!sign || !sign->get_desc()) {
		dbg->warning(who, "no road sign at %ld,%ld,%ld", v[0], v[1], v[2]);
		return false;
	}
	const bool light = sign->get_desc()->is_traffic_light();
	// Private way signs share these fields with traffic lights; other signs are refused, as are
	// those of owners the player may not act for.
	if ((!light && !sign->get_desc()->is_private_way()) || !player_t::check_owner(sign->get_owner(), player)) {
		dbg->warning(who, "road sign at %ld,%ld,%ld may not be changed by this player", v[0], v[1], v[2]);
		return false;
	}
	const uint8 value = uint8(v[4]);
	// Starts from the current values, so that set_ticks below can write all three while only the
	// chosen one changes.
	uint8 a = sign->get_ticks_ns(), b = sign->get_ticks_ow(), c = sign->get_ticks_offset();
	switch (v[3]) {
	case 0:
		b = value;
		// For a traffic light the two phases together may not exceed 256: with a at 100, a new b
		// of 200 lowers a to 56. For a value of 0 the limit is 256, which a uint8 cannot pass, so
		// the cast never has to hold 256.
		if (light && a > 256 - value) {
			a = uint8(256 - value);
		}
		break;
	case 1:
		a = value;
		// The same limit the other way round: the newly set phase wins and the other one yields.
		if (light && b > 256 - value) {
			b = uint8(256 - value);
		}
		break;
	case 2:
		c = value;
		break;
	case 3:
		sign->set_phase_dirs(value);
		break;
	default:
		return false;
	}
	// Field 3 has already been written by set_phase_dirs and leaves the ticks alone.
	if (v[3] != 3) {
		sign->set_ticks(a, b, c);
	}
	// Info windows are registered under the address of their object. Without an open window both
	// casts give null and nothing is refreshed.
	gui_frame_t *win = win_get_magic(reinterpret_cast<ptrdiff_t>(sign));
	if (auto *lights = dynamic_cast<trafficlight_info_t *>(win)) {
		lights->update_data();
	}
	else if (auto *private_way = dynamic_cast<privatesign_info_t *>(win)) {
		private_way->update_data();
	}
	return false;
}

bool tool_change_roadsign_t::init(player_t *player)
{
	const char *who = "tool_change_roadsign_t::init()";
	const char *p = default_param ? default_param : "";
	long v[4] = {};
	// After the four numbers there must be a comma and exactly one letter, as in "5,6,0,1,s". The
	// tests run left to right, so p[2] is not read when the text ends at p[1].
	if (read_numbers(p, v, 4) != 4 || *p != ',' || !p[1] || p[2]) {
		dbg->warning(who, "malformed command '%s'", default_param ? default_param : "");
		return false;
	}
	const char letter = p[1];
	const grund_t *gr = karte_t::world ? ground_at(v[0], v[1], v[2]) : nullptr;
	if (!gr) {
		return false;
	}
	// Stays null for an unknown letter, a missing sign or a foreign owner, so one warning below
	// covers all three.
	roadsign_t *changed = nullptr;
	if (letter == 's') {
		if (auto *sig = static_cast<signal_t *>(gr->suche_obj(obj_t::signal))) {
			if (player_t::check_owner(sig->get_owner(), player)) {
				sig->set_parent_convoy_only(v[3] != 0);
				changed = sig;
			}
		}
	}
	else if (letter == 'r') {
		auto *sign = static_cast<roadsign_t *>(gr->suche_obj(obj_t::roadsign));
		// Lane choice applies only to signs that have an intersection assigned.
		if (sign && sign->get_intersection() != koord3d::invalid && player_t::check_owner(sign->get_owner(), player)) {
			sign->set_lane_choice(uint8(v[3]));
			changed = sign;
		}
	}
	if (!changed) {
		dbg->warning(who, "no sign at %ld,%ld,%ld that this player may change", v[0], v[1], v[2]);
		return false;
	}
	gui_frame_t *win = win_get_magic(reinterpret_cast<ptrdiff_t>(changed));
	if (auto *oneway = dynamic_cast<onewaysign_info_t *>(win)) {
		oneway->update_data();
	}
	else if (auto *signal = dynamic_cast<signal_info_t *>(win)) {
		signal->update_data();
	}
	return false;
}

bool tool_change_city_t::init(player_t *player)
{
	const char *who = "tool_change_city_t::init()";
	if (!player || !player->is_public_service() || !karte_t::world) {
		dbg->warning(who, "only the public player may change a city");
		return false;
	}
	const char *p = default_param;
	long v[3] = {};
	// The comma expression steps over the 'g' before the numbers are read, and only once p is
	// known to point at one. "g12,30,1" turns growth on for the city at 12,30.
	if (!p || *p != 'g' || (p++, read_numbers(p, v, 3) != 3) || *p || !fits(v[0], SHRT_MIN, SHRT_MAX) ||
	    !fits(v[1], SHRT_MIN, SHRT_MAX)) {
		dbg->warning(who, "malformed command '%s'", default_param ? default_param : "");
		return false;
	}
	const grund_t *gr = karte_t::world->lookup_kartenboden(koord(sint16(v[0]), sint16(v[1])));
	const auto *building = gr ? static_cast<const gebaeude_t *>(gr->suche_obj(obj_t::gebaeude)) : nullptr;
	// The city is found through a building on the tile; a tile with no building, or with one that
	// belongs to no city, ends the command without a warning.
	stadt_t *city = building ? building->get_stadt() : nullptr;
	if (!city) {
		return false;
	}
	city->set_citygrowth(v[2] != 0);
	if (auto *win = dynamic_cast<city_info_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(city)))) {
		win->update_data();
	}
	return false;
}

bool tool_rename_t::init(player_t *player)
{
	const char *who = "tool_rename_t::init";
	const char *param = default_param ? default_param : "";
	karte_t *world = karte_t::world;
	const char letter = *param;
	// strchr also finds the terminating zero, so an empty parameter needs the separate test of
	// letter.
	if (!strchr("cfhlmpt", letter) || !letter || !world) {
		dbg->error(who, "illegal request! (%s)", param);
		return false;
	}
	const char *p = param + 1;
	long v[3] = {};
	const char *name = nullptr;
	// Factories and markers are named by position, everything else by a single number.
	if (letter == 'f' || letter == 'm') {
		if (read_numbers(p, v, 3) != 3 || *p != ',') {
			dbg->error(who, "no position given for marker/factory! (%s)", param);
			return false;
		}
	}
	else if (read_numbers(p, v, 1) != 1 || *p != ',') {
		dbg->warning(who, "could not perform (%s)", param);
		return false;
	}
	// The name is all that follows the comma, further commas included: "c12,Fast, blue" names
	// convoy 12 "Fast, blue".
	name = p + 1;
	// Owner checks for convoys, stops, lines and markers apply only in a network game. Players,
	// towns and factories have their own conditions, which hold in every game.
	const bool check = env_t::networkmode;
	bool done = false;
	switch (letter) {
	case 'c':
		// Ids are 16 bits wide and 0 is refused, so the cast cannot turn a larger number into the
		// id of another convoy.
		if (fits(v[0], 1, 0xFFFF)) {
			convoihandle_t cnv;
			cnv.set_id(uint16(v[0]));
			if (cnv.is_bound() && (!check || player_t::check_owner(cnv->get_owner(), player))) {
				cnv->set_name(name, false);
				done = true;
			}
		}
		break;
	case 'h':
		if (fits(v[0], 1, 0xFFFF)) {
			halthandle_t halt;
			halt.set_id(uint16(v[0]));
			if (halt.is_bound() && (!check || player_t::check_owner(halt->get_owner(), player))) {
				halt->set_name(name);
				done = true;
			}
		}
		break;
	case 'l':
		if (fits(v[0], 1, 0xFFFF)) {
			linehandle_t line;
			line.set_id(uint16(v[0]));
			if (line.is_bound() && (!check || player_t::check_owner(line->get_owner(), player))) {
				line->set_name(name);
				done = true;
				// The list's name field and order follow the new name.
				schedule_list_gui_t::update_open(player, line);
			}
		}
		break;
	case 'p':
		// The number has to select the calling player's own slot; nobody renames another player
		// here.
		if (fits(v[0], LONG_MIN, LONG_MAX) && player && world->get_player(uint8(v[0] & 15)) == player) {
			player->set_name(name);
			done = true;
		}
		break;
	case 't':
		// Towns are addressed by their index in the city list. With no cities the upper bound is
		// -1 and every index is refused.
		if (player && player->is_public_service() && fits(v[0], 0, long(world->get_cities().get_count()) - 1)) {
			world->get_cities()[uint32(v[0])]->set_name(name);
			done = true;
		}
		break;
	case 'f':
		if (player && player->is_public_service()) {
			if (grund_t *gr = ground_at(v[0], v[1], v[2])) {
				const auto *building = static_cast<const gebaeude_t *>(gr->suche_obj(obj_t::gebaeude));
				if (fabrik_t *fab = building ? building->get_fabrik() : nullptr) {
					fab->set_name(name);
					done = true;
				}
			}
		}
		break;
	// The label only proves that a marker stands here and whose it is; the text itself belongs to
	// the ground. This case returns directly and so skips the warning below.
	case 'm': {
		grund_t *gr = ground_at(v[0], v[1], v[2]);
		const obj_t *marker = gr ? gr->suche_obj(obj_t::label) : nullptr;
		if (!marker || (check && !player_t::check_owner(marker->get_owner(), player))) {
			return false;
		}
		gr->set_text(name);
		return false;
	}
	}
	if (!done) {
		dbg->warning(who, "could not perform (%s)", param);
	}
	return false;
}
