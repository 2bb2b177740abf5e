// Where signs and signals stand: the side of the way, their heights on slopes, and tunnel portals seen from above.
#include <gmock/gmock.h>

#include "boden/tunnelboden.h"
#include "dataobj/environment.h"
#include "obj/roadsign.h"
#include "obj/signal.h"
#include "player/velplayer.h"
#include "velplan.h"
#include "ways/way_support.h"

using namespace testing;

namespace {

constexpr image_id NO = IMG_EMPTY;

// Entry k of the image list that the factory gives to signs; the expected values below are written
// with it.
image_id entry(uint16 k)
{
	return desc_factory_t::image(2, k);
}

/// What a sign shows: both images and the offsets of each.
struct placed_t {
	image_id back, front;
	// x and y belong to the back image, fx and fy to the front one. They are compared even where
	// the image is empty, as slopes move a side whether or not it shows anything.
	sint8 x, y, fx, fy;
	bool operator==(const placed_t &) const = default;
};

// Googletest finds this operator through the namespace of placed_t and prints failed comparisons
// with it. The offsets are cast to int because sint8 would come out as a character.
std::ostream &operator<<(std::ostream &os, const placed_t &p)
{
	return os << "back " << p.back << " front " << p.front << " at (" << int(p.x) << "," << int(p.y) << ") and ("
	          << int(p.fx) << "," << int(p.fy) << ")";
}

placed_t placed(const roadsign_t *s)
{
	return {s->get_image(), s->get_front_image(), s->get_xoff(), s->get_yoff(), s->get_foreground_xoffset(),
	    s->get_foreground_yoffset()};
}

class SignPlacementTest : public way_world_test_t {
protected:
	SignPlacementTest()
	{
		// Height step and underground view are static and outlive the test, so the old values are
		// kept for the destructor. With a step of 16 one height level moves an image by 16.
		saved_height_step = env_t::pak_tile_height_step;
		env_t::pak_tile_height_step = 16;
		saved_mode = grund_t::underground_mode;
		saved_level = grund_t::underground_level;
	}
	~SignPlacementTest() override
	{
		env_t::pak_tile_height_step = saved_height_step;
		grund_t::underground_mode = saved_mode;
		grund_t::underground_level = saved_level;
	}

	template <class sign_t = roadsign_t>
	sign_t *place(sint16 x, sint16 y, const roadsign_desc_t *d, ribi_t::ribi dir)
	{
		auto *s = new sign_t(world->get_player(0), surface(x, y)->get_pos(), dir, d);
		surface(x, y)->obj_add(s);
		// The direction was already given to the constructor, but only now does the sign stand on
		// its tile, where it can see the way and the slope.
		s->set_dir(dir);
		return s;
	}

	/// A portal of a road tunnel on the surface of (x, y).
	grund_t *portal(sint16 x, sint16 y, slope_t::type slope)
	{
		// The position is copied before the ground is replaced. The return value is looked up
		// again, since pointers to the former ground are no longer of use.
		const koord3d pos = surface(x, y)->get_pos();
		world->access(koord(x, y))->kartenboden_setzen(new tunnelboden_t(pos, slope));
		return surface(x, y);
	}

	sint8 saved_height_step;
	uint8 saved_mode;
	sint8 saved_level;
};

TEST_F(SignPlacementTest, SignsOnTheLeftMoveTheirImagesAcrossTheWay)
{
	roadsign_desc_t *plain = descs.sign("speed", road_wt, roadsign_desc_t::NONE, 4);
	// An offset of 4 moves the images by 8 sideways and by 4 up or down.
	plain->offset_left = 4;
	build(3, 3, road, ribi_t::all);
	roadsign_t *s = place(3, 3, plain, ribi_t::none);
	world->get_settings().drive_left = true;
	// Compared with driving on the right, front and back are swapped: east alone is now a back
	// image. With all directions the back offsets of east and south add up, 8 + 8 and -4 + 4,
	// while the image is the one for south.
	const struct {
		ribi_t::ribi dir;
		placed_t expected;
	} cases[] = {
	    {ribi_t::east, {entry(3), NO, 8, -4, 0, 0}},
	    {ribi_t::north, {entry(0), NO, -8, -4, 0, 0}},
	    {ribi_t::northeast, {entry(3), entry(0), 8, -4, -8, -4}},
	    {ribi_t::west, {NO, entry(2), 0, 0, -8, 4}},
	    {ribi_t::south, {NO, entry(1), 0, 0, 8, 4}},
	    {ribi_t::southwest, {entry(1), entry(2), 8, 4, -8, 4}},
	    {ribi_t::all, {entry(1), entry(2), 16, 0, -8, 4}},
	};
	for (const auto &[dir, expected] : cases) {
		s->set_dir(dir);
		EXPECT_EQ(placed(s), expected) << "direction " << int(dir);
	}
	world->get_settings().drive_left = false;
	world->get_settings().signals_on_left = true;
	s->set_dir(ribi_t::east);
	EXPECT_EQ(placed(s), (placed_t{NO, entry(3), 0, 0, 0, 0})) << "road signs follow the driving side only";
	// The kind itself has to allow the left side: offset 0 keeps the sign on the right even where
	// traffic drives on the left.
	plain->offset_left = 0;
	world->get_settings().drive_left = true;
	s->set_dir(ribi_t::east);
	EXPECT_EQ(placed(s), (placed_t{NO, entry(3), 0, 0, 0, 0})) << "a kind without a left offset stays right";
}

TEST_F(SignPlacementTest, TramSignsFollowTheSignalSide)
{
	roadsign_desc_t *tram_sign = descs.sign("tram stop sign", tram_wt, roadsign_desc_t::NONE, 4);
	tram_sign->offset_left = 4;
	weg_t *rails = build(3, 3, tram, ribi_t::northsouth);
	// Driving on the left is switched on first to show that it leaves a tram sign alone; only
	// signals_on_left moves it, by the same (8, -4) as a road sign for east.
	world->get_settings().drive_left = true;
	roadsign_t *s = place(3, 3, tram_sign, ribi_t::east);
	EXPECT_TRUE(rails->has_sign()) << "a tram sign is a sign of its track";
	EXPECT_EQ(placed(s), (placed_t{NO, entry(3), 0, 0, 0, 0}));
	world->get_settings().signals_on_left = true;
	s->set_dir(ribi_t::east);
	EXPECT_EQ(placed(s), (placed_t{entry(3), NO, 8, -4, 0, 0}));
}

TEST_F(SignPlacementTest, SignsRiseWithTheSlopeOnOneSide)
{
	roadsign_desc_t *plain = descs.sign("speed", road_wt, roadsign_desc_t::NONE, 4);
	plain->offset_left = 4;
	// The slope lifts one side of the tile whatever the direction: rising south moves the back
	// offset even when the sign shows only a front image. A double slope gives 2 x 16 = 32. On the
	// left both shifts add up: -4 - 16 = -20 in the back and 4 - 16 = -12 in front.
	const struct {
		slope_t::type slope;
		bool left;
		ribi_t::ribi dir;
		placed_t expected;
	} cases[] = {
	    {slope_t::flat, false, ribi_t::north, {NO, entry(0), 0, 0, 0, 0}},
	    {slope_t::rising_north, false, ribi_t::north, {NO, entry(0), 0, 0, 0, -16}},
	    {slope_t::rising_south, false, ribi_t::north, {NO, entry(0), 0, -16, 0, 0}},
	    {slope_t::rising_east, false, ribi_t::west, {entry(2), NO, 0, 0, 0, -16}},
	    {slope_t::rising_west, false, ribi_t::west, {entry(2), NO, 0, -16, 0, 0}},
	    {2 * slope_t::rising_north, false, ribi_t::north, {NO, entry(0), 0, 0, 0, -32}},
	    {2 * slope_t::rising_south, false, ribi_t::west, {entry(2), NO, 0, -32, 0, 0}},
	    // On the left the lifted side changes too.
	    {slope_t::rising_north, true, ribi_t::north, {entry(0), NO, -8, -20, 0, 0}},
	    {slope_t::rising_south, true, ribi_t::west, {NO, entry(2), 0, 0, -8, -12}},
	};
	weg_t *w = build(3, 3, road, ribi_t::northsouth);
	ASSERT_NE(w, nullptr);
	roadsign_t *s = place(3, 3, plain, ribi_t::north);
	for (const auto &[slope, left, dir, expected] : cases) {
		// Only the slope of the ground is changed and the road stays. set_dir then works out
		// images and offsets anew from the slope and the driving side.
		surface(3, 3)->set_grund_hang(slope);
		world->get_settings().drive_left = left;
		s->set_dir(dir);
		EXPECT_EQ(placed(s), expected) << "slope " << int(slope) << (left ? " left" : " right");
	}
}

TEST_F(SignPlacementTest, PrivateWaySignsStandHalfWayUpTheSlope)
{
	const roadsign_desc_t *private_way = descs.sign("private", road_wt, roadsign_desc_t::PRIVATE_WAY, 4);
	build(3, 3, road, ribi_t::northsouth);
	roadsign_t *s = place(3, 3, private_way, ribi_t::north);
	// Half of the height is used: one level gives 16 / 2 = 8, two give 32 / 2 = 16. The image
	// stays in the back, so the front is empty on every slope.
	const struct {
		slope_t::type slope;
		sint8 y;
	} cases[] = {{slope_t::flat, 0}, {slope_t::rising_north, -8}, {2 * slope_t::rising_east, -16}};
	for (const auto &[slope, y] : cases) {
		surface(3, 3)->set_grund_hang(slope);
		s->calc_image();
		EXPECT_EQ(s->get_yoff(), y) << int(slope);
		EXPECT_EQ(s->get_front_image(), NO);
	}
}

TEST_F(SignPlacementTest, TrafficLightsOnTheLeft)
{
	roadsign_desc_t *light = descs.sign("lights", road_wt, roadsign_desc_t::NONE, 16);
	light->offset_left = 4;
	// All entries lie in the group from 8 on, for north-south open. The directions of the road
	// pick the images: on the right a bend shows a single light, on the left two. The left offsets
	// appear on the bends but not on the full crossing.
	const struct {
		ribi_t::ribi road_dirs;
		bool left;
		placed_t expected;
	} cases[] = {
	    {ribi_t::all, true, {entry(8 + 7), entry(8 + 6), 0, 0, 0, 0}},
	    {ribi_t::northwest, true, {entry(8 + 3), entry(8 + 1), 8, -4, 8, 4}},
	    {ribi_t::southeast, true, {entry(8 + 0), entry(8 + 2), -8, -4, -8, 4}},
	    {ribi_t::all, false, {entry(8 + 5), entry(8 + 4), 0, 0, 0, 0}},
	    {ribi_t::northwest, false, {entry(8 + 5), NO, 0, 0, 0, 0}},
	    {ribi_t::southeast, false, {NO, entry(8 + 4), 0, 0, 0, 0}},
	};
	for (const auto &[road_dirs, left, expected] : cases) {
		weg_t *w = build(3, 3, road, road_dirs);
		ASSERT_NE(w, nullptr);
		// The side is set before the light is placed, because the images are worked out during
		// placing.
		world->get_settings().drive_left = left;
		roadsign_t *s = place(3, 3, light, ribi_t::northsouth);
		EXPECT_EQ(placed(s), expected) << "road " << int(road_dirs) << (left ? " left" : " right");
		// The sign goes before its road, since deleting it still changes the way on its tile. The
		// next case then builds a road with other directions.
		delete s;
		surface(3, 3)->weg_entfernen(road_wt, false);
	}
}

TEST_F(SignPlacementTest, SignalsOnTheLeftNeedALeftOffset)
{
	roadsign_desc_t *block = descs.sign("block", track_wt, roadsign_desc_t::SIGNAL, 16);
	build(3, 3, track, ribi_t::northsouth);
	world->get_settings().signals_on_left = true;
	world->get_settings().drive_left = false;
	auto *s = place<signal_t>(3, 3, block, ribi_t::north);
	EXPECT_EQ(placed(s), (placed_t{entry(1), NO, 0, 0, 0, 0})) << "offset 0: on the right";
	// The kind is changed while the signal already stands; calc_image reads the offset anew from
	// the kind, so no new signal is needed.
	block->offset_left = 4;
	s->calc_image();
	EXPECT_EQ(placed(s), (placed_t{NO, entry(1), 0, 0, 8, 4}));
	world->get_settings().signals_on_left = false;
	world->get_settings().drive_left = true;
	s->calc_image();
	EXPECT_EQ(placed(s), (placed_t{entry(1), NO, 0, 0, 0, 0})) << "the driving side is for road signs";
	world->get_settings().signals_on_left = true;
	surface(3, 3)->set_grund_hang(slope_t::rising_north);
	s->calc_image();
	// Image and lift are on different sides here: the signal is drawn in front with its plain left
	// offset (8, 4), and the -16 goes to the empty back.
	EXPECT_EQ(placed(s), (placed_t{NO, entry(1), 0, -16, 8, 4})) << "on the left this slope lifts the back";
}

TEST_F(SignPlacementTest, PortalsSeenFromAboveShowOnlyTheirSideOfTheHill)
{
	const roadsign_desc_t *plain = descs.sign("speed", road_wt, roadsign_desc_t::NONE, 4);
	const roadsign_desc_t *block = descs.sign("block", track_wt, roadsign_desc_t::SIGNAL, 16);
	// A tile has two halves: north and east, entries 0 and 3, and south and west, entries 1 and 2.
	// Seen from above, only the half at the mouth is drawn. The sign covers the first half, and
	// the signal for north shows the south entry of the second, so in each case one of them is
	// hidden. With ugm_all both are visible. The slope of a portal lifts nothing.
	const struct {
		slope_t::type slope;
		uint8 mode;
		placed_t sign;   ///< with directions north and east
		placed_t signal; ///< of direction north on a north-south track
	} cases[] = {
	    // Rising north: the mouth opens south, to the south-west side of the tile.
	    {slope_t::rising_north, grund_t::ugm_none, {NO, NO, 0, 0, 0, 0}, {entry(1), NO, 0, 0, 0, 0}},
	    {slope_t::rising_north, grund_t::ugm_all, {entry(0), entry(3), 0, 0, 0, 0}, {entry(1), NO, 0, 0, 0, 0}},
	    // Rising south: the mouth opens north.
	    {slope_t::rising_south, grund_t::ugm_none, {entry(0), entry(3), 0, 0, 0, 0}, {NO, NO, 0, 0, 0, 0}},
	    {slope_t::rising_south, grund_t::ugm_all, {entry(0), entry(3), 0, 0, 0, 0}, {entry(1), NO, 0, 0, 0, 0}},
	    // Rising west: the mouth opens east.
	    {slope_t::rising_west, grund_t::ugm_none, {entry(0), entry(3), 0, 0, 0, 0}, {NO, NO, 0, 0, 0, 0}},
	};
	for (const auto &[slope, mode, sign, signal] : cases) {
		grund_t::underground_mode = mode;
		// Each case gets new ground, so track, sign and signal have to be put up again.
		grund_t *gr = portal(3, 3, slope);
		build(3, 3, track, ribi_t::northsouth);
		auto *s = new roadsign_t(nullptr, gr->get_pos(), ribi_t::northeast, plain);
		gr->obj_add(s);
		// The images depend on the static view mode, which was set before; calc_image makes the
		// sign take it up.
		s->calc_image();
		EXPECT_EQ(placed(s), sign) << "sign, slope " << int(slope) << " mode " << int(mode);
		auto *sig = new signal_t(nullptr, gr->get_pos(), ribi_t::north, block);
		gr->obj_add(sig);
		sig->calc_image();
		EXPECT_EQ(placed(sig), signal) << "signal, slope " << int(slope) << " mode " << int(mode);
	}
	// The portal of the last case, rising west, is still there with its sign for north and east.
	grund_t::underground_mode = grund_t::ugm_level;
	grund_t::underground_level = surface(3, 3)->get_hoehe();
	auto *s = static_cast<roadsign_t *>(surface(3, 3)->suche_obj(obj_t::roadsign));
	s->calc_image();
	EXPECT_EQ(placed(s), (placed_t{entry(0), entry(3), 0, 0, 0, 0})) << "the slice at the portal's level";
	grund_t::underground_level = static_cast<sint8>(surface(3, 3)->get_hoehe() + 1);
	// North and east lie at the mouth and would be visible from above as well. Turning the sign to
	// the hill side makes the hiding show: one level higher, the slice no longer cuts the portal
	// and both images vanish.
	s->set_dir(ribi_t::southwest);
	EXPECT_EQ(placed(s), (placed_t{NO, NO, 0, 0, 0, 0})) << "below the slice the portal is seen from above";
}

} // namespace
