// A line: one schedule that several convoys of a player share.
#pragma once

#include "display/velcolor.h"
#include "tpl/minivec_tpl.h"
#include "tpl/quickstone_tpl.h"
#include "tpl/vector_tpl.h"
#include "utils/plainstring.h"
#include "veltypes.h"

class convoi_t;
class loadsave_t;
class player_t;
class schedule_t;
class velline_t;

typedef quickstone_tpl<convoi_t> convoihandle_t;
typedef quickstone_tpl<velline_t> linehandle_t;

/// Kinds of a line's monthly statistics.
enum line_cost_t {
	LINE_CAPACITY = 0,
	LINE_TRANSPORTED_GOODS,
	LINE_CONVOIS,
	LINE_REVENUE,
	LINE_OPERATIONS,
	LINE_PROFIT,
	LINE_DISTANCE,
	LINE_MAXSPEED,
	LINE_WAYTOLL,
	MAX_LINE_COST
};

/// The line owns its schedule; each member convoy follows a copy of it. While it has convoys it is registered at
/// the stations of its schedule. Created, kept and deleted by the owner's line management; everything else holds
/// a linehandle_t.
class velline_t {
public:
	enum linetype {
		line = 0,
		truckline,
		trainline,
		shipline,
		airline,
		monorailline,
		tramline,
		maglevline,
		narrowgaugeline,
		MAX_LINE_TYPE
	};
	static constexpr int MAX_MONTHS = 12;

	/// A new line with a fresh handle, the default name and an empty schedule of its kind.
	velline_t(player_t *player, linetype type);
	/// A line read from a saved game; it takes its saved handle when the record has one.
	velline_t(player_t *player, linetype type, loadsave_t *file);
	~velline_t();
	velline_t(const velline_t &) = delete;
	velline_t &operator=(const velline_t &) = delete;

	static const char *const lt2name[MAX_LINE_TYPE];

	/// The line cost a convoy cost is booked to.
	static int convoi_to_line_catgory(int cnv_cost);
	/// 9, which names no line type, for way types without lines.
	static linetype waytype_to_linetype(waytype_t wt);
	static waytype_t linetype_to_waytype(linetype lt);
	static const char *get_linetype_name(linetype lt);
	static bool is_valid_type(sint64 type) { return type > line && type < MAX_LINE_TYPE; }

	linehandle_t get_handle() const { return self; }
	schedule_t *get_schedule() const { return schedule; }
	/// Unregisters the old stops and deletes the old schedule; the line owns the new one.
	void set_schedule(schedule_t *s);
	/// Replaces the schedule by an empty one of the line's kind.
	void create_schedule();

	const char *get_name() const { return name.c_str(); }
	void set_name(const char *new_name) { name = new_name; }
	player_t *get_owner() const { return player; }
	linetype get_linetype() const { return type; }
	PIXVAL get_state_color() const { return state_color; }
	bool get_withdraw() const { return withdraw; }
	/// Sets the flag on the line and every member convoy.
	void set_withdraw(bool flag);

	uint32 count_convoys() const { return line_managed_convoys.get_count(); }
	convoihandle_t get_convoy(uint32 i) const { return line_managed_convoys[i]; }
	const vector_tpl<convoihandle_t> &get_convoys() const { return line_managed_convoys; }
	const minivec_tpl<uint8> &get_goods_catg_index() const { return goods_catg_index; }

	void add_convoy(convoihandle_t cnv);
	/// Unregisters the line from its stations when it is left without convoys.
	void remove_convoy(convoihandle_t cnv);

	void register_stops(schedule_t *s);
	void unregister_stops(schedule_t *s);
	void unregister_stops();
	/// Registers the stops again, for a line with convoys only.
	void renew_stops();

	void recalc_catg_index();
	void recalc_status();
	void check_freight();

	void book(sint64 amount, int cost_type) { financial_history[0][cost_type] += amount; }
	sint64 get_finance_history(int month, int cost_type) const { return financial_history[month][cost_type]; }
	/// Money kinds in whole units as the windows show them: (value + 50) / 100.
	sint64 get_stat_converted(int month, int cost_type) const;
	void init_financial_history();
	void new_month();

	void rdwr(loadsave_t *file);
	/// A line saved without a handle takes the one that its line management reserved.
	void finish_rd(linehandle_t reserved);
	/// The saved form of a line handle, as convoys and windows keep it.
	static void rdwr_linehandle_t(loadsave_t *file, linehandle_t &line);

private:
	void init(player_t *owner, linetype lt);

	schedule_t *schedule = nullptr;
	player_t *player = nullptr;
	linetype type = line;
	bool withdraw = false;
	plainstring name;
	linehandle_t self;
	PIXVAL state_color = 0;
	vector_tpl<convoihandle_t> line_managed_convoys;
	minivec_tpl<uint8> goods_catg_index;
	sint64 financial_history[MAX_MONTHS][MAX_LINE_COST] = {};
};
