// Stopping the program by SIGTERM or SIGINT: the signal is noted for the main loop, which ends the game as a quit
// request does, so that a server keeps its game.
#pragma once

/// From now on SIGTERM and SIGINT are noted, then handed to the handler that was in place (the window layer's turns
/// them into a quit request); without one the main loop sees the note at its next pass.
void quit_signal_install();

/// The signal that asked the program to stop, or 0.
int quit_signal_received();
