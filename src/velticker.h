#pragma once

#include "dataobj/koord.h"
#include "veltypes.h"

/// The line of news that scrolls along the bottom of the screen, above the status bar.
namespace ticker {

/// Dropped while four messages are queued or when the last one begins with the same text.
void add_msg(const char *text, koord pos, uint32 color);
/// Scrolls by one step; once per frame.
void update();
/// Scrolls the band on the screen, or redraws it whole when asked.
void draw();
void redraw();
void clear_messages();
void set_redraw_all(bool redraw);
bool empty();
/// The position of the newest message that has come into view, or invalid.
koord get_welt_pos();

/// The distance of the band's top from the bottom of the screen.
extern sint16 TICKER_YPOS_BOTTOM;

} // namespace ticker
