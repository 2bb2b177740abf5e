// A small map drawn tile by tile into the screen, for the builders' screenshot tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "boden/grund.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "support/display_fixture.h"
#include "support/test_support.h"
#include "velplan.h"
#include "velworld.h"

/// Draws the grounds and then their objects of the w x h map centred on centre, in the default 64-pixel zoom.
class map_picture_t {
public:
	map_picture_t(karte_t *world, sint16 w, sint16 h, koord3d centre) : world(world), w(w), h(h)
	{
		for_each_tile([&](koord k) { world->lookup_surface(k)->calc_image(); });
		world->get_viewport()->metrics_updated();
		world->get_viewport()->change_world_position(centre);
		display_test_t::fill_screen(0);
		for_each_tile([&](koord k) {
			const scr_coord at = screen_of(k);
			world->lookup_surface(k)->display_if_visible(at.x, at.y, 64, 0, false);
		});
		for_each_tile([&](koord k) {
			const scr_coord at = screen_of(k);
			world->access(k)->display_obj(at.x, at.y, 64, true, -128, 127, 0);
		});
	}

	scr_coord screen_of(koord k) const
	{
		return world->get_viewport()->get_screen_coord(world->lookup_surface(k)->get_pos());
	}

	/// Writes the screen as folder/screenshot/velscr00.bmp, emptying only that picture folder first.
	static void save(const std::string &folder)
	{
		std::filesystem::remove_all(folder + "screenshot");
		std::filesystem::create_directories(folder + "screenshot");
		{
			const scoped_chdir_t in_folder(folder);
			ASSERT_TRUE(display_snapshot(0, 0, 640, 480));
		}
		EXPECT_TRUE(std::filesystem::exists(folder + "screenshot/velscr00.bmp"));
	}

	/// How many pixels of the tile diamonds of a and b differ.
	int differing(koord a, koord b) const
	{
		const scr_coord pa = screen_of(a), pb = screen_of(b);
		int count = 0;
		for (int dy = 0; dy < 32; dy++) {
			const int half = dy < 16 ? 2 * dy : 2 * (31 - dy);
			for (int dx = 32 - half; dx < 32 + half; dx++) {
				count += display_test_t::pixel(pa.x + dx, pa.y + 32 + dy) != display_test_t::pixel(pb.x + dx, pb.y + 32 + dy);
			}
		}
		return count;
	}

private:
	template <typename F>
	void for_each_tile(F &&f) const
	{
		for (sint16 y = 0; y < h; y++) {
			for (sint16 x = 0; x < w; x++) {
				f(koord(x, y));
			}
		}
	}

	karte_t *world;
	sint16 w, h;
};
