/*
 * Checks the summary record that gameinfo_t makes of a world, from client count and player kinds
 * to a 64 x 64 picture of the map. The constructor fills the record, so each test prepares the
 * world first and builds the record after. One test sends it through a file and compares the copy;
 * another furnishes a row of tiles and reads the matching pixels.
 */
#include <gmock/gmock.h>

#include "dataobj/gameinfo.h"
#include "bauer/wegbauer.h"
#include "boden/wege/weg.h"
#include "dataobj/loadsave.h"
#include "network/network_socket_list.h"
#include "obj/leitung.h"
#include "player/velplayer.h"
#include "support/display_fixture.h"
#include "support/flat_world.h"
#include "support/test_support.h"
#include "support/way_fixture.h"
#include "velversion.h"
#include "world/world_support.h"

using namespace testing;

namespace {

class GameInfoTest : public world_test_t {
protected:
	// Width and height differ, so swapping them would show.
	GameInfoTest() : world_test_t(100, 30) {}
};

TEST_F(GameInfoTest, TheRecordCountsThePlayingClientsInEightBits)
{
	// 259 does not fit in eight bits: 259 - 256 leaves 3.
	for (const auto &[playing, counted] : {std::pair{3u, 3}, {0u, 0}, {259u, 3}}) {
		socket_list_t::playing_clients = playing;
		EXPECT_EQ(gameinfo_t(world.get()).get_client_count(), counted) << playing;
	}
	socket_list_t::playing_clients = 0;
}

TEST_F(GameInfoTest, ARecordReadsBackEveryFieldAndCutsLongNames)
{
	pwd_hash_t hash;
	hash[3] = 1;
	world->get_player(0)->set_password_hash(hash);
	world->get_settings().filename = std::string(1500, 'g');
	gameinfo_t info(world.get());
	EXPECT_EQ(info.get_map_width(), 100);
	EXPECT_EQ(info.get_map_height(), 30);
	// The password set above adds bit 0x80 to kind 1; player 1, given none here, shows the plain
	// 1.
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
		// The writer must be closed before the same path is opened for reading.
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
			// Colours are checked against the palette entry of the index read back.
			ASSERT_EQ(back.get_map_colours().at(i, j), color_idx_to_rgb(back.get_map_indices().at(i, j)));
		}
	}
}

/// On a map of 64 x 64 tiles every picture pixel is one tile. The display gives the palette its colours.
class GameInfoColourTest : public display_test_t {
protected:
	GameInfoColourTest()
	{
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 64;
		world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
	}
	~GameInfoColourTest() override
	{
		// The world goes first, with its ways; their descriptions in descs, a member, last until
		// this body has ended.
		world.reset();
		way_builder_t::reset();
	}

	grund_t *surface(sint16 x, sint16 y) const { return world->lookup_surface(koord(x, y)); }
	void build(sint16 x, const char *name, waytype_t wt, uint8 system_type = 0)
	{
		way_desc_t *desc = descs.way(name, wt, 50, system_type);
		// A tram has a track description with its own system type, but its way is allocated as
		// tram_wt.
		weg_t *way = weg_t::alloc(system_type == type_tram ? tram_wt : wt);
		way->set_desc(desc);
		ASSERT_EQ(surface(x, 0)->neuen_weg_bauen(way, ribi_t::east, nullptr), 0);
	}

	desc_factory_t descs;
	std::unique_ptr<karte_t> world;
};

TEST_F(GameInfoColourTest, ThePictureTakesTheMinimapColoursOfTheGrounds)
{
	ASSERT_EQ(world->get_settings().world_maximum_height, 32);
	ASSERT_EQ(world->get_groundwater(), -2);
	build(1, "road", road_wt);
	build(2, "track", track_wt);
	build(3, "canal", water_wt);
	build(4, "tram", track_wt, type_tram);
	surface(5, 0)->obj_add(new leitung_t(surface(5, 0)->get_pos(), nullptr));
	surface(6, 0)->set_flag(grund_t::is_halt_flag);
	surface(7, 0)->set_hoehe(7);
	surface(8, 0)->set_hoehe(-2);
	const gameinfo_t info(world.get());
	// Flat land one step above the ground water: ceil(1 * 31 / 32) above index 4; nine steps: ceil(9 * 31 / 32).
	struct {
		sint16 x;
		uint16 index;
	} const cases[] = {{0, 160}, {1, 208}, {2, 185}, {3, 147}, {4, 185}, {5, 55}, {6, 131}, {7, 205}, {8, 160}};
	// Tile 7 lies 7 - (-2) = 9 steps up: 279 / 32 rounds up to 9. The tram shares the track's 185,
	// and tile 8, at water height, keeps the plain's 160.
	for (auto [x, index] : cases) {
		EXPECT_EQ(info.get_map_indices().at(x, 0), index) << x;
		EXPECT_EQ(info.get_map_colours().at(x, 0), color_idx_to_rgb(index)) << x;
	}
}

} // namespace
