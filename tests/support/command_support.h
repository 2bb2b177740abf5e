// Depot and convoy commands sent as the windows send them, through their tools.
#pragma once

#include <initializer_list>
#include <string>

#include "boden/grund.h"
#include "dataobj/koord.h"
#include "tpl/quickstone_tpl.h"
#include "velworld.h"

class convoi_t;
class depot_t;
class player_t;
class schedule_t;

/// Runs the depot command "letter,depot position,convoy id[,extra]" for the player in a local game.
void send_depot_command(
    player_t *player, const depot_t *depot, char letter, quickstone_tpl<convoi_t> cnv, const char *extra = nullptr);
/// Runs the convoy command "letter,convoy id[,argument]" for the player in a local game, as the convoy's windows
/// send it.
void send_convoy_command(player_t *player, quickstone_tpl<convoi_t> cnv, char letter, const std::string &argument = "");
/// Gives the convoy the schedule in its text form through the convoy tool.
void send_schedule(player_t *player, quickstone_tpl<convoi_t> cnv, const schedule_t &schedule);

/// Clicks the tiles with a fresh tool of the kind and parameter as the player does; the refusal ("PARAM at X,Y:
/// reason"), or empty.
template <class T>
std::string click_tool(karte_t &world, player_t *player, const char *param, std::initializer_list<koord> clicks)
{
	T tool;
	tool.default_param = param;
	tool.init(player);
	size_t n = 0;
	std::string refusal;
	for (const koord k : clicks) {
		const bool last = ++n == clicks.size();
		bool suspended = false;
		const char *error = world.call_work(&tool, player, world.lookup_kartenboden(k)->get_pos(), suspended);
		if (error && (*error || last)) {
			refusal = std::string(param ? param : "") + " at " + std::to_string(k.x) + "," + std::to_string(k.y) +
			    ": " + error;
			break;
		}
	}
	tool.exit(player);
	return refusal;
}
