// Games started from the new-world dialog with the default pak set, as a player starts them: the boxes ticked by
// clicks, the map built by the start button.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>

#include "bauer/goods_manager.h"
#include "bauer/vehicle_builder.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "descriptor/goods_desc.h"
#include "gui/settings_windows_fixture.h"
#include "gui/welt.h"
#include "obj/baum.h"
#include "player/velplayer.h"
#include "support/generated_world.h"
#include "support/pak_support.h"
#include "utils/velrandom.h"
#include "vehicle/velpeople.h"
#include "vehicle/velroadtraffic.h"
#include "velversion.h"
#include "velworld.h"

namespace {

class new_world_game : public settings_windows_test_t {
protected:
	/// The pak set, the game's font and theme, and the small map that the game shows before the dialog.
	void start_program()
	{
		set_up_user_folder();
		load_default_game_once();
		// The pak set's speed bonus table, which the game reads at start.
		ASSERT_TRUE(vehicle_builder_t::speedbonus_init(VELU_PROGRAM_DIR "velpak64/"));
		defaults = env_t::default_settings;
		settings_t first = defaults;
		first.size_x = first.size_y = 16;
		first.city_count = first.factory_count = first.tourist_attractions = 0;
		world = std::make_unique<karte_t>();
		world->init(&first, nullptr);
		win_set_world(world.get());
	}

	/// The dialog opened on the default settings, its boxes clicked to the wanted state, and the start button.
	void start_game(bool timeline, bool beginner)
	{
		auto *dialog = new welt_gui_t(&env_t::default_settings);
		create_win(10, 10, dialog, w_info, magic_welt_gui_t);
		display_all_win();
		if (timeline != bool(env_t::default_settings.use_timeline & 1)) {
			click(dialog, "Use timeline start year");
		}
		if (beginner != env_t::default_settings.first_beginner) {
			click(dialog, "Use beginner mode");
		}
		EXPECT_EQ(bool(env_t::default_settings.use_timeline & 1), timeline);
		EXPECT_EQ(env_t::default_settings.first_beginner, beginner);
		click(dialog, "Starte Spiel");
		EXPECT_EQ(win_get_magic(magic_welt_gui_t), nullptr);
	}

	settings_t small_map(uint32 map_number, sint32 factories, sint16 month) const
	{
		settings_t sets = defaults;
		sets.size_x = sets.size_y = 64;
		sets.map_number = map_number;
		sets.city_count = 2;
		sets.factory_count = factories;
		sets.tourist_attractions = 0;
		sets.starting_year = 1930;
		sets.starting_month = month;
		sets.use_timeline = 2;
		sets.first_beginner = false;
		sets.beginner_price_factor = 1500;
		sets.just_in_time = 1;
		return sets;
	}

	template <class F>
	void each_ground(F f) const
	{
		for (sint16 y = 0; y < world->get_size_y(); y++) {
			for (sint16 x = 0; x < world->get_size_x(); x++) {
				f(world->lookup_kartenboden(koord(x, y)));
			}
		}
	}

	int count_on_map(obj_t::typ kind) const
	{
		int n = 0;
		each_ground([&](const grund_t *gr) {
			for (uint8 i = 0; i < gr->get_objlist().get_top(); i++) {
				n += gr->obj_bei(i)->get_typ() == kind;
			}
		});
		return n;
	}

	/// A straight two-way town road, where the city-car tool puts a car.
	grund_t *straight_town_road() const
	{
		grund_t *found = nullptr;
		each_ground([&](grund_t *gr) {
			const weg_t *road = gr->get_weg(road_wt);
			if (!found && road && gr->get_objlist().get_top() == 1 && gr->get_typ() == grund_t::boden &&
			    (road->get_ribi_unmasked() == ribi_t::northsouth || road->get_ribi_unmasked() == ribi_t::eastwest)) {
				found = gr;
			}
		});
		return found;
	}

	settings_t defaults;
};

TEST_F(new_world_game, a_new_game_has_its_traffic_reference_speeds_and_prices_from_the_first_day)
{
	run_isolated([this] {
		start_program();
		// The reference speeds of the pak set's table for January and April 1930, and its defaults without a
		// timeline: road, track, water, air, monorail, maglev, tram, narrow gauge.
		constexpr std::array<sint32, 8> no_timeline = {60, 80, 35, 350, 80, 200, 60, 60};
		constexpr std::array<sint32, 8> january = {60, 90, 21, 200, 120, 300, 37, 58};
		constexpr std::array<sint32, 8> april = {60, 90, 21, 201, 120, 300, 37, 58};
		const struct {
			bool timeline, beginner;
			sint16 month;
			std::array<sint32, 8> speeds;
		} cases[] = {
		    {false, false, 0, no_timeline},
		    {true, false, 0, january},
		    {false, true, 0, no_timeline},
		    {true, true, 0, january},
		    {true, false, 3, april},
		};
		for (const auto &[timeline, beginner, month, speeds] : cases) {
			SCOPED_TRACE(std::string(timeline ? "timeline" : "no timeline") + (beginner ? ", beginner" : "") +
			             ", month " + std::to_string(month));
			env_t::default_settings = small_map(7, 2, month);
			setvelrand(7, 0);
			start_game(timeline, beginner);
			ASSERT_EQ(world->get_size_x(), 64);
			const settings_t &sets = world->get_settings();
			EXPECT_EQ(sets.use_timeline, timeline ? 1 : 0);
			EXPECT_EQ(world->get_current_month(), 1930 * 12 + month) << "play begins in the chosen month";
			EXPECT_EQ(world->get_last_month(), month);
			for (uint8 i = 0; i < 8; i++) {
				EXPECT_EQ(world->get_average_speed(i), speeds[i]) << "kind " << int(i);
			}

			// Beginner mode: every good pays the beginner factor, and factories deliver without waiting.
			const sint32 factor = beginner ? 1500 : 1000;
			ASSERT_GT(goods_manager_t::get_count(), 3);
			for (const goods_desc_t *desc : goods_manager_t::goods) {
				EXPECT_EQ(desc->scaled_value, uint16(sint64(desc->value) * factor / 1000)) << desc->get_name();
			}
			EXPECT_EQ(sets.just_in_time, beginner ? 0 : 1);

			// Town cars and walkers are there from the start.
			EXPECT_FALSE(private_car_t::list_empty());
			EXPECT_FALSE(pedestrian_t::list_empty());
			grund_t *road = straight_town_road();
			ASSERT_NE(road, nullptr);
			bool suspended = false;
			player_t *city = world->get_player(1);
			EXPECT_EQ(world->call_work(tool_t::general_tool[29], city, road->get_pos(), suspended), nullptr);
			EXPECT_EQ(count_on_map(obj_t::private_car), 1) << "the city-car tool adds a car";
			const sint32 first_month = world->get_current_month();
			intr_disable();
			for (int frame = 0; frame < 600 && count_on_map(obj_t::pedestrian) == 0; frame++) {
				world->sync_step(64, true, false);
				world->step();
			}
			EXPECT_EQ(world->get_current_month(), first_month);
			EXPECT_GT(count_on_map(obj_t::pedestrian), 0) << "walkers in the first month";

			// A saved beginner game loads with its prices, whatever the program had before.
			const std::string path = user_dir + "game.sve";
			ASSERT_TRUE(world->save(path.c_str(), false, SAVEGAME_VERSION, true));
			destroy_all_win(true);
			win_set_world(nullptr);
			world.reset();
			world = std::make_unique<karte_t>();
			win_set_world(world.get());
			ASSERT_TRUE(world->load(path.c_str())) << world->get_load_error();
			for (const goods_desc_t *desc : goods_manager_t::goods) {
				EXPECT_EQ(desc->scaled_value, uint16(sint64(desc->value) * factor / 1000)) << desc->get_name();
			}
		}
	});
}

TEST_F(new_world_game, the_trees_of_a_new_map_do_not_depend_on_its_factories)
{
	run_isolated([this] {
		start_program();
		// The trees come before the factories from the same random sequence: a map with factories has the trees
		// of the same map without them, except on the sites the factories cleared.
		std::map<std::pair<sint16, sint16>, int> bare_trees;
		const struct {
			sint32 factories;
		} cases[] = {{0}, {4}};
		for (const auto &[factories] : cases) {
			SCOPED_TRACE(factories);
			env_t::default_settings = small_map(5, factories, 0);
			setvelrand(5, 0);
			start_game(false, false);
			ASSERT_EQ(world->get_fab_list().empty(), factories == 0) << "the factories found their places";
			int trees = 0, same = 0, built_over = 0;
			each_ground([&](const grund_t *gr) {
				int here = 0;
				bool site = false;
				for (uint8 i = 0; i < gr->get_objlist().get_top(); i++) {
					here += gr->obj_bei(i)->get_typ() == obj_t::baum;
					site |= gr->obj_bei(i)->get_typ() == obj_t::gebaeude || gr->obj_bei(i)->get_typ() == obj_t::field;
				}
				const auto at = std::pair(gr->get_pos().x, gr->get_pos().y);
				if (factories == 0) {
					bare_trees[at] = here;
					trees += here;
					return;
				}
				trees += here;
				if (here == bare_trees[at]) {
					same++;
				}
				else if (site && here == 0) {
					built_over++;
				}
			});
			ASSERT_GT(trees, 100) << "a map with forests";
			if (factories > 0) {
				EXPECT_EQ(same + built_over, 64 * 64) << same << " tiles alike, " << built_over << " built over";
			}
		}
	});
}

} // namespace
