#pragma once

/// Starts the game and returns its exit status. argv[0] is the absolute path of the executable.
int velu_main(int argc, char **argv);

struct screen_request_t;

/// Opens the window system and the display, and derives the screen colours of the colour preferences. A size of 0
/// asks for the screen's, at most 704 x 560 in a window. flags: asynchronous drawing, hardware surfaces.
bool open_display(screen_request_t screen, const int flags[2]);

class gui_frame_t;
class karte_t;

/// Runs one window on its own until `test` is true, the window closes or quitting is asked. With a world the
/// world keeps running behind it. The window stays open for the caller to close.
void modal_dialogue(gui_frame_t *frame, long magic, karte_t *world, bool (*test)());
