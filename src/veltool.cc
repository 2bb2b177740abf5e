#include "veltool.h"

#include "velworld.h"

void tool_t::update_toolbars()
{
	player_t *player = karte_t::world ? karte_t::world->get_active_player() : nullptr;
	for (toolbar_t *bar : toolbar_tool) {
		bar->update(player);
	}
}
