// The tool that carries player commands to convoys, so that a network game runs them on every machine.
#pragma once

#include "tpl/quickstone_tpl.h"
#include "veltool.h"

class convoi_t;
class depot_t;
class karte_t;
class schedule_t;

/// Its parameter is "letter,convoy id" with an optional ",argument"; see convoi_t::execute_command().
class tool_change_convoi_t : public tool_t {
public:
	static constexpr uint16 ID = 0x2018;
	tool_change_convoi_t() : tool_t(ID) {}
	/// Always false: the tool acts when selected and is never kept selected.
	bool init(player_t *player) override;
};

/// Whether a running scripted scenario lets the convoy start from the depot. A refusal with a text opens an error
/// window when show is set.
bool scenario_check_convoy(karte_t *world, player_t *player, quickstone_tpl<convoi_t> cnv, depot_t *depot, bool show);
/// Whether a running scripted scenario accepts the schedule for the player; as scenario_check_convoy().
bool scenario_check_schedule(karte_t *world, player_t *player, const schedule_t *schedule, bool show);
