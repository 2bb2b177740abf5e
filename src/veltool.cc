#include "veltool.h"

void tool_t::update_toolbars()
{
	for (toolbar_t *bar : toolbar_tool) {
		bar->update(nullptr);
	}
}
