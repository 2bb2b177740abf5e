// The world of the harnesses that fuzz the default pak set: every call gives the same world, whatever the inputs
// before it did, so that an input that fails does so again when it is replayed on its own.
#include <gtest/gtest.h>

#include <string>

#include "dataobj/loadsave.h"
#include "fuzz/fuzz_harness.h"
#include "fuzz/fuzz_pakset.h"
#include "gui/velwin.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "veltool.h"
#include "velversion.h"
#include "velworld.h"

namespace {

/// The world's saved game in the text form.
std::string saved(karte_t &world)
{
	const std::string path = fuzz_folder() + "pakset_world_test.xml";
	loadsave_t file;
	EXPECT_TRUE(file.wr_open(path.c_str(), loadsave_t::xml, 0, "velpak64/", SAVEGAME_VERSION));
	world.save(&file, true);
	EXPECT_EQ(file.close(), nullptr);
	return read_file(path);
}

TEST(FuzzPaksetWorld, EveryCallGivesTheSameWorldWhateverTheCallsBeforeDid)
{
	run_isolated([] {
		const std::string first = saved(fuzz_pakset_world());
		// What an input may do: grow the industry, run the world, draw random numbers.
		karte_t &world = fuzz_pakset_world();
		for (int i = 0; i < 2; i++) {
			world.set_tool(tool_t::simple_tool[3], world.get_active_player());
		}
		for (int i = 0; i < 200; i++) {
			world.sync_step(50, true, false);
			if (i % 16 == 0) {
				world.step();
			}
		}
		EXPECT_NE(saved(world), first);
		const std::string again = saved(fuzz_pakset_world());
		EXPECT_TRUE(again == first) << first_differences(first, again);
		destroy_all_win(true);
	});
}

} // namespace
