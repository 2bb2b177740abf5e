#include <gmock/gmock.h>

#include "dataobj/gameinfo.h"
#include "dataobj/loadsave.h"
#include "player/velplayer.h"
#include "support/test_support.h"
#include "velversion.h"
#include "world/world_support.h"

using namespace testing;

namespace {

class GameInfoTest : public world_test_t {
protected:
	GameInfoTest() : world_test_t(100, 30) {}
};

TEST_F(GameInfoTest, ARecordReadsBackEveryFieldAndCutsLongNames)
{
	pwd_hash_t hash;
	hash[3] = 1;
	world->get_player(0)->set_password_hash(hash);
	world->get_settings().filename = std::string(1500, 'g');
	gameinfo_t info(world.get());
	EXPECT_EQ(info.get_map_width(), 100);
	EXPECT_EQ(info.get_map_height(), 30);
	EXPECT_EQ(info.get_player_kind(0), 0x81);
	EXPECT_EQ(info.get_player_kind(1), 1);
	EXPECT_EQ(info.get_player_kind(2), 0);
	EXPECT_EQ(info.get_revision(), 8943u);

	temp_dir_t dir;
	const std::string path = dir.path("info.sve");
	{
		loadsave_t file;
		ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::binary, 1, "pak/", SAVEGAME_VERSION));
		info.rdwr(&file);
		ASSERT_EQ(file.close(), nullptr);
	}
	loadsave_t file;
	ASSERT_TRUE(file.rd_open(path.c_str()));
	const gameinfo_t back(&file);
	EXPECT_FALSE(file.has_error());
	file.close();
	EXPECT_EQ(back.get_map_width(), 100);
	EXPECT_EQ(back.get_game_name(), std::string(1023, 'g'));
	EXPECT_EQ(back.get_player_kind(0), 0x81);
	EXPECT_EQ(back.get_current_month(), info.get_current_month());
	EXPECT_EQ(back.get_month_shift(), info.get_month_shift());
	EXPECT_STREQ(back.get_name_language_code(), info.get_name_language_code());
	for (int j = 0; j < 64; j++) {
		for (int i = 0; i < 64; i++) {
			ASSERT_EQ(back.get_map_indices().at(i, j), info.get_map_indices().at(i, j));
			ASSERT_EQ(back.get_map_colours().at(i, j), color_idx_to_rgb(back.get_map_indices().at(i, j)));
		}
	}
}

} // namespace
