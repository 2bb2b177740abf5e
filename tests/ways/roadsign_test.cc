/*
 * Checks what road signs, traffic lights and signals do to the way they stand on and which images
 * they show. A sign closes directions of its way and sets a flag there, and takes both back when
 * it is deleted. Its images are split into a back and a front one, chosen by direction, and for
 * lights and signals also by state. The tests put a sign on a tile, change its direction, state or
 * way, and compare the image entries; images that do not follow by themselves are refreshed with
 * calc_image.
 */
#include <gmock/gmock.h>

#include "obj/roadsign.h"
#include "obj/signal.h"
#include "player/velplayer.h"
#include "support/test_support.h"
#include "ways/way_support.h"

using namespace testing;

namespace {

using img = desc_factory_t;

class RoadsignTest : public way_world_test_t {
protected:
	// The sign goes into the tile's list before set_dir, which has to find the way there to mask
	// it. The tile owns the sign afterwards.
	roadsign_t *place(sint16 x, sint16 y, const roadsign_desc_t *d, ribi_t::ribi dir)
	{
		auto *s = new roadsign_t(world->get_player(0), surface(x, y)->get_pos(), dir, d);
		surface(x, y)->obj_add(s);
		s->set_dir(dir);
		return s;
	}
};

TEST_F(RoadsignTest, AOneWaySignMasksItsRoadUntilRemoved)
{
	const roadsign_desc_t *one_way = descs.sign("one way", road_wt, roadsign_desc_t::ONE_WAY, 4);
	weg_t *street = build(3, 3, road, ribi_t::northsouth);
	roadsign_t *s = place(3, 3, one_way, ribi_t::north);
	EXPECT_EQ(street->get_ribi_mask(), ribi_t::north);
	EXPECT_EQ(street->get_ribi(), ribi_t::south);
	EXPECT_TRUE(street->has_sign());
	// Deleting the sign is enough: its destructor reopens the direction and clears the flag on the
	// road.
	delete s;
	EXPECT_EQ(street->get_ribi_mask(), ribi_t::none);
	EXPECT_FALSE(street->has_sign());
}

TEST_F(RoadsignTest, SignImagesByDirection)
{
	const roadsign_desc_t *plain = descs.sign("speed", road_wt, roadsign_desc_t::NONE, 4);
	build(3, 3, road, ribi_t::all);
	roadsign_t *s = place(3, 3, plain, ribi_t::none);
	// Entries 0 to 3 stand for north, south, west and east. Alone, north is drawn in front, but
	// together with east it moves to the back, because each side holds one image only.
	const struct {
		ribi_t::ribi dir;
		image_id back, front;
	} cases[] = {{ribi_t::east, IMG_EMPTY, img::image(2, 3)}, {ribi_t::north, IMG_EMPTY, img::image(2, 0)},
	    {ribi_t::northeast, img::image(2, 0), img::image(2, 3)}, {ribi_t::west, img::image(2, 2), IMG_EMPTY},
	    {ribi_t::south, img::image(2, 1), IMG_EMPTY}, {ribi_t::southwest, img::image(2, 2), img::image(2, 1)}};
	for (const auto &[dir, back, front] : cases) {
		s->set_dir(dir);
		EXPECT_EQ(s->get_image(), back) << int(dir);
		EXPECT_EQ(s->get_front_image(), front) << int(dir);
	}
}

TEST_F(RoadsignTest, TrafficLightsSwitchPhases)
{
	const roadsign_desc_t *light = descs.sign("lights", road_wt, roadsign_desc_t::NONE, 16);
	build(3, 3, road, ribi_t::all);
	roadsign_t *s = place(3, 3, light, ribi_t::northsouth);
	ASSERT_TRUE(s->is_automatic());
	// The phase follows from the world's clock, so the states expected below hold only close to
	// its start.
	ASSERT_LT(world->get_ticks(), 1024u);
	// The north-south phase lasts two units and the other one three, with no shift. A shift of two
	// therefore lands right at the start of the second phase.
	s->set_ticks(2, 3, 0);
	s->sync_step(1);
	EXPECT_EQ(s->get_state(), 0);
	EXPECT_EQ(s->get_dir(), ribi_t::northsouth);
	// Entries from 8 on belong to the state with north-south open; once east-west is open the same
	// place shows entry 5 without the 8.
	EXPECT_EQ(s->get_image(), img::image(2, 8 + 5)) << "west and north, north open";
	EXPECT_EQ(s->get_front_image(), img::image(2, 8 + 4));
	// Shifted by two, the cycle is in its second phase.
	s->set_ticks(2, 3, 2);
	s->sync_step(1);
	EXPECT_EQ(s->get_state(), 1);
	EXPECT_EQ(s->get_dir(), ribi_t::eastwest);
	EXPECT_EQ(s->get_image(), img::image(2, 5));
	s->rotate90();
	// 165 is 10 x 16 + 5, with one phase in each half of the byte: 5 for north-south and 10 for
	// east-west. Turned by 90 degrees they swap, which here equals flipping all bits.
	EXPECT_EQ(s->get_phase_dirs(), 165 ^ 0xFF) << "both phases turn";
}

TEST_F(RoadsignTest, ClearingARoadRemovesTheSignsOfCutDirections)
{
	const roadsign_desc_t *plain = descs.sign("speed", road_wt, roadsign_desc_t::NONE, 4);
	build(3, 3, road, ribi_t::eastwest);
	place(3, 3, plain, ribi_t::east);
	// The last argument names the directions that stay, not those to remove: west is kept, so the
	// sign for east has to go with its direction.
	EXPECT_TRUE(surface(3, 3)->remove_everything_from_way(world->get_player(0), road_wt, ribi_t::west));
	EXPECT_EQ(surface(3, 3)->suche_obj(obj_t::roadsign), nullptr);
	EXPECT_EQ(surface(3, 3)->get_weg_ribi_unmasked(road_wt), ribi_t::west);
}

} // namespace

namespace {

TEST_F(RoadsignTest, SignalsShowTheirAspectForTheWaysDirections)
{
	const roadsign_desc_t *block = descs.sign("block", track_wt, roadsign_desc_t::SIGNAL, 24);
	weg_t *rail = build(3, 3, track, ribi_t::northsouth);
	auto *s = new signal_t(world->get_player(0), surface(3, 3)->get_pos(), ribi_t::north, block);
	surface(3, 3)->obj_add(s);
	s->set_dir(ribi_t::north);
	EXPECT_EQ(rail->get_ribi(), ribi_t::south) << "masks its way";
	EXPECT_TRUE(rail->has_signal());
	EXPECT_EQ(s->get_image(), img::image(2, 1)) << "a single direction shows the other ones: south";
	// Each state has four entries, so state 2 starts at 8, and south is the second of the four: 8
	// + 1.
	s->set_state(2);
	s->calc_image();
	EXPECT_EQ(s->get_image(), img::image(2, 8 + 1));
	// A wire adds another 8 for a plain signal. The signal does not watch its track, so calc_image
	// has to follow.
	rail->set_electrify(true);
	s->calc_image();
	EXPECT_EQ(s->get_image(), img::image(2, 8 + 8 + 1)) << "the electrified group";
	s->set_dir(ribi_t::northsouth);
	EXPECT_EQ(s->get_image(), img::image(2, 8 + 8 + 1));
	EXPECT_EQ(s->get_front_image(), img::image(2, 8 + 8 + 0));
	delete s;
	EXPECT_EQ(rail->get_ribi(), ribi_t::northsouth);
	EXPECT_FALSE(rail->has_signal());
}

} // namespace

namespace {

// The entry is state x 4 + 1 for south, plus a start for electrified tracks that depends on the
// flags: 8 for a plain signal, 12 with PRE_SIGNAL, 16 with LONGBLOCK_SIGNAL. With only 20 images
// the longblock signal gets no such start, and state 2 stays at 8 + 1.
TEST_F(RoadsignTest, ElectrifiedSignalImagesNeverShareAnEntryWithAnAspect)
{
	using f = roadsign_desc_t;
	const struct {
		uint16 flags;
		uint16 images;
		uint8 state;
		int expected; ///< the entry of the south image on an electrified track
	} cases[] = {{f::SIGNAL, 16, 1, 8 + 4 + 1}, {f::SIGNAL | f::PRE_SIGNAL, 24, 2, 12 + 8 + 1},
	    {f::SIGNAL | f::LONGBLOCK_SIGNAL, 32, 3, 16 + 12 + 1}, {f::SIGNAL | f::LONGBLOCK_SIGNAL, 20, 2, 8 + 1}};
	weg_t *rail = build(3, 3, track, ribi_t::northsouth);
	rail->set_electrify(true);
	for (const auto &[flags, images, state, expected] : cases) {
		const roadsign_desc_t *kind = descs.sign("signal", track_wt, flags, images);
		signal_t s(nullptr, surface(3, 3)->get_pos(), ribi_t::north, kind, true);
		// The signal is a local object that no tile lists, so it is marked before it is destroyed
		// at the end of the round.
		s.set_flag(obj_t::not_on_map);
		s.set_state(state);
		s.calc_image();
		EXPECT_EQ(s.get_image(), img::image(2, expected)) << flags << " " << images;
	}
}

} // namespace

namespace {

TEST_F(RoadsignTest, AfterLoadingASignMasksItsWayAgain)
{
	const roadsign_desc_t *one_way = descs.sign("one way", road_wt, roadsign_desc_t::ONE_WAY, 4);
	weg_t *street = build(3, 3, road, ribi_t::northsouth);
	roadsign_t *s = place(3, 3, one_way, ribi_t::north);
	// Mask and flags are wiped to put the road in the state of one that knows nothing of its sign;
	// finish_rd has to restore them from the sign alone.
	street->set_ribi_mask(ribi_t::none);
	street->clear_sign_flags();
	s->finish_rd();
	EXPECT_EQ(street->get_ribi_mask(), ribi_t::north);
	EXPECT_TRUE(street->has_sign());
	EXPECT_NE(s->get_front_image(), IMG_EMPTY);

	// There is no way on this tile. finish_rd must get by without one and only write a message,
	// which the capture can see because it is created first.
	auto *lost = new roadsign_t(nullptr, surface(5, 5)->get_pos(), ribi_t::north, one_way);
	surface(5, 5)->obj_add(lost);
	log_capture_t log;
	lost->finish_rd();
	EXPECT_THAT(log.text(), HasSubstr("way/ground missing at 5,5 => ignore"));
}

} // namespace
