#pragma once

#include <string>
#include <vector>

#include "dataobj/koord3d.h"
#include "veltypes.h"

class karte_t;
class loadsave_t;
class player_t;

/// The rules and goals of a scripted game. A free game has a scenario without script.
class scenario_t {
public:
	enum scenario_kind : uint16 { SCRIPTED = 7, SCRIPTED_NETWORK = 8 };

	/// One rule: a tool forbidden everywhere, or inside a cube of tiles with the text the company sees.
	struct forbidden_t {
		enum forbid_type : uint8 { TOOL_RULE = 1, AREA_RULE = 2 };

		forbid_type type = TOOL_RULE;
		/// 15 for every company.
		uint8 player_nr = 255;
		uint16 toolnr = 0;
		/// -1 for every way type.
		sint16 waytype = -1;
		koord pos_nw = koord::invalid, pos_se = koord::invalid;
		sint8 hmin = -128, hmax = 127;
		std::string error;

		/// By kind, company, tool and way type.
		bool operator<(const forbidden_t &other) const;
		/// The same key and, for areas, the same cube; the text plays no part.
		bool operator==(const forbidden_t &other) const;
		bool same_key(const forbidden_t &other) const { return !(*this < other) && !(other < *this); }
		bool contains(koord3d pos) const;
	};

	explicit scenario_t(karte_t *world) : world(world) {}
	virtual ~scenario_t() = default;

	/// 0 for a free game.
	uint16 get_what_scenario() const { return what_scenario; }
	bool is_scripted() const { return what_scenario == SCRIPTED || what_scenario == SCRIPTED_NETWORK; }
	void stop() { what_scenario = 0; }
	bool has_loading_failed() const { return loading_failed; }
	/// The block of a free game; a scripted one is reported to the stream as not readable here.
	void rdwr(loadsave_t *file);

	/// Adds the rule, or with forbid false removes the equal one.
	void intern_forbid(const forbidden_t &rule, bool forbid);
	/// The index of the first rule with the key, or the number of rules.
	uint32 find_first(const forbidden_t &key) const;
	/// Always true in a free game. A null player counts as every company (15).
	bool is_tool_allowed(const player_t *player, uint16 tool_id, sint16 wt) const;
	/// Null when allowed, else the refusal: the rule's text, the empty text without one. Null in a free game.
	const char *is_work_allowed_here(const player_t *player, uint16 tool_id, sint16 wt, koord3d pos) const;

protected:
	uint16 what_scenario = 0;

private:
	karte_t *world;
	bool loading_failed = false;
	/// Sorted by key; rules of one key in the order they came.
	std::vector<forbidden_t> rules;
};
