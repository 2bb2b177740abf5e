// A world and the copy of it that a saved game gives, stepped alike: what a network client that joins plays against
// its server.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "velworld.h"

namespace step_identity {

/// The frames of a network game at normal speed: the ticks of each, and how many make a world step.
struct frames_t {
	uint32 ticks;
	uint32 per_step;
};

/// The frames of the world's settings.
frames_t frames_of(const karte_t &world);

/// The default pak set and the tools loaded; the settings of a map of the size without towns, industry or timeline,
/// whose companies start with money for anything.
settings_t empty_map_settings(sint16 size);

/// A world of the settings on the corner heights, in the window system, with the random state of every such test.
std::unique_ptr<karte_t> world_on(settings_t &sets, const std::vector<sint8> &grid);

/// Plays whole world steps as a network game's frames do: a sync step each frame, and a world step after the last
/// frame of each. The random state after each frame.
std::vector<uint32> play_steps(karte_t &world, uint32 steps, frames_t frames);

/// The world saved silently as xml into the file; its text.
std::string save_xml(karte_t &world, const std::string &path);

/// Where two saved xml texts part first: the line, the records it stands in with their places among their
/// siblings ("convoi_t[3] > vehicle[0] > ..."), and the lines of each from there. Empty when they are the same.
std::string first_record_difference(const std::string &a, const std::string &b, int lines = 8);

/// A generated world in the window system, with the passenger company in slot 2 and the freight company in slot 3
/// started as the player list starts them.
std::unique_ptr<karte_t> world_with_computer_players(sint16 size, uint32 seed, sint32 factories);

/// Saves the world into the folder (made if missing), then steps it from the random state and saves again; loads
/// the first file into the world, steps it from the same random state and saves: both last files must be the
/// same, frame by frame the random state too. The world is the loaded one afterwards. False when they part.
bool expect_steps_as_saved(
    std::unique_ptr<karte_t> &world, const std::string &folder, const std::string &name, uint32 steps, uint32 seed);

} // namespace step_identity
