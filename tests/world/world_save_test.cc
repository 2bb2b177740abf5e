/*
 * Saves whole worlds, loads them into second ones and compares the two through a text of their
 * dates, heights, grounds, first company, view and news. Around this round trip stand older file
 * versions, turned maps, climates, thread counts and files that were cut, altered or refused,
 * after which a whole map must still be there. The static karte_t::world is shared by all worlds
 * of the process: loops that load a copy end each round by destroying it and pointing
 * karte_t::world back at the fixture's world. Values of env_t that a test changes act on each
 * world made or loaded after that.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/velwin.h"
#include "obj/label.h"
#include "player/velplayer.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "support/stream_fixture.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "velmesg.h"
#include "velplan.h"
#include "veltool.h"
#include "velversion.h"
#include "world/world_support.h"

using namespace testing;

namespace {

/// A hilly world of 12 x 9 tiles with a sea corner, a rich first company and a date.
class WorldSaveTest : public stream_test_t {
protected:
	// The sides differ, so a mix-up of x and y shows in the size and in the order of the tiles.
	static constexpr sint16 W = 12, H = 9;

	WorldSaveTest() { make_hilly(*world, 2); }
	/// Loading and saving leave their news windows open.
	~WorldSaveTest() override { destroy_all_win(true); }

	/// The world saved in the version and loaded into a world of its own.
	std::unique_ptr<karte_t> saved_and_loaded(const char *version)
	{
		save([&](loadsave_t &file) { world->save(&file, true); }, loadsave_t::binary, version);
		auto copy = std::make_unique<karte_t>();
		loadsave_t file;
		EXPECT_TRUE(file.rd_open(path.c_str()));
		EXPECT_TRUE(copy->load(&file));
		EXPECT_STREQ(file.close(), nullptr);
		// The caller destroys the copy and then sets karte_t::world back to the fixture's world
		// before it goes on.
		return copy;
	}

	/// Slopes up to the given steps per corner; files before 0.102.2 keep only single ones.
	static void make_hilly(karte_t &w, int steps)
	{
		settings_t sets = env_t::default_settings;
		sets.size_x = W;
		sets.size_y = H;
		// Heights belong to the corners of the tiles, one more than the tiles in each direction:
		// 13 x 10 = 130 values.
		std::vector<sint8> heights((W + 1) * (H + 1));
		for (int y = 0; y <= H; y++) {
			for (int x = 0; x <= W; x++) {
				// Corners with x + y below 3 form the sea at -2. Elsewhere a remainder r from 0 to
				// 4 adds r * steps / 4 in whole numbers: at (4, 1) r is 9 % 5 = 4, which gives -2
				// + 2 = 0 for two steps and -2 + 1 = -1 for one.
				heights[x + y * (W + 1)] = sint8(x + y < 3 ? -2 : -2 + (x * 2 + y) % 5 * steps / 4);
			}
		}
		w.init(&sets, heights.data());
		w.get_player(0)->get_finance()->set_account_balance(123456);
		w.get_player(0)->set_name("Rails");
		// Emptied first, so that the list holds exactly the one message added next. That message
		// is given no position, but its text names one, and the test of the four quarter turns
		// finds it there as (3, 4).
		w.get_message()->clear();
		w.get_message()->add_message("A dam @3,4 broke", koord::invalid, message_t::problems);
		w.get_viewport()->change_world_position(koord3d(5, 6, 0));
		w.step_month(3);
	}

	/// Everything of the map that a reader can compare.
	static std::string describe(const karte_t &w)
	{
		std::string out = std::to_string(w.get_size_x()) + "x" + std::to_string(w.get_size_y()) + " month " +
		                  std::to_string(w.get_current_month()) + " ticks " + std::to_string(w.get_ticks()) + "\n";
		// Up to and including the size, as the grid of corners has one more row and column than
		// the tiles. The loop over the grounds below stops one earlier.
		for (sint16 y = 0; y <= w.get_size_y(); y++) {
			for (sint16 x = 0; x <= w.get_size_x(); x++) {
				out += std::to_string(w.get_grid_hgt(koord(x, y))) + " ";
			}
		}
		for (sint16 y = 0; y < w.get_size_y(); y++) {
			for (sint16 x = 0; x < w.get_size_x(); x++) {
				const grund_t *gr = w.lookup_surface(koord(x, y));
				out += std::to_string(gr->get_typ()) + ":" + std::to_string(gr->get_hoehe()) + ":" +
				       std::to_string(gr->get_grund_hang()) + " ";
			}
		}
		const player_t *p = w.get_player(0);
		out += std::string("\n") + p->get_name() + " " + std::to_string(p->get_finance()->get_account_balance());
		out += " view " + std::to_string(w.get_viewport()->get_world_position().x) + "," +
		       std::to_string(w.get_viewport()->get_world_position().y);
		// The news count has to stay last: tests cut the text at " news" or overwrite its final
		// digit.
		out += " news " + std::to_string(w.get_message()->get_list().get_count());
		return out;
	}

	std::unique_ptr<karte_t> world = std::make_unique<karte_t>();
};

TEST_F(WorldSaveTest, WorldsReadBackInEveryModeAndSaveToTheSameBytes)
{
	const std::string expected = describe(*world);
	for (const auto mode : {loadsave_t::binary, loadsave_t::zipped, loadsave_t::bzip2, loadsave_t::zstd,
	         loadsave_t::xml, loadsave_t::xml_zipped, loadsave_t::xml_bzip2, loadsave_t::xml_zstd}) {
		SCOPED_TRACE(int(mode));
		const std::string first = save([&](loadsave_t &file) { world->save(&file, true); }, mode);
		// The fixture's world still exists but is not the current one while the copy is made and
		// loaded. The end of the round puts it back.
		karte_t::world = nullptr;
		auto copy = std::make_unique<karte_t>();
		load([&](loadsave_t &file) { EXPECT_TRUE(copy->load(&file)); });
		EXPECT_EQ(describe(*copy), expected);
		const std::string second = save([&](loadsave_t &file) { copy->save(&file, true); }, mode);
		// Equal bytes also cover what describe leaves out of its text.
		EXPECT_EQ(second, first);
		// The copy goes before the pointer is set, so whatever its destructor leaves in
		// karte_t::world is overwritten.
		copy.reset();
		karte_t::world = world.get();
	}
}

TEST_F(WorldSaveTest, OlderVersionsReadBack)
{
	make_hilly(*world, 1);
	// Names are kept from 0.102.4 on.
	world->get_player(0)->set_name("player -1");
	// A company whose file holds no name also loads as "player -1", so one expected text serves
	// every version in the list.
	const std::string expected = describe(*world);
	for (const char *version : {"0.99.17", "0.99.18", "0.102.1", "0.102.5", "0.111.0", "0.112.8", "0.120.4"}) {
		SCOPED_TRACE(version);
		// Before 0.99.18 the scenario is written but not read, so the file does not end with the world.
		auto copy = saved_and_loaded(version);
		std::string got = describe(*copy);
		// News are kept from 102005 on.
		if (loadsave_t::int_version(version).number <= 102004) {
			EXPECT_THAT(got, EndsWith("news 0"));
			// The last character is the news count. Setting it to the expected 1 takes the lost
			// message out of the comparison and leaves everything else in it.
			got.back() = '1';
		}
		EXPECT_EQ(got, expected);
		copy.reset();
		karte_t::world = world.get();
	}
}

TEST_F(WorldSaveTest, OlderFilesGetTheTransportedColumnOfTheirCompanies)
{
	// Passengers count in the companies' total, not in the world's goods of the month they were carried.
	world->get_player(0)->book_transported(40, road_wt, 0);
	// The end of the month moves the 40 passengers from row 0 of the history to row 1, which is
	// the row the checks read.
	world->step_month(1);
	ASSERT_EQ(world->get_finance_history_month(1, karte_t::WORLD_TRANSPORTED_GOODS), 0);
	const struct {
		const char *version;
		// What row 1 holds after loading: 40 where the column is taken from the companies, 0 where
		// the world's own value stands. The answer changes between 0.112.4 and 0.112.5 and again
		// between 0.120.5 and 0.120.6.
		sint64 older_row;
	} cases[] = {{"0.99.17", 40}, {"0.112.4", 0}, {"0.112.5", 40}, {"0.120.5", 40}, {"0.120.6", 0}, {SAVEGAME_VERSION, 0}};
	for (const auto &[version, older_row] : cases) {
		SCOPED_TRACE(version);
		auto copy = saved_and_loaded(version);
		EXPECT_EQ(copy->get_finance_history_month(1, karte_t::WORLD_TRANSPORTED_GOODS), older_row);
		copy.reset();
		karte_t::world = world.get();
	}
}

TEST_F(WorldSaveTest, SavingFilesReplacesThemOnlyWhenComplete)
{
	const std::string name = dir.path("game.sve");
	ASSERT_TRUE(world->save(name.c_str(), false, SAVEGAME_VERSION, false));
	EXPECT_EQ(world->get_settings().filename, name);
	const std::string saved = read_file(name);
	// A folder in the way cannot be written over; the old file stays.
	EXPECT_FALSE(world->save(dir.path("no/such/folder/game.sve").c_str(), false, SAVEGAME_VERSION, false));
	EXPECT_EQ(read_file(name), saved);
	int files = 0;
	for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(dir.path())) {
		files++;
	}
	// Neither the good save nor the failed one may leave a second file, such as a partly written
	// one, in the folder.
	EXPECT_EQ(files, 1);

	auto copy = std::make_unique<karte_t>();
	ASSERT_TRUE(copy->load(name.c_str()));
	// The news of saving and loading differ.
	const auto without_news = [](std::string text) { return text.substr(0, text.rfind(" news")); };
	// The companies, heights, grounds, dates and view must agree; the cut drops only the end of
	// the text.
	EXPECT_EQ(without_news(describe(*copy)), without_news(describe(*world)));
	EXPECT_EQ(copy->get_settings().filename, name);
	EXPECT_FALSE(copy->is_paused());
}

/// A tool with an icon, as the toolbars show it.
class shown_tool_t : public tool_t {
public:
	explicit shown_tool_t(uint16 id) : tool_t(id) { icon = 1; }
};

TEST_F(WorldSaveTest, ALoadedGameStartsWithAnEmptyLastUsedToolbar)
{
	const std::string name = dir.path("game.sve");
	ASSERT_TRUE(world->save(name.c_str(), false, SAVEGAME_VERSION, false));
	toolbar_last_used_t bar(0x83FE, "Last used tools", "last_used.txt");
	// Kept so that the static pointer can go back after the load, because bar lives only as long
	// as this function.
	toolbar_last_used_t *const previous = toolbar_last_used_t::last_used_tools;
	toolbar_last_used_t::last_used_tools = &bar;
	shown_tool_t tool(0x1001);
	// Player 1 is not the active player, so that no window is built.
	bar.append(&tool, world->get_player(1));
	ASSERT_EQ(bar.get_list(1).get_count(), 1u);
	EXPECT_TRUE(world->load(name.c_str()));
	toolbar_last_used_t::last_used_tools = previous;
	EXPECT_TRUE(bar.get_list(1).empty()) << "the tools of the game before are forgotten";
}

TEST_F(WorldSaveTest, RefusedFilesLeaveTheWorldAlone)
{
	// Four ways to be refused: a version too old, one too new, bytes that are no game, and a file
	// that does not exist.
	const std::string old_version = dir.path("old.sve"), future = dir.path("future.sve"), junk = dir.path("junk.sve");
	world->save(old_version.c_str(), false, "0.84.5", true);
	world->save(future.c_str(), false, "0.999.0", true);
	write_file(junk, "no saved game at all");
	settings_t sets = env_t::default_settings;
	sets.size_x = 5;
	sets.size_y = 4;
	// The saved games hold 12 x 9 tiles. With the running world at 5 x 4, a load that got through
	// would show in the size.
	world->init(&sets, flat_grid(sets).data());
	for (const std::string &name : {old_version, future, junk, dir.path("missing.sve")}) {
		SCOPED_TRACE(name);
		EXPECT_FALSE(world->load(name.c_str()));
		EXPECT_EQ(world->get_size(), koord(5, 4));
		EXPECT_NE(world->lookup_surface(koord(4, 3)), nullptr);
	}
}

TEST_F(WorldSaveTest, DamagedGamesGiveAUsableWorld)
{
	const std::string name = dir.path("game.sve");
	ASSERT_TRUE(world->save(name.c_str(), false, SAVEGAME_VERSION, true));
	// Without compression a cut or a changed byte strikes the stored values themselves instead of
	// a packed block.
	loadsave_t::save_mode = loadsave_t::binary;
	ASSERT_TRUE(world->save(name.c_str(), false, SAVEGAME_VERSION, true));
	const std::string whole = read_file(name);
	const std::string cut = dir.path("cut.sve");
	settings_t sets = env_t::default_settings;
	sets.size_x = 5;
	sets.size_y = 4;
	// The step grows with the file, so at most 97 cuts are spread over any length: 9700 bytes give
	// a step of 101.
	for (size_t length = 40; length < whole.size(); length += 1 + whole.size() / 97) {
		SCOPED_TRACE(length);
		// A new map for each round, so that nothing a damaged load left behind reaches the next
		// one.
		world->init(&sets, flat_grid(sets).data());
		write_file(cut, std::string_view(whole).substr(0, length));
		EXPECT_FALSE(world->load(cut.c_str()));
		// Either the running world or a fresh one, but always a whole map with its players.
		ASSERT_GE(world->get_size().x, 1);
		EXPECT_NE(world->lookup_surface(world->get_size_max()), nullptr);
		EXPECT_NE(world->get_player(0), nullptr);
		// The player has to be told: the message at the front of the list must name the file that
		// failed.
		const message_t::node *news = world->get_message()->get_list().empty() ? nullptr : world->get_message()->get_list().front();
		ASSERT_NE(news, nullptr);
		EXPECT_THAT(news->msg, HasSubstr("cut.sve"));
	}
	// Flipped bytes give a usable world too, whatever they hit.
	for (size_t at = 40; at < whole.size(); at += 1 + whole.size() / 61) {
		SCOPED_TRACE(at);
		world->init(&sets, flat_grid(sets).data());
		std::string flipped = whole;
		// The mask has four bits set, so the byte always changes.
		flipped[at] = char(flipped[at] ^ 0xA5);
		write_file(cut, flipped);
		// The result is left open, because a changed byte may still be a possible value and then
		// the game loads.
		world->load(cut.c_str());
		ASSERT_GE(world->get_size().x, 1);
		EXPECT_NE(world->lookup_surface(world->get_size_max()), nullptr);
		EXPECT_NE(world->get_player(0), nullptr);
	}
	// Damage inside the settings is found before the running world goes.
	world->init(&sets, flat_grid(sets).data());
	write_file(cut, std::string_view(whole).substr(0, 60));
	EXPECT_FALSE(world->load(cut.c_str()));
	// Still the size set by the init above, not the 12 x 9 of the file, so the running world was
	// left in place.
	EXPECT_EQ(world->get_size(), koord(5, 4));
}

TEST(WorldMissingPaks, TheFirstReportOfANameHolds)
{
	karte_t::add_missing_paks("Tower", karte_t::MISSING_BUILDING);
	karte_t::add_missing_paks("Tower", karte_t::MISSING_WAY);
	karte_t::add_missing_paks("Mill", karte_t::MISSING_FACTORY);
	const auto &table = karte_t::get_missing_paks();
	// Three reports give two entries: the second one for "Tower" neither adds a row nor changes
	// the kind. The table is static, so the count covers all reports made in the process.
	EXPECT_EQ(table.get_count(), 2u);
	EXPECT_EQ(table.get("Tower"), karte_t::MISSING_BUILDING);
	EXPECT_EQ(table.get("Mill"), karte_t::MISSING_FACTORY);
}

} // namespace

namespace {

TEST_F(WorldSaveTest, FourQuarterTurnsGiveBackTheSameWorld)
{
	// The headquarters' position is held by the company and not by a square, so it has to be
	// turned separately from the grounds. The same goes for the position of the news checked
	// below.
	world->get_player(0)->set_headquarter(1, koord(2, 7));
	const std::string before = save([&](loadsave_t &file) { world->save(&file, true); });
	const std::string described = describe(*world);
	world->rotate90();
	EXPECT_EQ(world->get_size(), koord(H, W));
	EXPECT_NE(describe(*world), described);
	world->rotate90();
	world->rotate90();
	world->rotate90();
	EXPECT_EQ(describe(*world), described);
	EXPECT_EQ(world->get_player(0)->get_headquarter_pos(), koord(2, 7));
	EXPECT_EQ(world->get_message()->get_list().front()->pos, koord(3, 4));
	// The rotation is part of the saved settings, so equal bytes also mean that four turns count
	// as none.
	EXPECT_EQ(save([&](loadsave_t &file) { world->save(&file, true); }), before);
}

} // namespace

namespace {

/// Every label of a world in the order of the tiles, with the text of its ground, and the positions of the label
/// list in the same order: the two agree in a whole world.
std::string labels_of(const karte_t &w)
{
	// Both halves follow the order of the tiles, so the order of the entries in the label list
	// does not matter to a comparison.
	std::string on_map, listed;
	for (sint16 y = 0; y < w.get_size_y(); y++) {
		for (sint16 x = 0; x < w.get_size_x(); x++) {
			const grund_t *gr = w.lookup_surface(koord(x, y));
			if (const obj_t *label = gr->suche_obj(obj_t::label)) {
				on_map += std::string(label->get_pos().get_2d().get_str()) + "=" +
				          (gr->get_text() ? gr->get_text() : "-") + " ";
			}
			const auto &list = w.get_label_list();
			if (std::find(list.begin(), list.end(), koord(x, y)) != list.end()) {
				listed += std::string(koord(x, y).get_str()) + " ";
			}
		}
	}
	// The count shows what the walk over the tiles cannot: entries that lie off the map or stand
	// in the list twice.
	return on_map + "| " + listed + "of " + std::to_string(w.get_label_list().get_count());
}

TEST_F(WorldSaveTest, TurnedWorldsThatAreNotSquareReadBackWithTheirLabels)
{
	const struct {
		koord at;
		// A corner, a tile on the last column, one on the last row and one inside. On the edges a
		// turn that uses the wrong side length gives a position off the map.
		const char *text;
	} placed[] = {{{0, 0}, "corner"}, {{W - 1, 2}, "east"}, {{4, H - 1}, "south"}, {{7, 5}, "inner"}};
	for (const int turns : {1, 2, 3}) {
		SCOPED_TRACE(turns);
		// Starts every round from an unturned map without labels, so the rotation checked below
		// counts this round's turns alone.
		make_hilly(*world, 2);
		for (const auto &[at, text] : placed) {
			grund_t *gr = world->lookup_surface(at);
			// The label hands its text to the ground, which is where the checks below and
			// labels_of read it.
			gr->obj_add(new label_t(gr->get_pos(), world->get_player(0), text));
		}
		for (int i = 0; i < turns; i++) {
			world->rotate90();
		}
		const koord size = turns % 2 ? koord(H, W) : koord(W, H);
		ASSERT_EQ(world->get_size(), size);
		EXPECT_EQ(koord(sint16(world->get_settings().size_x), sint16(world->get_settings().size_y)), size);
		EXPECT_EQ(world->get_settings().rotation, turns);
		// A quarter turn takes the tile (x, y) of a map h tiles high to (h - 1 - y, x); the next map is w tiles high.
		std::vector<koord> expected_labels;
		for (const auto &[at, text] : placed) {
			koord k = at;
			for (int i = 0; i < turns; i++) {
				// For i = 0 and 2 the map is H = 9 tiles high, for i = 1 it is W = 12. The label
				// at (11, 2) goes to (9 - 1 - 2, 11) = (6, 11), then to (12 - 1 - 11, 6) = (0, 6),
				// then to (9 - 1 - 6, 0) = (2, 0).
				k = koord(sint16((i % 2 ? W : H) - 1 - k.y), k.x);
			}
			const grund_t *gr = world->lookup_surface(k);
			ASSERT_NE(gr, nullptr);
			ASSERT_NE(gr->suche_obj(obj_t::label), nullptr) << k.get_str();
			EXPECT_STREQ(gr->get_text(), text);
			expected_labels.push_back(k);
		}
		for (const koord k : expected_labels) {
			const auto &list = world->get_label_list();
			EXPECT_NE(std::find(list.begin(), list.end(), k), list.end()) << k.get_str();
		}
		EXPECT_EQ(world->get_label_list().get_count(), std::size(placed));

		const std::string expected = describe(*world) + "\n" + labels_of(*world);
		const std::string first = save([&](loadsave_t &file) { world->save(&file, true); });
		karte_t::world = nullptr;
		auto copy = std::make_unique<karte_t>();
		load([&](loadsave_t &file) { EXPECT_TRUE(copy->load(&file)); });
		EXPECT_EQ(copy->get_settings().rotation, turns);
		EXPECT_EQ(describe(*copy) + "\n" + labels_of(*copy), expected);
		EXPECT_EQ(save([&](loadsave_t &file) { copy->save(&file, true); }), first);

		// Removing a label takes its entry off the list, in the loaded world and in the turned one.
		const auto remove_first_label = [&](karte_t &w) {
			grund_t *gr = w.lookup_surface(expected_labels.front());
			delete gr->suche_obj(obj_t::label);
			const auto &list = w.get_label_list();
			EXPECT_EQ(std::find(list.begin(), list.end(), expected_labels.front()), list.end());
			EXPECT_EQ(list.get_count(), std::size(placed) - 1);
		};
		// Each removal runs while its world is the current one: the copy's before the reset, the
		// turned world's once karte_t::world points to it again.
		remove_first_label(*copy);
		copy.reset();
		karte_t::world = world.get();
		remove_first_label(*world);
	}
}

} // namespace

namespace {

TEST_F(WorldSaveTest, BandThreadsGiveTheSameWorldOnOneAndEightThreads)
{
	const auto images = [](const karte_t &w) {
		std::string out;
		for (sint16 y = 0; y < w.get_size_y(); y++) {
			for (sint16 x = 0; x < w.get_size_x(); x++) {
				const grund_t *gr = w.lookup_surface(koord(x, y));
				out += std::to_string(gr->get_image()) + "/" + std::to_string(gr->get_back_image_nr()) + " ";
			}
		}
		return out;
	};
	const uint8 old_threads = env_t::num_threads;
	std::string expected_images, expected_world;
	const std::string file = save([&](loadsave_t &f) { world->save(&f, true); });
	// The map has 9 rows and 12 columns, so the larger counts leave a thread very little of the
	// map. The result must not depend on how it is divided.
	for (const uint8 threads : {uint8(1), uint8(8), uint8(12)}) {
		SCOPED_TRACE(int(threads));
		env_t::num_threads = threads;
		auto copy = std::make_unique<karte_t>();
		load([&](loadsave_t &f) { EXPECT_TRUE(copy->load(&f)); });
		copy->update_map();
		// The first round runs on one thread and sets the expectation that the other thread counts
		// are held to.
		if (expected_images.empty()) {
			expected_images = images(*copy);
			expected_world = describe(*copy);
		}
		EXPECT_EQ(images(*copy), expected_images);
		EXPECT_EQ(describe(*copy), expected_world);
		copy.reset();
		karte_t::world = world.get();
	}
	env_t::num_threads = old_threads;
}

} // namespace

namespace {

/// The climate byte of every square, row by row.
std::vector<uint8> climates_of(const karte_t &w)
{
	std::vector<uint8> out;
	for (sint16 y = 0; y < w.get_size_y(); y++) {
		for (sint16 x = 0; x < w.get_size_x(); x++) {
			out.push_back(w.access(koord(x, y))->get_climate_data());
		}
	}
	return out;
}

TEST_F(WorldSaveTest, FilesBeforeStoredClimatesGetThemFromTheHeightsOnAnyNumberOfThreads)
{
	// With the first border at the groundwater an old file's climates are counted without a shift.
	// The test of the first climate border covers the shifted case.
	world->get_settings().climate_borders[water_climate] = world->get_groundwater();
	for (sint16 y = 0; y < H; y++) {
		for (sint16 x = 0; x < W; x++) {
			world->calc_climate(koord(x, y), false);
		}
	}
	// Transitions depend on the climates of the neighbours, so they need a pass of their own after
	// every square has its climate.
	world->recalc_transitions_loop(0, W, 0, H);
	const std::vector<uint8> expected = climates_of(*world);
	ASSERT_NE(std::count(expected.begin(), expected.end(), uint8(water_climate)), 0);
	// The bits above the lower four hold the transitions. Without any, and without water, the
	// comparison after loading would prove little.
	ASSERT_NE(std::count_if(expected.begin(), expected.end(), [](uint8 c) { return c >> 4; }), 0)
	    << "the map has transitions";
	for (sint16 y = 0; y < H; y++) {
		for (sint16 x = 0; x < W; x++) {
			// Tundra everywhere, without transitions, does not match the heights. A file that
			// stores climates gives it back, while an older one must give the values computed
			// above.
			world->access(koord(x, y))->set_climate_data(uint8(tundra_climate));
		}
	}
	const uint8 old_threads = env_t::num_threads;
	struct {
		const char *version;
		bool recomputed;
	} const cases[] = {{"0.111.0", true}, {"0.112.8", false}, {"0.120.4", false}};
	for (const auto &c : cases) {
		save([&](loadsave_t &file) { world->save(&file, true); }, loadsave_t::binary, c.version);
		for (const uint8 threads : {uint8(1), uint8(8)}) {
			SCOPED_TRACE(std::string(c.version) + " on " + std::to_string(threads) + " threads");
			env_t::num_threads = threads;
			auto copy = std::make_unique<karte_t>();
			load([&](loadsave_t &file) { EXPECT_TRUE(copy->load(&file)); });
			if (c.recomputed) {
				EXPECT_EQ(climates_of(*copy), expected);
			}
			else {
				EXPECT_EQ(climates_of(*copy), std::vector<uint8>(size_t(W) * H, uint8(tundra_climate)));
			}
			copy.reset();
			karte_t::world = world.get();
		}
	}
	env_t::num_threads = old_threads;
}

TEST_F(WorldSaveTest, OldFilesCountClimatesFromTheFirstClimateBorder)
{
	// A ramp rising one step per column from the sea in the west.
	settings_t sets = env_t::default_settings;
	sets.size_x = W;
	sets.size_y = H;
	std::vector<sint8> heights((W + 1) * (H + 1));
	for (int i = 0; i < int(heights.size()); i++) {
		// Each row of corners runs from -3 in column 0 to 9 in column 12.
		heights[i] = sint8(i % (W + 1) - 3);
	}
	world->init(&sets, heights.data());
	// The climate of each height of land off the shore, as a current file has it.
	std::map<sint8, uint8> by_height;
	const auto off_shore = [](const karte_t &w, koord k) {
		const grund_t *gr = w.lookup_surface(k);
		if (gr->is_water() || gr->get_hoehe() <= w.get_groundwater()) {
			// Water and land no higher than the groundwater are left out, so only climates that
			// follow from height are recorded and compared.
			return false;
		}
		return true;
	};
	for (sint16 y = 0; y < H; y++) {
		for (sint16 x = 0; x < W; x++) {
			world->calc_climate(koord(x, y), false);
			if (off_shore(*world, koord(x, y))) {
				by_height[world->lookup_surface(koord(x, y))->get_hoehe()] = world->access(koord(x, y))->get_climate();
			}
		}
	}
	ASSERT_GE(by_height.size(), 3u);
	// Old files count climates from this border, so moving it up by two shifts them: land at
	// height h gets the climate recorded for h + 2, as height 1 gets that of height 3.
	world->get_settings().climate_borders[water_climate] = sint16(world->get_groundwater() + 2);
	save([&](loadsave_t &file) { world->save(&file, true); }, loadsave_t::binary, "0.111.0");
	auto copy = std::make_unique<karte_t>();
	load([&](loadsave_t &file) { EXPECT_TRUE(copy->load(&file)); });
	int compared = 0;
	for (sint16 y = 0; y < H; y++) {
		for (sint16 x = 0; x < W; x++) {
			const koord k(x, y);
			const sint8 h = copy->lookup_surface(k)->get_hoehe();
			// The highest land has no climate recorded two steps above it and is passed over.
			if (off_shore(*copy, k) && by_height.count(sint8(h + 2))) {
				SCOPED_TRACE(k.get_str());
				EXPECT_EQ(copy->access(k)->get_climate(), by_height[sint8(h + 2)]) << "two steps higher";
				compared++;
			}
		}
	}
	// Fails if the condition above passed over every tile, in which case nothing would have been
	// compared.
	EXPECT_GT(compared, 0);
	copy.reset();
	karte_t::world = world.get();
}

} // namespace

namespace {

TEST_F(WorldSaveTest, StationOrdersOfSquaresOffTheMapAreDamageAndPlacesOfNoStationArePassedOver)
{
	// XML lets the station orders be cut out and replaced as text.
	const std::string whole = save([&](loadsave_t &file) { world->save(&file, true); }, loadsave_t::xml);
	const size_t from = whole.find("<halt_orders_t>"), to = whole.find("</halt_orders_t>");
	ASSERT_NE(from, std::string::npos);
	ASSERT_NE(to, std::string::npos);
	// Squares are numbered from 0, so on 12 x 9 tiles 107 is the last one and 108 the first off
	// the map.
	const std::string last_square = std::to_string(W * H - 1), off_the_map = std::to_string(W * H);
	const struct {
		// The number of squares, then for each its index, a count in 8 bits and that many values
		// of 16 bits. A square may come twice. More squares than the map has are refused, as are 3
		// announced squares with data for only one.
		std::string orders;
		std::string error;
	} cases[] = {{"<i32>1</i32><i32>" + last_square + "</i32><i8>2</i8><i16>0</i16><i16>65535</i16>", ""},
	    {"<i32>2</i32><i32>0</i32><i8>0</i8><i32>0</i32><i8>1</i8><i16>7</i16>", ""},
	    {"<i32>1</i32><i32>" + off_the_map + "</i32><i8>0</i8>", "station order of square " + off_the_map},
	    {"<i32>" + std::to_string(W * H + 1) + "</i32>", "station orders of " + std::to_string(W * H + 1)},
	    {"<i32>4294967295</i32>", "station orders of 4294967295"}, {"<i32>3</i32><i32>0</i32><i8>0</i8>", "i32"}};
	for (const auto &[orders, error] : cases) {
		SCOPED_TRACE(orders);
		// The closing tag is the start of the text kept from position to, so only the opening one
		// is written here.
		write_file(path, whole.substr(0, from) + "<halt_orders_t>" + orders + whole.substr(to));
		karte_t::world = nullptr;
		auto copy = std::make_unique<karte_t>();
		{
			loadsave_t file;
			ASSERT_TRUE(file.rd_open(path.c_str()));
			EXPECT_EQ(copy->load(&file), error.empty());
			const char *refusal = file.close();
			// An empty error is found in any text, so for the rows that load the result of load
			// decides.
			EXPECT_THAT(refusal ? refusal : "", HasSubstr(error));
		}
		// A refused file leaves a fresh world.
		EXPECT_NE(copy->lookup_surface(copy->get_size_max()), nullptr);
		copy.reset();
		karte_t::world = world.get();
	}
}

TEST_F(WorldSaveTest, ImpossibleYearsAndStatisticsAreDamage)
{
	// Marks that no other value of the file holds: a year with its month, and a count of city cars.
	env_t::default_settings.starting_year = 31111;
	make_hilly(*world, 2);
	ASSERT_EQ(world->get_last_year(), 31111);
	ASSERT_EQ(world->get_last_month(), 3);
	// Month and year lie side by side in 32 bits each. Taken as one value of 64 bits, the year
	// fills the upper half and the month 3 the lower, so the pair can be found and replaced at
	// once.
	const auto month_and_year = [](sint32 year) { return sint64(year) << 32 | 3; };
	const sint64 cars = 0x5B7A3C1D2E;
	world->buche(cars, karte_t::WORLD_CITYCARS);
	// And a line's profit; the line goes once saved, as the loaded copies take its handle.
	const sint64 profit = 0x4C6B2A1F3D;
	vellinemgmt_t &lines = world->get_player(0)->get_line_management();
	const linehandle_t line = lines.create_line(1, world->get_player(0));
	line->book(profit, LINE_PROFIT);
	const std::string whole = save([&](loadsave_t &file) { world->save(&file, true); });
	lines.delete_line(line);
	constexpr sint64 LIMIT = loadsave_t::MAX_AMOUNT;
	const struct {
		sint64 from, to;
		// The limits themselves still load and one step beyond is damage: years from INT16_MIN to
		// INT16_MAX, amounts from -LIMIT to LIMIT.
		bool loads;
	} cases[] = {{month_and_year(31111), month_and_year(INT16_MAX), true},
	    {month_and_year(31111), month_and_year(INT16_MIN), true},
	    {month_and_year(31111), month_and_year(INT16_MAX + 1), false},
	    {month_and_year(31111), month_and_year(INT16_MIN - 1), false},
	    {month_and_year(31111), month_and_year(INT32_MAX), false}, {cars, LIMIT, true}, {cars, -LIMIT, true},
	    {cars, LIMIT + 1, false}, {cars, INT64_MIN, false}, {profit, -LIMIT, true}, {profit, LIMIT + 1, false},
	    {profit, INT64_MAX, false}};
	for (const auto &[from, to, loads] : cases) {
		SCOPED_TRACE(std::to_string(to));
		std::string bytes = whole;
		// If the mark were not in the file, the row would load unchanged bytes and test nothing.
		ASSERT_GE(replace_stored(bytes, from, to), 1u);
		write_file(path, bytes);
		karte_t::world = nullptr;
		auto copy = std::make_unique<karte_t>();
		{
			loadsave_t file;
			ASSERT_TRUE(file.rd_open(path.c_str()));
			EXPECT_EQ(copy->load(&file), loads);
			EXPECT_EQ(file.close() == nullptr, loads);
		}
		if (loads && from == cars) {
			EXPECT_EQ(copy->get_finance_history_month(0, karte_t::WORLD_CITYCARS), to);
		}
		else if (loads && from == month_and_year(31111)) {
			// The shift drops the month and keeps the sign of the year. Months are counted from
			// year 0, so INT16_MAX gives 32767 * 12 + 3 = 393207.
			EXPECT_EQ(copy->get_current_month(), sint32(to >> 32) * 12 + 3);
		}
		else {
			// A fresh world takes the place of the damaged one.
			EXPECT_NE(copy->lookup_surface(copy->get_size_max()), nullptr);
		}
		copy.reset();
		karte_t::world = world.get();
	}
}

} // namespace

namespace {

TEST(WorldSaveView, ALoadedGameShowsInTheMiddleOfTheScreenWhatThePlayerLookedAt)
{
	run_isolated([] {
		const std::string folder = VELU_PROGRAM_DIR "../world_save_view/";
		std::filesystem::create_directories(folder);
		const std::string path = folder + "view.sve";
		display_set_base_raster_width(64);
		display_set_actual_width(704);
		display_set_height(560);
		// Half of the 704 x 560 screen set above.
		const scr_coord middle(352, 280);
		koord3d shown = koord3d::invalid;
		{
			settings_t sets = env_t::default_settings;
			sets.size_x = sets.size_y = 64;
			karte_t world;
			world.init(&sets, flat_grid(sets).data());
			world.get_viewport()->change_world_position(koord3d(50, 12, 0));
			shown = world.get_viewport()->get_new_cursor_position(middle, false);
			// Off the map, two equal positions after loading would say nothing about the view.
			ASSERT_TRUE(world.is_within_limits(shown.get_2d()));
			ASSERT_TRUE(world.save(path.c_str(), false, SAVEGAME_VERSION, true));
		}
		karte_t copy;
		ASSERT_TRUE(copy.load(path.c_str()));
		EXPECT_EQ(copy.get_viewport()->get_new_cursor_position(middle, false), shown);
		// The windows are closed while the loaded world still stands.
		destroy_all_win(true);
	});
}

} // namespace
