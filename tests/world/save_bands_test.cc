// Saving the squares of a generated world in bands of rows on several threads: the same bytes as one thread in
// every form, failures still reported, and the automatic save of a running game whole.
#include <gmock/gmock.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "descriptor/reader/obj_reader.h"
#include "gui/velwin.h"
#include "obj/baum.h"
#include "player/velplayer.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "utils/velrandom.h"
#include "velconvoi.h"
#include "velintr.h"
#include "veltool.h"
#include "velversion.h"
#include "velworld.h"

using namespace testing;

namespace {

const std::string FOLDER = VELU_PROGRAM_DIR "../save_bands/";

std::unique_ptr<karte_t> generated_world(sint16 size, uint32 seed)
{
	settings_t sets = env_t::default_settings;
	sets.set_default_climates();
	sets.size_x = sets.size_y = size;
	sets.map_number = 5;
	setvelrand(seed, KEEP_SEED);
	auto world = std::make_unique<karte_t>();
	world->init(&sets, nullptr);
	intr_disable();
	return world;
}

/// The bytes of the file that a save of the world on so many threads writes. Each test writes files of its own name,
/// since the tests of this file run side by side.
std::string save_on(karte_t &world, uint8 threads, loadsave_t::mode_t mode, const char *version = SAVEGAME_VERSION)
{
	env_t::num_threads = threads;
	const std::string path = FOLDER + UnitTest::GetInstance()->current_test_info()->name() + "-threads" +
	                         std::to_string(threads) + ".sve";
	loadsave_t file;
	EXPECT_TRUE(file.wr_open(path.c_str(), mode, 1, "velpak64/", version));
	world.save(&file, true);
	EXPECT_EQ(file.close(), nullptr);
	return read_file(path);
}

ISOLATED_TEST(SaveBands, OneAndManyThreadsWriteTheSameBytesInEveryFormAndVersion)
{
	std::filesystem::create_directories(FOLDER);
	load_default_pakset_with_river();
	// Several pieces of memory per band in xml, and bands across the stream's buffers.
	auto world = generated_world(160, 2468);
	const struct {
		loadsave_t::mode_t mode;
		const char *version;
	} cases[] = {{loadsave_t::binary, SAVEGAME_VERSION}, {loadsave_t::zipped, SAVEGAME_VERSION},
	    {loadsave_t::bzip2, SAVEGAME_VERSION}, {loadsave_t::zstd, SAVEGAME_VERSION}, {loadsave_t::xml, SAVEGAME_VERSION},
	    {loadsave_t::xml_zipped, SAVEGAME_VERSION}, {loadsave_t::xml_bzip2, SAVEGAME_VERSION},
	    {loadsave_t::xml_zstd, SAVEGAME_VERSION},
	    // Trees in the older form, and one with the positions of every object.
	    {loadsave_t::binary, "0.110.0"}, {loadsave_t::binary, "0.100.0"}};
	for (const auto &[mode, version] : cases) {
		SCOPED_TRACE(std::to_string(mode) + " " + version);
		const std::string one = save_on(*world, 1, mode, version);
		ASSERT_GT(one.size(), 10000u);
		for (const uint8 threads : {2, 5, 12}) {
			SCOPED_TRACE(int(threads));
			const std::string many = save_on(*world, threads, mode, version);
			EXPECT_TRUE(many == one) << first_differences(many, one);
		}
	}
	destroy_all_win(true);
}

ISOLATED_TEST(SaveBands, ATreeIsWrittenInOnePieceAsFieldByField)
{
	std::filesystem::create_directories(FOLDER);
	load_default_pakset_with_river();
	auto world = generated_world(32, 99);
	uint8 kind = 0;
	while (kind < baum_t::tree_list.get_count() && !baum_t::tree_list[kind]) {
		kind++;
	}
	ASSERT_LT(kind, baum_t::tree_list.get_count());
	baum_t tree(koord3d(3, 4, 0), kind, 5, 0);
	tree.set_flag(obj_t::not_on_map);
	tree.set_xoff(-7);
	tree.set_yoff(12);
	tree.set_owner_nr(3);
	const std::string name = tree.get_desc()->get_name();
	ASSERT_LT(name.size(), 128u);
	const sint32 age = sint32(uint32(tree.get_age()) << 18);
	std::string expected = {char(-7), char(12), char(3)};
	expected.append(reinterpret_cast<const char *>(&age), sizeof(age));
	const uint16 length = uint16(name.size());
	expected.append(reinterpret_cast<const char *>(&length), sizeof(length));
	expected += name;
	expected += char(tree.get_zoff());

	// The record where it fits the stream's buffer, and where it lies across its end, byte by byte.
	const std::string path = FOLDER + "tree.sve";
	std::string header;
	{
		loadsave_t file;
		ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::binary, 0, "velpak64/", SAVEGAME_VERSION));
		ASSERT_EQ(file.close(), nullptr);
		header = read_file(path);
	}
	constexpr size_t BUFFER = size_t(1) << 20;
	for (size_t before_end = 0; before_end < expected.size() + 3; before_end++) {
		SCOPED_TRACE(before_end);
		const std::string filler(BUFFER - header.size() - before_end, 'f');
		loadsave_t file;
		ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::binary, 0, "velpak64/", SAVEGAME_VERSION));
		file.write(filler.data(), filler.size());
		tree.rdwr(&file);
		ASSERT_EQ(file.close(), nullptr);
		EXPECT_EQ(read_file(path).substr(header.size() + filler.size()), expected);
	}
	destroy_all_win(true);
}

ISOLATED_TEST(SaveBands, AWriteThatFailsDuringTheBandsIsReportedAndKeepsTheOldFile)
{
	std::filesystem::create_directories(FOLDER);
	load_default_pakset_with_river();
	auto world = generated_world(128, 1357);
	const std::string folder = FOLDER + "full/", name = folder + "game.sve";
	std::filesystem::remove_all(folder);
	std::filesystem::create_directories(folder);
	write_file(name, "old");
	env_t::num_threads = 6;
	// Xml fills the stream's buffers, and so reaches the disk, while the squares are written.
	loadsave_t::save_mode = loadsave_t::xml;
	rlimit unlimited;
	getrlimit(RLIMIT_FSIZE, &unlimited);
	const rlimit full_disk{200000, unlimited.rlim_max};
	const auto handler = signal(SIGXFSZ, SIG_IGN);
	setrlimit(RLIMIT_FSIZE, &full_disk);
	const int windows = win_get_open_count();
	const bool saved = world->save(name.c_str(), false, SAVEGAME_VERSION, false);
	setrlimit(RLIMIT_FSIZE, &unlimited);
	signal(SIGXFSZ, handler);

	EXPECT_FALSE(saved);
	EXPECT_EQ(win_get_open_count(), windows + 1) << "the news of the error";
	EXPECT_EQ(read_file(name), "old");
	size_t files = 0;
	for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(folder)) {
		files++;
	}
	EXPECT_EQ(files, 1u) << "no part of the failed save is left behind";
	// With room on the disk the same save succeeds.
	EXPECT_TRUE(world->save(name.c_str(), false, SAVEGAME_VERSION, false));
	EXPECT_GT(read_file(name).size(), size_t(full_disk.rlim_cur));
	destroy_all_win(true);
}

ISOLATED_TEST(SaveBands, TheAutomaticSaveOfARunningGameOnSeveralThreadsIsWhole)
{
	std::filesystem::create_directories(FOLDER);
	load_default_pakset_with_river();
	static const bool tools = (tool_t::init_menu(), true);
	(void)tools;
	env_t::show_money_message = 0;
	settings_t sets = env_t::default_settings;
	sets.set_default_climates();
	sets.size_x = sets.size_y = 128;
	sets.map_number = 5;
	sets.city_count = 6;
	sets.factory_count = 6;
	setvelrand(4322, 0);
	auto world = std::make_unique<karte_t>();
	world->init(&sets, nullptr);
	intr_disable();
	world->call_change_player_tool(1, 2, 3, false);
	world->call_change_player_tool(1, 3, 2, false);

	const std::string user_dir = FOLDER + "user/";
	std::filesystem::remove_all(user_dir);
	std::filesystem::create_directories(user_dir + "save");
	env_t::user_dir = user_dir.c_str();
	env_t::autosave = 0;
	env_t::objfilename = "velpak64/";
	loadsave_t::autosave_mode = loadsave_t::zstd;
	env_t::num_threads = 8;
	const auto driving = [&] {
		for (const convoihandle_t &cnv : world->convoys()) {
			if (cnv->get_state() == convoi_t::DRIVING) {
				return true;
			}
		}
		return false;
	};
	// The game's own loop: a month ends inside its step, where the automatic save is written while the convoys of
	// the computer players are on their way.
	const uint32 frames = world->get_ticks_per_world_month() / 64;
	std::string autosave;
	for (uint32 f = 0; f < 8 * frames && autosave.empty(); f++) {
		world->sync_step(64, true, false);
		world->step();
		if (env_t::autosave == 0 && driving()) {
			env_t::autosave = 1;
		}
		for (const auto &entry : std::filesystem::directory_iterator(user_dir + "save")) {
			autosave = entry.path().string();
		}
	}
	env_t::autosave = 0;
	ASSERT_FALSE(autosave.empty()) << "a month ended with convoys on their way";
	EXPECT_TRUE(driving());
	const std::string written = read_file(autosave);
	world.reset();

	// Loaded and saved again on one thread, the game is the same bytes; its convoys are all there.
	auto copy = std::make_unique<karte_t>();
	ASSERT_TRUE(copy->load(autosave.c_str()));
	EXPECT_FALSE(copy->convoys().empty());
	const std::string again = save_on(*copy, 1, loadsave_t::zstd);
	EXPECT_TRUE(again == written) << first_differences(again, written);
	env_t::user_dir = nullptr;
	destroy_all_win(true);
}

} // namespace
