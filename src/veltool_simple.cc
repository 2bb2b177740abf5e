// The command tools that windows and the network create by number.
#include "veltool.h"

#include <cstdlib>
#include <cstring>

#include "dataobj/koord.h"
#include "display/velcolor.h"
#include "player/velplayer.h"
#include "utils/log.h"
#include "velconvoi_tool.h"
#include "veldebug.h"
#include "veldepot.h"
#include "velmesg.h"
#include "velworld.h"

namespace {

constexpr int GENERAL_TOOL = 0x1000, SIMPLE_TOOL = 0x2000, DIALOG_TOOL = 0x4000;
constexpr int SIMPLE_TOOL_COUNT = 39;
constexpr uint16 LOCAL_MESSAGE = 0x8000;
constexpr uint32 PLAYER_COLOR_FLAG = 0x800000;

tool_t *create_simple_tool(int n)
{
	if (n == 27) {
		dbg->warning("create_simple_tool()", "deprecated tool [%i] requested", n);
		return nullptr;
	}
	if (n < 0 || n >= SIMPLE_TOOL_COUNT) {
		dbg->error("create_simple_tool()", "cannot satisfy request for simple_tool[%i]!", n);
		return nullptr;
	}
	switch (n) {
	case tool_add_message_t::ID & 0xFFF: return new tool_add_message_t();
	case tool_change_depot_t::ID & 0xFFF: return new tool_change_depot_t();
	case tool_change_convoi_t::ID & 0xFFF: return new tool_change_convoi_t();
	default: return nullptr;
	}
}

} // namespace

bool tool_add_message_t::init(player_t *player)
{
	const char *param = default_param;
	if (!param || !*param) {
		return false;
	}
	const char *comma = strchr(param, ',');
	const long type = strtol(param, nullptr, 10);
	if (!comma || type < 0 || type > 0xFFFF || (type & ~LOCAL_MESSAGE) > 10) {
		return false;
	}
	uint32 color;
	if (type & LOCAL_MESSAGE) {
		color = color_idx_to_rgb(240);
	}
	else if (player) {
		color = player->get_player_nr() | PLAYER_COLOR_FLAG;
	}
	else {
		return false;
	}
	if (karte_t::world && karte_t::world->get_message()) {
		karte_t::world->get_message()->add_message(comma + 1, koord::invalid, uint16(type), color, IMG_EMPTY);
	}
	return false;
}

tool_t *create_tool(int id)
{
	tool_t *tool = nullptr;
	if (id & GENERAL_TOOL) {
		// The general tools come with the builders' menus.
	}
	else if (id & SIMPLE_TOOL) {
		tool = create_simple_tool(id & 0xFFF);
	}
	else if (id & DIALOG_TOOL) {
		// The dialogue tools come with their windows.
	}
	if (!tool) {
		dbg->error("create_tool()", "cannot satisfy request for tool with id %i!", id);
	}
	return tool;
}
