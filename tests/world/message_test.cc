/*
 * Checks the news list of a world: finding map positions in texts, dropping ignored or repeated
 * news, cutting long texts, turning positions with the map, and a save and load round trip. The
 * first four run on a 64 x 64 map, whose size decides which positions count as valid. New messages
 * go to the front of the list, so index 0 is the latest one.
 */
#include <gmock/gmock.h>

#include <string>

#include "support/flat_world.h"
#include "support/stream_fixture.h"
#include "velmesg.h"
#include "world/world_support.h"

using namespace testing;

namespace {

class MessageTest : public world_test_t {
protected:
	MessageTest() : world_test_t(64, 64) {}
	message_t &news() { return *world->get_message(); }
};

TEST_F(MessageTest, PositionsAreFoundInTheText)
{
	// A position off the map does not end the search: @99,1 is passed over and (5,6) is taken. The
	// last tile is (63,63), so (64,0) is invalid.
	for (const auto &[text, pos] : {std::pair{"Crash @3,4 now", koord(3, 4)}, {"at (10,2)", koord(10, 2)},
	         {"off @99,1 then (5,6)", koord(5, 6)}, {"@-1,2", koord::invalid}, {"@ 3", koord::invalid},
	         {"(63,63)", koord(63, 63)}, {"(64,0)", koord::invalid}, {"@70000,1", koord::invalid},
	         {"no position", koord::invalid}}) {
		EXPECT_EQ(message_t::get_coord_from_text(text), pos) << text;
	}
}

TEST_F(MessageTest, IgnoredKindsAndNearRepeatsAreDropped)
{
	// The fourth mask holds the ignored kinds, one bit each; a message of such a kind never enters
	// the list.
	news().set_message_flags(0, 0, 0, 1 << message_t::chat);
	news().add_message("hello", koord::invalid, message_t::chat);
	EXPECT_EQ(news().get_list().get_count(), 0u);
	// Company news within one 32 x 32 block of any of the last 20.
	news().add_message("one", koord(33, 2), message_t::general);
	// Dropped: 63 / 32 = 1 and 31 / 32 = 0 give the same block as (33,2), although text and kind
	// differ.
	news().add_message("two", koord(63, 31), message_t::ai);
	EXPECT_EQ(news().get_list().get_count(), 1u);
	// Only two columns from (33,2), but in block 0, so it is kept.
	news().add_message("three", koord(31, 2), message_t::ai);
	EXPECT_EQ(news().get_list().get_count(), 2u);
	// Traffic jams repeat only with another text or block.
	news().add_message("jam", koord(5, 5), message_t::traffic_jams);
	news().add_message("jam", koord(10, 10), message_t::traffic_jams);
	news().add_message("jam", koord(20, 5), message_t::traffic_jams);
	news().add_message("other jam", koord(5, 5), message_t::traffic_jams);
	// Three of the four jams were added to the two earlier messages. Blocks of 32 would give 4,
	// since x = 5, 10 and 20 would share one.
	EXPECT_EQ(news().get_list().get_count(), 5u);
	EXPECT_STREQ(news().get_list().front()->msg, "other jam");
}

TEST_F(MessageTest, TextsStayWithinTheirBuffer)
{
	const std::string long_text(400, 'x');
	news().add_message(long_text.c_str(), koord::invalid, message_t::general);
	EXPECT_EQ(strlen(news().get_list().front()->msg), 255u);
}

TEST_F(MessageTest, RotationTurnsPositionsOnTheMap)
{
	news().add_message("a", koord(3, 4), message_t::general);
	news().add_message("b", koord::invalid, message_t::general);
	// 63 is the highest coordinate of the map: (3,4) becomes (63 - 4, 3) = (59,3).
	news().rotate90(63);
	EXPECT_EQ(news().get_list().at(1)->pos, koord(59, 3));
	EXPECT_EQ(news().get_list().at(0)->pos, koord::invalid);
}

class MessageRecordTest : public stream_test_t {};

TEST_F(MessageRecordTest, NewsReadBackWithTheirColours)
{
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = 8;
	karte_t world;
	world.init(&sets, flat_grid(sets).data());
	message_t &news = *world.get_message();
	news.add_message("first", koord(1, 2), message_t::city, message_t::PLAYER_FLAG | 3);
	news.add_message("second", koord::invalid, message_t::problems, 0x123456);
	for (const char *version : {SAVEGAME_VERSION, "0.120.4"}) {
		SCOPED_TRACE(version);
		save([&](loadsave_t &file) { news.rdwr(&file); }, loadsave_t::binary, version);
		// A new list for each version, so the count of 2 comes from that file alone.
		message_t copy;
		load([&](loadsave_t &file) { copy.rdwr(&file); });
		ASSERT_EQ(copy.get_list().get_count(), 2u);
		EXPECT_STREQ(copy.get_list().at(0)->msg, "second");
		EXPECT_EQ(copy.get_list().at(1)->pos, koord(1, 2));
		EXPECT_EQ(copy.get_list().at(1)->color, message_t::PLAYER_FLAG | 3);
		EXPECT_EQ(copy.get_list().at(1)->type, message_t::city);
	}
}

} // namespace
