#include "dataobj/scenario.h"

#include <algorithm>

#include "dataobj/koord.h"
#include "dataobj/loadsave.h"
#include "player/velplayer.h"

void scenario_t::rdwr(loadsave_t *file)
{
	uint16 kind = file->is_saving() && is_scripted() ? 0 : what_scenario;
	file->rdwr(kind);
	// Old files have three more values, which are written too, so that such a file reads back.
	if (file->get_version_number() <= 111004) {
		file->rdwr_placeholder<uint32>();
		file->rdwr_placeholder<sint64>();
		koord old;
		old.rdwr(file);
	}
	if (file->is_saving()) {
		return;
	}
	if (kind == SCRIPTED || kind == SCRIPTED_NETWORK) {
		loading_failed = true;
		file->report_corrupt("scenario_t::rdwr()", "scripted scenarios cannot be loaded by this program yet");
	}
	what_scenario = 0;
}

// Rules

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

bool scenario_t::forbidden_t::operator==(const forbidden_t &other) const
{
	const bool key = type == other.type && player_nr == other.player_nr && waytype == other.waytype &&
	                 toolnr == other.toolnr;
	if (!key || type != AREA_RULE) {
		return key;
	}
	return hmin == other.hmin && hmax == other.hmax && pos_nw == other.pos_nw && pos_se == other.pos_se;
}

bool scenario_t::forbidden_t::contains(koord3d pos) const
{
	return pos_nw.x <= pos.x && pos.x <= pos_se.x && pos_nw.y <= pos.y && pos.y <= pos_se.y && hmin <= pos.z &&
	       pos.z <= hmax;
}

uint32 scenario_t::find_first(const forbidden_t &key) const
{
	const auto it = std::lower_bound(rules.begin(), rules.end(), key);
	return it != rules.end() && it->same_key(key) ? uint32(it - rules.begin()) : uint32(rules.size());
}

void scenario_t::intern_forbid(const forbidden_t &rule, bool forbid)
{
	for (uint32 i = find_first(rule); i < rules.size() && rules[i].same_key(rule); i++) {
		if (rules[i] == rule) {
			if (!forbid) {
				rules.erase(rules.begin() + i);
			}
			return;
		}
	}
	if (forbid) {
		rules.insert(std::upper_bound(rules.begin(), rules.end(), rule), rule);
	}
}

namespace {

/// The keys a company's work is checked against, without repeats: every company's, then its own; any way type,
/// then the given one.
int rule_keys(scenario_t::forbidden_t::forbid_type type, uint8 player_nr, uint16 tool_id, sint16 wt,
    scenario_t::forbidden_t (&keys)[4])
{
	int count = 0;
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

uint8 player_nr_of(const player_t *player)
{
	return player ? player->get_player_nr() : 15;
}

} // namespace

bool scenario_t::is_tool_allowed(const player_t *player, uint16 tool_id, sint16 wt) const
{
	if (!is_scripted() || rules.empty()) {
		// A script's own answer comes with the script host.
		return true;
	}
	forbidden_t keys[4];
	const int count = rule_keys(forbidden_t::TOOL_RULE, player_nr_of(player), tool_id, wt, keys);
	return std::none_of(keys, keys + count, [&](const auto &key) { return find_first(key) < rules.size(); });
}

const char *scenario_t::is_work_allowed_here(const player_t *player, uint16 tool_id, sint16 wt, koord3d pos) const
{
	if (!is_scripted() || rules.empty()) {
		return nullptr;
	}
	forbidden_t keys[4];
	const int count = rule_keys(forbidden_t::AREA_RULE, player_nr_of(player), tool_id, wt, keys);
	for (int k = 0; k < count; k++) {
		for (uint32 i = find_first(keys[k]); i < rules.size() && rules[i].same_key(keys[k]); i++) {
			if (rules[i].contains(pos)) {
				return rules[i].error.c_str();
			}
		}
	}
	return nullptr;
}
