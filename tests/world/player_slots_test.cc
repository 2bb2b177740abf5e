/*
 * Checks how companies enter and leave the player slots, and how the active one is chosen.
 * init_new_player() fills a slot directly, change_player_tool() first asks whether the change is
 * allowed, and call_change_player_tool() acts at once or, in a network game, sends a command
 * instead. Removing slot 0 puts a new company there, while slot 1 is never given up. The tests
 * that set the global network mode or server port put them back before they end.
 */
#include <gmock/gmock.h>

#include <memory>
#include <set>
#include <string>

#include "dataobj/environment.h"
#include "display/image_format.h"
#include "display/velcolor.h"
#include "gui/velwin.h"
#include "network/network.h"
#include "network/network_cmd.h"
#include "network/network_cmd_player.h"
#include "player/velplayer.h"
#include "support/display_fixture.h"
#include "support/flat_world.h"
#include "utils/velrandom.h"
#include "world/world_support.h"

using namespace testing;

namespace {

class PlayerSlotTest : public world_test_t {
protected:
	// Removing the active company opens a news window, which must not stay open for the next test.
	~PlayerSlotTest() override { destroy_all_win(true); }
};

TEST_F(PlayerSlotTest, NewPlayersNeedAFreeSlotAndAKnownKind)
{
	ASSERT_EQ(world->init_new_player(3, 1), nullptr);
	// Slot 15 is refused although nobody was put there, slot 3 has just been taken, and slot 5 is
	// free but the kind 7 does not exist.
	const std::tuple<uint8, uint8, const char *> refused[] = {
	    {15, 1, "Id invalid/already in use!"}, {3, 1, "Id invalid/already in use!"}, {5, 7, "Unknown AI type!"}};
	for (const auto &[slot, kind, error] : refused) {
		EXPECT_STREQ(world->init_new_player(slot, kind), error) << int(slot);
	}
	EXPECT_EQ(world->get_player(5), nullptr);
	// Null means that there was no error, not that a player exists: kind 0 is accepted and leaves
	// the slot empty.
	EXPECT_EQ(world->init_new_player(6, 0), nullptr);
	EXPECT_EQ(world->get_player(6), nullptr);
}

TEST_F(PlayerSlotTest, RandomColoursOfNewCompaniesDifferFromThoseOfTheOthers)
{
	world->get_settings().random_player_colors = true;
	for (const uint32 seed : {1u, 7u, 42u, 1234u}) {
		SCOPED_TRACE(seed);
		setvelrand(seed, KEEP_SEED);
		// Slots 2 to 14 are emptied for every seed, so their colours are drawn anew against those
		// of slots 0 and 1.
		for (uint8 slot = 2; slot < 15; slot++) {
			world->remove_player(slot);
		}
		for (uint8 slot = 2; slot < 15; slot++) {
			world->call_change_player_tool(1, slot, 1, false);
			ASSERT_NE(world->get_player(slot), nullptr) << int(slot);
		}
		std::set<uint8> first, second;
		int companies = 0;
		for (uint8 slot = 0; slot < 15; slot++) {
			if (const player_t *p = world->get_player(slot)) {
				companies++;
				// insert() reports false if the colour is already in the set, so a repeated colour
				// is noticed at the slot that brings it.
				EXPECT_TRUE(first.insert(p->get_player_color1()).second) << "colour 1 of slot " << int(slot);
				EXPECT_TRUE(second.insert(p->get_player_color2()).second) << "colour 2 of slot " << int(slot);
				EXPECT_NE(p->get_player_color1(), p->get_player_color2()) << int(slot);
			}
		}
		// The loop above skips empty slots. Thirteen new companies and slots 0 and 1 make 15, so
		// nobody was left out.
		EXPECT_EQ(companies, 15);
	}
}

class NewCompanyColours : public display_test_t {};

TEST_F(NewCompanyColours, AreTheRenderersSchemeOfTheirSlotAtOnce)
{
	// Each image is a single pixel in a player colour, shade 2 of the first range and shade 5 of
	// the second, so the drawn pixel shows which scheme the renderer holds for the slot.
	const image_id first = add_image({{PLAYER_CODE_BASE + 2}});
	const image_id second = add_image({{PLAYER_CODE_BASE + 8 + 5}});
	// Clears the pixel before drawing, so that a colour left by an earlier draw cannot pass for
	// the result.
	const auto drawn = [](image_id n, sint8 player) {
		*textur = 0;
		display_color_img(n, 0, 0, player, true, false, 0);
		return pixel(0, 0);
	};
	// A configured pair, and random colours.
	const std::tuple<bool, uint8, uint8> cases[] = {{false, 11, 13}, {true, 0, 0}};
	for (const auto &[random, color1, color2] : cases) {
		SCOPED_TRACE(random);
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 8;
		sets.random_player_colors = random;
		if (!random) {
			sets.set_default_player_color(4, color1, color2);
		}
		setvelrand(99, KEEP_SEED);
		auto world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		world->call_change_player_tool(1, 4, 1, false);
		const player_t *company = world->get_player(4);
		ASSERT_NE(company, nullptr);
		if (!random) {
			// A configured colour counts groups of eight shades: 11 becomes 88 and 13 becomes 104.
			// The pixels drawn below are then 88 + 2 = 90 and 104 + 5 = 109.
			EXPECT_EQ(company->get_player_color1(), 8 * color1);
			EXPECT_EQ(company->get_player_color2(), 8 * color2);
		}
		EXPECT_EQ(drawn(first, 4), color_idx_to_rgb(company->get_player_color1() + 2));
		EXPECT_EQ(drawn(second, 4), color_idx_to_rgb(company->get_player_color2() + 5));
	}
}

TEST_F(PlayerSlotTest, RemovingKeepsThePublicPlayerAndRenewsTheFirst)
{
	player_t *pub = world->get_player(1);
	world->remove_player(1);
	EXPECT_EQ(world->get_player(1), pub);
	EXPECT_EQ(win_get_open_count(), 0);
	// The renewed company is told apart from the removed one by what the old one had, not by its address, which
	// the allocator may give again.
	ASSERT_EQ(world->init_new_player(4, 1), nullptr);
	// The new company in slot 4 shows what a fresh balance is. The one in slot 0 then gets another
	// name and balance, so that a company merely kept would be noticed.
	const sint64 fresh_balance = world->get_player(4)->get_finance()->get_account_balance();
	const std::string fresh_name = world->get_player(0)->get_name();
	world->get_player(0)->set_name("Doomed Haulage");
	world->get_player(0)->get_finance()->set_account_balance(fresh_balance + 4711);
	world->remove_player(0);
	EXPECT_EQ(win_get_open_count(), 1) << "the active company's bankruptcy news";
	ASSERT_NE(world->get_player(0), nullptr);
	EXPECT_EQ(world->get_player(0)->get_name(), fresh_name);
	EXPECT_EQ(world->get_player(0)->get_finance()->get_account_balance(), fresh_balance);
	world->remove_player(4);
	EXPECT_EQ(world->get_active_player(), world->get_player(0));
	world->init_new_player(4, 1);
	// Slot 4 is active when it is removed this time, so the world has to fall back to slot 0.
	world->switch_active_player(4, true);
	world->remove_player(4);
	EXPECT_EQ(world->get_active_player_nr(), 0);
}

TEST_F(PlayerSlotTest, ChangePlayerOperations)
{
	// Without the right given by the fourth argument the creation is refused. With it but without
	// the fifth, the answer is true and nothing is changed, so a caller can ask beforehand.
	EXPECT_FALSE(world->change_player_tool(1, 4, 2, false, true));
	EXPECT_EQ(world->get_player(4), nullptr);
	EXPECT_TRUE(world->change_player_tool(1, 4, 2, true, false));
	EXPECT_EQ(world->get_player(4), nullptr);
	EXPECT_TRUE(world->change_player_tool(1, 4, 2, true, true));
	ASSERT_NE(world->get_player(4), nullptr);
	EXPECT_TRUE(world->get_player(4)->is_active());
	// The right is given, but the slot is already taken.
	EXPECT_FALSE(world->change_player_tool(1, 4, 1, true, true));
	// Removing works without the right that creating needs. The second attempt fails because the
	// slot is empty by then.
	EXPECT_TRUE(world->change_player_tool(3, 4, 0, false, true));
	EXPECT_EQ(world->get_player(4), nullptr);
	EXPECT_FALSE(world->change_player_tool(3, 4, 0, false, true));
	const bool freeplay = world->get_settings().freeplay;
	// Command 2 switches freeplay over and needs the right as well.
	EXPECT_FALSE(world->change_player_tool(2, 0, 0, false, true));
	EXPECT_TRUE(world->change_player_tool(2, 0, 0, true, true));
	EXPECT_NE(world->get_settings().freeplay, freeplay);
	EXPECT_FALSE(world->change_player_tool(9, 0, 0, true, true));
}

TEST_F(PlayerSlotTest, InANetworkGameTheServerDecidesAboutPlayerChanges)
{
	world->call_change_player_tool(1, 4, 2, false);
	ASSERT_NE(world->get_player(4), nullptr) << "alone, the change happens at once";
	EXPECT_EQ(network_get_received_command(), nullptr);

	env_t::networkmode = true;
	// With a server port set, this world is the server itself, and its commands arrive in its own
	// queue, where the test can pick them up.
	network_server_port = 13353;
	world->set_map_counter(77);
	world->call_change_player_tool(3, 4, 0, true);
	world->call_change_player_tool(1, 5, 2, false);
	EXPECT_NE(world->get_player(4), nullptr) << "the command waits for the server";
	EXPECT_EQ(world->get_player(5), nullptr);
	struct {
		uint8 cmd, plnr;
		uint16 param;
		bool scripted;
	} const sent[] = {{3, 4, 0, true}, {1, 5, 2, false}};
	// The commands must come out in the order in which they were sent.
	for (const auto &expected : sent) {
		// Whoever takes a command from the queue has to delete it.
		std::unique_ptr<network_command_t> cmd(network_get_received_command());
		ASSERT_NE(cmd, nullptr);
		ASSERT_EQ(cmd->get_id(), network_command_t::NWC_CHG_PLAYER);
		const auto *change = static_cast<nwc_chg_player_t *>(cmd.get());
		EXPECT_EQ(change->cmd, expected.cmd);
		EXPECT_EQ(change->plnr, expected.plnr);
		EXPECT_EQ(change->param, expected.param);
		EXPECT_EQ(change->scripted_call, expected.scripted);
		EXPECT_EQ(change->get_map_counter(), 77u);
		EXPECT_EQ(change->get_sync_step(), world->get_sync_steps());
	}
	EXPECT_EQ(network_get_received_command(), nullptr);
	env_t::networkmode = false;
	network_server_port = 0;
}

TEST_F(PlayerSlotTest, OnAServerTheCounterOfANewMapAnswersTheClientsThatLoadIt)
{
	settings_t sets = world->get_settings();
	// The first round is a server and must keep exactly one counter, that of the new map. With
	// port 0 nothing may be kept.
	for (const auto &[server, kept] : {std::pair{13353, true}, {0, false}}) {
		SCOPED_TRACE(server);
		nwc_ready_t::clear_map_counters();
		network_server_port = uint16(server);
		world->init(&sets, flat_grid(sets).data());
		// Put back before the check, so the port is reset whatever the result.
		network_server_port = 0;
		EXPECT_EQ(nwc_ready_t::all_map_counters, kept ? std::vector{world->get_map_counter()} : std::vector<uint32>{});
	}
	nwc_ready_t::clear_map_counters();
}

TEST_F(PlayerSlotTest, SwitchingToAnEmptySlotTakesTheNextOccupiedOne)
{
	// Nobody sits above slot 5, so the search starts again from the beginning and ends at 0. Once
	// slot 6 is filled, the same call stops there.
	world->switch_active_player(5, true);
	EXPECT_EQ(world->get_active_player_nr(), 0);
	world->init_new_player(6, 1);
	world->switch_active_player(5, true);
	EXPECT_EQ(world->get_active_player_nr(), 6);
	world->switch_active_player(1, true);
	EXPECT_EQ(world->get_active_player_nr(), 1);
}

TEST_F(PlayerSlotTest, ClearedHashesLockOnlyPlayersWithAPassword)
{
	pwd_hash_t hash;
	hash[0] = 7;
	// The hash is stored twice, with the player and in the world. The call below empties the
	// world's copy, after which player 0 is locked, while player 1, who has no password, stays
	// open.
	world->get_player(0)->set_password_hash(hash);
	world->store_player_password_hash(0, hash);
	world->clear_player_password_hashes();
	EXPECT_TRUE(world->get_player_password_hash(0).empty());
	EXPECT_TRUE(world->get_player(0)->is_locked());
	EXPECT_FALSE(world->get_player(1)->is_locked());
}

} // namespace

TEST_F(PlayerSlotTest, ANewMapCounterDiffersFromTheCurrentOneWithinOneMillisecond)
{
	// Many counters in a row fall within one millisecond of the clock; each must still tell the new map apart.
	for (int i = 0; i < 1000; i++) {
		const uint32 old_counter = world->get_map_counter();
		const uint32 new_counter = world->generate_new_map_counter();
		ASSERT_NE(new_counter, old_counter) << i;
		// The next counter is only compared with the current one, so each has to be set before
		// another is drawn. The test does not ask for a thousand different values, just that no
		// two neighbours are equal.
		world->set_map_counter(new_counter);
	}
}
