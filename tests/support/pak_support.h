// Pak files and pak sets for tests.
#pragma once

#include <functional>

#include "descriptor/writer/pak_writer.h"

/// Writes the least pak set that passes obj_reader_t::finish_loading(), with tiles of 64 pixels, and creates the
/// folder, which ends in '/'. The object named `without`, if any, is left out.
void write_minimal_pakset(const std::string &folder, std::string_view without = "");

/// A line of one colour.
pak_node_t line_image(PIXVAL color, size_t width = 2);
/// Images of the colours from `first_color` on.
std::vector<pak_node_t> line_images(size_t count, PIXVAL first_color = 1);

pak_node_t goods_node(std::string_view name, uint8 category = 0, uint16 value = 100);
/// Available from 1930 to 1960, with a menu icon.
pak_node_t way_node(std::string_view name, waytype_t waytype, uint32 topspeed, uint8 system_type = 0);

/// Loads the build's default pak set, with its river as the river that new maps dig.
void load_default_pakset_with_river();

/// Loads the build's default pak set for 64-pixel tiles on one thread, with its city rules.
void load_default_pakset_with_cityrules();

/// Runs the function in a process of its own, whose failures fail the current test.
void run_isolated(const std::function<void()> &function);

/// A test that loads objects, in a process of its own so that it starts with empty registries.
#define ISOLATED_TEST(suite, name)                                                                                     \
	static void suite##_##name();                                                                                      \
	TEST(suite, name)                                                                                                  \
	{                                                                                                                  \
		run_isolated(suite##_##name);                                                                                  \
	}                                                                                                                  \
	static void suite##_##name()
