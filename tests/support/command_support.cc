/*
 * Writes depot and convoy commands as comma-separated text and runs each at once by calling init()
 * on a temporary tool flagged as local.
 */
#include "support/command_support.h"

#include <string>

#include "dataobj/schedule.h"
#include "utils/cbuffer_t.h"
#include "velconvoi.h"
#include "veldepot.h"
#include "velconvoi_tool.h"

void send_depot_command(player_t *player, const depot_t *depot, char letter, convoihandle_t cnv, const char *extra)
{
	std::string text = std::string(1, letter) + "," + depot->get_pos().get_str() + "," + std::to_string(cnv.get_id());
	if (extra) {
		text += std::string(",") + extra;
	}
	tool_change_depot_t tool;
	// The tool gets a bare pointer into the string, so the text must be complete here and outlive
	// init().
	tool.default_param = text.c_str();
	tool.flags = tool_t::WFL_LOCAL;
	tool.init(player);
}

void send_convoy_command(player_t *player, convoihandle_t cnv, char letter, const std::string &argument)
{
	// An empty argument drops its comma as well: letter g and convoy 7 give "g,7".
	const std::string command =
	    std::string(1, letter) + "," + std::to_string(cnv.get_id()) + (argument.empty() ? "" : "," + argument);
	tool_change_convoi_t tool;
	tool.default_param = command.c_str();
	tool.flags = tool_t::WFL_LOCAL;
	tool.init(player);
}

void send_schedule(player_t *player, convoihandle_t cnv, const schedule_t &schedule)
{
	cbuffer_t text;
	schedule.sprintf_schedule(text);
	send_convoy_command(player, cnv, 'g', text.get_str());
}
