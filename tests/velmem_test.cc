/*
 * Memory of fewer than own_pages_from bytes comes from the heap and is not counted, while larger
 * requests get whole pages of their own, counted in pages_in_use() and fenced by unreadable
 * neighbours. The tests check this first for raw memory, then for typed arrays, then for a reserve
 * that holds one array's memory back for the next request. counted_t records constructions and
 * destructions in static members, so each round resets them before it makes an array. Page counts
 * are compared with the value taken at the start of the round, not with zero.
 */
#include "velmem.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>
#include <vector>

#include "support/memory_support.h"
#include "veltypes.h"

namespace {

TEST(PageMemory, IsZeroedWholeAndFromItsOwnSizeUpPresentAtOnceFencedInAndCounted)
{
	const bool populates = kernel_populates();
	const size_t page = size_t(sysconf(_SC_PAGESIZE));
	// The sizes meet the threshold from both sides. Of two neighbouring sizes at most one is a
	// multiple of the page, so at least one case leaves a rest in the last page.
	const size_t sizes[] = {1, 4096, own_pages_from - 1, own_pages_from, own_pages_from + 1,
	    3 * own_pages_from + 12345};
	for (const size_t size : sizes) {
		const size_t counted_before = pages_in_use();
		auto *memory = static_cast<unsigned char *>(xmalloc_pages(size));
		const bool own = size >= own_pages_from;
		// Rounds up to whole pages: with pages of 4096 bytes, 4096 stays 4096 and 4097 becomes
		// 8192.
		const size_t mapped = (size + page - 1) / page * page;
		if (own) {
			// Before anything touches it.
			EXPECT_EQ(present(memory, size), populates) << size;
			EXPECT_EQ(pages_in_use(), counted_before + mapped) << size;
		}
		else {
			EXPECT_EQ(pages_in_use(), counted_before) << "the heap's " << size;
		}
		EXPECT_TRUE(std::all_of(memory, memory + size, [](unsigned char c) { return c == 0; })) << size;
		std::fill_n(memory, size, 0xA5);
		EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % alignof(std::max_align_t), 0u) << size;
		if (own) {
			// A stray index on either side stops at a page that cannot be read.
			EXPECT_EQ(mapping_of(memory - 1).permissions, "---p") << size;
			// The fence begins after the rounded length, not after size, because the rest of the
			// last page belongs to the mapping.
			EXPECT_EQ(mapping_of(memory + mapped).permissions, "---p") << size;
			EXPECT_TRUE(in_fenced_mapping(memory + size - 1)) << size;
#if defined(__SANITIZE_ADDRESS__)
			EXPECT_FALSE(__asan_address_is_poisoned(memory + size - 1)) << size;
			if (size != mapped) {
				// The hardware lets this rest be read, so only the poisoning reveals an index just
				// past the end.
				EXPECT_TRUE(__asan_address_is_poisoned(memory + size)) << "the rest of the last page, " << size;
			}
#endif
		}
		free_pages(memory, size);
		EXPECT_EQ(pages_in_use(), counted_before) << size;
		if (own) {
			EXPECT_EQ(mapping_of(memory).permissions, "") << "given back to the system, " << size;
		}
	}
	free_pages(nullptr, own_pages_from);
}

/// Counts its lives, and notes the order in which they end.
struct counted_t {
	static inline std::vector<int> ended;
	static inline int next = 0;
	int number = next++;
	// Not zero, so that memory which is merely zeroed cannot pass for a constructed element.
	int value = 7;
	~counted_t() { ended.push_back(number); }
};

TEST(PageMemory, AnArrayIsMadeAndDestroyedAsByNewAndDelete)
{
	// Five more elements outweigh what the division drops, so the second count surely reaches
	// own_pages_from.
	const size_t counts[] = {3, own_pages_from / sizeof(counted_t) + 5};
	for (const size_t count : counts) {
		counted_t::ended.clear();
		counted_t::next = 0;
		{
			const page_array_t<counted_t> array = make_page_array<counted_t>(count);
			EXPECT_EQ(counted_t::next, int(count));
			EXPECT_EQ(array[0].number, 0);
			EXPECT_EQ(array[count - 1].value, 7);
		}
		ASSERT_EQ(counted_t::ended.size(), count);
		EXPECT_TRUE(std::ranges::is_sorted(counted_t::ended, std::greater())) << "the last first";
	}
	const page_array_t<sint8> heights = make_page_array<sint8>(own_pages_from + 1);
	EXPECT_TRUE(std::all_of(heights.get(), heights.get() + own_pages_from + 1, [](sint8 h) { return h == 0; }));
}

TEST(PageMemory, AKeptArrayIsDestroyedAndItsMemoryMadeNewForTheNextOfItsCountAndFreedForAnyOther)
{
	const size_t page = size_t(sysconf(_SC_PAGESIZE));
	for (const size_t count : {size_t(3), own_pages_from / sizeof(counted_t) + 5}) {
		const bool own = count * sizeof(counted_t) >= own_pages_from;
		const size_t mapped = own ? (count * sizeof(counted_t) + page - 1) / page * page : 0;
		const size_t counted_before = pages_in_use();
		counted_t::ended.clear();
		counted_t::next = 0;
		{
			// Declared before the array and so destroyed after it; the page count is compared once
			// both are gone.
			page_array_reserve_t<counted_t> reserve;
			page_array_t<counted_t> array = make_page_array<counted_t>(count);
			counted_t *const memory = array.get();
			// Changed from 7, so that finding 7 again after take() proves a new construction.
			array[count - 1].value = 9;
			reserve.keep(array);
			EXPECT_EQ(array, nullptr);
			ASSERT_EQ(counted_t::ended.size(), count);
			EXPECT_TRUE(std::ranges::is_sorted(counted_t::ended, std::greater())) << "the last first";
			EXPECT_EQ(reserve.size(), count * sizeof(counted_t));
			EXPECT_EQ(pages_in_use(), counted_before + mapped) << count;
#if defined(__SANITIZE_ADDRESS__)
			EXPECT_EQ(__asan_address_is_poisoned(memory), own) << "nothing lives there while it is kept, " << count;
#endif
			// The same count: the same memory, with every element made anew.
			array = reserve.take(count);
			EXPECT_EQ(array.get(), memory);
			EXPECT_EQ(reserve.size(), 0u);
			// The numbering runs on: with 3 elements the first array had 0 to 2, the second has 3
			// to 5, and next stands at 6.
			EXPECT_EQ(counted_t::next, int(2 * count));
			EXPECT_EQ(array[0].number, int(count));
			EXPECT_EQ(array[count - 1].value, 7);
#if defined(__SANITIZE_ADDRESS__)
			EXPECT_FALSE(__asan_address_is_poisoned(memory + count - 1)) << count;
#endif
			// Another count: the kept memory is given back before the new array is made.
			reserve.keep(array);
			array = reserve.take(count + 1);
			EXPECT_EQ(reserve.size(), 0u);
			EXPECT_EQ(array[count].value, 7);
			const size_t mapped_after = own ? ((count + 1) * sizeof(counted_t) + page - 1) / page * page : 0;
			// Were the kept pages still held beside the new ones, the count would be higher by
			// mapped.
			EXPECT_EQ(pages_in_use(), counted_before + mapped_after) << count;
			// The reserve frees what it still keeps.
			reserve.keep(array);
		}
		EXPECT_EQ(pages_in_use(), counted_before) << count;
	}
	// Heights, whose elements have no destructor, come back zeroed.
	page_array_reserve_t<sint8> reserve;
	page_array_t<sint8> heights = make_page_array<sint8>(own_pages_from + 1);
	std::fill_n(heights.get(), own_pages_from + 1, sint8(-3));
	reserve.keep(heights);
	heights = reserve.take(own_pages_from + 1);
	EXPECT_TRUE(std::all_of(heights.get(), heights.get() + own_pages_from + 1, [](sint8 h) { return h == 0; }));
}

} // namespace
