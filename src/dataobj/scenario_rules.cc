// The tool and area rules of a scenario and the checks that the rest of the game asks.
#include <algorithm>

#include "dataobj/environment.h"
#include "dataobj/koord.h"
#include "dataobj/scenario.h"
#include "network/network_cmd_scenario.h"
#include "player/velplayer.h"
#include "script/api/api_obj.h"
#include "script/api_param.h"
#include "script/script.h"
#include "utils/cbuffer_t.h"
#include "velconvoi.h"
#include "veldepot.h"
#include "velworld.h"

namespace script_api {

/// A convoy as the script's convoy_x of its handle.
struct convoy_id_t {
	uint16 id;
};

// Lets call_function() take a convoy_id_t as an argument; is_convoy_allowed() passes the handle id
// this way instead of a pointer.
template <>
struct param<convoy_id_t> {
	static SQInteger push(HSQUIRRELVM vm, convoy_id_t cnv) { return push_instance(vm, "convoy_x", cnv.id); }
	static const char *typemask() { return "t|x|y"; }
	static const char *squirrel_type() { return "convoy_x"; }
};

} // namespace script_api

// Sorts by type, player, tool and way type only. Area rules that differ just in their box are
// equivalent here, so they stand side by side in `rules` and find_first() can point at the start
// of their run.
bool scenario_t::forbidden_t::operator<(const forbidden_t &other) const
{
	if (type != other.type) {
		return sint8(type) < sint8(other.type);
	}
	if (player_nr != other.player_nr) {
		return player_nr < other.player_nr;
	}
	if (toolnr != other.toolnr) {
		return toolnr < other.toolnr;
	}
	return waytype < other.waytype;
}

// Stricter than the order above: two area rules are equal only if their boxes match too. The error
// text is not compared, so an area can be allowed again without knowing the text it was forbidden
// with.
bool scenario_t::forbidden_t::operator==(const forbidden_t &other) const
{
	const bool key =
	    type == other.type && player_nr == other.player_nr && waytype == other.waytype && toolnr == other.toolnr;
	if (!key || type != AREA_RULE) {
		return key;
	}
	return hmin == other.hmin && hmax == other.hmax && pos_nw == other.pos_nw && pos_se == other.pos_se;
}

// All bounds are inclusive. This needs pos_nw at or below pos_se on both axes and hmin at or below
// hmax, which area_rule() sets up and rotate90() keeps.
bool scenario_t::forbidden_t::contains(koord3d pos) const
{
	return pos_nw.x <= pos.x && pos.x <= pos_se.x && pos_nw.y <= pos.y && pos.y <= pos_se.y && hmin <= pos.z &&
	    pos.z <= hmax;
}

// Binary search, so `rules` must stay sorted by operator<. Gives rules.size() when no rule has the
// key; callers test for that before they index.
uint32 scenario_t::find_first(const forbidden_t &key) const
{
	const auto it = std::lower_bound(rules.begin(), rules.end(), key);
	return it != rules.end() && it->same_key(key) ? uint32(it - rules.begin()) : uint32(rules.size());
}

// Changes the list of this game directly. Forbidding an equal rule again changes nothing, and the
// first error text stays. Allowing removes just an equal rule: after forbidding (0,0)-(9,9),
// allowing (2,2)-(3,3) finds no match and the large area stays forbidden whole.
void scenario_t::intern_forbid(const forbidden_t &rule, bool forbid)
{
	for (uint32 i = find_first(rule); i < rules.size() && rules[i].same_key(rule); i++) {
		if (rules[i] == rule) {
			if (!forbid) {
				rules.erase(rules.begin() + i);
				need_toolbar_update |= rule.type == forbidden_t::TOOL_RULE;
			}
			return;
		}
	}
	if (forbid) {
		// Inserting behind the rules of the same key keeps the list sorted and those rules in the
		// order they came, so where areas overlap the earliest one gives the text.
		rules.insert(std::upper_bound(rules.begin(), rules.end(), rule), rule);
		need_toolbar_update |= rule.type == forbidden_t::TOOL_RULE;
	}
}

// A network server sends the change as a command and leaves its own list alone here; otherwise the
// change takes effect before the call returns.
void scenario_t::call_forbid_tool(const forbidden_t &rule, bool forbid)
{
	if (env_t::networkmode && env_t::server) {
		nwc_scenario_rules_t::send(world, rule, forbid);
	}
	else {
		intern_forbid(rule, forbid);
	}
}

namespace {

scenario_t::forbidden_t tool_rule(uint8 player_nr, uint16 tool_id, sint16 wt)
{
	scenario_t::forbidden_t rule;
	rule.player_nr = player_nr;
	rule.toolnr = tool_id;
	rule.waytype = wt;
	return rule;
}

// Takes any two opposite corners and sorts them per axis: (7,2) and (3,5) give pos_nw (3,2) and
// pos_se (7,5). contains() and the comparison of boxes rely on this.
scenario_t::forbidden_t area_rule(uint8 player_nr, uint16 tool_id, sint16 wt, koord3d a, koord3d b, const char *err)
{
	scenario_t::forbidden_t rule = tool_rule(player_nr, tool_id, wt);
	rule.type = scenario_t::forbidden_t::AREA_RULE;
	rule.pos_nw = koord(std::min(a.x, b.x), std::min(a.y, b.y));
	rule.pos_se = koord(std::max(a.x, b.x), std::max(a.y, b.y));
	rule.hmin = std::min(a.z, b.z);
	rule.hmax = std::max(a.z, b.z);
	rule.error = err ? err : "";
	return rule;
}

} // namespace

// Way type -1 covers every way type, since rule_keys() looks up -1 besides the type asked for.
void scenario_t::forbid_tool(uint8 player_nr, uint16 tool_id)
{
	call_forbid_tool(tool_rule(player_nr, tool_id, -1), true);
}

// Removes only the rule for way type -1; rules made by forbid_way_tool() for a single way type
// stay.
void scenario_t::allow_tool(uint8 player_nr, uint16 tool_id)
{
	call_forbid_tool(tool_rule(player_nr, tool_id, -1), false);
}

void scenario_t::forbid_way_tool(uint8 player_nr, uint16 tool_id, sint16 wt)
{
	call_forbid_tool(tool_rule(player_nr, tool_id, wt), true);
}

// Takes back forbid_way_tool() with the same arguments. It cannot exempt one way type from a
// forbid_tool() rule, which has another key.
void scenario_t::allow_way_tool(uint8 player_nr, uint16 tool_id, sint16 wt)
{
	call_forbid_tool(tool_rule(player_nr, tool_id, wt), false);
}

// The heights -128 to 127 make the rectangle hold at every level; get_forbidden_text() recognises
// a rectangle by these two values.
void scenario_t::forbid_way_tool_rect(uint8 player_nr, uint16 tool_id, sint16 wt, koord a, koord b, const char *err)
{
	call_forbid_tool(area_rule(player_nr, tool_id, wt, koord3d(a, -128), koord3d(b, 127), err), true);
}

void scenario_t::allow_way_tool_rect(uint8 player_nr, uint16 tool_id, sint16 wt, koord a, koord b)
{
	call_forbid_tool(area_rule(player_nr, tool_id, wt, koord3d(a, -128), koord3d(b, 127), nullptr), false);
}

void scenario_t::forbid_way_tool_cube(uint8 player_nr, uint16 tool_id, sint16 wt, koord3d a, koord3d b, const char *err)
{
	call_forbid_tool(area_rule(player_nr, tool_id, wt, a, b, err), true);
}

// Both the area and the heights must match those of the forbidding call, though the corners may
// come in another order.
void scenario_t::allow_way_tool_cube(uint8 player_nr, uint16 tool_id, sint16 wt, koord3d a, koord3d b)
{
	call_forbid_tool(area_rule(player_nr, tool_id, wt, a, b, nullptr), false);
}

void scenario_t::clear_rules()
{
	rules.clear();
	need_toolbar_update = true;
}

// Takes the same route as call_forbid_tool(), with the clear_all() rule standing for the whole
// list.
void scenario_t::call_clear_rules()
{
	if (env_t::networkmode && env_t::server) {
		nwc_scenario_rules_t::send(world, forbidden_t::clear_all(), false);
	}
	else {
		clear_rules();
	}
}

// The text is kept in forbidden_text because `buf` ends with this call; the next call replaces it.
const char *scenario_t::get_forbidden_text()
{
	cbuffer_t buf;
	buf.append("<h1>Forbidden stuff:</h1><br>");
	for (uint32 i = 0; i < rules.size(); i++) {
		const forbidden_t &rule = rules[i];
		buf.printf("[%d] Player = %d, Tool = %d", int(i), int(rule.player_nr), int(rule.toolnr));
		if (rule.waytype != -1) {
			buf.printf(", Waytype = %d", int(rule.waytype));
		}
		if (rule.type == forbidden_t::AREA_RULE) {
			if (rule.hmin == -128 && rule.hmax == 127) {
				buf.printf(", Rect = (%s) x ", rule.pos_nw.get_str());
				buf.printf("(%s)", rule.pos_se.get_str());
			}
			else {
				buf.printf(", Cube = (%s,%d) x ", rule.pos_nw.get_str(), int(rule.hmin));
				buf.printf("(%s,%d)", rule.pos_se.get_str(), int(rule.hmax));
			}
		}
		buf.append("<br>");
	}
	forbidden_text = buf.get_str();
	return forbidden_text.c_str();
}

namespace {

/// The keys a company's work is checked against, without repeats: every company's, then its own; any way type,
/// then the given one.
int rule_keys(scenario_t::forbidden_t::forbid_type type, uint8 player_nr, uint16 tool_id, sint16 wt,
    scenario_t::forbidden_t (&keys)[4])
{
	int count = 0;
	// Player 3 with way type 2 gives (15,-1), (15,2), (3,-1), (3,2); player 15 with way type -1
	// gives a single key. The order matters to is_work_allowed_here(), which returns the text of
	// the first match.
	for (const uint8 nr : {uint8(15), player_nr}) {
		for (const sint16 w : {sint16(-1), wt}) {
			scenario_t::forbidden_t key;
			key.type = type;
			key.player_nr = nr;
			key.toolnr = tool_id;
			key.waytype = w;
			if (std::none_of(keys, keys + count, [&](const auto &k) { return k.same_key(key); })) {
				keys[count++] = key;
			}
		}
	}
	return count;
}

// No player counts as 15, the number of the rules for every company, so only those rules apply.
uint8 player_nr_of(const player_t *player)
{
	return player ? player->get_player_nr() : 15;
}

} // namespace

bool scenario_t::is_tool_allowed(const player_t *player, uint16 tool_id, sint16 wt) const
{
	if (!is_scripted()) {
		return true;
	}
	const uint8 nr = player_nr_of(player);
	if (!rules.empty()) {
		forbidden_t keys[4];
		const int count = rule_keys(forbidden_t::TOOL_RULE, nr, tool_id, wt, keys);
		// One matching key is enough to forbid; no rule can override another.
		if (std::any_of(keys, keys + count, [&](const auto &key) { return find_first(key) < rules.size(); })) {
			return false;
		}
	}
	// The rules come first, so they also hold where no script can be asked.
	if (what_scenario != SCRIPTED || !script) {
		return true;
	}
	bool allowed = true;
	// A non-null result is an error of the call. The tool then stays allowed, so a failing script
	// does not block the player.
	if (script->call_function(script_vm_t::FORCE, "is_tool_allowed", allowed, nr, tool_id, wt)) {
		return true;
	}
	return allowed;
}

// Copies the answer into a member, since the caller's string ends with its function. Each question
// has its own buffer, so a returned text lasts until the same question is asked again. A script
// error counts as no objection.
const char *scenario_t::keep_answer(plainstring &buffer, const char *err, const plainstring &answer) const
{
	if (err) {
		return nullptr;
	}
	buffer = answer;
	return buffer.c_str();
}

// Null means allowed, anything else is the reason for the refusal.
const char *scenario_t::is_work_allowed_here(const player_t *player, uint16 tool_id, sint16 wt, koord3d pos) const
{
	if (!is_scripted()) {
		return nullptr;
	}
	const uint8 nr = player_nr_of(player);
	if (!rules.empty()) {
		forbidden_t keys[4];
		const int count = rule_keys(forbidden_t::AREA_RULE, nr, tool_id, wt, keys);
		for (int k = 0; k < count; k++) {
			// Rules of one key can have different boxes, so the whole run is tested, not just its
			// first rule.
			for (uint32 i = find_first(keys[k]); i < rules.size() && rules[i].same_key(keys[k]); i++) {
				if (rules[i].contains(pos)) {
					// Points into the rule itself, so the text must be used before the rules
					// change.
					return rules[i].error.c_str();
				}
			}
		}
	}
	if (what_scenario != SCRIPTED || !script) {
		return nullptr;
	}
	plainstring answer;
	const char *err = script->call_function(script_vm_t::FORCE, "is_work_allowed_here", answer, nr, tool_id, pos);
	return keep_answer(work_answer, err, answer);
}

const char *scenario_t::is_schedule_allowed(const player_t *player, const schedule_t *schedule) const
{
	// An empty text is not null, so a missing schedule is refused, just without a reason.
	if (!schedule) {
		return "";
	}
	if (env_t::server || what_scenario != SCRIPTED || !script) {
		return nullptr;
	}
	plainstring answer;
	const char *err =
	    script->call_function(script_vm_t::FORCE, "is_schedule_allowed", answer, player_nr_of(player), schedule);
	return keep_answer(schedule_answer, err, answer);
}

const char *scenario_t::is_convoy_allowed(const player_t *player, convoi_t *cnv, depot_t *depot) const
{
	if (!depot || !cnv) {
		return "";
	}
	if (env_t::server || what_scenario != SCRIPTED || !script) {
		return nullptr;
	}
	plainstring answer;
	const char *err = script->call_function(script_vm_t::FORCE, "is_convoy_allowed", answer, player_nr_of(player),
	    script_api::convoy_id_t{cnv->self_handle().get_id()}, depot);
	return keep_answer(convoy_answer, err, answer);
}

// Only the boxes change, and they are not part of the sort order, so the list needs no new
// sorting.
void scenario_t::rotate90(sint16 y_size)
{
	for (forbidden_t &rule : rules) {
		if (rule.type != forbidden_t::AREA_RULE) {
			continue;
		}
		for (koord *k : {&rule.pos_nw, &rule.pos_se}) {
			if (k->x >= 0 || k->y >= 0) {
				*k = koord(sint16(y_size - k->y), k->x);
			}
		}
		// The turn reverses the x order of the corners. With y_size 63, (2,10)-(5,20) becomes
		// (53,2)-(43,5), and the swap gives (43,2)-(53,5), as contains() needs.
		std::swap(rule.pos_nw.x, rule.pos_se.x);
	}
}
