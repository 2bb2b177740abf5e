// The default pak set and small worlds built with it, for the harnesses that need buildings, ways and vehicles.
#pragma once

#include <memory>

class karte_t;
class player_t;

/// Loads the default pak set and the menu once per process, as the game does at start.
void fuzz_load_default_pakset();
/// A small flat world of the default pak set with a town, factories, two computer players, a convoy of every kind
/// running on its line (bus, train, tram, ship, aircraft) and a scenario whose script sets rules; the default
/// settings become as small, so that a load that fails builds no large world. One world object for the process,
/// which each call restores from the saved game of the map built at the first call, whatever the calls between did.
karte_t &fuzz_pakset_world();
/// The same world as a world object of its own, for a test that tears it down or loads over it.
std::unique_ptr<karte_t> fuzz_new_pakset_world();
/// A road on the first bare row of the world for the company, with a depot at each end, two bus stops that come
/// back with a loaded game, a line between them and a bus on the line, which leaves the west depot.
void fuzz_add_bus_line(karte_t &world, player_t *player);
