// The marks of a tool's cursor, the outline of the surface in the underground views, and the overlays of a
// factory's power and of the stations' coverage, drawn by the world view of the default pak set; the pictures go
// to test/drawing/.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bauer/hausbauer.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/powernet.h"
#include "descriptor/ground_desc.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/velwin.h"
#include "obj/zeiger.h"
#include "player/velplayer.h"
#include "support/command_support.h"
#include "support/display_fixture.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "support/screen_picture.h"
#include "velevent.h"
#include "velfab.h"
#include "velhalt.h"
#include "velinteraction.h"
#include "velplan.h"
#include "veltool.h"
#include "veltool_factory_place.h"
#include "veltool_general.h"
#include "veltool_transformer.h"
#include "veltool_view.h"
#include "velworld.h"

namespace {

constexpr sint16 MAP = 16;
constexpr scr_coord_val WIDTH = 800, HEIGHT = 600;
const std::string FOLDER = VELU_PROGRAM_DIR "../test/drawing/";

/// Pixels of an image as the view draws it at one place: their screen positions and colours.
struct drawn_t {
	std::vector<std::pair<scr_coord, PIXVAL>> pixels;

	/// How many of them a frame of the screen's width shows in their colours.
	size_t shown_in(const pixels_t &frame) const
	{
		size_t n = 0;
		for (const auto &[at, colour] : pixels) {
			n += frame[size_t(at.y) * WIDTH + size_t(at.x)] == colour;
		}
		return n;
	}
};

/// Puts a frame back on the screen.
void show(const pixels_t &frame)
{
	for (scr_coord_val y = 0; y < HEIGHT; y++) {
		std::copy_n(frame.begin() + ptrdiff_t(y) * WIDTH, WIDTH, pixel_address(0, y));
	}
}

class WorldViewMarks : public display_test_t {
protected:
	WorldViewMarks() : display_test_t({WIDTH, HEIGHT}) {}

	/// A flat map at height 0 of the default pak set, with the view on its middle and the player's input.
	void make_world()
	{
		settings_t sets = default_pakset_view(MAP);
		ASSERT_FALSE(HasFailure());
		world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		win_set_world(world.get());
		world->get_viewport()->metrics_updated();
		world->get_viewport()->change_world_position(koord3d(MAP / 2, MAP / 2, 0));
		interaction = std::make_unique<interaction_t>();
		company = world->get_player(0);
		std::filesystem::create_directories(FOLDER);
	}

	void end_world()
	{
		interaction.reset();
		grund_t::set_underground_mode(grund_t::ugm_none, 0);
		haltestelle_t::destroy_all();
		win_set_world(nullptr);
		world.reset();
		powernet_t::new_world();
	}

	/// The pointer moved onto the tile, as the player moves the mouse.
	void point_at(koord k)
	{
		const scr_coord top = world->get_viewport()->get_screen_coord(world->lookup_kartenboden(k)->get_pos());
		auto *ev = new event_t;
		ev->event_class = EVC_MOVE;
		ev->mouse_x = ev->click_x = scr_coord_val(top.x + tile_raster_width / 2);
		ev->mouse_y = ev->click_y = scr_coord_val(top.y + tile_raster_width * 3 / 4);
		queue_event(ev);
		interaction->check_events();
	}

	/// Where the view draws the tile k at the height of its surface, or dz levels lower.
	scr_coord screen_of(koord k, sint8 dz = 0) const
	{
		const koord3d pos = world->lookup_kartenboden(k)->get_pos();
		return world->get_viewport()->get_screen_coord(koord3d(pos.get_2d(), sint8(pos.z - dz)));
	}

	/// The images drawn alone on a black screen at the tile's place, as the view draws ground images.
	static drawn_t alone(std::initializer_list<image_id> images, scr_coord at)
	{
		fill_screen(0);
		for (const image_id image : images) {
			display_img_aux(image, at.x, at.y, 0, true, false, 0);
		}
		drawn_t drawn;
		for (scr_coord_val y = 0; y < HEIGHT; y++) {
			for (scr_coord_val x = 0; x < WIDTH; x++) {
				if (const PIXVAL c = pixel(x, y); c != 0) {
					drawn.pixels.emplace_back(scr_coord(x, y), c);
				}
			}
		}
		return drawn;
	}

	static image_id image_of(const ground_desc_t *desc, uint32 n)
	{
		return desc && n < desc->get_images().get_count() ? desc->get_images().get_image_id(n, 0) : IMG_EMPTY;
	}

	pixels_t frame() { return world_frame(world.get(), WIDTH, HEIGHT); }

	static void picture(const std::string &name)
	{
		EXPECT_TRUE(save_screen_picture(FOLDER + name + ".bmp", WIDTH, HEIGHT)) << name;
	}

	/// How many pixels differ inside the diamond of a flat tile drawn at top, two pixels in from its edges.
	static int differing_on_tile(const pixels_t &a, const pixels_t &b, scr_coord top)
	{
		int n = 0;
		for (int dy = 2; dy < 30; dy++) {
			const int half = (dy < 16 ? 2 * dy : 2 * (31 - dy)) - 2;
			for (int dx = 32 - half; dx < 32 + half; dx++) {
				const size_t i = size_t(top.y + 32 + dy) * WIDTH + size_t(top.x + dx);
				n += a[i] != b[i];
			}
		}
		return n;
	}

	std::unique_ptr<karte_t> world;
	std::unique_ptr<interaction_t> interaction;
	player_t *company = nullptr;
	tool_query_t query;
};

TEST_F(WorldViewMarks, TheCursorAreaOfAStopShowsTheMarkerOutlineInBothObjectPasses)
{
	run_isolated([this] {
		make_world();
		ASSERT_NE(ground_desc_t::marker, nullptr) << "the pak set has marker outlines";
		tool_t *stop = hausbauer_t::get_builder(hausbauer_t::get_desc("bus_stop"));
		ASSERT_NE(stop, nullptr);
		const koord centre(MAP / 2, MAP / 2);
		const sint16 r = world->get_settings().station_coverage;
		// A corner of the coverage, away from the cursor's own image.
		const koord corner = centre + koord(r, r);
		// A tree in the marked area stands between the markers behind and in front of it.
		const struct {
			const char *name;
			bool quick;
		} passes[] = {{"marks_quick_pass", true}, {"marks_objects", false}};
		for (const auto &[name, quick] : passes) {
			SCOPED_TRACE(name);
			env_t::simple_drawing = quick;
			world->set_tool(&query, company);
			point_at(centre);
			const pixels_t plain = frame();
			world->set_tool(stop, company);
			point_at(centre);
			ASSERT_TRUE(world->lookup_kartenboden(corner)->get_flag(grund_t::marked));
			const pixels_t marked = frame();
			picture(name);
			const scr_coord at = screen_of(corner);
			// The back and front outline of a flat tile.
			const drawn_t outline = alone({image_of(ground_desc_t::marker, 27), image_of(ground_desc_t::marker, 0)}, at);
			ASSERT_GT(outline.pixels.size(), 60u);
			EXPECT_GT(outline.shown_in(marked), outline.pixels.size() * 9 / 10) << "the corner's outline is drawn";
			EXPECT_LT(outline.shown_in(plain), outline.pixels.size() / 2) << "and only while it is marked";
			const koord outside = corner + koord(1, 0);
			EXPECT_EQ(differing_on_tile(plain, marked, screen_of(outside)), 0) << "beyond the area nothing";
		}
		env_t::simple_drawing = false;
		world->set_tool(&query, company);
		end_world();
	});
}

TEST_F(WorldViewMarks, TheUndergroundViewsOutlineTheSurface)
{
	run_isolated([this] {
		make_world();
		const koord k(MAP / 2 + 2, MAP / 2 + 1);
		const image_id flat_border = image_of(ground_desc_t::borders, 0);
		ASSERT_NE(flat_border, IMG_EMPTY);
		const struct {
			const char *name, *command;
			sint8 below; ///< how many levels below the surface the slice lies
		} views[] = {{"underground", "U", 0}, {"sliced", "C", 1}};
		for (const auto &[name, command, below] : views) {
			SCOPED_TRACE(name);
			tool_show_underground_t view;
			view.default_param = command;
			world->set_tool(&view, company);
			if (*command == 'C') {
				bool suspended = false;
				const koord3d surface = world->lookup_kartenboden(k)->get_pos();
				const koord3d slice(surface.get_2d(), sint8(surface.z - below));
				EXPECT_EQ(world->call_work(&view, company, slice, suspended), nullptr);
				ASSERT_EQ(grund_t::underground_mode, grund_t::ugm_level);
				ASSERT_EQ(grund_t::underground_level, slice.z);
			}
			else {
				ASSERT_EQ(grund_t::underground_mode, grund_t::ugm_all);
			}
			const pixels_t shown = frame();
			picture(name);
			// The sliced view draws the hidden surface flat at the slice's height.
			const drawn_t outline = alone({flat_border}, screen_of(k, below));
			ASSERT_GT(outline.pixels.size(), 60u);
			EXPECT_GT(outline.shown_in(shown), outline.pixels.size() * 9 / 10);
			grund_t::set_underground_mode(grund_t::ugm_none, 0);
			world->update_underground();
		}
		world->set_tool(&query, company);
		end_world();
	});
}

TEST_F(WorldViewMarks, TheTransformerToolShowsTheFactoriesPowerInTheUndergroundView)
{
	run_isolated([this] {
		make_world();
		ASSERT_EQ(click_tool<tool_build_factory_t>(*world, company, "0040,Coal Power Plant", {koord(4, 5)}), "");
		ASSERT_EQ(click_tool<tool_build_factory_t>(*world, company, "0048,coal_mine", {koord(10, 6)}), "");
		fabrik_t *plant = fabrik_t::get_fab(koord(4, 5));
		fabrik_t *mine = fabrik_t::get_fab(koord(10, 6));
		ASSERT_NE(plant, nullptr);
		ASSERT_NE(mine, nullptr);
		tool_transformer_t transformer;
		tool_show_underground_t underground;
		underground.default_param = "U";
		const auto tinted = [&](bool with_tool) {
			world->set_tool(with_tool ? static_cast<tool_t *>(&transformer) : &query, company);
			return frame();
		};
		// The colour of each factory before and after a transformer joins it to the power net.
		const struct {
			const char *name;
			fabrik_t *fab;
			uint8 colour, joined_colour;
		} factories[] = {{"the plant", plant, 103, 55}, {"the mine", mine, 131, 155}};
		for (const bool joined : {false, true}) {
			SCOPED_TRACE(joined ? "joined" : "alone");
			if (joined) {
				for (const auto &[name, fab, colour, joined_colour] : factories) {
					ASSERT_EQ(click_tool<tool_transformer_t>(*world, company, nullptr, {fab->get_pos().get_2d() + koord(-1, 0)}), "")
					    << name;
					ASSERT_NE(fab->get_transformer_connected(), nullptr) << name;
				}
			}
			world->set_tool(&underground, company);
			ASSERT_EQ(grund_t::underground_mode, grund_t::ugm_all);
			const pixels_t plain = tinted(false);
			const pixels_t shown = tinted(true);
			picture(joined ? "power_joined" : "power");
			for (const auto &[name, fab, colour, joined_colour] : factories) {
				SCOPED_TRACE(name);
				const koord k = fab->get_pos().get_2d();
				const grund_t *gr = world->lookup_kartenboden(k);
				ASSERT_EQ(gr->get_typ(), grund_t::fundament);
				const scr_coord at = screen_of(k);
				EXPECT_GT(differing_on_tile(plain, shown, at), 600);
				// The same blend over the view without the tool.
				show(plain);
				display_rezoomed_img_blend(gr->get_image(), at.x, at.y, 0,
				    color_idx_to_rgb(joined ? joined_colour : colour) | 0x480000, false, false, 0);
				EXPECT_EQ(differing_on_tile(pixels({0, 0, WIDTH, HEIGHT}), shown, at), 0);
			}
			// Outside the underground views the tool shows nothing.
			world->set_tool(&underground, company);
			ASSERT_EQ(grund_t::underground_mode, grund_t::ugm_none);
			EXPECT_EQ(tinted(false), tinted(true));
		}
		world->set_tool(&query, company);
		end_world();
	});
}

TEST_F(WorldViewMarks, TheCoverageDisplayTintsOrMarksTheSquaresOfAStation)
{
	run_isolated([this] {
		make_world();
		const way_desc_t *road = way_builder_t::get_desc("road");
		ASSERT_NE(road, nullptr);
		for (sint16 x = 5; x <= 9; x++) {
			weg_t *w = weg_t::alloc(road_wt);
			w->set_desc(road);
			world->lookup_kartenboden(koord(x, 8))->neuen_weg_bauen(
			    w, x == 9 ? ribi_t::west : x == 5 ? ribi_t::east : ribi_t::eastwest, company);
		}
		tool_t *stop = hausbauer_t::get_builder(hausbauer_t::get_desc("bus_stop"));
		ASSERT_NE(stop, nullptr);
		bool suspended = false;
		ASSERT_EQ(world->call_work(stop, company, world->lookup_kartenboden(koord(7, 8))->get_pos(), suspended), nullptr);
		const halthandle_t halt = world->lookup_kartenboden(koord(7, 8))->get_halt();
		ASSERT_TRUE(halt.is_bound());
		const sint16 r = world->get_settings().station_coverage;
		const koord covered(7 + r, 8 - r), beyond(8 + r, 8 - r);
		ASSERT_TRUE(world->access(covered)->is_connected(halt));
		ASSERT_FALSE(world->access(beyond)->is_connected(halt));
		const PIXVAL owner = color_idx_to_rgb(company->get_player_color1() + 4);
		std::unique_ptr<tool_t> coverage(create_simple_tool(10));
		ASSERT_NE(coverage, nullptr);
		const pixels_t plain = frame();
		world->set_tool(coverage.get(), company);
		ASSERT_TRUE(env_t::station_coverage_show);
		const struct {
			const char *name;
			bool transparent;
		} styles[] = {{"coverage_tinted", true}, {"coverage_squares", false}};
		for (const auto &[name, transparent] : styles) {
			SCOPED_TRACE(name);
			env_t::use_transparency_station_coverage = transparent;
			const pixels_t shown = frame();
			picture(name);
			const scr_coord at = screen_of(covered);
			EXPECT_EQ(differing_on_tile(plain, shown, screen_of(beyond)), 0) << "beyond the coverage";
			if (transparent) {
				EXPECT_GT(differing_on_tile(plain, shown, at), 600);
				show(plain);
				display_rezoomed_img_blend(world->lookup_kartenboden(covered)->get_image(), at.x, at.y, 0,
				    owner | 0xA80000, false, false, 0);
				EXPECT_EQ(differing_on_tile(pixels({0, 0, WIDTH, HEIGHT}), shown, at), 0);
			}
			else {
				// One station: a square of an eighth of the tile, its corner at the middle of the tile's lower half.
				const scr_rect square(at.x + 32 - 8, at.y + 48 - 8, 8, 8);
				EXPECT_EQ(differing_on_tile(plain, shown, at), 64);
				for (scr_coord_val y = square.y; y < square.get_bottom(); y++) {
					for (scr_coord_val x = square.x; x < square.get_right(); x++) {
						EXPECT_EQ(shown[size_t(y) * WIDTH + size_t(x)], owner) << x << "," << y;
					}
				}
			}
		}
		world->set_tool(coverage.get(), company);
		EXPECT_FALSE(env_t::station_coverage_show);
		EXPECT_EQ(frame(), plain);
		end_world();
	});
}

} // namespace
