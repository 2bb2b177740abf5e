/*
 * Checks the wall images that grounds show toward their west and north neighbours, first against
 * worked numbers, then against a second model of the same rules. The random tests change squares
 * (1,1), (0,1) and (1,0), let the ground compute its back image and compare it with
 * model_back_image, which asks model_far_rows whether the ground reaches over squares farther
 * back. The view mode is static state of grund_t, so the tests that slice the view set it back to
 * ugm_none at their end.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "boden/boden.h"
#include "boden/grund.h"
#include "boden/tunnelboden.h"
#include "boden/wasser.h"
#include "dataobj/slope_corners.h"
#include "descriptor/ground_desc.h"
#include "display/velgraph16.h"
#include "support/display_fixture.h"
#include "support/flat_world.h"
#include "support/ground_fixture.h"
#include "velplan.h"
#include "world/world_support.h"

using namespace testing;

namespace {

class GroundDrawingTest : public display_test_t {
protected:
	GroundDrawingTest() : display_test_t({640, 480})
	{
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 4;
		sets.groundwater = -2;
		world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
	}

	grund_t *at(sint16 x, sint16 y) const { return world->lookup_surface(koord(x, y)); }
	void place(sint16 x, sint16 y, sint8 z)
	{
		at(x, y)->set_hoehe(z);
		at(x, y)->set_grund_hang(slope_t::flat);
	}

	// Members are destroyed in reverse order, so the world goes before the grounds declared ahead
	// of it.
	const test_grounds_t grounds;
	std::unique_ptr<karte_t> world;
};

TEST_F(GroundDrawingTest, BackWallsFollowTheHigherNeighbours)
{
	// Equal rises of 1 and 2 along an edge give codes 4 and 8, and the north code counts
	// elevenfold, so a north neighbour one higher gives 44. A rise of 4 shows the same 8 as a rise
	// of 2. With lower neighbours and no wall, the number is 121 plus 1 for west and 2 for north,
	// hence 124 for both.
	const struct {
		sint8 west, north, own;
		sint8 expected;
		bool with_objects;
	} cases[] = {
	    {2, 0, 0, 8, false},
	    {4, 0, 0, 8, false},
	    {0, 0, 0, 0, false},
	    {0, 1, 0, 44, false},
	    {1, 1, 0, 4 + 44, false},
	    {0, 0, 3, 124, false},
	    {0, 3, 3, 122, false},
	    {3, 0, 3, 123, false},
	};
	for (const auto &[west, north, own, expected, with_objects] : cases) {
		for (sint16 y = 0; y < 4; y++) {
			for (sint16 x = 0; x < 4; x++) {
				place(x, y, 0);
			}
		}
		place(0, 1, west);
		place(1, 0, north);
		place(1, 1, own);
		grund_t *gr = at(1, 1);
		gr->calc_back_image(gr->get_hoehe(), gr->get_grund_hang());
		EXPECT_EQ(gr->get_back_image_nr(), expected) << int(west) << " " << int(north) << " " << int(own);
	}
}

/// Whether the image of a ground whose back corners south-west, north-west and north-east reach up to the tops
/// (pixels) reaches over one of the five rows of squares behind it.
bool model_far_rows(const karte_t &world, koord k, const int top[3])
{
	const int h0 = env_t::pak_tile_height_step;
	const bool sliced = grund_t::underground_mode == grund_t::ugm_level;
	const sint8 level = grund_t::underground_level;
	// Each square behind: where it lies, the limit its front corner lowers, and the limits that its south-west and
	// north-east corners lower with what they add (-1 for none).
	const struct {
		koord offset;
		int front, by_sw, sw_add, by_ne, ne_add;
	} behind[] = {{{-1, 0}, 0, -1, 0, 1, 0}, {{-1, -1}, 1, 0, 32, 2, 32}, {{0, -1}, 2, 1, 0, -1, 0}};
	for (int row = 0; row < 5; row++) {
		// Limits start afresh for each row, one pixel above the tops: a limit that ends below its
		// top means the ground reaches over something, an equal one is a tie, a higher one is
		// clear.
		int lim[3] = {top[0] + 1, top[1] + 1, top[2] + 1};
		for (const auto &[offset, front, by_sw, sw_add, by_ne, ne_add] : behind) {
			const grund_t *t = world.lookup_surface(k - koord(sint16(row), sint16(row)) + offset);
			if (!t) {
				continue;
			}
			slope_t::type s = t->get_grund_hang();
			if (sliced && (t->get_hoehe() > level || (t->ist_tunnel() && t->get_hoehe() == level))) {
				s = slope_t::flat;
			}
			const corners_t c(s);
			// Each row back lies one square farther west and north, which moves it 32 pixels up
			// the screen, so row 2 adds 64.
			const int z = h0 * (sliced ? std::min(t->get_hoehe(), level) : t->get_hoehe()) + 32 * row;
			const int b = std::abs(t->get_back_image_nr());
			// Numbers 1 to 120 are walls, with the west code as the remainder by 11 and the north
			// code as the quotient, so 44 has a north wall only. A wall lowers the limit to the
			// lower end of its edge; without one, 2 leaves corners of 0 to 2 as they are.
			const int cw = b >= 1 && b <= 120 && b % 11 ? std::min(c.sw, c.nw) : 2;
			const int cn = b >= 11 && b <= 120 ? std::min(c.nw, c.ne) : 2;
			lim[front] = std::min(lim[front], z + std::min(h0 * c.se, h0 * std::min({int(c.nw), cw, cn}) + 32));
			if (by_sw >= 0) {
				lim[by_sw] = std::min(lim[by_sw], z + h0 * std::min(int(c.sw), cw) + sw_add);
			}
			if (by_ne >= 0) {
				lim[by_ne] = std::min(lim[by_ne], z + h0 * std::min(int(c.ne), cn) + ne_add);
			}
		}
		// One corner over its limit settles the question, and so do three clear corners. Only a
		// tie sends the search a row farther back, and ties through the fifth row count as not
		// reaching over.
		if (lim[0] < top[0] || lim[1] < top[1] || lim[2] < top[2]) {
			return true;
		}
		if (lim[0] > top[0] && lim[1] > top[1] && lim[2] > top[2]) {
			return false;
		}
	}
	return false;
}

/// The back image of a surface ground shown at height hgt with this slope by the walls' rules, both sides in one loop;
/// whether the view draws the ground with the objects goes to `as_object`.
int model_back_image(const karte_t &world, const grund_t *gr, sint8 hgt, slope_t::type slope, bool &as_object)
{
	as_object = false;
	const uint8 mode = grund_t::underground_mode;
	const sint8 level = grund_t::underground_level;
	if (mode == grund_t::ugm_all || !gr->ist_karten_boden()) {
		return 0;
	}
	const bool sliced = mode == grund_t::ugm_level;
	const auto shown_slope = [&](const grund_t *g) {
		const bool at_slice = g->ist_tunnel() && g->ist_karten_boden() && g->get_hoehe() == level;
		return sliced && (g->get_hoehe() > level || at_slice) ? slope_t::flat : g->get_grund_hang();
	};
	const corners_t own(slope);
	const bool visible = !sliced || gr->is_visible();
	int result = 0, fences = 0;
	bool foundation = false;
	// How far the neighbours rise above the back corners south-west, north-west and north-east.
	int rise[3] = {0, 0, 0};
	// Side 0 is the west edge and side 1 the north edge. They share the north-west corner,
	// rise[1], which keeps the larger rise of the two.
	for (int side = 0; side < 2; side++) {
		const grund_t *n = world.lookup_surface(gr->get_pos().get_2d() + (side == 0 ? koord(-1, 0) : koord(0, -1)));
		if (!n) {
			continue;
		}
		const int left = side == 0 ? own.sw : own.nw, right = side == 0 ? own.nw : own.ne;
		const int base = std::min(left, right);
		const corners_t nc(shown_slope(n));
		const int zn = sliced ? std::min(n->get_hoehe(), level) : n->get_hoehe();
		// Neighbour heights are counted from the lower end of the ground's own edge, at the two
		// corners where the squares touch. A flat west neighbour at 2 beside a flat ground at 0
		// gives 2 and 2.
		int nb_l = zn + (side == 0 ? nc.se : nc.sw) - hgt - base;
		int nb_r = zn + (side == 0 ? nc.ne : nc.se) - hgt - base;
		const bool n_visible = n->is_visible();
		if (sliced && visible && !n_visible) {
			nb_l++;
			nb_r++;
			as_object = true;
			fences |= left == right ? 1 << side : 0;
		}
		else if (sliced && !visible && n_visible) {
			nb_l = std::max(nb_l, 1);
			nb_r = std::max(nb_r, 1);
		}
		if (sliced && n_visible && n->ist_tunnel() && n->get_hoehe() == level && corners_t(n->get_grund_hang()).se > 0) {
			nb_l = nb_r = 0;
		}
		// A portal at the slice drops its own wall on one side: west if its south-west corner is
		// raised, north otherwise. Only the heights are cleared, so as_object and a fence bit set
		// above stay.
		if (sliced && visible && gr->ist_tunnel() && gr->get_hoehe() == level && slope >= 27 &&
		    (side == 0) == (own.sw > 0)) {
			nb_l = nb_r = 0;
		}
		rise[side] = std::max(rise[side], nb_l - (left - base));
		rise[side + 1] = std::max(rise[side + 1], nb_r - (right - base));
		if (left == right && (nb_l < 0 || nb_r < 0) && !(gr->is_water() && n->is_water()) && (visible || n_visible)) {
			fences |= 1 << side;
		}
		if (nb_l > left - base || nb_r > right - base) {
			// Tall walls shrink to rises that the code can hold: equal ones end at 1 or 2, unequal
			// ones with the lower at 0. So 5 and 5 end at 1 and 1 (code 4), and 3 and 2 at 1 and 0
			// (code 1).
			while (std::min(nb_l, nb_r) > 2 || (nb_l != nb_r && std::min(nb_l, nb_r) >= 1)) {
				const int step = std::min(nb_l, nb_r) > 1 ? 2 : 1;
				nb_l -= step;
				nb_r -= step;
			}
			// Codes 9 and 10 are for a neighbour's edge that crosses the base, lying below it at
			// the left or at the right. Codes run from 0 to 10, so the north one times 11 keeps
			// both readable, and the sum is at most 120.
			const int code = nb_l * nb_r < 0 ? (nb_l < 0 ? 9 : 10) : std::max(nb_l, 0) + 3 * std::max(nb_r, 0);
			result += side == 0 ? code : 11 * code;
			foundation |= n->get_typ() == grund_t::fundament;
		}
	}
	// Fences show only where no wall does, and their bits give 122 to 124, beyond the wall
	// numbers.
	if (result == 0 && fences) {
		result = 121 + fences;
	}
	result = result != 0 && foundation ? -result : result;
	// The far rows matter only if the slice has not decided already. The tops include the rise of
	// the walls, since a wall can reach over squares that the slope alone does not.
	if (!as_object) {
		const int h0 = env_t::pak_tile_height_step;
		const int top[3] = {h0 * (hgt + own.sw + rise[0]), h0 * (hgt + own.nw + rise[1]), h0 * (hgt + own.ne + rise[2])};
		as_object = model_far_rows(world, gr->get_pos().get_2d(), top);
	}
	return result;
}

TEST_F(GroundDrawingTest, BackWallsOfAnySlopesAndViewsFollowTheirRules)
{
	// Grounds of every slope at heights around one another, in the whole view and sliced at several levels.
	const struct {
		uint8 mode;
		sint8 level;
	} views[] = {{grund_t::ugm_none, 0}, {grund_t::ugm_level, -1}, {grund_t::ugm_level, 0}, {grund_t::ugm_level, 1},
	    {grund_t::ugm_level, 3}, {grund_t::ugm_all, 0}};
	// The fixed seed gives the same cases in each run, so a printed case number can be found
	// again.
	uint32 state = 12345;
	const auto next = [&state](uint32 bound) {
		state = state * 1103515245u + 12345u;
		return (state >> 8) % bound;
	};
	int walls = 0, fences = 0, as_objects = 0;
	for (const auto &[mode, level] : views) {
		grund_t::set_underground_mode(mode, level);
		for (int i = 0; i < 3000; i++) {
			for (const auto &[x, y] : {std::pair{1, 1}, std::pair{0, 1}, std::pair{1, 0}}) {
				at(sint16(x), sint16(y))->set_hoehe(sint8(int(next(6)) - 2));
				at(sint16(x), sint16(y))->set_grund_hang(slope_t::type(next(81)));
			}
			grund_t *gr = at(1, 1);
			const sint8 shown = gr->get_disp_height();
			gr->calc_back_image(shown, gr->get_disp_slope());
			bool as_object;
			const int expected = model_back_image(*world, gr, shown, gr->get_disp_slope(), as_object);
			ASSERT_EQ(gr->get_back_image_nr(), expected) << int(mode) << " " << int(level) << " case " << i;
			ASSERT_EQ(gr->get_flag(grund_t::draw_as_obj), as_object) << int(mode) << " " << int(level) << " case " << i;
			walls += expected != 0 && std::abs(expected) < 122;
			fences += std::abs(expected) > 121;
			as_objects += as_object;
		}
	}
	grund_t::set_underground_mode(grund_t::ugm_none, 0);
	// Grounds without walls or fences would agree with the model too easily, so these counts
	// demand that enough of them occurred.
	EXPECT_GT(walls, 1000);
	EXPECT_GT(fences, 100);
	EXPECT_GT(as_objects, 100);
}

TEST_F(GroundDrawingTest, TunnelPortalsAtTheSliceFollowTheirRulesToo)
{
	// The three squares are plain grounds or tunnel portals, around the slice level.
	uint32 state = 4321;
	const auto next = [&state](uint32 bound) {
		state = state * 1103515245u + 12345u;
		return (state >> 8) % bound;
	};
	int with_portals = 0;
	for (const sint8 level : {sint8(0), sint8(1)}) {
		grund_t::set_underground_mode(grund_t::ugm_level, level);
		for (int i = 0; i < 2000; i++) {
			for (const auto &[x, y] : {std::pair{1, 1}, std::pair{0, 1}, std::pair{1, 0}}) {
				const koord k{sint16(x), sint16(y)};
				const koord3d pos(k, sint8(level + int(next(3)) - 1));
				const auto slope = slope_t::type(next(81));
				if (next(2)) {
					world->access(k)->kartenboden_setzen(new tunnelboden_t(pos, slope));
				}
				else {
					world->access(k)->kartenboden_setzen(new boden_t(pos, slope));
				}
			}
			grund_t *gr = at(1, 1);
			// The ground's own height and slope, as the portal rules read them.
			gr->calc_back_image(gr->get_hoehe(), gr->get_grund_hang());
			bool as_object;
			const int expected = model_back_image(*world, gr, gr->get_hoehe(), gr->get_grund_hang(), as_object);
			EXPECT_EQ(gr->get_back_image_nr(), expected) << int(level) << " case " << i;
			if (gr->get_back_image_nr() != expected) {
				break;
			}
			with_portals += gr->ist_tunnel() || at(0, 1)->ist_tunnel() || at(1, 0)->ist_tunnel();
		}
	}
	grund_t::set_underground_mode(grund_t::ugm_none, 0);
	// With even odds on three squares, about seven cases in eight hold a portal, roughly 3500 of
	// 4000.
	EXPECT_GT(with_portals, 1000);
}

TEST_F(GroundDrawingTest, BackWallImagesComeFromTheirRows)
{
	grund_t *gr = at(1, 1);
	place(0, 1, 1);
	place(1, 0, 2);
	place(1, 1, 0);
	gr->calc_back_image(0, slope_t::flat);
	// West code 1 + 3 = 4, north code 8.
	ASSERT_EQ(gr->get_back_image_nr(), 4 + 11 * 8);
	// The west image sits at its code, 4. The north images follow the eleven west ones, so north
	// code 8 is found at 19.
	EXPECT_EQ(gr->get_back_image(0), ground_desc_t::slopes->get_images().get_image_id(4, 0));
	EXPECT_EQ(gr->get_back_image(1), ground_desc_t::slopes->get_images().get_image_id(8 + 11, 0));
}

TEST_F(GroundDrawingTest, WaterAndLandDrawTheirImages)
{
	fill_screen(0);
	grund_t *land = at(2, 2);
	land->calc_image();
	land->display_boden(100, 100, 64, 0, false);
	EXPECT_NE(pixel(132, 148), 0) << "the middle of a flat tile";
	auto *water = new wasser_t(koord3d(0, 0, 0));
	world->access(koord(0, 0))->kartenboden_setzen(water, false);
	water->display_boden(300, 100, 64, 0, false);
	// For water, get_image gives a depth and not a drawable image, so the sea image is looked up
	// by depth and animation stage.
	const image_id sea = ground_desc_t::sea->get_images().get_image_id(water->get_image(), wasser_t::stage);
	ASSERT_NE(sea, IMG_EMPTY);
	scr_coord_val ix, iy, w, h;
	display_get_image_offset(sea, &ix, &iy, &w, &h);
	EXPECT_NE(pixel(300 + ix + w / 2, 100 + iy + h / 2), 0) << "the sea of its depth and stage";
}

} // namespace
