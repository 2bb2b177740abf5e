#pragma once

/// Starts the game and returns its exit status. argv[0] is the absolute path of the executable.
int velu_main(int argc, char **argv);
