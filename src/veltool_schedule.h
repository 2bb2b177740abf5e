// The two map tools through which the schedule editor adds the clicked stop to the schedule it edits.
#pragma once

#include "veltool.h"

class karte_t;
class schedule_t;

/// Appends (or, without `append`, inserts before the current stop) the ground at pos to the schedule for the
/// player. Null when done or when there is nothing to click on, else the text that says why it was refused.
const char *tool_schedule_insert_aux(karte_t *world, player_t *player, koord3d pos, schedule_t *schedule, bool append);

/// Both tools hold in their default parameter the address of the schedule that an editor window edits, never
/// text: they act on that local copy only, so they never travel as network commands.
class tool_schedule_add_t : public tool_t {
public:
	tool_schedule_add_t() : tool_t(GENERAL_TOOL | 12) {}
	bool picks_stops() const override { return true; }
	const char *get_tooltip(const player_t *) const override;
	bool is_init_network_save() const override { return true; }
	bool is_work_network_save() const override { return true; }
	const char *work(player_t *player, koord3d pos) override;
	/// The schedule in the default parameter; null without one.
	schedule_t *get_schedule() const;
	void set_schedule(schedule_t *schedule);
};

class tool_schedule_ins_t : public tool_t {
public:
	tool_schedule_ins_t() : tool_t(GENERAL_TOOL | 13) {}
	bool picks_stops() const override { return true; }
	const char *get_tooltip(const player_t *) const override;
	bool is_init_network_save() const override { return true; }
	bool is_work_network_save() const override { return true; }
	const char *work(player_t *player, koord3d pos) override;
	schedule_t *get_schedule() const;
	void set_schedule(schedule_t *schedule);
};
