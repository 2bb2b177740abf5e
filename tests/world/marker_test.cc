#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "boden/brueckenboden.h"
#include "boden/tunnelboden.h"
#include "dataobj/marker.h"
#include "world/world_support.h"

namespace {

class MarkerTest : public world_test_t {
protected:
	MarkerTest() : world_test_t(3, 3) {}

	tunnelboden_t tunnel{koord3d(1, 1, -1), slope_t::flat};
	brueckenboden_t bridge{koord3d(2, 0, 2), slope_t::flat, slope_t::flat};
};

TEST_F(MarkerTest, SurfaceTilesAreBitsRowByRow)
{
	marker_t &marker = marker_t::instance(3, 3);
	ASSERT_EQ(marker.get_byte_count(), 2);
	const struct {
		sint16 x, y;
		int byte;
		uint8 bit;
	} cases[] = {{0, 0, 0, 0x01}, {2, 0, 0, 0x04}, {1, 1, 0, 0x10}, {1, 2, 0, 0x80}, {2, 2, 1, 0x01}};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
		marker.unmark_all();
		EXPECT_FALSE(marker.test_and_mark(surface(c.x, c.y)));
		EXPECT_EQ(marker.get_surface_bits()[c.byte], c.bit);
		EXPECT_EQ(marker.get_surface_bits()[1 - c.byte], 0);
		EXPECT_TRUE(marker.is_marked(surface(c.x, c.y)));
		EXPECT_TRUE(marker.test_and_mark(surface(c.x, c.y)));
		marker.unmark(surface(c.x, c.y));
		EXPECT_FALSE(marker.is_marked(surface(c.x, c.y)));
	}
}

TEST_F(MarkerTest, OtherGroundsAreMarkedApartFromTheSurfaceBelow)
{
	marker_t &marker = marker_t::instance(3, 3);
	EXPECT_FALSE(marker.test_and_mark(&bridge));
	EXPECT_TRUE(marker.test_and_mark(&bridge));
	EXPECT_FALSE(marker.is_marked(surface(2, 0)));

	marker.mark(surface(1, 1));
	EXPECT_FALSE(marker.is_marked(&tunnel));
	marker.mark(&tunnel);
	marker.unmark(surface(1, 1));
	EXPECT_TRUE(marker.is_marked(&tunnel));
	marker.unmark(&tunnel);
	EXPECT_FALSE(marker.is_marked(&tunnel));
	// Unmarking what was never marked changes nothing.
	marker.unmark(&tunnel);
	marker.unmark(surface(0, 0));
	EXPECT_TRUE(marker.is_marked(&bridge));
	EXPECT_EQ(marker.get_surface_bits()[0] | marker.get_surface_bits()[1], 0);

	// Null is never marked.
	marker.mark(nullptr);
	EXPECT_FALSE(marker.is_marked(nullptr));
	EXPECT_FALSE(marker.test_and_mark(nullptr));
}

TEST_F(MarkerTest, InstancesStartEmptyAndKeepTheirFieldWhileTheSizeStays)
{
	marker_t &first = marker_t::instance(3, 3);
	first.mark(surface(2, 2));
	first.mark(&bridge);
	marker_t &second = marker_t::instance_second(3, 3);
	EXPECT_NE(&first, &second);
	second.mark(surface(0, 0));
	EXPECT_TRUE(first.is_marked(surface(2, 2)));
	EXPECT_FALSE(first.is_marked(surface(0, 0)));

	const uint8 *field = first.get_surface_bits();
	EXPECT_EQ(&marker_t::instance(3, 3), &first);
	EXPECT_EQ(first.get_surface_bits(), field);
	EXPECT_FALSE(first.is_marked(surface(2, 2)));
	EXPECT_FALSE(first.is_marked(&bridge));

	marker_t::instance(40, 30);
	EXPECT_EQ(first.get_byte_count(), 150);
	EXPECT_FALSE(first.is_marked(surface(2, 2)));
	marker_t::instance(0, 0);
	EXPECT_EQ(first.get_byte_count(), 0);
	EXPECT_EQ(first.get_surface_bits(), nullptr);
}

TEST_F(MarkerTest, SurfacesOutsideTheFieldAreStillMarked)
{
	// Set up for a smaller map than the world's: the far tiles have no bit, but their marks hold.
	marker_t &marker = marker_t::instance(2, 2);
	EXPECT_FALSE(marker.test_and_mark(surface(2, 2)));
	EXPECT_TRUE(marker.test_and_mark(surface(2, 2)));
	EXPECT_FALSE(marker.is_marked(surface(2, 1)));
	EXPECT_EQ(marker.get_surface_bits()[0], 0);
}

TEST_F(MarkerTest, TheInlineTestsAgreeWithTheCalls)
{
	// Set up for the world's size and for a smaller map, whose far tiles have no bit.
	for (const int size : {3, 2}) {
		marker_t &marker = marker_t::instance(size, size);
		std::vector<const grund_t *> grounds = {&bridge, &tunnel, nullptr};
		for (sint16 y = 0; y < 3; y++) {
			for (sint16 x = 0; x < 3; x++) {
				grounds.push_back(surface(x, y));
			}
		}
		for (size_t i = 0; i < grounds.size(); i++) {
			const grund_t *gr = grounds[i];
			SCOPED_TRACE(testing::Message() << "field " << size << ", ground " << i);
			// No earlier mark spilled over; every other ground is marked by the call, and each sees the other's marks.
			EXPECT_FALSE(marker.is_marked_inline(gr));
			EXPECT_FALSE(i % 2 ? marker.test_and_mark_inline(gr) : marker.test_and_mark(gr));
			EXPECT_EQ(marker.is_marked_inline(gr), gr != nullptr);
			EXPECT_EQ(marker.is_marked(gr), gr != nullptr);
			EXPECT_EQ(marker.test_and_mark_inline(gr), gr != nullptr);
		}
	}
}

TEST_F(MarkerTest, TheBitsThatSearchesKeepAreTheGroundsOwn)
{
	// A search keeps a ground's bit with its node and takes a surface neighbour's as one row or one column away.
	// A field smaller than the map gives no bit to the tiles beyond its row or its last byte.
	for (const int size : {3, 2}) {
		SCOPED_TRACE(testing::Message() << "field " << size);
		marker_t &marker = marker_t::instance(size, size);
		EXPECT_EQ(marker.get_row_width(), size);
		EXPECT_EQ(marker.bit_inline(&bridge), marker_t::no_bit);
		EXPECT_EQ(marker.bit_inline(&tunnel), marker_t::no_bit);
		EXPECT_EQ(marker.bit_inline<grund_t>(nullptr), marker_t::no_bit);
		for (sint16 y = 0; y < 3; y++) {
			for (sint16 x = 0; x < 3; x++) {
				SCOPED_TRACE(testing::Message() << x << "," << y);
				const uint32 bit = marker.bit_inline(surface(x, y));
				const int index = y * size + x;
				ASSERT_EQ(bit, x < size && index < 8 * marker.get_byte_count() ? uint32(index) : marker_t::no_bit);
				if (bit == marker_t::no_bit) {
					continue;
				}
				for (const auto &[d, step] : {std::pair{ribi_t::north, -size}, std::pair{ribi_t::east, 1},
				         std::pair{ribi_t::south, size}, std::pair{ribi_t::west, -1}}) {
					const koord k = koord(x, y) + koord::from_ribi[d];
					if (k.x >= 0 && k.y >= 0 && k.x < size && k.y < size) {
						EXPECT_EQ(marker.bit_inline(surface(k.x, k.y)), bit + uint32(step));
					}
				}
				EXPECT_FALSE(marker.is_marked_bit(bit));
				EXPECT_FALSE(marker.test_and_mark_bit(bit));
				EXPECT_TRUE(marker.is_marked(surface(x, y)));
				EXPECT_TRUE(marker.is_marked_bit(bit));
				EXPECT_TRUE(marker.test_and_mark_bit(bit));
			}
		}
		// Only the grounds' own bits were set.
		for (sint16 y = 0; y < 3; y++) {
			for (sint16 x = 0; x < 3; x++) {
				EXPECT_EQ(marker.is_marked(surface(x, y)), marker.bit_inline(surface(x, y)) != marker_t::no_bit);
			}
		}
		EXPECT_FALSE(marker.is_marked(&bridge));
	}
}

class LargeMarkerTest : public world_test_t {
protected:
	LargeMarkerTest() : world_test_t(64, 64) {}
};

TEST_F(LargeMarkerTest, EmptyingClearsEveryMarkOfAShortOrALongSearch)
{
	// A few marks are cleared one by one, many by clearing the whole field: both must leave nothing behind.
	for (const auto &[count, what] : {std::pair{3, "a short search"}, std::pair{400, "a long search"},
	         std::pair{1, "a single tile"}, std::pair{64 * 64, "every tile"}}) {
		SCOPED_TRACE(what);
		marker_t &marker = marker_t::instance(64, 64);
		ASSERT_EQ(marker.get_byte_count(), 512);
		for (int i = 0; i < count; i++) {
			// Every 9th tile, so that the marks fall into many bytes.
			const int tile = (i * 9) % (64 * 64);
			marker.mark(surface(sint16(tile % 64), sint16(tile / 64)));
		}
		// A bit taken back and set again leaves its byte noted once more, which changes nothing.
		marker.unmark(surface(0, 0));
		EXPECT_FALSE(marker.test_and_mark(surface(0, 0)));
		marker.unmark_all();
		int set = 0;
		for (int b = 0; b < marker.get_byte_count(); b++) {
			set += marker.get_surface_bits()[b] != 0;
		}
		EXPECT_EQ(set, 0);
		EXPECT_FALSE(marker.is_marked(surface(9, 0)));
	}
}

} // namespace
