/*
 * Checks what bookings, ownership and month ends mean for a company in a world whose view stands
 * at tile (10, 10). Bookings near the view make texts that merge and age, and large ones also ring
 * the cash sound. new_month() counts the months in debt or idleness and returns false when the
 * company is to be removed. Several tests change global settings, which they or the fixture put
 * back.
 */
#include <SDL_mixer.h>
#include <gmock/gmock.h>

#include <string>

#include "dataobj/environment.h"
#include "descriptor/sound_desc.h"

#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/velwin.h"
#include "obj/zeiger.h"
#include "player/velplayer.h"
#include "sound/sound.h"
#include "support/flat_world.h"
#include "support/test_support.h"
#include "velsound.h"
#include "world/world_support.h"

namespace {

// The view is fixed because the distance from it decides whether a booking gives a text.
class PlayerTest : public world_test_t {
protected:
	PlayerTest() : world_test_t(64, 64) { world->get_viewport()->change_world_position(koord(10, 10)); }
	~PlayerTest() override
	{
		// The network mode is global and would otherwise reach the next test, also when a test
		// stops early. The same goes for news windows left open.
		env_t::networkmode = false;
		destroy_all_win(true);
	}

	player_t &first() { return *world->get_player(0); }
	/// The Manhattan distance from the view at which texts stop.
	static int text_range() { return 2 * (tile_raster_width ? display_get_width() / tile_raster_width : 0) + 3; }
};

TEST_F(PlayerTest, BookingsAtOneTileMergeUntilTheyAge)
{
	player_t &p = first();
	p.book_revenue(150, koord(10, 10), road_wt);
	p.book_revenue(250, koord(10, 10), road_wt);
	// One text for both bookings, as the second is added to the first.
	EXPECT_EQ(p.get_message_count(), 1u);
	p.book_revenue(100, koord(11, 10), road_wt);
	EXPECT_EQ(p.get_message_count(), 2u);
	p.age_messages(0);
	p.book_revenue(100, koord(11, 10), road_wt);
	// A text that has aged even once takes no more bookings, so the same tile gets a second one.
	EXPECT_EQ(p.get_message_count(), 3u);
	// 127 lowered by 5 until -81 or below: 42 ageings.
	for (int i = 0; i < 41; i++) {
		p.age_messages(0);
	}
	// The first two texts have now aged 42 times, with the one before the loop, and are gone. The
	// third has aged 41 times: 127 - 205 = -78, still above -81.
	EXPECT_EQ(p.get_message_count(), 1u);
	p.age_messages(0);
	EXPECT_EQ(p.get_message_count(), 0u);
}

TEST_F(PlayerTest, TextsOnlyNearTheViewAndNeverForThePublicService)
{
	player_t &p = first();
	const int range = text_range();
	// On a screen ten tiles wide the range is 2 * 10 + 3 = 23: a booking at x = 33 gives no text,
	// one at x = 32 does.
	p.book_revenue(100, koord(10 + sint16(range), 10), road_wt);
	EXPECT_EQ(p.get_message_count(), 0u);
	p.book_revenue(100, koord(10 + sint16(range - 1), 10), road_wt);
	EXPECT_EQ(p.get_message_count(), 1u);
	// An amount of 0 gives no text even in the middle of the view.
	p.book_revenue(0, koord(10, 10), road_wt);
	EXPECT_EQ(p.get_message_count(), 1u);
	player_t &pub = *world->get_public_player();
	pub.book_revenue(100, koord(10, 10), road_wt);
	EXPECT_EQ(pub.get_message_count(), 0u);
}

/// A short mono 16-bit WAV file.
std::string cash_wav()
{
	// Writes the lowest byte first, the order that WAV files use.
	const auto put = [](std::string &out, uint32 value, int bytes) {
		for (int i = 0; i < bytes; i++) {
			out += char((value >> (8 * i)) & 0xFF);
		}
	};
	std::string data;
	// One second at 22050 samples, long enough to be still playing when the test looks. The level
	// flips every 20 samples.
	for (int i = 0; i < 22050; i++) {
		put(data, (i / 20) % 2 ? 0x2000 : 0xE000, 2);
	}
	std::string wav = "RIFF";
	// The size leaves out the first 8 bytes of the 44-byte header: 36 + 44100 = 44136.
	put(wav, uint32(36 + data.size()), 4);
	wav += "WAVEfmt ";
	put(wav, 16, 4);
	put(wav, 1, 2);
	put(wav, 1, 2);
	put(wav, 22050, 4);
	// Bytes per second: 22050 samples of 2 bytes.
	put(wav, 44100, 4);
	put(wav, 2, 2);
	put(wav, 16, 2);
	wav += "data";
	put(wav, uint32(data.size()), 4);
	return wav + data;
}

TEST_F(PlayerTest, LargeBookingsNearTheViewRingTheCash)
{
	const scoped_env_t driver("SDL_AUDIODRIVER", "dummy");
	// Leaves before any global value is changed, so there is nothing to put back.
	if (!dr_init_sound()) {
		GTEST_SKIP() << "no audio device";
	}
	temp_dir_t dir;
	const int sample = dr_load_sample(dir.write("cash.wav", cash_wav()).c_str());
	ASSERT_GE(sample, 0);
	const sint16 saved_sound = sound_desc_t::compatible_sound_id[15];
	const uint32 saved_scaling = env_t::sound_distance_scaling;
	sound_desc_t::compatible_sound_id[15] = sint16(sample);
	env_t::sound_distance_scaling = 8;
	sound_set_global_volume(255);
	sound_set_specific_volume(255, CASH_SOUND);
	sound_set_mute(false);
	world->set_sound(true);
	world->get_zeiger()->change_pos(world->lookup_kartenboden(koord(10, 10))->get_pos());

	// The sound starts at exactly 10000 and is for income: a payment of the same size is silent,
	// and so is fast forward.
	const struct {
		sint64 amount;
		bool fast_forward, rings;
	} cases[] = {
	    {10000, false, true},
	    {-10000, false, false},
	    {9999, false, false},
	    {10000, true, false},
	};
	for (const auto &[amount, fast_forward, rings] : cases) {
		SCOPED_TRACE(testing::Message() << amount << (fast_forward ? " fast" : ""));
		// Stops what the previous case started, since the check below counts the sounds on all
		// channels.
		Mix_HaltChannel(-1);
		world->set_fast_forward(fast_forward);
		ASSERT_EQ(world->is_fast_forward(), fast_forward);
		first().book_revenue(amount, koord(10, 10), road_wt);
		EXPECT_EQ(Mix_Playing(-1) > 0, rings);
	}
	world->set_fast_forward(false);
	Mix_HaltChannel(-1);
	sound_desc_t::compatible_sound_id[15] = saved_sound;
	env_t::sound_distance_scaling = saved_scaling;
}

TEST_F(PlayerTest, OwnersAndAffording)
{
	player_t &p = first(), &pub = *world->get_public_player();
	// What belongs to nobody is open to every company, and the public service may use what others
	// own, but not the other way round.
	EXPECT_TRUE(player_t::check_owner(nullptr, &p));
	EXPECT_TRUE(player_t::check_owner(&p, &p));
	EXPECT_TRUE(player_t::check_owner(&p, &pub));
	EXPECT_FALSE(player_t::check_owner(&pub, &p));
	p.get_finance()->set_account_balance(100);
	// Prices are negative. The balance may be used up to exactly 0, but not below it.
	EXPECT_TRUE(p.can_afford(-100));
	EXPECT_FALSE(p.can_afford(-101));
	EXPECT_TRUE(pub.can_afford(-1000000));
	world->get_settings().freeplay = true;
	EXPECT_TRUE(p.can_afford(-101));
}

TEST_F(PlayerTest, DebtsOfTheLocalCompanyGiveNewsThenBankruptcy)
{
	player_t &p = first();
	p.get_finance()->set_account_balance(-100);
	// With property of 1000 the debt of 100 is covered, so the first month end brings a warning
	// and not bankruptcy.
	p.update_assets(1000, road_wt);
	ASSERT_TRUE(p.new_month());
	EXPECT_EQ(p.get_account_overdrawn(), 1);
	p.get_finance()->set_account_balance(-1000000);
	// The local company goes on even when bankrupt, outside of network games.
	ASSERT_TRUE(p.new_month());
	EXPECT_EQ(p.get_account_overdrawn(), 2);
	EXPECT_EQ(win_get_open_count(), 1) << "only the bankruptcy news stays open";
	p.get_finance()->set_account_balance(5);
	ASSERT_TRUE(p.new_month());
	// One month end out of debt resets the count, whatever it had reached.
	EXPECT_EQ(p.get_account_overdrawn(), 0);
}

TEST_F(PlayerTest, IndebtedCompaniesWithPropertyAreRemoved)
{
	// Turns off the removal of idle companies, so that only the debt can end this one.
	world->get_settings().remove_dummy_player_months = 0;
	env_t::networkmode = true;
	player_t &p = first();
	p.get_finance()->set_account_balance(-100);
	// Without maintenance or convoys it stays.
	EXPECT_TRUE(p.new_month());
	p.add_maintenance(1, road_wt);
	// An upkeep of 1 already counts as property, and with it the same debt ends the company.
	EXPECT_FALSE(p.new_month());
	world->get_settings().freeplay = true;
	EXPECT_TRUE(p.new_month());
}

TEST_F(PlayerTest, IdleNetworkCompaniesAreRemovedOrUnprotected)
{
	for (const auto &[remove, unprotect, convoys, removed, unlocked] :
	    {std::tuple{3, 0, false, true, false}, {0, 0, false, false, false}, {3, 0, true, false, false},
	        {0, 2, false, false, true}}) {
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 4;
		// 0 turns a rule off; otherwise it is the number of months without convoys after which it
		// applies.
		sets.remove_dummy_player_months = uint16(remove);
		sets.unprotect_abandoned_player_months = uint16(unprotect);
		world->init(&sets, flat_grid(sets).data());
		env_t::networkmode = true;
		player_t p(2);
		pwd_hash_t hash;
		hash[0] = 1;
		p.set_password_hash(hash);
		bool kept = true;
		// Four months are enough for limits of 3 and 2. The loop ends with the removal, so a
		// removed company gets no further month.
		for (int month = 0; month < 4 && kept; month++) {
			if (convoys) {
				// Booked anew in each month, so the company never counts as idle.
				p.book_convoi_number(1);
			}
			kept = p.new_month();
		}
		EXPECT_EQ(!kept, removed) << remove << " " << unprotect;
		EXPECT_EQ(!p.is_locked(), unlocked) << remove << " " << unprotect;
		env_t::networkmode = false;
	}
}

TEST_F(PlayerTest, UndoRecordsOnlyAfterItStarts)
{
	player_t p(3);
	p.add_undo(koord3d(1, 1, 0));
	EXPECT_EQ(p.get_undo_list().get_count(), 0u);
	p.init_undo(road_wt, 2);
	for (int i = 0; i < 5; i++) {
		p.add_undo(koord3d(sint16(i), 1, 0));
	}
	// The 2 given to init_undo() does not cap the list: all five tiles are kept. Starting again
	// with 0 empties it.
	EXPECT_EQ(p.get_undo_list().get_count(), 5u);
	p.init_undo(road_wt, 0);
	EXPECT_EQ(p.get_undo_list().get_count(), 0u);
}

} // namespace
