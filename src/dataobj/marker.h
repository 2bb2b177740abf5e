// Marks of the grounds a search has visited: one bit per tile for surface grounds, a table for the others.
#pragma once

#include <memory>

#include "dataobj/koord3d.h"
#include "tpl/ptrhashtable_tpl.h"
#include "tpl/vector_tpl.h"
#include "veltypes.h"

class grund_t;

class marker_t {
public:
	/// The first marker, emptied for a map of the given size.
	static marker_t &instance(int width, int height);
	/// The second one, for a search that runs inside another.
	static marker_t &instance_second(int width, int height);

	marker_t() = default;
	marker_t(const marker_t &) = delete;
	marker_t &operator=(const marker_t &) = delete;

	/// Keeps the bit field when its length stays, else allocates a new one; empties everything either way.
	void init(int width, int height);
	void unmark_all();

	void mark(const grund_t *gr);
	void unmark(const grund_t *gr);
	bool is_marked(const grund_t *gr) const;
	/// Marks the ground and tells whether it was marked before.
	bool test_and_mark(const grund_t *gr);

	/// is_marked() and test_and_mark() inline, for the route searches that ask millions of times. G is grund_t,
	/// whose header this one may not include; a surface ground on the field takes no call.
	template <class G>
	bool is_marked_inline(const G *gr) const
	{
		const sint64 bit = gr ? surface_bit(gr->ist_karten_boden(), gr->get_pos()) : -1;
		return bit >= 0 ? (surface_bits[uint64(bit) / 8] >> (uint64(bit) % 8)) & 1 : is_marked(gr);
	}
	template <class G>
	bool test_and_mark_inline(const G *gr)
	{
		const sint64 bit = gr ? surface_bit(gr->ist_karten_boden(), gr->get_pos()) : -1;
		if (bit < 0) {
			return test_and_mark(gr);
		}
		const bool was = (surface_bits[uint64(bit) / 8] >> (uint64(bit) % 8)) & 1;
		set_bit(bit);
		return was;
	}

	/// The bit of a surface ground on the field, else no_bit. A search keeps it with its node: the bit of a
	/// surface neighbour is then the node's bit moved by a row (get_row_width()) or a column.
	static constexpr uint32 no_bit = UINT32_MAX;
	template <class G>
	uint32 bit_inline(const G *gr) const
	{
		const sint64 bit = gr ? surface_bit(gr->ist_karten_boden(), gr->get_pos()) : -1;
		return bit >= 0 && bit < sint64(no_bit) ? uint32(bit) : no_bit;
	}
	/// A bit that bit_inline() gave, not no_bit.
	bool is_marked_bit(uint32 bit) const { return (surface_bits[bit / 8] >> (bit % 8)) & 1; }
	bool test_and_mark_bit(uint32 bit)
	{
		const bool was = is_marked_bit(bit);
		set_bit(bit);
		return was;
	}
	sint32 get_row_width() const { return row_width; }

	sint32 get_byte_count() const { return byte_count; }
	const uint8 *get_surface_bits() const { return surface_bits.get(); }

private:
	/// The bit of a surface ground, or -1 when the ground is not one or lies outside the field.
	sint64 bit_of(const grund_t *gr) const;
	/// The same from the ground's surface flag and position.
	sint64 surface_bit(bool surface, koord3d pos) const
	{
		// Unsigned, a negative x fails the first test and a negative y the second.
		if (!surface || uint32(sint32(pos.x)) >= uint32(row_width)) {
			return -1;
		}
		const sint64 bit = sint64(pos.y) * row_width + pos.x;
		return uint64(bit) < uint64(byte_count) * 8 ? bit : -1;
	}

	/// Sets the bit and notes its byte for the next emptying.
	void set_bit(sint64 bit)
	{
		uint8 &byte = surface_bits[uint64(bit) / 8];
		if (byte == 0 && !touched_all) {
			note_touched(uint32(uint64(bit) / 8));
		}
		byte |= uint8(1u << (uint64(bit) % 8));
	}
	void note_touched(uint32 index);

	std::unique_ptr<uint8[]> surface_bits;
	sint32 byte_count = 0;
	/// The bytes marked since the last emptying, so that a short search does not clear the whole map's field;
	/// once they pass a 32nd of the field, the whole field is cleared instead.
	vector_tpl<uint32> touched;
	bool touched_all = true;
	sint32 row_width = 0;
	ptrhashtable_tpl<const grund_t *, bool> other_marks;

	static marker_t the_instance;
	static marker_t second_instance;
};
