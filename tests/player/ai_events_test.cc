// What the world and the convoys tell the computer players: a bus of theirs that finds no route goes, where a human
// player's gets the news.
#include <gtest/gtest.h>

#include "dataobj/schedule.h"
#include "player/ai_fixture.h"
#include "support/pak_support.h"
#include "vehicle/velvehicle.h"
#include "velconvoi.h"
#include "velmesg.h"

namespace {

/// The convoy is sent to open land that no road reaches.
void send_off_road(const two_towns_t &f, convoihandle_t cnv)
{
	auto *schedule = new truck_schedule_t();
	schedule->append(f.world->lookup_kartenboden(koord(15, 1)));
	schedule->append(f.world->lookup_kartenboden(koord(16, 1)));
	schedule->finish_editing();
	cnv->set_schedule(schedule);
}

TEST(ComputerPlayerEvents, ABusWithoutARouteGoesForAComputerPlayerAndGetsTheNewsForAHuman)
{
	for (const bool computer : {true, false}) {
		run_isolated([computer] {
			two_towns_t f;
			build_line(f);
			ASSERT_FALSE(f.lines().empty());
			convoihandle_t cnv;
			for (const convoihandle_t &c : f.world->convoys()) {
				if (c->get_owner() == f.ai()) {
					cnv = c;
				}
			}
			ASSERT_TRUE(cnv.is_bound());
			f.ai()->set_active(false);
			if (!computer) {
				// The local user plays the company: the convoy stays and the news tells of it.
				f.world->switch_active_player(SLOT, true);
			}
			const uint32 news = f.world->get_message()->get_list().get_count();
			send_off_road(f, cnv);
			bool reported = false;
			for (int i = 0; i < 2000 && cnv.is_bound() && !reported; i++) {
				f.run(1);
				reported = cnv.is_bound() && cnv->get_state() == convoi_t::NO_ROUTE;
			}
			if (computer) {
				EXPECT_TRUE(!cnv.is_bound() || cnv->get_state() == convoi_t::SELF_DESTRUCT) << "the bus goes";
			}
			else {
				ASSERT_TRUE(reported);
				EXPECT_TRUE(cnv.is_bound());
				EXPECT_GT(f.world->get_message()->get_list().get_count(), news) << "and the news tells of it";
			}
		});
	}
}

} // namespace
