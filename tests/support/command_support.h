// Depot and convoy commands sent as the windows send them, through their tools.
#pragma once

#include "tpl/quickstone_tpl.h"

class convoi_t;
class depot_t;
class player_t;
class schedule_t;

/// Runs the depot command "letter,depot position,convoy id[,extra]" for the player in a local game.
void send_depot_command(
    player_t *player, const depot_t *depot, char letter, quickstone_tpl<convoi_t> cnv, const char *extra = nullptr);
/// Gives the convoy the schedule in its text form through the convoy tool.
void send_schedule(player_t *player, quickstone_tpl<convoi_t> cnv, const schedule_t &schedule);
