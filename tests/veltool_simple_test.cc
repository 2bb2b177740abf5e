/*
 * Checks that tools are created by number, and that the message tool turns a parameter made of a
 * type, a comma and a text into one entry of the world's message list.
 */
#include <gmock/gmock.h>

#include <memory>

#include "display/velcolor.h"
#include "player/velplayer.h"
#include "veltool.h"
#include "velmesg.h"
#include "world/world_support.h"

using namespace testing;

namespace {

class SimpleTool : public world_test_t {};

TEST_F(SimpleTool, OnlyKnownNumbersMakeATool)
{
	const std::unique_ptr<tool_t> message(create_tool(0x2020));
	ASSERT_NE(message, nullptr);
	EXPECT_EQ(message->get_id(), 0x2020);
	for (int id : {0x201B, 0x2027, 0x8000, 0x0005}) {
		EXPECT_EQ(create_tool(id), nullptr) << id;
	}
}

TEST_F(SimpleTool, TheMessageToolPostsWhatItsParameterSays)
{
	const struct {
		const char *param;
		bool with_player;
		bool posted;
		// For type 3 this is the number of the sending player, here 1, joined with PLAYER_FLAG.
		uint32 color;
	} cases[] = {
	    {"32768,Server notice", false, true, color_idx_to_rgb(240)},
	    {"3,From a company", true, true, 1 | message_t::PLAYER_FLAG},
	    {"3,No company", false, false, 0},
	    {"11,Bad type", true, false, 0},
	    {"no comma", true, false, 0},
	    {"", true, false, 0},
	};
	for (const auto &[param, with_player, posted, color] : cases) {
		// Emptied for each case, so the count of 0 or 1 comes from this init() alone; init()
		// returns false whether it posts or not.
		world->get_message()->clear();
		tool_add_message_t tool;
		tool.default_param = param;
		EXPECT_FALSE(tool.init(with_player ? world->get_player(1) : nullptr)) << param;
		const auto &list = world->get_message()->get_list();
		ASSERT_EQ(list.get_count(), posted ? 1u : 0u) << param;
		if (posted) {
			EXPECT_STREQ(list.front()->msg, strchr(param, ',') + 1);
			EXPECT_EQ(list.front()->color, color) << param;
			EXPECT_EQ(list.front()->pos, koord::invalid);
		}
	}
}

} // namespace
