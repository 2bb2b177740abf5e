// Stops removed under the trucks that carry goods for them: the freight of their convoys and lines is checked one a
// step afterwards. A game saved before those checks and loaded makes them at the same steps as the running game.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "dataobj/loadsave.h"
#include "support/pak_support.h"
#include "velconvoi.h"
#include "velhalt.h"
#include "velworld.h"
#include "world/step_identity.h"
#include "world/trucks_world.h"

using namespace testing;
using namespace step_identity;

namespace {

const std::string FOLDER = VELU_PROGRAM_DIR "../step_identity_stale/";

// Saved at once, the copy drops the trucks' goods at the steps at which the running game drops them.
ISOLATED_TEST(StepIdentity, ALoadedGameChecksTheFreightOfRemovedStopsAtTheSavedGamesSteps)
{
	trucks_world_t s;
	ASSERT_NO_FATAL_FAILURE(s.build());
	ASSERT_GT(s.carried(), 0u);
	expect_steps_as_saved(s.world, FOLDER, "stops_removed", 400, 11);
	EXPECT_EQ(s.carried(), 0u) << "the goods for the removed stops are dropped";
}

// The lists come back in their order; an earlier file has none, and its game runs on. A truck sold before its check
// leaves the list.
ISOLATED_TEST(StepIdentity, TheConvoysAndLinesToCheckComeBackAsSaved)
{
	trucks_world_t s;
	ASSERT_NO_FATAL_FAILURE(s.build());
	const std::vector<uint16> convoys = s.stale_convoys(), lines = s.stale_lines();
	const std::string path = FOLDER + "stale_lists.xml";
	save_xml(*s.world, path);
	ASSERT_TRUE(s.world->load(path.c_str())) << s.world->get_load_error();
	EXPECT_EQ(s.stale_convoys(), convoys);
	EXPECT_EQ(s.stale_lines(), lines);

	const std::string earlier = FOLDER + "stale_lists-0.121.0.32.xml";
	{
		loadsave_t file;
		ASSERT_TRUE(file.wr_open(earlier.c_str(), loadsave_t::xml, 0, "velpak64/", "0.121.0.32"));
		s.world->save(&file, true);
		ASSERT_EQ(file.close(), nullptr);
	}
	ASSERT_TRUE(s.world->load(earlier.c_str())) << s.world->get_load_error();
	EXPECT_THAT(s.stale_convoys(), IsEmpty());
	EXPECT_THAT(s.stale_lines(), IsEmpty());
	play_steps(*s.world, 100, frames_of(*s.world));
	EXPECT_EQ(s.world->convoys().get_count(), 4u);

	ASSERT_TRUE(s.world->load(path.c_str())) << s.world->get_load_error();
	s.me = s.world->get_player(0);
	ASSERT_FALSE(haltestelle_t::stale_convois.empty());
	s.command(haltestelle_t::stale_convois.front(), 'x');
	for (int step = 0; step < 400 && s.world->convoys().get_count() == 4; step++) {
		play_steps(*s.world, 1, frames_of(*s.world));
	}
	EXPECT_EQ(s.world->convoys().get_count(), 3u);
	EXPECT_THAT(s.stale_convoys(), Not(Contains(0))) << "no gone convoy is left to check";
}

} // namespace
