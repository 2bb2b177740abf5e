/*
 * Checks the container templates by comparing their contents, capacities and counts with values
 * worked out by hand, with a plain array, or with a second run from the same random seed. The
 * tests share no containers, and those that draw random numbers set the seed first, so each can
 * run alone. The range errors come last, as calls that must end with a fatal message.
 */
#include <gmock/gmock.h>

#include "support/test_support.h"
#include "tpl/array2d_tpl.h"
#include "tpl/minivec_tpl.h"
#include "tpl/sparse_tpl.h"
#include "tpl/weighted_vector_tpl.h"

using namespace testing;

namespace {

TEST(Vector, DoublesAndKeepsTheOrder)
{
	vector_tpl<int> v;
	// The count is the value appended, so the vector holds 0 to 4, and the fifth append doubles 4
	// slots to 8.
	for (const uint32 capacity : {1, 2, 4, 4, 8}) {
		v.append(v.get_count());
		EXPECT_EQ(v.get_capacity(), capacity);
	}
	v.insert_at(1, 3);
	// An index past the end appends: 9 lands in slot 6.
	v.insert_at(99, 9);
	EXPECT_FALSE(v.append_unique(9));
	EXPECT_THAT(v, ElementsAre(0, 3, 1, 2, 3, 4, 9));
	// Only the first 3 goes; index_of finds the other one below.
	EXPECT_TRUE(v.remove(3));
	EXPECT_FALSE(v.remove(7));
	v.remove_at(0);
	EXPECT_EQ(v.pop_back(), 9);
	EXPECT_THAT(v, ElementsAre(1, 2, 3, 4));
	EXPECT_EQ(v.index_of(3), 2u);
	v.resize(2);
	EXPECT_EQ(v.get_capacity(), 8u);
}

TEST(Vector, OwnsItsElementsAndTakesThemFromItself)
{
	const auto token = std::make_shared<int>();
	{
		vector_tpl<std::shared_ptr<int>> v;
		v.append(token);
		for (int i = 0; i < 4; i++) {
			// The argument refers into the vector that may have to grow for it, so its value must
			// survive the move to new memory.
			v.append(v[0]);
			v.insert_at(0, v.back());
		}
		vector_tpl<std::shared_ptr<int>> copy, moved;
		copy = v;
		moved = std::move(v);
		// 1 + 4 * 2 = 9 elements in moved, 9 in copy and token itself make 19. Removing one and
		// clearing copy leaves 8 + 1 = 9.
		EXPECT_EQ(token.use_count(), 19);
		moved.remove_at(3);
		copy.clear();
		EXPECT_EQ(token.use_count(), 9);
	}
	EXPECT_EQ(token.use_count(), 1);
}

TEST(Minivec, GrowsBySingleSlotsAndRemovesEveryMatch)
{
	minivec_tpl<int> v;
	v.append(1);
	v.append(2);
	v.insert_at(2, 1);
	EXPECT_EQ(v.get_capacity(), 3);
	EXPECT_FALSE(v.append_unique(2));
	// Both 1s go, although the argument refers to a slot that the removal changes.
	EXPECT_TRUE(v.remove(v[0]));
	EXPECT_THAT(v, ElementsAre(2));
}

TEST(WeightedVector, EveryWeightBelongsToOneElement)
{
	weighted_vector_tpl<char> v;
	const auto by_weight = [&] {
		std::string elements;
		// The sum itself is a valid weight too and falls to the last element, even to 'z' with its
		// weight of 0.
		for (uint32 weight = 0; weight <= v.get_sum_weight(); weight++) {
			elements += v.at_weight(weight);
		}
		return elements;
	};
	v.append('0', 0);
	v.append('a', 2);
	v.append('c', 1);
	v.append('z', 0);
	EXPECT_EQ(by_weight(), "aacz");
	v.insert_at(2, 'b', 3);
	EXPECT_EQ(by_weight(), "aabbbcz");
	EXPECT_TRUE(v.remove('a'));
	EXPECT_FALSE(v.remove('a'));
	v.remove_at(v.index_of('z'));
	EXPECT_EQ(by_weight(), "bbbcc");

	setvelrand(3, KEEP_SEED);
	std::string picks, expected;
	std::generate_n(std::back_inserter(picks), 20, [&] { return pick_any_weighted(v); });
	setvelrand(3, KEEP_SEED);
	// Each pick must spend one draw below the sum of 4: 0 to 2 give b, 3 gives c.
	std::generate_n(std::back_inserter(expected), 20, [] { return "bbbc"[velrand(4)]; });
	EXPECT_EQ(picks, expected);
}

TEST(Array, KeepsItsElementsWhenResizedOrCopied)
{
	array_tpl<int> a(2);
	a[1] = 7;
	const array_tpl<int> copy = a;
	a.resize(3);
	a[0] = 1;
	EXPECT_THAT(a, ElementsAre(1, 7, 0));
	EXPECT_THAT(copy, ElementsAre(0, 7));

	const log_capture_t log;
	array2d_tpl<int> source(3, 2), same_width(3, 5), different(1, 1);
	source.at(2, 1) = 5;
	// A different height, 5 against 2, is accepted silently; the different width below is logged,
	// but the assignment still takes place.
	same_width = source;
	EXPECT_EQ(log.text(), "");
	different = source;
	EXPECT_THAT(log.text(), HasSubstr("source has different size!"));
	EXPECT_EQ(different.at(2, 1), 5);
	EXPECT_EQ(different.at(1, 1), 0);
}

TEST(Sparse, BehavesLikeADenseArray)
{
	sparse_tpl<int> sparse(7, 5);
	int dense[35] = {};
	setvelrand(1, KEEP_SEED);
	for (int step = 0; step < 500; step++) {
		const uint32 cell = velrand(35);
		// Zero is among the values drawn, so cells are emptied as well as filled, and a zero cell
		// does not count.
		sparse.set(cell % 7, cell / 7, dense[cell] = velrand(3));
		for (int i = 0; i < 35; i++) {
			ASSERT_EQ(sparse.get(i % 7, i / 7), dense[i]);
		}
		ASSERT_EQ(sparse.get_count(), 35 - std::ranges::count(dense, 0));
	}
	sparse.clear();
	// Column 7 is outside 0..6, so the write is ignored.
	sparse.set(7, 0, 1);
	EXPECT_EQ(sparse.get_count(), 0u);
}

TEST(Sparse, HoldsMoreCellsThan16BitsCount)
{
	sparse_tpl<uint16> sparse(256, 256);
	for (uint32 i = 0; i < 65536; i++) {
		// The value is never zero, so each cell counts; a 16-bit counter would wrap to 0.
		sparse.set(i % 256, i / 256, i | 1);
	}
	EXPECT_EQ(sparse.get_count(), 65536u);
	EXPECT_EQ(sparse.get(255, 255), 65535);
}

TEST(ArraysDeathTest, RangeErrorsAreFatal)
{
	// The 8 is capacity only: the vector has no elements yet.
	vector_tpl<int> vector(8);
	EXPECT_FATAL(vector.pop_back(), "index out of bounds");
	vector.append(1);
	EXPECT_FATAL(vector[1], "index out of bounds: 1 not in 0..0");

	minivec_tpl<int> minivec;
	EXPECT_FATAL(minivec.insert_at(1, 0), "cannot insert at 1! Only 0 elements.");
	for (int i = 0; i < 255; i++) {
		minivec.append(i);
	}
	EXPECT_FATAL(minivec.append(0), "new size 256 too large");
	// Cut to 8 bits, 256 would pass as index 0.
	EXPECT_FATAL(minivec[256], "index out of bounds: 256 not in 0..254");

	weighted_vector_tpl<int> weighted;
	EXPECT_FATAL(pick_any_weighted(weighted), "weight out of bounds");
	weighted.append(1, 5);
	EXPECT_FATAL(weighted.at_weight(6), "weight out of bounds: 6 not in 0..5");
	EXPECT_FATAL(weighted.index_of(2), "not contained");

	EXPECT_FATAL(array_tpl<int>(2)[2], "index out of bounds: 2 not in 0..1, T=");
	EXPECT_FATAL(array2d_tpl<int>(3, 2).at(-1, 1), "index out of bounds: .-1,1. not in .0..2, 0..1.");
}

} // namespace
