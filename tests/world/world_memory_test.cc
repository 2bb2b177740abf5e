// Where a map keeps its squares and grounds.

#include <gtest/gtest.h>

#include "support/memory_support.h"
#include "world_support.h"

namespace {

/// The smallest map whose squares take a mapping of their own.
class WorldMemoryTest : public world_test_t {
protected:
	WorldMemoryTest() : world_test_t(512, sint16(own_pages_from / (512 * sizeof(planquadrat_t)))) {}
};

TEST_F(WorldMemoryTest, ANewMapKeepsItsSquaresAndGroundsInMappingsOfTheirOwnAlsoTurnedAndTheNextMap)
{
	const auto check = [this](const char *when) {
		const koord last = world->get_size() - koord(1, 1);
		EXPECT_TRUE(in_fenced_mapping(world->access(koord(0, 0)))) << when;
		EXPECT_TRUE(in_fenced_mapping(world->access(last))) << when;
		EXPECT_TRUE(in_fenced_mapping(surface(0, 0))) << when;
		EXPECT_TRUE(in_fenced_mapping(surface(last.x, last.y))) << when;
	};
	check("new");
	world->rotate90();
	check("turned");
	// Another new map in the same process, from the memory of the first.
	make_world(512, world->get_size().x);
	check("the next map");
}

} // namespace
