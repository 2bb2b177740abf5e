// Loading over a running game with a convoy of every kind, two computer players and a scenario, as the load
// dialog and a join do: the pacing steps and draws nothing while the world is torn down or loaded, even when a
// frame is due at every check; a file that is refused half way leaves the game that ran before as it was; and a
// join keeps the player's own game as the automatic save before the server's arrives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dataobj/loadsave.h"
#include "dataobj/scenario.h"
#include "display/velview.h"
#include "fuzz/fuzz_pakset.h"
#include "gui/join_progress_frame.h"
#include "gui/loadsave_dialog_fixture.h"
#include "gui/messagebox.h"
#include "network/network.h"
#include "network/network_join.h"
#include "player/velplayer.h"
#include "support/pak_support.h"
#include "utils/velrandom.h"
#include "velcity.h"
#include "velconvoi.h"
#include "velhalt.h"
#include "velintr.h"
#include "velmesg.h"
#include "velsys.h"
#include "velworld.h"

namespace fs = std::filesystem;

namespace {

/// Runs 100 ms further at every look, so that every check of the pacing finds a frame due.
unsigned racing_clock()
{
	static unsigned looks = 0;
	return dr_time() + 100 * ++looks;
}

class load_over_game : public loadsave_dialog {
protected:
	~load_over_game() override
	{
		intr_clock = dr_time;
		intr_set(nullptr, nullptr);
		intr_disable();
		if (world) {
			world->set_main_view(nullptr);
		}
		view.reset();
	}

	/// The running game: the small world of every kind of convoy, driving for a while, in a user folder where a
	/// loaded game finds the scenario's script again, with its view and the pacing as the game has them.
	void set_up_game()
	{
		set_up_user_folder();
		fs::create_directories("save");
		fs::create_directories("addons/velpak64/scenario/scenario");
		fs::copy_file(
		    VELU_SOURCE_DIR "/tests/fuzz/scenario/scenario.nut", "addons/velpak64/scenario/scenario/scenario.nut");
		env_t::show_delete_buttons = true;
		loadsave_frame_t::get_cache().clear();
		karte_t &built = fuzz_pakset_world();
		// Names that a saved game holds early, in its middle and late.
		built.get_cities()[0]->set_name("Townname");
		haltestelle_t::alle_haltestellen[0]->set_name("Stopname");
		built.convoys()[0]->set_name("Convoyname");
		built.get_player(0)->set_name("Player");
		// A game as the player has it, in a world of the test's own: one that was saved and loaded again.
		ASSERT_TRUE(built.save("save/started.sve", false, SAVEGAME_VERSION, true));
		world = std::make_unique<karte_t>();
		ASSERT_TRUE(world->load("save/started.sve"));
		destroy_all_win(true);
		settle();
		win_set_world(world.get());
		view = std::make_unique<main_view_t>(world.get());
		world->set_main_view(view.get());
		drive(200);
		intr_set(world.get(), view.get());
		world->reset_timer();
	}

	void drive(int frames) const
	{
		for (int f = 0; f < frames; f++) {
			world->sync_step(64, true, false);
			if (f % 4 == 3) {
				world->step();
			}
		}
	}

	/// The bytes of the world in the xml form: equal for equal games. The news of the game goes first, as every
	/// load adds its own.
	/// The game as a save writes it, without the windows, which a save now carries too.
	std::string fingerprint() const
	{
		world->get_message()->clear();
		destroy_all_win(true);
		// A silent save lets the pacing run.
		const intr_hold_t still;
		loadsave_t file;
		EXPECT_TRUE(file.wr_open("fingerprint.xml", loadsave_t::xml, 0, "velpak64/", SAVEGAME_VERSION));
		world->save(&file, true);
		EXPECT_EQ(file.close(), nullptr);
		return read_file("fingerprint.xml");
	}

	/// Another game than the running one, in "save/NAME.sve": the same world a little later, under another name.
	void save_other_game(const std::string &name, loadsave_t::mode_t mode)
	{
		const intr_hold_t still;
		const std::string before = world->get_player(0)->get_name();
		world->get_player(0)->set_name("Other");
		const loadsave_t::mode_t old_mode = loadsave_t::save_mode;
		loadsave_t::save_mode = mode;
		EXPECT_TRUE(world->save(("save/" + name + ".sve").c_str(), false, SAVEGAME_VERSION, true));
		loadsave_t::save_mode = old_mode;
		world->get_player(0)->set_name(before.c_str());
	}

	/// Loads the saved game of that name as the player does: the load dialog, and a click on its entry.
	void load_from_dialog(const std::string &name)
	{
		loadsave_frame_t *dialog = open_dialog(true);
		ASSERT_NE(dialog, nullptr);
		click(dialog, entry(dialog, name)->file_button.get());
		settle();
	}

	/// Joins "net:server.example" by its name typed into the load dialog, the server sending the saved game given,
	/// with a frame due at every interrupt check: the dialog begins the join beside the game, and the main loop
	/// loads the game once the join has come.
	void join_from_dialog(const std::string &server_save)
	{
		static std::string served;
		served = server_save;
		karte_t::network_client_id_hook = [] { return uint32(7); };
		karte_t::network_connect_hook = [](const char *, karte_t *) -> const char * {
			fs::copy_file(served, karte_t::client_network_save_name(), fs::copy_options::overwrite_existing);
			return nullptr;
		};
		intr_clock = racing_clock;
		loadsave_frame_t *dialog = open_dialog(true);
		ASSERT_NE(dialog, nullptr);
		type("net:server.example");
		route(key_event(KEY_ENTER));
		settle();
		auto *progress = dynamic_cast<join_progress_frame_t *>(win_get_top());
		ASSERT_NE(progress, nullptr) << "the join's window";
		EXPECT_TRUE(progress->is_joining());
		EXPECT_FALSE(env_t::networkmode) << "the running game goes on while the join does";
		// The join has come: the window's join hands its connection to the load, here the hook's.
		destroy_win(progress);
		settle();
		network_join_t::set_joined(std::make_unique<network_join_t>("server.example", nullptr));
		EXPECT_TRUE(world->load_joined_game());
		EXPECT_TRUE(env_t::networkmode);
	}

	static void leave_network_game()
	{
		network_core_shutdown();
		karte_t::network_connect_hook = network_connect;
	}

	static int news_windows()
	{
		int count = 0;
		for (int i = 0; i < win_get_open_count(); i++) {
			count += dynamic_cast<news_img *>(win_get_record(i).gui) != nullptr;
		}
		return count;
	}

	std::vector<std::string> load_each(const std::vector<fs::path> &files);

	std::unique_ptr<main_view_t> view;
};

} // namespace

TEST_F(load_over_game, the_load_dialog_loads_a_game_of_every_kind_of_convoy_with_a_frame_due_at_every_check)
{
	run_isolated([this] {
		set_up_game();
		ASSERT_EQ(world->convoys().get_count(), 5u);
		save_other_game("every_kind", loadsave_t::zstd);
		const uint32 saved_ticks = world->get_ticks();
		drive(100);
		intr_clock = racing_clock;
		// In the running game every check steps a frame.
		uint32 ticks = world->get_ticks();
		interrupt_check("test");
		ASSERT_GT(world->get_ticks(), ticks);

		load_from_dialog("every_kind");
		EXPECT_STREQ(world->get_player(0)->get_name(), "Other");
		EXPECT_EQ(world->get_ticks(), saved_ticks) << "a step of the world while it was torn down or loaded";
		EXPECT_EQ(world->convoys().get_count(), 5u);

		// The loaded game runs on at once.
		ticks = world->get_ticks();
		interrupt_check("test");
		EXPECT_GT(world->get_ticks(), ticks);
		view->display(true);
		screenshot("load_over_game");
		const scr_size screen(display_get_width(), display_get_height());
		int drawn = 0;
		for (const PIXVAL p : pixels({0, 0, screen.w, screen.h})) {
			drawn += p != 0;
		}
		EXPECT_GT(drawn, screen.w * screen.h / 2) << "the loaded map fills the screen";
		EXPECT_GE(news_windows(), 1) << "the game says that it loaded";
	});
}

TEST_F(load_over_game, a_join_keeps_the_players_own_game_and_loads_the_servers_with_a_frame_due_at_every_check)
{
	run_isolated([this] {
		set_up_game();
		ASSERT_TRUE(env_t::reload_and_save_on_quit);
		save_other_game("server", loadsave_t::zstd);
		const uint32 server_ticks = world->get_ticks();
		drive(100);
		// The random generator goes on from the server's seed, as a network game needs; the player's own game does
		// not keep its state.
		setvelrand(7, 0);
		const std::string own = fingerprint();
		// The server's game arrives as the client's file of a network game.
		join_from_dialog("save/server.sve");
		ASSERT_FALSE(HasFatalFailure());
		EXPECT_STREQ(world->get_player(0)->get_name(), "Other");
		EXPECT_EQ(world->get_ticks(), server_ticks) << "a step of the world while it was torn down or loaded";

		// The automatic save holds the game that ran before the join, scenario and all.
		leave_network_game();
		ASSERT_TRUE(fs::exists("autosave-velpak64.sve"));
		intr_clock = dr_time;
		ASSERT_TRUE(world->load("autosave-velpak64.sve"));
		EXPECT_STREQ(world->get_player(0)->get_name(), "Player");
		EXPECT_TRUE(world->get_scenario()->is_scripted());
		setvelrand(7, 0);
		const std::string kept = fingerprint();
		EXPECT_TRUE(kept == own) << first_differences(own, kept);
	});
}

namespace {

constexpr bool compressed(loadsave_t::mode_t mode)
{
	return mode & (loadsave_t::zipped | loadsave_t::bzip2 | loadsave_t::zstd);
}

/// A copy of a saved game with one bit flipped where the loader must notice it: in a compressed file at `at`, as
/// the checksums of its codec cover every byte; in an uncompressed one at the first `text`: in the markup around it
/// in xml, in its length in binary.
std::string flipped(std::string bytes, loadsave_t::mode_t mode, size_t at, const std::string &text)
{
	if (compressed(mode)) {
		bytes[at] = char(bytes[at] ^ 0x10);
		return bytes;
	}
	if (mode & loadsave_t::xml) {
		const size_t found = bytes.find(text);
		EXPECT_NE(found, std::string::npos) << text;
		// The '<' of the element around the text becomes '='.
		const size_t open = found == std::string::npos ? found : bytes.rfind('<', found);
		if (open != std::string::npos) {
			bytes[open] = char(bytes[open] ^ 0x01);
		}
		return bytes;
	}
	// The high byte of the length in front of the text: 32768 more bytes than the text has.
	const std::string stored = std::string{char(text.size() & 0xFF), char(text.size() >> 8)} + text;
	const size_t found = bytes.find(stored);
	EXPECT_NE(found, std::string::npos) << text;
	if (found != std::string::npos) {
		bytes[found + 1] = char(bytes[found + 1] ^ 0x80);
	}
	return bytes;
}

} // namespace

TEST_F(load_over_game, a_file_refused_half_way_leaves_the_game_that_ran_before)
{
	run_isolated([this] {
		set_up_game();
		intr_clock = racing_clock;
		const std::vector<std::string> texts = {"Townname", "Stopname", "Convoyname", "Other"};
		const struct {
			loadsave_t::mode_t mode;
			const char *name;
		} modes[] = {{loadsave_t::binary, "binary"}, {loadsave_t::zipped, "zipped"}, {loadsave_t::bzip2, "bzip2"},
		    {loadsave_t::zstd, "zstd"}, {loadsave_t::xml, "xml"}, {loadsave_t::xml_zipped, "xml_zipped"},
		    {loadsave_t::xml_bzip2, "xml_bzip2"}, {loadsave_t::xml_zstd, "xml_zstd"}};
		for (const auto &[mode, mode_name] : modes) {
			save_other_game("whole", mode);
			const std::string whole = read_file("save/whole.sve");
			std::string before = fingerprint();
			std::vector<std::pair<std::string, std::string>> damaged;
			// Cut after the header, and a quarter, half and nine tenths into the file.
			for (const size_t length : {size_t(40), whole.size() / 4, whole.size() / 2, whole.size() * 9 / 10}) {
				damaged.emplace_back("cut at " + std::to_string(length), whole.substr(0, length));
			}
			// Flips early, in the middle and late: at a town, a stop, a convoy and a company.
			for (size_t i = 0; i < texts.size(); i++) {
				const size_t at = whole.size() * (20 + 25 * i) / 100;
				damaged.emplace_back("flipped at " + (compressed(mode) ? std::to_string(at) : texts[i]),
				    flipped(whole, mode, at, texts[i]));
			}
			for (const auto &[damage, bytes] : damaged) {
				SCOPED_TRACE(testing::Message() << mode_name << ", " << damage);
				write_file("save/damaged.sve", bytes);
				destroy_all_win(true);
				settle();
				load_from_dialog("damaged");
				if (damage.starts_with("flipped") && std::string(world->get_player(0)->get_name()) == "Other") {
					// The flip lay where no loader reads, as in the notes frame of a zstd file, which decoders pass
					// over: then the game loads whole, as the undamaged file has it.
					const std::string loaded = fingerprint();
					load_from_dialog("whole");
					EXPECT_TRUE(fingerprint() == loaded) << first_differences(fingerprint(), loaded);
					load_from_dialog("started");
					ASSERT_STREQ(world->get_player(0)->get_name(), "Player");
					before = fingerprint();
					continue;
				}
				EXPECT_GE(news_windows(), 1) << "the refusal says why";
				const auto &news = world->get_message()->get_list();
				ASSERT_FALSE(news.empty());
				EXPECT_NE(std::string(news.front()->msg).find("damaged.sve"), std::string::npos) << news.front()->msg;
				EXPECT_STREQ(world->get_player(0)->get_name(), "Player");
				const std::string after = fingerprint();
				EXPECT_TRUE(after == before) << first_differences(before, after);
			}
		}
		screenshot("refused_load");
	});
}

namespace {

/// Every saved game below a folder of the sources, in a fixed order.
std::vector<fs::path> saved_games(const std::string &folder)
{
	std::vector<fs::path> files;
	for (const auto &file : fs::recursive_directory_iterator(VELU_SOURCE_DIR "/" + folder)) {
		if (file.path().extension() == ".sve") {
			files.push_back(file.path());
		}
	}
	std::sort(files.begin(), files.end());
	return files;
}

} // namespace

/// Loads each file from the load dialog over the running game, with a frame due at every check: it either loads as
/// a whole world, which then loads over itself again, or it is refused with news and the running game stays as it
/// was. The names of those that loaded come back.
std::vector<std::string> load_over_game::load_each(const std::vector<fs::path> &files)
{
	std::vector<std::string> loaded;
	set_up_game();
	EXPECT_TRUE(world->save("save/running.sve", false, SAVEGAME_VERSION, false));
	for (const fs::path &file : files) {
		SCOPED_TRACE(file.string());
		intr_clock = dr_time;
		if (!world->load("save/running.sve")) {
			ADD_FAILURE() << "the running game does not load again";
			break;
		}
		const std::string before = fingerprint();
		fs::copy_file(file, "save/loaded.sve", fs::copy_options::overwrite_existing);
		intr_clock = racing_clock;
		for (const char *over : {"over the running game", "over itself"}) {
			SCOPED_TRACE(over);
			destroy_all_win(true);
			settle();
			load_from_dialog("loaded");
			EXPECT_GE(news_windows(), 1) << "the game says what became of it";
			if (world->get_settings().filename != "save/loaded.sve") {
				EXPECT_EQ(world->get_settings().filename, "save/running.sve");
				const std::string after = fingerprint();
				EXPECT_TRUE(after == before) << first_differences(before, after);
				break;
			}
			EXPECT_TRUE(world->lookup_surface(world->get_size_max()) && world->get_player(0)) << "a whole world";
			if (over == std::string("over itself")) {
				loaded.push_back(file.stem().string());
			}
			// The loaded game runs on.
			const uint32 ticks = world->get_ticks();
			interrupt_check("test");
			EXPECT_GT(world->get_ticks(), ticks);
		}
	}
	return loaded;
}

TEST_F(load_over_game, every_saved_game_of_the_fuzz_corpus_loads_or_is_refused_keeping_the_running_game)
{
	run_isolated([this] {
		const std::vector<fs::path> files = saved_games("tests/fuzz/corpus");
		ASSERT_GE(files.size(), 29u);
		load_each(files);
	});
}

TEST_F(load_over_game, every_saved_game_that_players_reported_loads_or_is_refused_keeping_the_running_game)
{
	run_isolated([this] {
		const std::vector<fs::path> files = saved_games("tests/saves");
		ASSERT_GE(files.size(), 5u);
		const std::vector<std::string> loaded = load_each(files);
		// Written by the game of today: these load, over the running game and over themselves.
		for (const char *name : {"four-computer-players", "load-dialog-firstgame", "server-made-trees"}) {
			EXPECT_NE(std::find(loaded.begin(), loaded.end(), name), loaded.end()) << name;
		}
	});
}

TEST_F(load_over_game, a_join_over_the_servers_own_game_with_a_scripted_computer_player_loads_it)
{
	run_isolated([this] {
		set_up_game();
		// The running game is the server's, with a scripted computer player, as when a player loads it and joins.
		fs::copy_file(VELU_SOURCE_DIR "/tests/saves/four-computer-players.sve", "save/four.sve");
		ASSERT_TRUE(world->load("save/four.sve"));
		drive(40);
		join_from_dialog("save/four.sve");
		ASSERT_FALSE(HasFatalFailure());
		EXPECT_EQ(world->get_settings().filename, "net:server.example");
		EXPECT_TRUE(world->lookup_surface(world->get_size_max()) && world->get_player(0));
		drive(40);
		leave_network_game();
	});
}
