// The freight computer player with rail on generated maps whose stations come to stand on shores: a station tile
// levelled out of water must belong to its station, or the train at its platform loads only the wagons in front of
// it and stands there for months beside the goods it came for.
#include <gtest/gtest.h>

#include <map>

#include "boden/grund.h"
#include "dataobj/schedule.h"
#include "descriptor/vehicle_desc.h"
#include "player/velplayer.h"
#include "support/generated_world.h"
#include "support/pak_support.h"
#include "vehicle/velvehicle.h"
#include "velconvoi.h"
#include "velhalt.h"
#include "velplan.h"
#include "velworld.h"

namespace {

constexpr uint8 FREIGHT_SLOT = 3;

/// Goods for the next stop of the train that wait at the station where it loads; 0 when it loads nowhere.
uint32 goods_beside(const convoihandle_t &train)
{
	const schedule_t *s = train->get_schedule();
	if (train->get_state() != convoi_t::LOADING || !s || s->get_count() < 2 || !train->back()) {
		return 0;
	}
	const player_t *owner = train->get_owner();
	const halthandle_t here = haltestelle_t::get_halt(s->get_current_entry().pos, owner);
	const halthandle_t next =
	    haltestelle_t::get_halt(s->get_entry(uint8((s->get_current_stop() + 1) % s->get_count())).pos, owner);
	const goods_desc_t *goods = train->back()->get_desc()->get_freight_type();
	return here.is_bound() && next.is_bound() && goods ? here->get_ware_fuer_zwischenziel(goods, next) : 0;
}

uint32 freight_of(const convoihandle_t &train)
{
	uint32 sum = 0;
	for (uint8 i = 0; i < train->get_vehicle_count(); i++) {
		sum += train->get_vehikel(i)->get_total_freight();
	}
	return sum;
}

/// Three months of a freight company on a generated map of 128 x 128 with 12 factories.
void play_coast(uint32 seed)
{
	SCOPED_TRACE(testing::Message() << "world seed " << seed);
	auto world = generated_world(128, seed, 12);
	world->call_change_player_tool(1, FREIGHT_SLOT, 2, false);
	const player_t *company = world->get_player(FREIGHT_SLOT);
	ASSERT_NE(company, nullptr);
	int trains = 0;
	for (int month = 0; month < 3; month++) {
		run_months(*world, 1);
		for (const halthandle_t &h : haltestelle_t::alle_haltestellen) {
			if (h->get_owner() != company) {
				continue;
			}
			for (const haltestelle_t::tile_t &t : h->get_tiles()) {
				const koord k = t.grund->get_pos().get_2d();
				EXPECT_EQ(t.grund->get_halt(), h) << h->get_name() << ": the tile at " << k.get_str()
				                                  << " of climate " << int(world->access(k)->get_climate());
			}
		}
		// A train beside goods for its next stop takes some of them before long, unless it is full.
		std::map<uint16, uint32> waiting;
		for (const convoihandle_t &c : world->convoys()) {
			if (c->get_owner() == company && c->front()->get_desc()->get_waytype() == track_wt) {
				trains++;
				if (goods_beside(c) > 0 && c->get_loading_level() < 100) {
					waiting[c.get_id()] = freight_of(c);
				}
			}
		}
		for (int f = 0; f < 1024; f++) {
			world->sync_step(64, true, false);
			world->step();
		}
		for (const convoihandle_t &c : world->convoys()) {
			if (const auto it = waiting.find(c.get_id()); it != waiting.end() && goods_beside(c) > 0) {
				EXPECT_GT(freight_of(c), it->second)
				    << c->get_name() << " stands loading at " << c->get_pos().get_str() << " beside "
				    << goods_beside(c) << " of its goods";
			}
		}
	}
	EXPECT_GT(trains, 0) << "the company runs trains";
}

} // namespace

// Both worlds put a station of the company's first railway on a levelled shore tile.
ISOLATED_TEST(FreightPlayerCoast, EveryTileOfItsStationsBelongsToItAndNoTrainStandsBesideItsGoods)
{
	for (const uint32 seed : {15u, 17u}) {
		play_coast(seed);
	}
}
