/*
 * Reports convoy speeds to the world's speed records and checks who holds a record, when it
 * becomes news and what clearing leaves. A speed reported for the first time counts at once but
 * has no owner; the same report repeated after step_month brings the message and the owner. The
 * order of report, month step and repeated report therefore matters in both tests.
 */
#include <gmock/gmock.h>

#include "dataobj/records.h"
#include "player/velplayer.h"
#include "velconvoi.h"
#include "velmesg.h"
#include "world/world_support.h"

using namespace testing;

namespace {

class RecordsTest : public world_test_t {
protected:
	RecordsTest() : world_test_t(8, 8)
	{
		first = new convoi_t(world->get_player(0));
		first->set_name("Flyer");
		second = new convoi_t(world->get_player(0));
		second->set_name("Slowcoach");
		// A convoy without vehicles leaves the world at the month change.
		for (convoi_t *cnv : {first, second}) {
			auto *v = new road_vehicle_t(koord3d::invalid, nullptr, world->get_player(0), nullptr);
			// The vehicle is built at koord3d::invalid and stands on no tile, which this flag
			// records.
			v->set_flag(obj_t::not_on_map);
			cnv->add_vehikel(v);
		}
	}

	int news() const { return int(world->get_message()->get_list().get_count()); }

	convoi_t *first, *second;
};

TEST_F(RecordsTest, TramsAndTrainsShareARecordAnnouncedInALaterMonth)
{
	const koord at(3, 3);
	world->notify_record(first->self_handle(), track_wt, 1281, at);
	// The record reads one below the reported speed: 1281 gives 1280, shown as 100.0 km/h in the
	// message below.
	EXPECT_EQ(world->get_record_speed(tram_wt), 1280);
	EXPECT_EQ(world->get_record_speed(track_wt), 1280);
	EXPECT_EQ(world->get_record_speed(road_wt), 0);
	// The same month announces nothing.
	world->notify_record(first->self_handle(), track_wt, 1281, at);
	EXPECT_EQ(news(), 0);
	world->step_month(1);
	// Counted after the month step, so that news from the step itself cannot pass for the
	// record's.
	const int before = news();
	world->notify_record(first->self_handle(), tram_wt, 1281, at);
	ASSERT_EQ(news(), before + 1);
	const message_t::node *n = world->get_message()->get_list().front();
	EXPECT_STREQ(n->msg, "New world record for railways: 100.0 km/h by Flyer.");
	EXPECT_EQ(n->type, message_t::new_vehicle);
	EXPECT_EQ(n->color, message_t::PLAYER_FLAG | 0);
	EXPECT_EQ(world->get_records()->get_record_owner(track_wt), world->get_player(0));
	// Announced once only.
	world->notify_record(first->self_handle(), track_wt, 1281, at);
	EXPECT_EQ(news(), before + 1);
}

TEST_F(RecordsTest, EqualSpeedsDoNotTakeTheRecord)
{
	world->notify_record(first->self_handle(), road_wt, 641, koord(1, 1));
	// Had this equal speed replaced the first, the later message would not name Flyer.
	world->notify_record(second->self_handle(), road_wt, 641, koord(2, 2));
	world->step_month(1);
	world->notify_record(first->self_handle(), road_wt, 641, koord(1, 1));
	EXPECT_THAT(world->get_message()->get_list().front()->msg, HasSubstr("Flyer"));
	// A faster one elsewhere is a new candidate without owner.
	world->notify_record(second->self_handle(), road_wt, 700, koord(2, 2));
	// The faster report displaces even an announced record, and its owner is gone until the new
	// one is confirmed.
	EXPECT_EQ(world->get_record_speed(road_wt), 699);
	EXPECT_EQ(world->get_records()->get_record_owner(road_wt), nullptr);
	world->get_records()->clear_speed_records();
	EXPECT_EQ(world->get_record_speed(road_wt), 0);
	EXPECT_EQ(world->get_record_speed(water_wt), 0);
}

} // namespace
