// A loaded game looks as the game that was saved: every ground's image, back walls, flags and water directions and
// every object's images come back from the finishing pass of the load, on one thread and on several, and a fresh
// computation of the whole map finds nothing to change. The view of the loaded world goes to
// test/world_view/loaded_world/.
#include <gmock/gmock.h>

#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "boden/grund.h"
#include "boden/wasser.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/velwin.h"
#include "support/display_fixture.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "utils/velrandom.h"
#include "velintr.h"
#include "velplan.h"
#include "veltool_general.h"
#include "velversion.h"
#include "velworld.h"

using namespace testing;

namespace {

constexpr sint16 MAP = 160;
constexpr scr_coord_val WIDTH = 800, HEIGHT = 600;

/// One line for each ground, in the order of the map: what the finishing pass computes for it and its objects.
/// Without `buildings`, the images of buildings are left out: their building sites and animations go on from the
/// start after a load, as the saved game does not hold them.
std::vector<std::string> looks(const karte_t &world, bool buildings = true)
{
	std::vector<std::string> lines;
	for (sint16 y = 0; y < world.get_size_y(); y++) {
		for (sint16 x = 0; x < world.get_size_x(); x++) {
			const planquadrat_t *plan = world.access(koord(x, y));
			for (uint8 i = 0; i < plan->get_ground_count(); i++) {
				const grund_t *gr = plan->get_ground_at(i);
				std::ostringstream line;
				line << gr->get_pos().get_str() << " kind " << int(gr->get_typ()) << " image " << gr->get_image()
				     << " back " << int(gr->get_back_image_nr()) << " flags";
				// Without the dirty bit, which only the drawing clears.
				for (int bit = 1; bit < 8; bit++) {
					line << gr->get_flag(grund_t::flag_values(1 << bit));
				}
				if (gr->is_water()) {
					const auto *water = static_cast<const wasser_t *>(gr);
					line << " water " << int(water->get_water_ribi()) << " canal " << int(water->get_canal_ribi())
					     << " drawn " << int(water->get_display_ribi());
				}
				for (uint8 n = 0; n < gr->get_objlist().get_top(); n++) {
					const obj_t *obj = gr->obj_bei(n);
					line << " | " << int(obj->get_typ());
					if (buildings || obj->get_typ() != obj_t::gebaeude) {
						line << " " << obj->get_image() << " " << obj->get_front_image() << " "
						     << obj->get_outline_image();
					}
					line << " at " << int(obj->get_xoff()) << "," << int(obj->get_yoff());
				}
				lines.push_back(line.str());
			}
		}
	}
	return lines;
}

/// The lines that differ, the first few of them in full.
/// The world saved at path in zstd, the form that loads on several threads.
void save_zstd(karte_t &world, const std::string &path)
{
	loadsave_t file;
	ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::zstd, 1, "velpak64/", SAVEGAME_VERSION));
	world.save(&file, true);
	ASSERT_EQ(file.close(), nullptr);
}

std::string differences(const std::vector<std::string> &expected, const std::vector<std::string> &found)
{
	if (expected.size() != found.size()) {
		return std::to_string(found.size()) + " grounds instead of " + std::to_string(expected.size());
	}
	std::string text;
	int count = 0;
	for (size_t i = 0; i < expected.size(); i++) {
		if (expected[i] != found[i] && count++ < 5) {
			text += "\n  expected " + expected[i] + "\n  found    " + found[i];
		}
	}
	return count == 0 ? "" : std::to_string(count) + " grounds differ:" + text;
}

class LoadedWorldLooks : public display_test_t {
protected:
	LoadedWorldLooks() : display_test_t({WIDTH, HEIGHT}) {}
};

TEST_F(LoadedWorldLooks, EveryGroundAndObjectLooksAsBeforeTheSaveOnAnyNumberOfThreads)
{
	run_isolated([this] {
		ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
		ASSERT_TRUE(obj_reader_t::finish_loading());
		env_t::background_color = color_idx_to_rgb(COL_BLACK);
		env_t::show_money_message = 0;
		env_t::num_threads = 4;
		// Hills, sea and lakes, forests, towns with their roads and houses, factories.
		settings_t sets = env_t::default_settings;
		sets.set_default_climates();
		sets.size_x = sets.size_y = MAP;
		sets.map_number = 5;
		sets.city_count = 4;
		sets.factory_count = 3;
		setvelrand(2026, KEEP_SEED);
		auto world = std::make_unique<karte_t>();
		world->init(&sets, nullptr);
		intr_disable();
		// Raised tiles among the fields and forests, with walls where their neighbours stay lower. Of one tree at most:
		// the tool moves the trees of a tile without sorting them again, as a load does.
		tool_setslope_t raise;
		raise.default_param = "16";
		int raised = 0;
		for (sint16 y = 4; y < MAP - 4 && raised < 60; y += 3) {
			for (sint16 x = 4; x < MAP - 4 && raised < 60; x += 4) {
				const grund_t *gr = world->lookup_surface(koord(x, y));
				if (gr->get_typ() == grund_t::boden && gr->get_grund_hang() == slope_t::flat &&
				    gr->get_objlist().get_top() <= 1 && !gr->hat_wege()) {
					bool suspended = false;
					raised += world->call_work(&raise, world->get_player(0), gr->get_pos(), suspended) == nullptr;
				}
			}
		}
		EXPECT_GT(raised, 20);

		const std::vector<std::string> before = looks(*world, false);
		int water = 0, trees = 0, ways = 0, walls = 0, buildings = 0;
		for (const std::string &line : before) {
			water += line.find(" water ") != std::string::npos;
			trees += line.find(" | " + std::to_string(int(obj_t::baum)) + " ") != std::string::npos;
			buildings += line.find(" | " + std::to_string(int(obj_t::gebaeude)) + " ") != std::string::npos;
			ways += line.find(" | " + std::to_string(int(obj_t::weg)) + " ") != std::string::npos;
			walls += line.find(" back 0 ") == std::string::npos;
		}
		EXPECT_GT(water, 100);
		EXPECT_GT(trees, 1000);
		EXPECT_GT(buildings, 20);
		EXPECT_GT(ways, 50);
		EXPECT_GT(walls, 2 * raised);

		const std::string path = folder.path("world.sve");
		ASSERT_NO_FATAL_FAILURE(save_zstd(*world, path));

		// Bands of rows that end inside forests, lakes and towns; more threads than a small band needs. One thread
		// finishes the squares strictly in order, and the others must come to the same.
		std::vector<std::string> in_order;
		for (const uint8 threads : {1, 3, 4, 8, 12}) {
			SCOPED_TRACE(int(threads));
			env_t::num_threads = threads;
			ASSERT_TRUE(world->load(path.c_str()));
			EXPECT_EQ(differences(before, looks(*world, false)), "");
			if (in_order.empty()) {
				in_order = looks(*world);
			}
			EXPECT_EQ(differences(in_order, looks(*world)), "");
		}

		// What the finishing pass left is what each ground and object computes afresh, and the view draws the same.
		world->get_viewport()->change_world_position(koord3d(MAP / 2, MAP / 2, 0));
		const pixels_t loaded_view = world_frame(world.get(), WIDTH, HEIGHT);
		world_view_screenshot("loaded_world", WIDTH, HEIGHT);
		world->update_map();
		EXPECT_EQ(differences(in_order, looks(*world)), "");
		const pixels_t fresh_view = world_frame(world.get(), WIDTH, HEIGHT);
		size_t changed = 0, lit = 0;
		for (size_t i = 0; i < fresh_view.size(); i++) {
			changed += loaded_view[i] != fresh_view[i];
			lit += loaded_view[i] != 0;
		}
		EXPECT_EQ(changed, 0u);
		EXPECT_GT(lit, loaded_view.size() / 2) << "the view shows the map";
		destroy_all_win(true);
	});
}

TEST_F(LoadedWorldLooks, AGroundInFrontOfTheFirstRowOfAStripeReachesOverItAsAFreshComputationFinds)
{
	run_isolated([this] {
		settings_t sets = default_pakset_view(64);
		auto world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		intr_disable();
		// Behind a level ground at 0: a raised slope with a wall toward its west neighbour, and that neighbour. The
		// ground's image reaches over the slope only by that wall. Placed at the first rows of two stripes, which on
		// four threads are the first rows of bands too, and in the middle of a stripe.
		const sint16 firsts[] = {karte_t::STRIPE_ROWS, 3 * karte_t::STRIPE_ROWS, 2 * karte_t::STRIPE_ROWS + 8};
		const struct {
			sint16 dx, dy;
			sint8 rise;
			slope_t::type slope;
		} pattern[] = {{0, 0, 1, 39}, {1, 0, 1, 13}, {0, 1, 2, slope_t::flat}};
		for (size_t i = 0; i < std::size(firsts); i++) {
			const koord base(sint16(4 + 8 * i), firsts[i]);
			for (const auto &[dx, dy, rise, slope] : pattern) {
				grund_t *gr = world->lookup_surface(base + koord(dx, dy));
				gr->set_hoehe(sint8(gr->get_hoehe() + rise));
				gr->set_grund_hang(slope);
			}
		}
		const std::string path = folder.path("stripes.sve");
		ASSERT_NO_FATAL_FAILURE(save_zstd(*world, path));
		for (const uint8 threads : {1, 2, 4}) {
			SCOPED_TRACE(int(threads));
			env_t::num_threads = threads;
			ASSERT_TRUE(world->load(path.c_str()));
			const std::vector<std::string> loaded = looks(*world);
			for (size_t i = 0; i < std::size(firsts); i++) {
				const grund_t *front = world->lookup_surface(koord(sint16(5 + 8 * i), sint16(firsts[i] + 1)));
				EXPECT_TRUE(front->get_flag(grund_t::draw_as_obj)) << front->get_pos().get_str();
			}
			world->update_map();
			EXPECT_EQ(differences(looks(*world), loaded), "");
		}
		destroy_all_win(true);
	});
}

TEST_F(LoadedWorldLooks, GroundsOfAnyHeightsAndSlopesComeBackAsAFreshComputationFindsThemInEveryView)
{
	run_isolated([this] {
		settings_t sets = default_pakset_view(64);
		auto world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		intr_disable();
		const sint8 level = world->lookup_surface(koord(0, 0))->get_hoehe();
		uint32 state = 2027;
		const auto next = [&state](uint32 bound) {
			state = state * 1103515245u + 12345u;
			return (state >> 8) % bound;
		};
		const std::string path = folder.path("heights.sve");
		const struct {
			uint8 mode;
			sint8 level;
		} views[] = {{grund_t::ugm_none, 0}, {grund_t::ugm_level, sint8(level + 1)}, {grund_t::ugm_level, sint8(level + 2)}};
		int drawn_with_objects = 0;
		for (int round = 0; round < 6; round++) {
			// Rows of any heights and slopes around the first rows of two stripes.
			for (const sint16 first : {karte_t::STRIPE_ROWS, sint16(3 * karte_t::STRIPE_ROWS)}) {
				for (sint16 y = sint16(first - 6); y < first + 6; y++) {
					for (sint16 x = 0; x < world->get_size_x(); x++) {
						grund_t *gr = world->lookup_surface(koord(x, y));
						gr->set_hoehe(sint8(level + int(next(4))));
						gr->set_grund_hang(slope_t::type(next(slope_t::max_number + 1)));
					}
				}
			}
			ASSERT_NO_FATAL_FAILURE(save_zstd(*world, path));
			for (const auto &[mode, slice] : views) {
				for (const uint8 threads : {1, 4}) {
					SCOPED_TRACE(testing::Message() << "round " << round << " view " << int(mode) << " at "
					                                << int(slice) << " on " << int(threads) << " threads");
					grund_t::set_underground_mode(mode, slice);
					env_t::num_threads = threads;
					ASSERT_TRUE(world->load(path.c_str()));
					const std::vector<std::string> loaded = looks(*world);
					world->update_map();
					ASSERT_EQ(differences(looks(*world), loaded), "");
					for (const std::string &line : loaded) {
						drawn_with_objects += line.find(" flags1001") != std::string::npos;
					}
				}
			}
		}
		grund_t::set_underground_mode(grund_t::ugm_none, 0);
		EXPECT_GT(drawn_with_objects, 1000);
		destroy_all_win(true);
	});
}

} // namespace
