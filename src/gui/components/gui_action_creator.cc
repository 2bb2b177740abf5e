/*
 * Passes a control's action to its listeners until one handles it.
 */
#include "gui/components/gui_action_creator.h"

void gui_action_creator_t::notify_listeners(value_t value)
{
	for (action_listener_t *listener : listeners) {
		if (listener->action_triggered(this, value)) {
			return;
		}
	}
}
