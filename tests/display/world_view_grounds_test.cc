// Grounds of the default pak set that the world view draws in a way of their own: town roads on their sidewalk,
// the land in front of a tunnel portal, what stands under a bridge, raised land in front of lower trees, and the
// squares that scrolling brings into the underground view. The pictures go to test/drawing/.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bauer/brueckenbauer.h"
#include "bauer/tunnelbauer.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/powernet.h"
#include "descriptor/ground_desc.h"
#include "descriptor/reader/obj_reader.h"
#include "descriptor/skin_desc.h"
#include "descriptor/way_desc.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/velwin.h"
#include "obj/baum.h"
#include "player/velplayer.h"
#include "support/command_support.h"
#include "support/display_fixture.h"
#include "support/pak_support.h"
#include "support/screen_picture.h"
#include "velplan.h"
#include "velskin.h"
#include "veltool_bridge.h"
#include "veltool_view.h"
#include "veltool_way.h"
#include "velworld.h"

namespace {

constexpr scr_coord_val WIDTH = 800, HEIGHT = 600;
const std::string FOLDER = VELU_PROGRAM_DIR "../test/drawing/";

class WorldViewGrounds : public display_test_t {
protected:
	WorldViewGrounds() : display_test_t({WIDTH, HEIGHT}) {}

	/// A map of the default pak set whose grid corner x, y has the height that `height` gives, the view on its
	/// middle.
	template <class F>
	void make_world(sint16 size, F &&height)
	{
		settings_t sets = default_pakset_view(size);
		ASSERT_FALSE(HasFailure());
		std::vector<sint8> grid(size_t(size + 1) * (size + 1));
		for (sint16 y = 0; y <= size; y++) {
			for (sint16 x = 0; x <= size; x++) {
				grid[size_t(x + y * (size + 1))] = height(x, y);
			}
		}
		world = std::make_unique<karte_t>();
		world->init(&sets, grid.data());
		win_set_world(world.get());
		world->get_viewport()->metrics_updated();
		world->get_viewport()->change_world_position(koord3d(size / 2, size / 2, 0));
		company = world->get_player(0);
		std::filesystem::create_directories(FOLDER);
	}

	void end_world()
	{
		grund_t::set_underground_mode(grund_t::ugm_none, 0);
		win_set_world(nullptr);
		world.reset();
		powernet_t::new_world();
	}

	grund_t *surface(sint16 x, sint16 y) const { return world->lookup_kartenboden(koord(x, y)); }
	scr_coord screen_of(const grund_t *gr) const { return world->get_viewport()->get_screen_coord(gr->get_pos()); }
	pixels_t frame() { return world_frame(world.get(), WIDTH, HEIGHT); }

	static void picture(const std::string &name)
	{
		EXPECT_TRUE(save_screen_picture(FOLDER + name + ".bmp", WIDTH, HEIGHT)) << name;
	}

	/// The pixels that the images drawn alone at one place cover, with their colours (black ones left out).
	static std::vector<std::pair<size_t, PIXVAL>> alone(std::initializer_list<image_id> images, scr_coord at)
	{
		fill_screen(0);
		for (const image_id image : images) {
			display_img_aux(image, at.x, at.y, 0, true, false, 0);
		}
		std::vector<std::pair<size_t, PIXVAL>> drawn;
		for (scr_coord_val y = 32; y < HEIGHT; y++) {
			for (scr_coord_val x = 0; x < WIDTH; x++) {
				if (const PIXVAL c = pixel(x, y); c != 0) {
					drawn.emplace_back(size_t(y) * WIDTH + size_t(x), c);
				}
			}
		}
		return drawn;
	}

	std::unique_ptr<karte_t> world;
	player_t *company = nullptr;
};

/// The image of a slope in the sidewalk texture, as the pak set orders them.
uint32 sidewalk_index(slope_t::type s)
{
	return s == slope_t::flat || (s & 7) ? ground_desc_t::slopetable[s] : ground_desc_t::slopetable[s / 2] + 12u;
}

TEST_F(WorldViewGrounds, TownRoadsLieOnTheSidewalkTexture)
{
	run_isolated([this] {
		// Flat land that rises one level to the east from x = 9.
		make_world(16, [](sint16 x, sint16) { return sint8(x >= 10 ? 1 : 0); });
		const skin_desc_t *sidewalk = skinverwaltung_t::fussweg;
		ASSERT_NE(sidewalk, nullptr);
		ASSERT_EQ(click_tool<tool_build_cityroad>(*world, world->get_public_player(), nullptr, {koord(4, 8), koord(12, 8)}),
		    "");
		const struct {
			sint16 x;
			slope_t::type slope;
		} roads[] = {{5, slope_t::flat}, {9, slope_t::rising_east}, {11, slope_t::flat}};
		world->update_map();
		const pixels_t shown = frame();
		picture("town_road");
		for (const auto &[x, slope] : roads) {
			SCOPED_TRACE(x);
			grund_t *gr = surface(x, 8);
			ASSERT_NE(gr->get_weg(road_wt), nullptr);
			ASSERT_TRUE(gr->get_weg(road_wt)->hat_gehweg());
			ASSERT_EQ(gr->get_grund_hang(), slope);
			const image_id expected = sidewalk->get_image_id(sidewalk_index(slope));
			ASSERT_NE(expected, IMG_EMPTY);
			EXPECT_EQ(gr->get_image(), expected);
			// The sidewalk shows beside the road surface.
			const auto ground = alone({expected}, screen_of(gr));
			const auto road = alone({gr->get_weg(road_wt)->get_image()}, screen_of(gr));
			size_t beside = 0, seen = 0;
			for (const auto &[i, colour] : ground) {
				if (std::none_of(road.begin(), road.end(), [i = i](const auto &r) { return r.first == i; })) {
					beside++;
					seen += shown[i] == colour;
				}
			}
			EXPECT_GT(beside, 100u);
			EXPECT_GT(seen, beside * 3 / 4);
		}
		end_world();
	});
}

/// How many pixels differ between two frames in the rows from top up to, without, bottom, and the columns from left
/// to right.
int differing(const pixels_t &a, const pixels_t &b, scr_coord_val left, scr_coord_val right, scr_coord_val top,
    scr_coord_val bottom)
{
	int n = 0;
	for (scr_coord_val y = std::max<scr_coord_val>(top, 0); y < std::min(bottom, HEIGHT); y++) {
		for (scr_coord_val x = std::max<scr_coord_val>(left, 0); x < std::min(right, WIDTH); x++) {
			n += a[size_t(y) * WIDTH + size_t(x)] != b[size_t(y) * WIDTH + size_t(x)];
		}
	}
	return n;
}

/// An old tree of the first kind that grows on temperate land, on the surface at k.
void plant_tree(karte_t &world, koord k)
{
	const uint16 id = baum_t::random_tree_for_climate_intern(temperate_climate);
	ASSERT_NE(id, 0xFFFF);
	grund_t *gr = world.lookup_kartenboden(k);
	gr->obj_add(new baum_t(gr->get_pos(), uint8(id), 2000, gr->get_grund_hang()));
	gr->calc_image();
}

TEST_F(WorldViewGrounds, TheLandInFrontOfAWestFacingPortalUnderACliffIsDrawnAfterThePortal)
{
	run_isolated([this] {
		// A ridge from x = 7 to x = 11; its west flank at x = 6 rises to the east.
		make_world(16, [](sint16 x, sint16) { return sint8(x >= 7 && x <= 11 ? 1 : 0); });
		const way_desc_t *track = way_builder_t::get_desc("wooden_sleeper_track");
		const tunnel_desc_t *tunnel = tunnel_builder_t::get_desc("rail_tunnel");
		ASSERT_NE(track, nullptr);
		ASSERT_NE(tunnel, nullptr);
		way_builder_t rails(company);
		rails.init_builder(way_builder_t::schiene, track);
		rails.calc_route(surface(3, 7)->get_pos(), surface(6, 7)->get_pos());
		rails.build();
		const char *refusal = tunnel_builder_t::build(company, koord(6, 7), tunnel, true, 1, 0);
		ASSERT_EQ(refusal, nullptr) << refusal;
		grund_t *portal = surface(6, 7);
		ASSERT_TRUE(portal->ist_tunnel());
		ASSERT_EQ(portal->get_grund_hang(), slope_t::rising_east);
		const grund_t *in_front = surface(7, 7);
		// The land north of the portal as a cliff one level up: the portal gets a wall on its north side.
		const struct {
			const char *name;
			bool cliff;
		} cases[] = {{"portal", false}, {"portal_under_a_cliff", true}};
		for (const auto &[name, cliff] : cases) {
			SCOPED_TRACE(name);
			surface(6, 6)->set_hoehe(0);
			surface(6, 6)->set_grund_hang(slope_t::rising_east);
			if (cliff) {
				surface(6, 6)->set_hoehe(1);
				surface(6, 6)->set_grund_hang(slope_t::flat);
			}
			world->update_map();
			EXPECT_EQ(abs(portal->get_back_image_nr()) > 11, cliff);
			EXPECT_EQ(in_front->get_flag(grund_t::draw_as_obj), cliff);
			frame();
			picture(name);
		}
		end_world();
	});
}

TEST_F(WorldViewGrounds, WhatStandsUnderABridgeStaysBelowItsDeck)
{
	run_isolated([this] {
		// A valley from x = 4 to x = 8 between two hills of one level.
		make_world(16, [](sint16 x, sint16) { return sint8(x <= 3 || x >= 9 ? 1 : 0); });
		const way_desc_t *road = way_builder_t::get_desc("road");
		ASSERT_NE(road, nullptr);
		// Roads that end on the slopes, where the bridge goes on.
		const struct {
			sint16 x;
			ribi_t::ribi ribi;
		} roads[] = {{2, ribi_t::eastwest}, {3, ribi_t::west}, {8, ribi_t::east}, {9, ribi_t::eastwest}};
		for (const auto &[x, ribi] : roads) {
			weg_t *w = weg_t::alloc(road_wt);
			w->set_desc(road);
			surface(x, 7)->neuen_weg_bauen(w, ribi, company);
		}
		const char *refusal = bridge_builder_t::build(company, surface(3, 7)->get_pos(), bridge_builder_t::get_desc("road_bridge"), 0, 0);
		ASSERT_EQ(refusal, nullptr) << refusal;
		const koord under(6, 7);
		ASSERT_NE(world->lookup(koord3d(under, 1)), nullptr) << "the deck over the valley";
		world->update_map();
		const pixels_t bare = frame();
		plant_tree(*world, under);
		const pixels_t with_tree = frame();
		picture("tree_under_bridge");
		const scr_coord at = screen_of(surface(under.x, under.y));
		// The clip starts at the lower edge of the deck's front, one level up.
		const scr_coord_val clip_top = scr_coord_val(at.y + 3 * 64 / 4 - env_t::pak_tile_height_step);
		EXPECT_EQ(differing(bare, with_tree, at.x - 32, at.x + 96, 0, clip_top), 0) << "nothing of it above the deck";
		end_world();
	});
}

TEST_F(WorldViewGrounds, RaisedLandCoversTheLowerTreesBehindIt)
{
	run_isolated([this] {
		make_world(16, [](sint16, sint16) { return sint8(0); });
		const koord raised(8, 8), behind(7, 7), beside(8, 10);
		way_desc_t *road = const_cast<way_desc_t *>(way_builder_t::get_desc("road"));
		ASSERT_NE(road, nullptr);
		// A way kind whose grounds are always drawn with the objects.
		road->ding = 1;
		weg_t *w = weg_t::alloc(road_wt);
		w->set_desc(road);
		surface(beside.x, beside.y)->neuen_weg_bauen(w, ribi_t::northsouth, company);
		surface(raised.x, raised.y)->set_hoehe(2);
		world->update_map();
		const struct {
			koord k;
			bool with_objects;
		} grounds[] = {{raised, true}, {beside, true}, {behind, false}, {koord(3, 3), false}};
		for (const auto &[k, with_objects] : grounds) {
			EXPECT_EQ(surface(k.x, k.y)->get_flag(grund_t::draw_as_obj), with_objects) << k.get_str();
		}
		EXPECT_EQ(surface(raised.x, raised.y)->get_back_image_nr(), 124) << "fences on both sides";
		const pixels_t bare = frame();
		plant_tree(*world, behind);
		const pixels_t with_tree = frame();
		picture("raised_before_tree");
		const scr_coord at = screen_of(surface(raised.x, raised.y));
		const image_id image = surface(raised.x, raised.y)->get_image();
		const auto covered = alone({image}, at);
		ASSERT_GT(covered.size(), 500u);
		EXPECT_GT(differing(bare, with_tree, at.x, at.x + 64, 0, at.y + 32), 50) << "the tree is seen behind";
		int through = 0;
		for (const auto &[i, colour] : covered) {
			through += bare[i] != with_tree[i];
		}
		EXPECT_EQ(through, 0) << "the raised tile hides the tree's foot";
		road->ding = 0;
		end_world();
	});
}

TEST_F(WorldViewGrounds, ScrollingUpInTheUndergroundViewPreparesTheRowsBeyondTheNewEdge)
{
	run_isolated([this] {
		// Every other square one level higher, so that nearly every square has a wall or a fence.
		make_world(64, [](sint16, sint16) { return sint8(0); });
		for (sint16 y = 0; y < 64; y++) {
			for (sint16 x = 0; x < 64; x++) {
				surface(x, y)->set_hoehe(sint8((x + y) % 2));
			}
		}
		world->update_map();
		tool_show_underground_t underground;
		underground.default_param = "U";
		world->set_tool(&underground, company);
		ASSERT_EQ(grund_t::underground_mode, grund_t::ugm_all);
		frame();
		viewport_t *view = world->get_viewport();
		const rect_t before = view->get_prepared_area();
		ASSERT_GT(before.origin.y, 12);
		ASSERT_GT(before.origin.x, 12);
		view->change_world_position(koord3d(28, 28, 0));
		frame();
		picture("underground_scrolled");
		const rect_t after = view->get_prepared_area();
		ASSERT_LT(after.origin.y, before.origin.y);
		ASSERT_LT(after.origin.x, before.origin.x);
		int walls = 0, squares = 0;
		for (sint16 y = sint16(after.origin.y - 5); y < after.origin.y + after.size.y; y++) {
			for (sint16 x = sint16(after.origin.x - 5); x < after.origin.x + after.size.x; x++) {
				walls += surface(x, y)->get_back_image_nr() != 0;
				squares++;
			}
		}
		EXPECT_GT(squares, 100);
		EXPECT_EQ(walls, 0) << "no square near the view keeps its wall of the normal view";
		world->set_tool(&underground, company);
		end_world();
	});
}

TEST_F(WorldViewGrounds, TheWallsOfThePakSetRiseFromTheEdgesTheyBelongTo)
{
	run_isolated([this] {
		make_world(4, [](sint16, sint16) { return sint8(0); });
		ASSERT_NE(ground_desc_t::slopes, nullptr);
		// Rows 0 to 10 the west wall by code, 11 to 21 the north wall; 22 to 25 the lower pieces, west then north.
		// The west edge runs from the tile's left corner (0, 48) to its top corner (32, 32), the north edge from
		// there to the right corner (64, 48); a wall rises at most two levels above its edge.
		for (int row = 1; row < 26; row++) {
			if (row == 11) {
				continue;
			}
			SCOPED_TRACE(row);
			const image_id image = ground_desc_t::slopes->get_images().get_image_id(uint32(row), 0);
			ASSERT_NE(image, IMG_EMPTY);
			scr_coord_val x, y, w, h;
			display_get_image_offset(image, &x, &y, &w, &h);
			const bool west = row < 11 || row == 22 || row == 23;
			EXPECT_GE(x, west ? 0 : 31);
			EXPECT_LE(x + w, west ? 33 : 64);
			EXPECT_GE(y, 32 - 2 * env_t::pak_tile_height_step);
			EXPECT_LE(y + h, 49);
		}
		end_world();
	});
}

} // namespace
