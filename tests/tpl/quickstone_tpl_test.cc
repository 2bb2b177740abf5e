/*
 * Exercises handles that find their object through a numbered entry in a table shared by the
 * handles of one type. A copy holds the same number, so detaching or refilling the entry shows
 * through it. Each test calls init() first, because the table is static and would otherwise carry
 * entries over from the test before.
 */
#include "tpl/quickstone_tpl.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

struct station_t {
	int number = 0;
};
using handle_t = quickstone_tpl<station_t>;

TEST(Handles, AFreedEntryIsReusedOnlyAfterTheSearchWraps)
{
	handle_t::init(4);
	station_t first{1}, other{2};
	handle_t handle(&first);
	const handle_t copy = handle;
	EXPECT_EQ(copy->number, 1);
	EXPECT_EQ(handle.detach(), &first);
	EXPECT_FALSE(copy.is_bound());
	EXPECT_FALSE(handle_t().is_bound());

	// An entry outlives its temporary handle. The search goes on to 2 and 3, wraps to the freed 1,
	// then finds the table of 4 full, doubles it to 8 and gives 4 and 5.
	for (const int id : {2, 3, 1, 4, 5}) {
		EXPECT_EQ(handle_t(&other).get_id(), id);
	}
	EXPECT_EQ(handle_t::get_size(), 8);
	EXPECT_EQ(copy->number, 2);
}

TEST(Handles, ALoadedObjectTakesItsSavedEntry)
{
	handle_t::init(1024);
	handle_t reference;
	reference.set_id(5000);
	EXPECT_FALSE(reference.is_bound());

	station_t station;
	EXPECT_EQ(handle_t(&station, 5000), reference);
	EXPECT_EQ(handle_t::get_size(), 8192);
	EXPECT_EQ(reference.get_rep(), &station);

	handle_t::init(1024);
	EXPECT_FALSE(reference.is_bound());
}

TEST(HandlesDeathTest, ImpossibleEntriesAreFatal)
{
	handle_t::init(1024);
	station_t station, other;
	EXPECT_FATAL(handle_t(nullptr, 1), "null pointer to non-null index");
	EXPECT_FATAL(handle_t(&station, 0), "non-null pointer to null index");
	EXPECT_FATAL(handle_t(&station, 65535), "no free index found");
	// Index 0 stands for null, so 65534 objects fill a table of 65535.
	for (int id = 1; id < 65535; id++) {
		ASSERT_FALSE(handle_t::is_exhausted());
		ASSERT_EQ(handle_t(&station).get_id(), id);
	}
	EXPECT_TRUE(handle_t::is_exhausted());
	EXPECT_FATAL(handle_t{&other}, "no free index found .size=65535.");
	EXPECT_FATAL(handle_t(&other, 7), "slot .7. already taken");
}

} // namespace
