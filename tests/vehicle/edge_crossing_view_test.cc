// Draws buses crossing tile edges, on the flat and up a slope, beside tall buildings through the world view, and
// leaves the screenshots under test/world_view/edge_crossing_*.
#include <gmock/gmock.h>

#include <algorithm>

#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/velwin.h"
#include "support/display_fixture.h"
#include "support/ground_fixture.h"
#include "vehicle/convoy_support.h"
#include "world/world_support.h"

using namespace testing;

namespace {

constexpr scr_coord_val WIDTH = 640, HEIGHT = 480;
constexpr PIXVAL BUS = 0x7C1F, HOUSE = 0x001F;
/// The house fills the width of its tile and rises far above it.
constexpr scr_rect HOUSE_BOX(0, -40, 64, 96);

class crossing_fixture_t : public convoy_world_test_t {
public:
	/// Climbing: the land rises a level between the columns 7 and 8.
	explicit crossing_fixture_t(bool climbing)
	{
		if (!climbing) {
			return;
		}
		settings_t sets = world->get_settings();
		std::vector<sint8> grid = flat_grid(sets);
		for (size_t i = 0; i < grid.size(); i++) {
			grid[i] = sint8(grid[i] + (i % size_t(sets.size_x + 1) >= 8 ? 1 : 0));
		}
		world.reset();
		world = std::make_unique<karte_t>();
		world->init(&sets, grid.data());
		player = world->get_player(0);
	}
	void TestBody() override {}
	using convoy_world_test_t::bus;
	using convoy_world_test_t::bus_at;
	using convoy_world_test_t::road_row;
	using convoy_world_test_t::run;
	using convoy_world_test_t::surface;
	using convoy_world_test_t::world;
};

class EdgeCrossingView : public display_test_t {
protected:
	EdgeCrossingView() : display_test_t({WIDTH, HEIGHT})
	{
		env_t::iconsize = {32, 32};
		env_t::num_threads = 1;
		env_t::show_money_message = 0;
		house = add_image(std::vector<pixels_t>(size_t(HOUSE_BOX.h), pixels_t(size_t(HOUSE_BOX.w), HOUSE)),
		    scr_coord(HOUSE_BOX.x, HOUSE_BOX.y));
		house_colour = shown_colour(house);
	}
	~EdgeCrossingView() override
	{
		f.reset();
		destroy_all_win(true);
	}

	void new_world(bool climbing)
	{
		f = std::make_unique<crossing_fixture_t>(climbing);
		// Wider than a tile's half: the bus always reaches over an edge of its tile.
		bus_colour = give_vehicle_block(f->bus, BUS, {56, 20}, {4, 18});
		f->world->get_viewport()->metrics_updated();
		f->world->get_viewport()->change_world_position(koord3d(7, 8, 0));
	}

	scr_coord screen_of(koord k) const
	{
		return f->world->get_viewport()->get_screen_coord(f->surface(k.x, k.y)->get_pos());
	}

	const test_grounds_t grounds;
	std::unique_ptr<crossing_fixture_t> f;
	PIXVAL bus_colour = 0, house_colour = 0;
	image_id house = IMG_EMPTY;
};

TEST_F(EdgeCrossingView, ABusOverATileEdgeIsDrawnInPartsWithTheTilesItCovers)
{
	const struct {
		const char *name;
		sint16 from, to, row;
		/// Where the house stands, from the tile that the bus stands on.
		koord house_at;
		/// The tile that the bus reaches into is behind the house (the house covers the bus there), else in front.
		bool behind_house;
		/// The tile of the bus is a slope rising east, the tiles east of it one level up.
		bool climbing;
	} cases[] = {
	    // The house stands north of the tile in front: it must not cover the bus where the bus is over that tile.
	    {"east", 2, 12, 8, koord(1, -1), false, false},
	    // The house stands south of the tile behind: it covers the bus where the bus is over that tile.
	    {"west", 12, 2, 8, koord(-1, 1), true, false},
	    {"east_climbing", 2, 12, 8, koord(1, -1), false, true},
	};
	for (const auto &[name, from, to, row, house_at, behind_house, climbing] : cases) {
		SCOPED_TRACE(name);
		new_world(climbing);
		const sint16 slope_x = 7;
		ASSERT_EQ(f->surface(slope_x, row)->get_grund_hang(), climbing ? slope_t::rising_east : slope_t::flat);
		f->road_row(2, 12, row);
		convoi_t *cnv = f->bus_at(from, row, {koord(from, row), koord(to, row)});
		cnv->start();
		const ribi_t::ribi heading = from < to ? ribi_t::east : ribi_t::west;
		int frames_checked = 0, pixels_checked = 0, most = 0;
		pixels_t kept;
		for (int frame = 0; frame < 3000; frame++) {
			cnv->sync_step(64);
			f->world->step();
			const vehicle_t *front = cnv->front();
			const koord at = front->get_pos().get_2d();
			if (front->get_direction() != heading || at.x != slope_x || at.y != row) {
				continue;
			}
			grund_t *house_ground = f->surface(at.x + house_at.x, at.y + house_at.y);
			const pixels_t alone = world_frame(f->world.get(), WIDTH, HEIGHT);
			auto *building = new test_obj_t(obj_t::gebaeude);
			building->image = house;
			house_ground->obj_add(building);
			const pixels_t beside = world_frame(f->world.get(), WIDTH, HEIGHT);
			house_ground->obj_remove(building);
			building->set_flag(obj_t::not_on_map);
			delete building;
			frames_checked++;

			// The pixels of the bus over the tile it drives into, where the house stands too: right of the east
			// corner of the bus's tile, or left of its west corner above the row of that corner.
			const scr_coord bus_tile = screen_of(at), house_tile = screen_of(house_at + at);
			const scr_rect house_area(
			    house_tile.x + HOUSE_BOX.x, house_tile.y + HOUSE_BOX.y, HOUSE_BOX.w, HOUSE_BOX.h);
			int shared = 0, wrong = 0;
			for (scr_coord_val y = std::max<scr_coord_val>(house_area.y, 32); y < house_area.get_bottom(); y++) {
				for (scr_coord_val x = std::max<scr_coord_val>(house_area.x, 0); x < house_area.get_right(); x++) {
					const size_t i = size_t(y) * WIDTH + size_t(x);
					const bool over_next = heading == ribi_t::east ? x >= bus_tile.x + 64
					                                               : x < bus_tile.x - 1 && y < bus_tile.y + 48;
					if (x >= WIDTH || y >= HEIGHT || alone[i] != bus_colour || !over_next) {
						continue;
					}
					shared++;
					wrong += beside[i] != (behind_house ? house_colour : bus_colour);
				}
			}
			EXPECT_EQ(wrong, 0) << "frame " << frame << ": of " << shared << " pixels, the bus's tile at "
			                    << bus_tile.x << "," << bus_tile.y;
			pixels_checked += shared;
			if (shared >= most) {
				most = shared;
				kept = beside;
			}
		}
		EXPECT_GT(frames_checked, 0) << "the bus drove over the tile";
		EXPECT_GT(pixels_checked, 0) << "the bus reached over the tile's edge beside the house";
		if (!kept.empty()) {
			std::copy(kept.begin(), kept.end(), pixel_address(0, 0));
			world_view_screenshot(std::string("edge_crossing_") + name, WIDTH, HEIGHT);
		}
		f.reset();
	}
}

} // namespace
