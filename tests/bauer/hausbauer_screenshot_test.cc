/*
 * Builds three buildings and a factory's building from a real pak set on an empty map and compares
 * the drawn tiles with plain ground. The descriptions are loaded first, then a flat world is made,
 * and place() builds each description and notes its tiles in a shared list. That list serves
 * twice: to show that the random factory site overlaps nothing, and to mark the buildings as
 * finished before the picture is taken.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "bauer/fabrikbauer.h"
#include "bauer/hausbauer.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/powernet.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "obj/gebaeude.h"
#include "bauer/map_picture.h"
#include "support/display_fixture.h"
#include "support/pak_support.h"
#include "velplan.h"
#include "velworld.h"

namespace {

class HouseScreenshotTest : public display_test_t {
protected:
	HouseScreenshotTest() : display_test_t({640, 480}) {}
};

TEST_F(HouseScreenshotTest, PlacedBuildingsAndAFactoryOnItsSiteShowOnTheMap)
{
	run_isolated([this] {
		ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
		ASSERT_TRUE(obj_reader_t::finish_loading());
		settings_t sets = env_t::default_settings;
		// The map shows only what the test builds.
		sets.factory_count = sets.tourist_attractions = 0;
		sets.size_x = 12;
		sets.size_y = 10;
		sets.min_factory_spacing = 1;
		// Heights belong to the corners of tiles, so a map of 12 x 10 tiles needs 13 x 11 points,
		// all at height 0 here.
		std::vector<sint8> grid(13 * 11, 0);
		auto world = std::make_unique<karte_t>();
		world->init(&sets, grid.data());
		auto surface = [&](sint16 x, sint16 y) { return world->lookup_surface(koord(x, y)); };

		const auto first_of = [](building_desc_t::btype kind) {
			const vector_tpl<const building_desc_t *> *list = hausbauer_t::get_list(kind);
			if (!list) {
				// get_list() gives null for the city building kinds, which have lists of their
				// own, so residential is found only by this second question. An empty list gives
				// null in the end.
				list = hausbauer_t::get_citybuilding_list(kind);
			}
			return list && !list->empty() ? (*list)[0] : nullptr;
		};
		const building_desc_t *house = first_of(building_desc_t::residential);
		const building_desc_t *hall = first_of(building_desc_t::townhall);
		const building_desc_t *ruin = first_of(building_desc_t::attraction_land);
		ASSERT_TRUE(house && hall && ruin);
		std::vector<koord> built;
		const auto place = [&](const building_desc_t *desc, koord k) {
			ASSERT_NE(hausbauer_t::build(world->get_public_player(), surface(k.x, k.y)->get_pos(), 0, desc), nullptr);
			const koord size = desc->get_size(0);
			for (sint16 y = 0; y < size.y; y++) {
				for (sint16 x = 0; x < size.x; x++) {
					built.push_back(k + koord(x, y));
				}
			}
		};
		place(house, koord(2, 2));
		place(hall, koord(4, 2));
		place(ruin, koord(2, 6));

		// The first factory of the pak set on a site that the random walk finds right of the houses.
		const factory_desc_t *factory = nullptr;
		// Takes the smallest name by strcmp(), so the choice does not depend on the order in which
		// the table is walked.
		for (const auto &entry : factory_builder_t::get_factory_table()) {
			if (!factory || strcmp(entry.key, factory->get_name()) < 0) {
				factory = entry.value;
			}
		}
		ASSERT_NE(factory, nullptr);
		factory_builder_t::new_world();
		const koord fsize = factory->get_building()->get_size(0);
		const koord3d site = factory_builder_t::find_random_construction_site(
		    koord(8, 5), 2, fsize, factory_desc_t::land, factory->get_building(), true, 1000);
		ASSERT_NE(site, koord3d::invalid);
		EXPECT_TRUE(
		    factory_builder_t::check_construction_site(site.get_2d(), fsize, factory_desc_t::land, true, ALL_CLIMATES));
		for (const koord k : built) {
			// The bounds are half open: a site at x = 7 with width 2 covers 7 and 8 but not 9. The
			// list does not hold the factory's own tiles yet, since place() adds them only below.
			EXPECT_FALSE(site.x <= k.x && k.x < site.x + fsize.x && site.y <= k.y && k.y < site.y + fsize.y)
			    << "the site is free";
		}
		place(factory->get_building(), site.get_2d());
		// Finished, not construction sites.
		for (const koord k : built) {
			auto *gb = static_cast<gebaeude_t *>(surface(k.x, k.y)->suche_obj(obj_t::gebaeude));
			gb->set_tile(gb->get_tile(), false);
		}
		const map_picture_t picture(world.get(), 12, 10, koord3d(6, 5, 0));
		map_picture_t::save(VELU_PROGRAM_DIR "../test/bauer/houses/");
		const auto differing = [&](koord a, koord b) { return picture.differing(a, b); };
		const koord plain(0, 0);
		for (const koord k : {koord(2, 2), koord(4, 2), koord(2, 6), site.get_2d()}) {
			ASSERT_NE(surface(k.x, k.y)->suche_obj(obj_t::gebaeude), nullptr) << k.x << "," << k.y;
			EXPECT_GT(differing(k, plain), 100) << k.x << "," << k.y;
		}
		EXPECT_EQ(differing(koord(0, 9), plain), 0) << "plain ground stays plain";
		// Destroyed here and not at the end of the lambda, so that powernet_t::new_world() runs
		// when this world is gone.
		world.reset();
		powernet_t::new_world();
	});
}

} // namespace
