// The settings that a saved game brings: only what the configuration would take, and nothing of them left behind
// in the next new map.
#include <gmock/gmock.h>

#include "dataobj/environment.h"
#include "dataobj/koord.h"
#include "gui/velwin.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "vehicle/velvehicle.h"
#include "velworld.h"

ISOLATED_TEST(LoadedSettings, ARefusedLocalityFactorIsNotTakenAndTheNextMapSetsItsOwn)
{
	load_default_pakset_with_river();
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = 64;
	sets.city_count = 3;
	sets.factory_count = sets.tourist_attractions = 0;
	karte_t world;
	world.init(&sets, nullptr);
	// A game whose first locality factor is -4: its cities weigh their destinations by it while it loads.
	ASSERT_TRUE(world.load(VELU_SOURCE_DIR "/tests/fuzz/failed/world/locality-factor-minus-4.sve"))
	    << world.get_load_error();
	EXPECT_EQ(world.get_settings().get_locality_factor(1930), 100);
	EXPECT_EQ(koord::locality_factor, 100);
	// A new map with towns weighs by its own factor from its first month on.
	sets.locality_factor_table = {};
	sets.locality_factor_table[0] = {0, 37};
	world.init(&sets, nullptr);
	EXPECT_EQ(koord::locality_factor, 37);
	EXPECT_GT(world.get_cities().get_count(), 0u);
	destroy_all_win(true);
}
