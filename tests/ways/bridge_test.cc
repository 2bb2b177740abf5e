/*
 * Checks the images of a bridge, the turning of its kinds and its hold on the way that it carries.
 * Images are asked of a bridge that stands on no tile, while speed and ownership are checked on
 * one added to a ground with a road.
 */
#include <gmock/gmock.h>

#include "obj/bruecke.h"
#include "player/velplayer.h"
#include "ways/way_support.h"

using namespace testing;

namespace {

class BridgeTest : public way_world_test_t {};

using img = desc_factory_t;

TEST_F(BridgeTest, ImagesFallBackByKind)
{
	// Kind 0 has both, 1 only a foreground, 12 (two-step of 0) neither, so it shows the images of kind 0.
	const bridge_desc_t *d = descs.bridge("bridge", road_wt, 90, {0}, {1, 0});
	bruecke_t b(koord3d::invalid, nullptr, d, bridge_desc_t::img_t(0));
	b.set_flag(obj_t::not_on_map);
	const struct {
		int kind;
		image_id back, front;
	} cases[] = {{0, img::image(2, 0), img::image(3, 0)}, {1, IMG_EMPTY, img::image(3, 1)},
	    {12, img::image(2, 0), img::image(3, 0)}, {13, IMG_EMPTY, img::image(3, 1)}, {5, IMG_EMPTY, IMG_EMPTY}};
	// Kind 12 falls back to 0 and 13 to 1, whose missing background stays empty; 5 has no images
	// to fall back on.
	for (const auto &[kind, back, front] : cases) {
		EXPECT_EQ(b.get_background(bridge_desc_t::img_t(kind), false), back) << kind;
		EXPECT_EQ(b.get_foreground(bridge_desc_t::img_t(kind), false), front) << kind;
	}
}

TEST_F(BridgeTest, FourQuarterTurnsRestoreEveryKind)
{
	for (int kind = 0; kind < 24; kind++) {
		int k = kind;
		for (int i = 0; i < 4; i++) {
			k = bruecke_t::rotate90_img[k];
		}
		EXPECT_EQ(k, kind);
		EXPECT_NE(bruecke_t::rotate90_img[kind], kind) << "every kind turns";
	}
}

TEST_F(BridgeTest, ABridgeSetsItsWaysSpeedAndImage)
{
	player_t *player = world->get_player(0);
	const bridge_desc_t *d = descs.bridge("bridge", road_wt, 90, {0, 1}, {});
	weg_t *way = build(3, 3, road, ribi_t::northsouth, player);
	auto *b = new bruecke_t(surface(3, 3)->get_pos(), player, d, bridge_desc_t::img_t(0));
	surface(3, 3)->obj_add(b);
	b->finish_rd();
	b->calc_image();
	// The road's own speed is 100. It is held at 90 while it carries the bridge, and cleanup()
	// gives the 100 back.
	EXPECT_EQ(way->get_max_speed(), 90);
	EXPECT_EQ(way->get_image(), img::image(2, 0));
	EXPECT_EQ(way->get_front_image(), IMG_EMPTY);
	b->set_owner_nr(player_t::PUBLIC_PLAYER_NR);
	EXPECT_EQ(b->is_deletable(player), nullptr) << "open to every player";
	b->cleanup(player);
	EXPECT_EQ(way->get_max_speed(), 100);
}

} // namespace
