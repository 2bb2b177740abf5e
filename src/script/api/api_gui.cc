// The scenario window and news messages for scripts.
#include <optional>
#include <string>

#include "dataobj/environment.h"
#include "dataobj/scenario.h"
#include "network/network_cmd_scenario.h"
#include "player/velplayer.h"
#include "script/api/api.h"
#include "script/api_class.h"
#include "script/api_function.h"
#include "script/api_tool.h"
#include "velmesg.h"
#include "veltool.h"
#include "velworld.h"

using namespace script_api;

namespace {

/// A message tool call, or none.
struct message_call_t {
	std::optional<call_tool_init> call;
};

} // namespace

namespace script_api {

template <>
struct param<message_call_t> {
	static SQInteger push(HSQUIRRELVM vm, const message_call_t &message)
	{
		if (!message.call) {
			sq_pushnull(vm);
			return 1;
		}
		return param<call_tool_init>::push(vm, *message.call);
	}
	static const char *typemask() { return "."; }
	static const char *squirrel_type() { return param<call_tool_init>::squirrel_type(); }
};

} // namespace script_api

namespace {

void open_info_win_client(const char *tab, uint8 player_nr)
{
	if (env_t::networkmode && env_t::server) {
		nwc_scenario_t::send_open_window(tab ? tab : "", player_nr);
		return;
	}
	if (scenario_t *scenario = karte_t::world->get_scenario()) {
		scenario->open_info_win(tab);
	}
}

void open_info_win_at(const char *tab)
{
	open_info_win_client(tab, 15);
}

void open_info_win()
{
	open_info_win_client("", 15);
}

void post_message(const char *text, koord pos, uint16 type, uint8 player_nr)
{
	if (text && karte_t::world->get_message()) {
		karte_t::world->get_message()->add_message(text, pos, type, message_t::PLAYER_FLAG | player_nr, IMG_EMPTY);
	}
}

void scenario_add_message_at(const char *text, koord pos)
{
	post_message(text, pos, message_t::scenario, karte_t::world->get_active_player_nr());
}

/// Through the message tool, so that every machine of a network game shows it; the script gets the tool call's
/// result, or null for a null text, which posts nothing.
message_call_t scenario_add_message(player_t *player, const char *text)
{
	if (!text) {
		return {};
	}
	if (!player) {
		player = karte_t::world->get_active_player();
	}
	const std::string param = std::to_string(int(message_t::scenario)) + "," + text;
	return {call_tool_init(tool_add_message_t::ID, param.c_str(), 0, player)};
}

void player_add_message_at(player_t *player, const char *text, koord pos)
{
	// A slot without company has no colour; the message is not posted.
	if (player) {
		post_message(text, pos, message_t::ai, player->get_player_nr());
	}
}

} // namespace

void export_gui(HSQUIRRELVM vm, bool scenario)
{
	begin_class(vm, "gui", nullptr);
	if (scenario) {
		register_method(vm, &open_info_win, "open_info_win", false, true);
		register_method(vm, &open_info_win_at, "open_info_win_at", false, true);
		register_method(vm, &open_info_win_client, "open_info_win_client", false, true);
		register_method(vm, &scenario_add_message_at, "add_message_at", false, true);
		register_method(vm, &scenario_add_message, "add_message", false, true);
	}
	else {
		register_method(vm, &player_add_message_at, "add_message_at", false, true);
	}
	end_class(vm);
}
