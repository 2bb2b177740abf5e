/*
 * Checks that a saved game steps on exactly like the game it was saved from. The main path saves a
 * world, plays it from a fixed random seed and saves again, then loads the first save into the
 * same world object, replays it from the same seed and compares. The random state after each frame
 * shows when the two runs part, and the xml of the two end states shows in which record. The
 * remaining functions build worlds to start from, either on given heights or generated with
 * computer players.
 */
#include "world/step_identity.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "gui/velwin.h"
#include "support/generated_world.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "utils/velrandom.h"
#include "velintr.h"
#include "veltool.h"
#include "velversion.h"

namespace step_identity {

settings_t empty_map_settings(sint16 size)
{
	load_default_pakset_with_cityrules();
	env_t::show_money_message = 0;
	tool_t::init_menu();
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = size;
	sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
	sets.use_timeline = 0;
	// The cast comes first because shifting a plain int by 40 bits is undefined.
	sets.starting_money = sint64(1) << 40;
	return sets;
}

std::unique_ptr<karte_t> world_on(settings_t &sets, const std::vector<sint8> &grid)
{
	// Seeded before init, so whatever init draws is the same for each world built here.
	setvelrand(3, 0);
	auto world = std::make_unique<karte_t>();
	// No length goes along with the pointer: the grid must hold every height that init reads for
	// the size in the settings.
	world->init(&sets, grid.data());
	intr_disable();
	win_set_world(world.get());
	return world;
}

// Returns steps * per_step entries: 500 steps of 4 frames give 2000. per_step must be at least 1,
// as frames_of ensures, or back() would be called on an empty vector.
std::vector<uint32> play_steps(karte_t &world, uint32 steps, frames_t frames)
{
	std::vector<uint32> seeds;
	for (uint32 s = 0; s < steps; s++) {
		for (uint32 f = 0; f < frames.per_step; f++) {
			world.sync_step(frames.ticks, true, false);
			seeds.push_back(get_random_seed());
		}
		set_random_mode(STEP_RANDOM);
		world.step();
		clear_random_mode(STEP_RANDOM);
		// Replaces the entry of the step's last frame, so that random numbers drawn by the world
		// step count too.
		seeds.back() = get_random_seed();
	}
	return seeds;
}

frames_t frames_of(const karte_t &world)
{
	const settings_t &sets = world.get_settings();
	// The clamp also prevents a division by zero: 0 frames per second count as 5 and give 200
	// ticks, 25 give 40, and 500 count as 100 and give 10.
	return {1000 / std::clamp<uint32>(sets.frames_per_second, 5, 100), std::max<uint32>(sets.frames_per_step, 1)};
}

std::string save_xml(karte_t &world, const std::string &path)
{
	// A test that saves before any other made the folder still finds it.
	std::filesystem::create_directories(std::filesystem::path(path).parent_path());
	loadsave_t file;
	EXPECT_TRUE(file.wr_open(path.c_str(), loadsave_t::xml, 0, "velpak64/", SAVEGAME_VERSION));
	world.save(&file, true);
	EXPECT_EQ(file.close(), nullptr);
	return read_file(path);
}

namespace {

// The views point into the text, which must outlive them. A final newline adds no empty line:
// "a\nb\n" gives two lines.
std::vector<std::string_view> split_lines(const std::string &text)
{
	std::vector<std::string_view> lines;
	size_t start = 0;
	while (start < text.size()) {
		const size_t end = std::min(text.find('\n', start), text.size());
		lines.emplace_back(text.data() + start, end - start);
		start = end + 1;
	}
	return lines;
}

/// An element's name when the line opens one that the next lines fill ("<convoi_t>"), else empty.
std::string_view opened(std::string_view line)
{
	// A blank line has no such character; the min then removes all of it instead of running past
	// its end.
	line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
	// An element closed on its own line, such as "<i16>5</i16>", opens no level, since no later
	// line would close it.
	if (line.size() < 3 || line[0] != '<' || line[1] == '/' || line[1] == '?' || line[1] == '!' || line.back() != '>' ||
	    line.find("</") != std::string_view::npos) {
		return {};
	}
	return line.substr(1, line.find_first_of(" >") - 1);
}

bool closes(std::string_view line)
{
	line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
	return line.starts_with("</");
}

} // namespace

std::string first_record_difference(const std::string &a, const std::string &b, int lines)
{
	if (a == b) {
		return {};
	}
	const auto la = split_lines(a), lb = split_lines(b);
	// The open records, each with the counts of the records met inside it so far.
	struct level_t {
		std::string name;
		std::vector<std::pair<std::string, int>> children;
	};
	// The outermost level stands for the file itself; it is never popped and is left out of the
	// printed path.
	std::vector<level_t> open{{"file", {}}};
	std::string path;
	size_t i = 0;
	for (; i < std::min(la.size(), lb.size()) && la[i] == lb[i]; i++) {
		if (const std::string_view name = opened(la[i]); !name.empty()) {
			auto &children = open.back().children;
			auto it = std::find_if(children.begin(), children.end(), [&](auto &c) { return c.first == name; });
			// Siblings of one name count from 0: the first convoi_t is stored with 0, the second
			// raises that to 1 and becomes "convoi_t[1]".
			const int n = it == children.end() ? 0 : ++it->second;
			if (it == children.end()) {
				children.emplace_back(std::string(name), 0);
			}
			// Pushed last, because growing the vector may move the levels and leave the children
			// reference dangling.
			open.push_back({std::string(name) + "[" + std::to_string(n) + "]", {}});
		}
		else if (closes(la[i]) && open.size() > 1) {
			open.pop_back();
		}
	}
	std::ostringstream out;
	out << "line " << i + 1 << " in ";
	for (size_t n = 1; n < open.size(); n++) {
		out << (n > 1 ? " > " : "") << open[n].name;
	}
	for (const auto &[label, side] : {std::pair{"\nfirst:\n", &la}, std::pair{"\nsecond:\n", &lb}}) {
		out << label;
		// When one text ends where the other goes on, its side prints only the label.
		for (size_t n = i; n < std::min(side->size(), i + size_t(lines)); n++) {
			out << (*side)[n] << "\n";
		}
	}
	return out.str();
}

std::unique_ptr<karte_t> world_with_computer_players(sint16 size, uint32 seed, sint32 factories)
{
	auto world = generated_world(size, seed, factories);
	win_set_world(world.get());
	world->call_change_player_tool(1, 2, 3, false);
	world->call_change_player_tool(1, 3, 2, false);
	return world;
}

bool expect_steps_as_saved(
    std::unique_ptr<karte_t> &world, const std::string &folder, const std::string &name, uint32 steps, uint32 seed)
{
	std::filesystem::create_directories(folder);
	const std::string saved = folder + name + "_saved.xml";
	save_xml(*world, saved);
	// A client takes the frames of its server; outside a network game a load takes the player's own.
	const frames_t frames = frames_of(*world);
	setvelrand(seed, KEEP_SEED);
	const std::vector<uint32> ran = play_steps(*world, steps, frames);
	const std::string after_running = save_xml(*world, folder + name + "_ran.xml");
	const bool loaded = world->load(saved.c_str());
	EXPECT_TRUE(loaded) << world->get_load_error();
	// A gtest ASSERT returns no value and cannot stand in a function that returns bool, hence the
	// check by hand.
	if (!loaded) {
		return false;
	}
	// Seeded again after the load, so nothing drawn while saving or loading shifts the replay.
	setvelrand(seed, KEEP_SEED);
	const std::vector<uint32> replayed = play_steps(*world, steps, frames);
	const std::string after_loading = save_xml(*world, folder + name + "_loaded.xml");
	// Both ends are given, so lists of unequal length are compared safely. A first difference at
	// index 7 is reported as frame 8.
	const auto parted = std::mismatch(ran.begin(), ran.end(), replayed.begin(), replayed.end());
	EXPECT_TRUE(parted.first == ran.end())
	    << name << ": the random state parts after frame " << parted.first - ran.begin() + 1 << " of " << ran.size();
	const std::string difference = first_record_difference(after_running, after_loading);
	EXPECT_EQ(difference, "") << name << " after " << steps << " steps";
	return parted.first == ran.end() && difference.empty();
}

} // namespace step_identity
