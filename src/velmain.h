#pragma once

/// Starts the game and returns its exit status. argv[0] is the absolute path of the executable.
int velu_main(int argc, char **argv);

class gui_frame_t;
class karte_t;

/// Runs one window on its own until `test` is true, the window closes or quitting is asked. With a world the
/// world keeps running behind it. The window stays open for the caller to close.
void modal_dialogue(gui_frame_t *frame, long magic, karte_t *world, bool (*test)());
