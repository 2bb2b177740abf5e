// A player's lines: created, sorted, rolled over monthly, saved and loaded with the player.
#pragma once

#include "tpl/vector_tpl.h"
#include "velline.h"

class loadsave_t;
class player_t;
class schedule_t;

/// Owns the lines of one player; deleting the management deletes them.
class vellinemgmt_t {
public:
	vellinemgmt_t() = default;
	~vellinemgmt_t();
	vellinemgmt_t(const vellinemgmt_t &) = delete;
	vellinemgmt_t &operator=(const vellinemgmt_t &) = delete;

	/// True when a comes before b in the windows' order: the number after a leading "(", then the name, then the
	/// handle number.
	static bool compare_lines(linehandle_t a, linehandle_t b);

	/// Only types 1 to 8; anything else is a programming error.
	linehandle_t create_line(int type, player_t *owner);
	/// The same, with the entries of schedule copied in when one is given.
	linehandle_t create_line(int type, player_t *owner, schedule_t *schedule);
	void add_line(linehandle_t line) { all_managed_lines.append(line); }
	/// The line must have no convoys.
	void delete_line(linehandle_t line);
	/// Hands a new line schedule to the line's convoys.
	void update_line(linehandle_t line);

	/// Type 0 for every line, else the lines of that type and of type 0, in list order.
	void get_lines(int type, vector_tpl<linehandle_t> *out) const;
	const vector_tpl<linehandle_t> &get_line_list() const { return all_managed_lines; }
	void sort_lines();

	void new_month();
	void rotate90(sint16 y_size);
	void finish_rd();
	/// Damaged records are reported to the stream and stop the reading.
	void rdwr(loadsave_t *file, player_t *player);
	/// The handle reserved while loading for the line saved without an id.
	linehandle_t get_unbound_line() const { return unbound_line; }

	/// Opens or raises the player's line management window for the line.
	static void show_lineinfo(player_t *player, linehandle_t line);

private:
	vector_tpl<linehandle_t> all_managed_lines;
	linehandle_t unbound_line;
};
