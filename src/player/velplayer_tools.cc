/*
 * Gives the active player feedback on a tool: a null text counts as success, a negative sound
 * number plays nothing, and without a world the call does nothing.
 */
#include "descriptor/sound_desc.h"
#include "player/velplayer.h"
#include "velsound.h"
#include "veltool.h"
#include "velworld.h"

void player_t::tell_tool_result(const tool_t *tool, koord3d, const char *err) const
{
	const karte_t *world = karte_t::world;
	if (!world || world->get_active_player() != this) {
		return;
	}
	if (!err) {
		if (tool && tool->ok_sound >= 0) {
			sound_play(uint16(tool->ok_sound), 255, TOOL_SOUND);
		}
	}
	else if (*err) {
		if (const sint16 id = sound_desc_t::compatible_sound_id[10]; id >= 0) {
			sound_play(uint16(id), 255, TOOL_SOUND);
		}
		open_error_msg_win(err);
	}
}
