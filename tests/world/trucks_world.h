// A road between two truck stops whose trucks carry goods when both stops are removed: the stations' lists of the
// convoys and lines whose freight the next steps check are then pending.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "velworld.h"

class player_t;

/// Two trucks of their own and two of a line carry goods from the first stop to the second. The stops are removed
/// while every truck is loaded.
struct trucks_world_t {
	trucks_world_t();
	~trucks_world_t();

	void build();

	/// The convoy command "letter,convoy[,argument]" as the convoy's windows send it.
	void command(convoihandle_t cnv, char letter, const std::string &argument = "");

	/// The goods that the trucks carry.
	uint32 carried() const;

	static std::vector<uint16> stale_convoys();
	static std::vector<uint16> stale_lines();

	std::unique_ptr<karte_t> world;
	player_t *me = nullptr;
};
