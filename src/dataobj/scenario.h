#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dataobj/koord3d.h"
#include "script/dynamic_string.h"
#include "utils/plainstring.h"
#include "veltypes.h"

class karte_t;
class loadsave_t;
class player_t;
class schedule_t;
class script_vm_t;
class depot_t;
class convoi_t;

/// The rules and goals of a scripted game: its script, the tool and area rules, who has won and lost, and the
/// texts of the scenario window. A free game has a scenario of kind 0 without script.
class scenario_t {
public:
	enum scenario_kind : uint16 { SCENARIO_NONE = 0, SCRIPTED = 7, SCRIPTED_NETWORK = 8 };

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
		/// What a rules command carries to clear every rule: a tool rule with heights that no rule has, so that the
		/// packet keeps its layout.
		static forbidden_t clear_all()
		{
			forbidden_t marker;
			marker.hmin = 127;
			marker.hmax = -128;
			return marker;
		}
		bool is_clear_all() const { return type == TOOL_RULE && hmin > hmax; }

		/// The same record in saved games and packets; a kind that is neither 1 nor 2 reads as a tool rule.
		template <class stream_t>
		void rdwr(stream_t *file)
		{
			uint8 t = type;
			file->rdwr_byte(t);
			type = t == AREA_RULE ? AREA_RULE : TOOL_RULE;
			file->rdwr_byte(player_nr);
			file->rdwr_short(toolnr);
			file->rdwr_short(waytype);
			file->rdwr_short(pos_nw.x);
			file->rdwr_short(pos_nw.y);
			file->rdwr_short(pos_se.x);
			file->rdwr_short(pos_se.y);
			file->rdwr_byte(hmin);
			file->rdwr_byte(hmax);
			plainstring text(error.c_str());
			file->rdwr_str(text);
			error = text ? text.c_str() : "";
		}
	};

	explicit scenario_t(karte_t *world);
	virtual ~scenario_t();
	scenario_t(const scenario_t &) = delete;
	scenario_t &operator=(const scenario_t &) = delete;

	/// Starts the scenario of the folder base + name: its script, its map, its "start". Null, or the text for the
	/// player; on success the world owns this scenario.
	const char *init(const char *scenario_base, const char *scenario_name, karte_t *world);
	/// Creates the script host and runs the base scripts, the interface and the script file.
	bool load_script(const char *filename);
	void load_compatibility_script();

	/// 0 for a free game.
	uint16 get_what_scenario() const { return what_scenario; }
	bool is_scripted() const { return what_scenario == SCRIPTED || what_scenario == SCRIPTED_NETWORK; }
	void stop() { what_scenario = SCENARIO_NONE; }
	bool has_loading_failed() const { return loading_failed; }
	const char *get_name() const { return scenario_name.c_str(); }
	const char *get_folder() const { return scenario_path.c_str(); }
	script_vm_t *get_script() const { return script.get(); }
	/// The block in saved games.
	void rdwr(loadsave_t *file);

	/// Each world step: asks the script how far every company has come.
	void step();
	void new_month();
	void new_year();
	/// The late answer of "is_scenario_completed"; false for a slot without company.
	bool set_completion(sint32 player_nr, sint32 percent);
	/// Adds to the masks; a win makes every other slot lost. Clients hear of it from the server.
	void update_won_lost(uint16 won, uint16 lost);
	uint16 get_won_mask() const { return won; }
	uint16 get_lost_mask() const { return lost; }
	/// In percent, at most 100; -1 for a company that has lost.
	sint32 get_completion(sint32 player_nr);
	/// Recomputes the texts for the active company.
	void update_scenario_texts();
	/// The texts for the active company as last computed, those of a loaded game as it was saved; runs no script.
	void show_kept_texts();
	/// Opens the scenario window on the tab; false when it could not be opened. A window that is not open yet and
	/// may not ask the script shows the kept texts until the scenario's next step.
	bool open_info_win(const char *tab = nullptr, bool ask_script = true) const;
	/// The script's last error, or null.
	const char *get_error_text() const;
	/// With the script running here its answer to the code (null for success), else the empty text.
	const char *eval_string(const char *code) const;
	/// Script coordinates to map coordinates.
	static void koord_sq2w(koord &k);
	/// A path that stays inside the folder it is given relative to: not absolute, no drive, no "..".
	static bool is_safe_file_name(const char *name);
	/// The text of the scenario's per-language file, read once per scenario and language while the texts read since
	/// stay within the cache's bounds; the oldest is dropped first, and read again when it is asked for once more.
	const char *load_language_file(const char *filename);
	/// The bounds of that cache, which a script asking for ever new names, missing ones as well, would grow without.
	static constexpr uint32 MAX_CACHED_TEXT_FILES = 256;
	static constexpr size_t MAX_CACHED_TEXT_BYTES = size_t(4) << 20;
	/// The texts the cache holds, and their bytes.
	static uint32 get_cached_text_count();
	static size_t get_cached_text_bytes();

	dynamic_string description_text{"get_short_description"}, info_text{"get_info_text"}, goal_text{"get_goal_text"},
	    rule_text{"get_rule_text"}, result_text{"get_result_text"}, about_text{"get_about_text"},
	    debug_text{"get_debug_text"};

	// Rules

	/// The index of the first rule with the key, or the number of rules.
	uint32 find_first(const forbidden_t &key) const;
	/// Adds the rule, or with forbid false removes the equal one, on this machine at once.
	void intern_forbid(const forbidden_t &rule, bool forbid);
	/// On a network server the change goes to every machine for the next sync step.
	void call_forbid_tool(const forbidden_t &rule, bool forbid);
	void forbid_tool(uint8 player_nr, uint16 tool_id);
	void allow_tool(uint8 player_nr, uint16 tool_id);
	void forbid_way_tool(uint8 player_nr, uint16 tool_id, sint16 wt);
	void allow_way_tool(uint8 player_nr, uint16 tool_id, sint16 wt);
	void forbid_way_tool_rect(uint8 player_nr, uint16 tool_id, sint16 wt, koord a, koord b, const char *err);
	void allow_way_tool_rect(uint8 player_nr, uint16 tool_id, sint16 wt, koord a, koord b);
	void forbid_way_tool_cube(uint8 player_nr, uint16 tool_id, sint16 wt, koord3d a, koord3d b, const char *err);
	void allow_way_tool_cube(uint8 player_nr, uint16 tool_id, sint16 wt, koord3d a, koord3d b);
	/// Only on this machine, at once.
	void clear_rules();
	/// As the other rule changes: on a network server on every machine at the next sync step.
	void call_clear_rules();
	const std::vector<forbidden_t> &get_rules() const { return rules; }
	/// The listing of all rules for the script's debug class.
	const char *get_forbidden_text();

	/// Always true in a free game. A null player counts as every company (15). Asks the script last.
	bool is_tool_allowed(const player_t *player, uint16 tool_id, sint16 wt) const;
	/// Null when allowed, else the refusal: the rule's or the script's text, the empty text for a silent one.
	const char *is_work_allowed_here(const player_t *player, uint16 tool_id, sint16 wt, koord3d pos) const;
	const char *is_schedule_allowed(const player_t *player, const schedule_t *schedule) const;
	const char *is_convoy_allowed(const player_t *player, convoi_t *cnv, depot_t *depot) const;
	/// Turns the area rules with the map.
	void rotate90(sint16 y_size);

	/// The magic number of the scenario window.
	static constexpr uint32 info_win_magic = 196;

protected:
	uint16 what_scenario = SCENARIO_NONE;

private:
	/// A copy of the answer of a rule check's script call, kept until the next call of that check.
	const char *keep_answer(plainstring &buffer, const char *err, const plainstring &answer) const;
	/// Registers "scenario_t_set_completed" in the host's registry.
	void register_callbacks();

	karte_t *world;
	std::string scenario_name;
	/// Ends with a separator; the script's include path.
	std::string scenario_path;
	bool loading_failed = false;
	std::unique_ptr<script_vm_t> script;
	/// Sorted by key; rules of one key in the order they came.
	std::vector<forbidden_t> rules;
	bool need_toolbar_update = false;
	uint16 won = 0, lost = 0;
	std::string forbidden_text;
	mutable plainstring work_answer, schedule_answer, convoy_answer;
};
