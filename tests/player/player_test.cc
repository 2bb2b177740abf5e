#include <gmock/gmock.h>

#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "support/flat_world.h"
#include "world/world_support.h"

namespace {

class PlayerTest : public world_test_t {
protected:
	PlayerTest() : world_test_t(64, 64) { world->get_viewport()->change_world_position(koord(10, 10)); }
	~PlayerTest() override
	{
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
	EXPECT_EQ(p.get_message_count(), 1u);
	p.book_revenue(100, koord(11, 10), road_wt);
	EXPECT_EQ(p.get_message_count(), 2u);
	p.age_messages(0);
	p.book_revenue(100, koord(11, 10), road_wt);
	EXPECT_EQ(p.get_message_count(), 3u);
	// 127 lowered by 5 until -81 or below: 42 ageings.
	for (int i = 0; i < 41; i++) {
		p.age_messages(0);
	}
	EXPECT_EQ(p.get_message_count(), 1u);
	p.age_messages(0);
	EXPECT_EQ(p.get_message_count(), 0u);
}

TEST_F(PlayerTest, TextsOnlyNearTheViewAndNeverForThePublicService)
{
	player_t &p = first();
	const int range = text_range();
	p.book_revenue(100, koord(10 + sint16(range), 10), road_wt);
	EXPECT_EQ(p.get_message_count(), 0u);
	p.book_revenue(100, koord(10 + sint16(range - 1), 10), road_wt);
	EXPECT_EQ(p.get_message_count(), 1u);
	p.book_revenue(0, koord(10, 10), road_wt);
	EXPECT_EQ(p.get_message_count(), 1u);
	player_t &pub = *world->get_public_player();
	pub.book_revenue(100, koord(10, 10), road_wt);
	EXPECT_EQ(pub.get_message_count(), 0u);
}

TEST_F(PlayerTest, OwnersAndAffording)
{
	player_t &p = first(), &pub = *world->get_public_player();
	EXPECT_TRUE(player_t::check_owner(nullptr, &p));
	EXPECT_TRUE(player_t::check_owner(&p, &p));
	EXPECT_TRUE(player_t::check_owner(&p, &pub));
	EXPECT_FALSE(player_t::check_owner(&pub, &p));
	p.get_finance()->set_account_balance(100);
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
	p.update_assets(1000, road_wt);
	ASSERT_TRUE(p.new_month());
	EXPECT_EQ(p.get_account_overdrawn(), 1);
	p.get_finance()->set_account_balance(-1000000);
	ASSERT_TRUE(p.new_month());
	EXPECT_EQ(p.get_account_overdrawn(), 2);
	EXPECT_EQ(win_get_open_count(), 1) << "only the bankruptcy news stays open";
	p.get_finance()->set_account_balance(5);
	ASSERT_TRUE(p.new_month());
	EXPECT_EQ(p.get_account_overdrawn(), 0);
}

TEST_F(PlayerTest, IndebtedCompaniesWithPropertyAreRemoved)
{
	world->get_settings().remove_dummy_player_months = 0;
	env_t::networkmode = true;
	player_t &p = first();
	p.get_finance()->set_account_balance(-100);
	// Without maintenance or convoys it stays.
	EXPECT_TRUE(p.new_month());
	p.add_maintenance(1, road_wt);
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
		sets.remove_dummy_player_months = uint16(remove);
		sets.unprotect_abandoned_player_months = uint16(unprotect);
		world->init(&sets, flat_grid(sets).data());
		env_t::networkmode = true;
		player_t p(2);
		pwd_hash_t hash;
		hash[0] = 1;
		p.set_password_hash(hash);
		bool kept = true;
		for (int month = 0; month < 4 && kept; month++) {
			if (convoys) {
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
	EXPECT_EQ(p.get_undo_list().get_count(), 5u);
	p.init_undo(road_wt, 0);
	EXPECT_EQ(p.get_undo_list().get_count(), 0u);
}

} // namespace
