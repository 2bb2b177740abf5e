// Trees of old games: files up to version 111000 keep no tree offsets, which the trees take again after the object
// lists have ordered them; loaded, the trees of every tile stand in drawing order all the same, and none is lost.
#include <gmock/gmock.h>

#include <filesystem>
#include <string>

#include "boden/grund.h"
#include "dataobj/objlist.h"
#include "gui/velwin.h"
#include "support/generated_world.h"
#include "support/pak_support.h"
#include "support/test_support.h"

using namespace testing;

namespace {

struct tree_census_t {
	uint32 trees = 0, shared = 0;
	/// Tiles whose trees are not in drawing order.
	std::vector<std::string> unsorted;

	explicit tree_census_t(const karte_t &world)
	{
		for (sint16 y = 0; y < world.get_size().y; y++) {
			for (sint16 x = 0; x < world.get_size().x; x++) {
				const grund_t *gr = world.lookup_surface(koord(x, y));
				const obj_t *last = nullptr;
				uint32 here = 0;
				bool in_order = true;
				for (uint8 i = 0; i < gr->obj_count(); i++) {
					const obj_t *obj = gr->obj_bei(i);
					if (obj->get_typ() == obj_t::baum) {
						in_order = in_order && !(last && objlist_t::compare_trees(obj, last));
						last = obj;
						here++;
					}
				}
				if (!in_order) {
					unsorted.push_back(koord(x, y).get_str());
				}
				trees += here;
				shared += here > 1;
			}
		}
	}
};

ISOLATED_TEST(LoadTrees, TheTreesOfOldFilesStandInDrawingOrder)
{
	const std::string folder = VELU_PROGRAM_DIR "../load_trees/";
	std::filesystem::create_directories(folder);
	std::unique_ptr<karte_t> world = generated_world(64, 1, 0);
	const tree_census_t before(*world);
	ASSERT_GT(before.shared, 100u) << "tiles with more than one tree";
	ASSERT_THAT(before.unsorted, IsEmpty());
	// Two files without tree offsets, of the oldest layout whose objects take their positions from their grounds
	// and of the last, and the first file with them.
	const char *const versions[] = {"0.102.1", "0.111.0", "0.111.1"};
	for (const char *version : versions) {
		ASSERT_TRUE(world->save((folder + version + ".sve").c_str(), false, version, true));
	}
	for (const char *version : versions) {
		SCOPED_TRACE(version);
		ASSERT_TRUE(world->load((folder + version + ".sve").c_str()));
		const tree_census_t loaded(*world);
		EXPECT_EQ(loaded.trees, before.trees);
		EXPECT_THAT(loaded.unsorted, IsEmpty());
	}
	destroy_all_win(true);
}

} // namespace
