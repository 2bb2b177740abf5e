// Saved games of every build that has landed load again: also those of the builds that wrote the companies of one
// version text in forms of their own, which the file does not name.
#include <gmock/gmock.h>

#include <filesystem>
#include <string>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "vellinemgmt.h"
#include "velversion.h"
#include "velworld.h"

using namespace testing;

namespace {

const std::string FOLDER = VELU_PROGRAM_DIR "../earlier_builds/";
const std::filesystem::path CORPUS = std::filesystem::path(VELU_SOURCE_DIR) / "tests/fuzz/corpus/world";

std::unique_ptr<karte_t> small_world()
{
	settings_t sets = env_t::default_settings;
	sets.size_x = 24;
	sets.size_y = 20;
	sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
	auto world = std::make_unique<karte_t>();
	world->init(&sets, flat_grid(sets).data());
	return world;
}

/// The world in a form of the companies, as the build of that form wrote it.
std::string save_in_form(karte_t &world, const std::string &path, loadsave_t::company_form_t form)
{
	loadsave_t file;
	EXPECT_TRUE(file.wr_open(path.c_str(), loadsave_t::binary, 0, "velpak64/", "0.121.0.24"));
	file.set_company_form(form);
	world.save(&file, true);
	EXPECT_EQ(file.close(), nullptr);
	return read_file(path);
}

} // namespace

ISOLATED_TEST(EarlierBuilds, EveryGameOfTheCorpusLoads)
{
	load_default_pakset_with_river();
	auto world = small_world();
	int games = 0;
	for (const auto &entry : std::filesystem::directory_iterator(CORPUS)) {
		SCOPED_TRACE(entry.path().filename().string());
		EXPECT_TRUE(world->load(entry.path().c_str())) << world->get_load_error();
		EXPECT_NE(world->get_player(0), nullptr);
		games++;
	}
	EXPECT_GE(games, 5);
	destroy_all_win(true);
}

ISOLATED_TEST(EarlierBuilds, TheCompaniesOfEveryEarlierFormLoadAndSaveAsTheyWere)
{
	load_default_pakset_with_river();
	std::filesystem::create_directories(FOLDER);
	for (const auto form : {loadsave_t::COMPANIES_AS_NOW, loadsave_t::FREIGHT_AI_AS_ANY_AI,
	         loadsave_t::SCRIPTED_AI_AS_ANY_AI, loadsave_t::AI_AS_PERSON, loadsave_t::COMPANIES_WITHOUT_LINES}) {
		SCOPED_TRACE(int(form));
		auto world = small_world();
		// A passenger, a freight and a scripted computer player beside the first company, which has a line.
		for (const auto &[slot, kind] : {std::pair{3, 3}, {6, 2}, {4, 4}}) {
			world->call_change_player_tool(1, uint8(slot), uint16(kind), false);
			ASSERT_NE(world->get_player(uint8(slot)), nullptr);
		}
		world->get_player(0)->get_line_management().create_line(1, world->get_player(0));
		const std::string path = FOLDER + "form" + std::to_string(form) + ".sve";
		const std::string saved = save_in_form(*world, path, form);
		{
			// The forms tried before the file's own are no errors.
			const log_capture_t log;
			ASSERT_TRUE(world->load(path.c_str())) << world->get_load_error();
			EXPECT_EQ(log.text().find("ERROR"), std::string::npos) << log.text();
		}
		for (const uint8 slot : {0, 1, 3, 4, 6}) {
			EXPECT_NE(world->get_player(slot), nullptr) << int(slot);
		}
		vector_tpl<linehandle_t> lines;
		world->get_player(0)->get_line_management().get_lines(0, &lines);
		EXPECT_EQ(lines.get_count(), form == loadsave_t::COMPANIES_WITHOUT_LINES ? 0u : 1u);
		const std::string again = save_in_form(*world, FOLDER + "again.sve", form);
		EXPECT_TRUE(saved == again) << first_differences(saved, again);
	}
	destroy_all_win(true);
}

ISOLATED_TEST(EarlierBuilds, AGameThatNoFormReadsIsRefusedForWhatTheCurrentFormFound)
{
	load_default_pakset_with_river();
	std::filesystem::create_directories(FOLDER);
	auto world = small_world();
	world->get_player(0)->set_name("Railway Company Of The Valley");
	const std::string whole = save_in_form(*world, FOLDER + "whole.sve", loadsave_t::COMPANIES_AS_NOW);
	// The company's name is longer than a name may be.
	std::string damaged = whole;
	const size_t name = damaged.find("Railway Company");
	ASSERT_NE(name, std::string::npos);
	damaged[name - 1] = 0x7f;
	write_file(FOLDER + "damaged.sve", damaged);
	EXPECT_FALSE(world->load((FOLDER + "damaged.sve").c_str()));
	EXPECT_THAT(world->get_load_error(), HasSubstr("string longer (32541) than allowed size (256)"));
	EXPECT_NE(world->get_player(0), nullptr);
	destroy_all_win(true);
}

ISOLATED_TEST(EarlierBuilds, AGameOfALaterEditionIsRefused)
{
	load_default_pakset_with_river();
	std::filesystem::create_directories(FOLDER);
	auto world = small_world();
	const std::string path = FOLDER + "later.sve";
	{
		loadsave_t file;
		ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::binary, 0, "velpak64/", "0.121.0.34"));
		world->save(&file, true);
		ASSERT_EQ(file.close(), nullptr);
	}
	EXPECT_FALSE(world->load(path.c_str()));
	EXPECT_EQ(world->get_load_error(), translator::translate("WRONGSAVE"));
	// Its own edition and every earlier one load.
	for (const char *version :
	    {SAVEGAME_VERSION, "0.121.0.32", "0.121.0.31", "0.121.0.30", "0.121.0.29", "0.121.0.28", "0.121.0.27", "0.121.0.26", "0.121.0.25", "0.121.0.24", "0.121.0"}) {
		SCOPED_TRACE(version);
		ASSERT_TRUE(world->save(path.c_str(), false, version, true));
		EXPECT_TRUE(world->load(path.c_str())) << world->get_load_error();
	}
	destroy_all_win(true);
}
